// The reports the window shows after its commands: a cancelled save (for many files and for
// one), a save that went through with a warning, and an in-place edit whose file left the table
// before it could be set.
#include "app/model/audiofileloading.h"
#include "app/model/audiofilewriterthread.h"
#include "app/shell/shelltextids.h"
#include "libcore/io/filereplacement.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/text/texttable.h"
#include "libgui/logviews/logmessagedialog.h"
#include "tools/gallery/gallerypages.h"

namespace {

void saveReport(Gallery &gallery, const QString &name, const QList<LogMessage> &messages)
{
    BufferedLogger logger;
    logger.setRegistered(false);
    for (const LogMessage &message : messages)
        logger.log(message);
    gallery.save(name, new LogMessageDialog(&logger));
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
}
