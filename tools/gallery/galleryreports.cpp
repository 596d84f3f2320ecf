// The reports the window shows after its commands: a cancelled save (for many files and for
// one), a save that went through with a warning, an in-place edit whose file left the table
// before it could be set, loads with a folder too deep to list and with names holding
// characters nobody sees, and a picture pasted that could not be read.
#include "app/artwork/artworktextids.h"
#include "app/model/audiofileloading.h"
#include "app/model/audiofilereaderthread.h"
#include "app/model/audiofilewriterthread.h"
#include "app/shell/shelltextids.h"
#include "libcore/io/filereplacement.h"
#include "libcore/io/folderwalk.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/text/texttable.h"
#include "libgui/logviews/logmessagedialog.h"
#include "tools/gallery/gallerypages.h"

namespace {

void saveReport(Gallery &gallery, const QString &name, const QList<LogMessage> &messages,
                bool withDetails = false)
{
    BufferedLogger logger;
    logger.setRegistered(false);
    for (const LogMessage &message : messages)
        logger.log(message);
    auto *dialog = new LogMessageDialog(&logger);
    gallery.snap(name, dialog);
    if (withDetails) {
        dialog->messageWidget->setTableShown(true);
        dialog->resize(1000, 600);
        gallery.snap(name + QStringLiteral("-details"), dialog);
    }
    delete dialog;
}

} // namespace

void renderReports(Gallery &gallery)
{
    if (!mountApplicationPackages(gallery, QStringLiteral("reports")))
        return;
    const QString locked = QStringLiteral("/home/user/Music/Incoming/Various/03 Green.mp3");
    saveReport(gallery, QStringLiteral("report-save-canceled"),
               {LogMessage(FileNotSavedTextId, Error, {locked}),
                LogMessage(SaveCanceledTextId, Info, {4639, 7961})});
    saveReport(gallery, QStringLiteral("report-save-canceled-one"),
               {LogMessage(SaveCanceledOneTextId, Info, {1, 12599})});
    const QString linked =
        QStringLiteral("/home/user/Music/Favourites/Kind of Blue/02 Freddie Freeloader.flac");
    const LogMessage movedInPlace(FileMovedInPlaceTextId, Warning,
                                  {linked, textForId(InPlaceSecondNameTextId)});
    saveReport(gallery, QStringLiteral("report-saved-with-warning"),
               {movedInPlace, LogMessage(SavedWithWarningsOneTextId, Warning, {1, movedInPlace.text()})});
    saveReport(gallery, QStringLiteral("report-in-place-edit-not-set"),
               {LogMessage(InPlaceEditNotSetTextId, Warning,
                           {QStringLiteral("title"), QStringLiteral("Blue in Green (live)"),
                            QStringLiteral("/home/user/Music/Incoming/Various/02 Blue.mp3")})});

    // A folder more than 4,000 characters deep beside the three files that were added.
    QString deep = QStringLiteral("/home/user/Music/Archive");
    while (deep.size() < 4200)
        deep += QStringLiteral("/Disc %1 (remastered edition)").arg(deep.size() % 97);
    saveReport(gallery, QStringLiteral("report-load-deep-folder"),
               {LogMessage(FolderListFailedTextId, Error, {deep, QStringLiteral("File name too long")}),
                LogMessage(FoldersNotListedOneTextId, Warning, {1, 3})},
               true);
    // Two names that would read alike, and one that reads backwards, left out of a load.
    const QString folder = QStringLiteral("/home/user/Music/Incoming/");
    saveReport(gallery, QStringLiteral("report-load-hidden-names"),
               {LogMessage(FileNotReadTextId, Error, {folder + QStringLiteral("zwspace.mp3")}),
                LogMessage(FileNotReadTextId, Error, {folder + QStringLiteral("zw\u200Bspace.mp3")}),
                LogMessage(FileNotReadTextId, Error, {folder + QStringLiteral("evil\u202E3pm.exe.mp3")}),
                LogMessage(FilesNotReadTextId, Warning, {3, 5, 2})},
               true);
    saveReport(gallery, QStringLiteral("report-artwork-picture-unreadable"),
               {LogMessage(ArtworkPictureUnreadableTextId, Error, {})});
}
