// The four windows a first start shows on a laptop's screen of 1366 x 768 with everything
// drawn half as large again (as a large font does): the main window maximised over a few
// files, the start-up wizard with the notes on artwork downloads, the rename dialog and the
// settings dialog (its tag formats page maximised), and the report of a settings import with
// its details (values of the tagging settings, a colour and a music library). main() runs this in a process of its
// own, on a screen of that size.

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "app/commands/settingstransfer.h"
#include "app/dialogs/filepatterneditorwidget.h"
#include "app/dialogs/legalinfodialog.h"
#include "app/dialogs/renamedialog.h"
#include "app/library/librarygeneralsettingspage.h"
#include "app/library/musiclibrary.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/operationqueue.h"
#include "app/settings/settingsdialog.h"
#include "app/settings/taggingformatssettingeditorwidget.h"
#include "app/settings/taggingsettingspages.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/startupwizard.h"
#include "app/shell/startupwizardartworkpage.h"
#include "app/shell/tageditorrouting.h"
#include "app/tagscript/namingpattern.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/settings/settingsvaluecheck.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libgui/tables/exttablewidget.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "tools/gallery/gallerypages.h"

namespace {

AudioFile *memoryFile(const QString &path, const QString &title, int track)
{
    auto *file = new AudioFile(path);
    auto *tag = new AudioTag;
    tag->addItemValue(TagItemType::Artist, QStringLiteral("The Band"));
    tag->addItemValue(TagItemType::AlbumArtist, QStringLiteral("The Band"));
    tag->addItemValue(TagItemType::Album, QStringLiteral("First Light"));
    tag->addItemValue(TagItemType::Title, title);
    tag->addItemValue(TagItemType::TrackNumber, track);
    file->setTag(tag, 0);
    return file;
}

} // namespace

void renderSmallScreen(Gallery &gallery)
{
    if (!mountApplicationPackages(gallery, QStringLiteral("small screen pictures")))
        return;
    // The settings go to a folder of this run's own.
    static QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    try {
        SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
    } catch (const Exception &) {
        gallery.failures.append(QStringLiteral("small screen pictures: no defaults document"));
        return;
    }
    SettingsStore::setValue(QStringLiteral("showHints/showAutoTaggerHint"), QStringLiteral("false"));
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(loadIcon(QStringLiteral("appIcon")));
    TagEditorRouting::installEventFilter();

    // The files exist only in memory: nothing touches the disk.
    AppMainWindow *window = AppMainWindow::instance();
    window->showMaximized();
    auto *insert = new ModelInsertOperation(AudioFileSelection(window->model()));
    const QString base = QStringLiteral("/nonexistent/gallery/The Band/First Light/");
    const QStringList titles{QStringLiteral("Opening"), QStringLiteral("Second Song"),
                             QStringLiteral("Long Way Home"), QStringLiteral("Encore")};
    for (int i = 0; i < titles.size(); ++i)
        insert->files.append(memoryFile(base + QStringLiteral("%1.mp3").arg(i + 1), titles.at(i), i + 1));
    window->operationQueue()->apply(insert);
    window->tableView()->selectAll();
    QTest::qWait(100);
    gallery.snap(QStringLiteral("smallscreen-mainwindow"), window);

    auto *wizard = new StartupWizard(window);
    gallery.snap(QStringLiteral("smallscreen-startup-wizard-start"), wizard);
    wizard->setCurrentPage(wizard->artworkPage(), CommonDialogPage::Forward);
    gallery.snap(QStringLiteral("smallscreen-startup-wizard-artwork"), wizard);
    // The notes its artwork page links to.
    gallery.save(QStringLiteral("smallscreen-legal-info"), new LegalInfoDialog(wizard));
    wizard->setCurrentPage(wizard->libraryGeneralPage(), CommonDialogPage::Forward);
    gallery.save(QStringLiteral("smallscreen-startup-wizard-library-general"), wizard);

    auto *rename = new RenameDialog(window);
    NamingPattern pattern;
    pattern.isSimple = true;
    pattern.levels = {{QStringLiteral("%trackNumber%"), QStringLiteral(" - "), QStringLiteral("%title%")}};
    rename->patternEditor()->setPattern(pattern);
    rename->show();
    QMetaObject::invokeMethod(rename, "updatePreview");
    gallery.save(QStringLiteral("smallscreen-rename-dialog"), rename);

    auto *settings = new SettingsDialog(window);
    gallery.snap(QStringLiteral("smallscreen-settings-dialog"), settings);
    QList<CommonDialogPage *> open = settings->pages();
    while (!open.isEmpty()) {
        CommonDialogPage *page = open.takeFirst();
        open = page->childPages + open;
        if (qobject_cast<TaggingFormatsSettingsPage *>(page))
            settings->setCurrentPage(page, CommonDialogPage::Direct);
    }
    settings->showMaximized();
    // The keyboard on the table, its current cell moved by an arrow.
    if (auto *formats = settings->findChild<TaggingFormatsSettingEditorWidget *>()) {
        settings->activateWindow();
        settings->setAttribute(Qt::WA_KeyboardFocusChange);
        formats->table->setFocus(Qt::TabFocusReason);
        QTest::keyClick(formats->table, Qt::Key_Right);
    }
    gallery.save(QStringLiteral("smallscreen-settings-tag-formats-maximised"), settings);

    // The report of a settings import whose file held values the program cannot use, its
    // details unfolded as the user's click does.
    BufferedLogger logger;
    logger.setRegistered(false);
    const QString imported = QStringLiteral("/home/user/Documents/Backups/settings from the old laptop.xml");
    logger.log(LogMessage(SettingNotNumberTextId, Warning,
                          {QStringLiteral("tagging/id3v2/version"), QStringLiteral("abc"), 3}));
    logger.log(LogMessage(SettingNotChoiceTextId, Warning,
                          {QStringLiteral("tagging/id3v2/textEncoding"), 99, QStringLiteral("0, 1, 3, 6"), 6}));
    logger.log(LogMessage(SettingOutOfRangeTextId, Warning,
                          {QStringLiteral("tagging/id3v2/preferredPaddingSize"), -5, 0, 1048576, 0}));
    logger.log(LogMessage(SettingNotColorTextId, Warning,
                          {QStringLiteral("colors/modified"), QStringLiteral("pinkish"), QStringLiteral("#ffcdd2")}));
    const QString library =
        fillPlaceholders(textForId(LibraryEntryTextId), {QStringLiteral("Vinyl rips of the seventies"), QStringLiteral("2")});
    logger.log(LogMessage(LibraryValueNotUsedTextId, Warning,
                          {library, QStringLiteral("duplicate/resolution/strategy"), QStringLiteral("9"), QStringLiteral("0")}));
    logger.log(LogMessage(LibraryIdTakenTextId, Warning, {library, 1, 4}));
    logger.log(LogMessage(SettingsImportedTextId, Info, {imported}));
    logger.log(LogMessage(ImportKeptCopyTextId, Info,
                          {QStringLiteral("/home/user/.config/Melotaxonic/settings.xml.bak")}));
    logger.log(LogMessage(ImportValuesNotUsedTextId, Warning, {6}));
    auto *report = new LogMessageDialog(&logger, window);
    gallery.snap(QStringLiteral("smallscreen-settings-import-report"), report);
    QMetaObject::invokeMethod(report, "onToggleShowTableLinkClicked");
    QApplication::processEvents();
    if (report->screen() && !report->screen()->availableGeometry().contains(report->frameGeometry()))
        gallery.failures.append(QStringLiteral("the settings import report runs past the screen"));
    gallery.save(QStringLiteral("smallscreen-settings-import-report-details"), report);
}
