// The music library windows: the add-to-library wizard's preview (new paths coloured),
// duplicate and selection pages, the library editor's pages, the new-library wizard and the
// library management dialog, over a few files that exist only in memory.

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/library/addnewlibrarypages.h"
#include "app/library/addnewlibrarywizard.h"
#include "app/library/addtolibrarypreviewpage.h"
#include "app/library/addtolibraryfinishedpage.h"
#include "app/library/addtolibrarywizard.h"
#include "app/library/addtolibraryworkerthread.h"
#include "app/library/duplicateresolutionconditioneditordialog.h"
#include "app/library/fsmusiclibrary.h"
#include "app/library/libraryconfigdialog.h"
#include "app/library/libraryeditordialog.h"
#include "app/library/librarygeneralsettingspage.h"
#include "app/library/libraryrelocationrecovery.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/operationqueue.h"
#include "app/shell/headlessmainwindow.h"
#include "app/dialogs/modeldatatypecombobox.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/text/counttext.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libcore/util/partialdatetime.h"
#include "libgui/dialogs/commondialogprogresspage.h"
#include "libgui/edits/extlineedit.h"
#include "libgui/numbers/extspinbox.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "tools/gallery/gallerypages.h"

namespace {

// The artist is stored as album artist too, because the library patterns use %albumArtist% for
// albums and %artist% for tracks outside one. An empty album adds no album item at all, which is
// how a file becomes a non-album track here.
AudioFile *memoryFile(const QString &path, const QString &artist, const QString &album, const QString &title)
{
    auto *file = new AudioFile(path);
    auto *tag = new AudioTag;
    tag->addItemValue(TagItemType::Artist, artist);
    tag->addItemValue(TagItemType::AlbumArtist, artist);
    if (!album.isEmpty())
        tag->addItemValue(TagItemType::Album, album);
    tag->addItemValue(TagItemType::Title, title);
    file->setTag(tag, 0);
    return file;
}

// Turns each string into a folder level of its own, holding a single pattern: {"%albumArtist%",
// "%album%"} becomes two levels of one entry each. The pattern is marked as not simple, to go with
// the filled levels.
NamingPattern levels(const QStringList &list)
{
    NamingPattern result;
    result.isSimple = false;
    for (const QString &level : list)
        result.levels.append(QStringList{level});
    return result;
}

// The defaults are set first, as they would otherwise overwrite the fields assigned after them,
// and store() comes last so that it sees the finished values. The library is not deleted by the
// callers; the end of renderLibraryUi() does that through the list of libraries.
FsMusicLibrary *makeLibrary(const QString &name, const QString &root)
{
    auto *library = new FsMusicLibrary;
    library->resetToDefaults();
    library->name = name;
    library->rootPath = root;
    // A file tagged The Band, First and Opening is thus named Opening in a folder First inside The
    // Band.
    library->singleArtistAlbumsPattern.folder = levels({"%albumArtist%", "%album%"});
    library->singleArtistAlbumsPattern.file = levels({"%title%"});
    library->nonAlbumTracksPattern.subfolderPath = QStringLiteral("Singles");
    library->nonAlbumTracksPattern.folder = levels({"%artist%"});
    library->nonAlbumTracksPattern.file = levels({"%title%"});
    library->duplicateDetectionStrategy = 1;
    library->store();
    return library;
}

// Polls the condition while qWait() keeps the event loop running, so that signals from worker
// threads can reach the wizard. It gives up after ten seconds. The condition is evaluated once
// more at the end, so one that comes true during the last wait still counts.
bool waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 10000)
        QTest::qWait(20);
    return condition();
}

} // namespace

// One library and a set of in-memory files serve the whole run. Its default status, duplicate
// strategy and conditions are changed between pictures, so the order of the blocks matters: a
// dialog shows the state the library has when it is created or its page is opened.
void renderLibraryUi(Gallery &gallery)
{
    if (!mountApplicationPackages(gallery, QStringLiteral("library pictures")))
        return;
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("Music/Library"));
    // The folder of one album and an empty file in it really exist below the library root, while
    // nothing exists for Solo Artist. The preview therefore has both known and new paths to
    // colour.
    QDir().mkpath(root + QStringLiteral("/The Band/First"));
    QFile existing(root + QStringLiteral("/The Band/First/Intro.mp3"));
    existing.open(QIODevice::WriteOnly);
    existing.close();

    HeadlessMainWindow window;
    const QString in = dir.filePath(QStringLiteral("in/"));
    auto *insert = new ModelInsertOperation(AudioFileSelection(window.model()));
    // The two files titled "Single" share their artist, but one has no album and the other does.
    // The files inserted here exist in memory alone; the input folder is not created.
    insert->files = {memoryFile(in + "a/track1.mp3", "The Band", "First", "Opening"),
                     memoryFile(in + "a/track2.mp3", "The Band", "First", "Closing"),
                     memoryFile(in + "b/single.mp3", "Solo Artist", QString(), "Single"),
                     memoryFile(in + "c/single.flac", "Solo Artist", "Live", "Single"),
                     // Untagged rips, which the preview warns about.
                     new AudioFile(in + "Lumens - Quiet Hours (2004) [FLAC]/01 Dawn.flac"),
                     new AudioFile(in + "Harbor Folk - 2004 - Salt Roads/02 - Tide.mp3")};
    window.operationQueue()->apply(insert);
    // The operation's file list is read after it has been applied, which relies on the queue
    // keeping the operation alive.
    window.selection()->insert(insert->files, {ModelDataType(1, 1)});

    MusicLibrary *main = makeLibrary(QStringLiteral("Main library"), root);
    // The wizard is given no library, so the default one has to be set before it is constructed.
    // The strategy assigned next is changed in memory after store() has run.
    MusicLibrary::setDefaultLibrary(main);
    // Deleting duplicates, so that the pages say what will be deleted.
    main->duplicateResolutionStrategy = 3;

    auto *wizard = new AddToLibraryWizard(true);
    // The wizard reaches its preview by itself, some time after construction. If it does not, the
    // failure is noted and just the pictures of this wizard are skipped; the rest of the function
    // goes on.
    if (!waitFor([wizard] { return wizard->currentPage() == wizard->previewPage; })) {
        gallery.failures.append(QStringLiteral("the add-to-library preview did not come"));
        delete wizard;
    } else {
        gallery.snap(QStringLiteral("library-wizard-preview"), wizard);
        // The box is ticked before moving on, because it decides whether the duplicates page
        // follows the preview.
        wizard->previewPage->reviewDuplicatesCheckBox->click();
        // The slot is called by name, so renaming it breaks this without a compile error. Caller
        // and wizard share a thread, so the call runs at once and the page has changed before the
        // picture is taken.
        QMetaObject::invokeMethod(wizard, "onNextButtonClicked");
        gallery.snap(QStringLiteral("library-wizard-duplicates"), wizard);
        // The summary of a run whose retagging failed after a move.
        const QString moved =
            QDir::toNativeSeparators(root + QStringLiteral("/Duplicates/The Band/First/Opening.mp3"));
        // The third argument is itself put together from two sentences, each with a count of one
        // and so in the singular form, joined by a space. The message is logged before the
        // finished page is opened.
        wizard->logger->log(LogMessage(
            AdditionSummaryTextId, Warning,
            {3, 4,
             textForCount(1, SetAsideSummaryOneTextId, SetAsideSummaryTextId)
                     .arg(QStringLiteral("1"), QDir::toNativeSeparators(root + QStringLiteral("/Duplicates")))
                 + QLatin1Char(' ')
                 + textForCount(1, UntaggedSummaryOneTextId, UntaggedSummaryTextId)
                       .arg(QStringLiteral("1"), moved)}));
        // Not every file was placed: the title the wizard gives such a run.
        wizard->finishedPage->setTitle(upperCaseFirst(textForId(AdditionPartlyDoneTitleTextId)));
        wizard->setCurrentPage(wizard->finishedPage);
        gallery.snap(QStringLiteral("library-wizard-finished"), wizard);
        // A run cancelled part-way: what it did before it stopped.
        wizard->logger->clear();
        // Logged after the clear, so this is the sole message the page has to show. A count of 41
        // takes the plural text.
        wizard->logger->log(
            LogMessage(AdditionCancelledOutcomesTextId, Warning,
                       {562, 20000,
                        textForCount(41, SetAsideSummaryOneTextId, SetAsideSummaryTextId)
                            .arg(QStringLiteral("41"),
                                 QDir::toNativeSeparators(root + QStringLiteral("/Duplicates")))}));
        wizard->finishedPage->setTitle(upperCaseFirst(textForId(AdditionCancelledTitleTextId)));
        // The finished page is already current, so the wizard goes by way of the preview page to
        // enter it again with the new log.
        wizard->setCurrentPage(wizard->previewPage);
        wizard->setCurrentPage(wizard->finishedPage);
        gallery.snap(QStringLiteral("library-wizard-cancelled"), wizard);
        // The run under way: the bar and how many files are done.
        wizard->progressPage->setTitle(
            upperCaseFirst(textForCount(20000, AddingFilesOneTextId, AddingFilesTextId).arg(20000)));
        wizard->progressPage->statusLabel->setText(
            upperCaseFirst(textForId(FilesDoneTextId).arg(5120).arg(20000)));
        // Matches the label above: 5120 of 20000 files is 0.256, or 256 thousandths. The two have
        // to be changed together.
        wizard->progressPage->progressBar->setValue(256);
        wizard->setCurrentPage(wizard->progressPage);
        gallery.save(QStringLiteral("library-wizard-running"), wizard);
    }

    main->duplicateResolutionStrategy = 2;
    // The returned pointer is not needed; the library is there so that, with the default cleared
    // next, the selection page has two to choose from.
    makeLibrary(QStringLiteral("Audiobooks"), dir.filePath(QStringLiteral("Audiobooks")));
    MusicLibrary::setDefaultLibrary(nullptr);
    gallery.save(QStringLiteral("library-wizard-selection"), new AddToLibraryWizard(false));

    auto *editor = new LibraryEditorDialog(main);
    auto *general = qobject_cast<LibraryGeneralSettingsPage *>(editor->currentPage());
    gallery.snap(QStringLiteral("library-editor-general"), editor);
    if (general) {
        // The new root is merely typed into the field. The editor is deleted later without being
        // accepted, and main is still used with its old root further down.
        general->rootPathEdit->setText(dir.filePath(QStringLiteral("Music/Sorted")));
        gallery.snap(QStringLiteral("library-editor-general-move"), editor);
    }
    editor->setCurrentPage(QStringLiteral("renamingPage"));
    // value() gives a null pointer for a missing index, so an absent child page costs its picture
    // and not a crash.
    if (CommonDialogPage *album = editor->currentPage()->childPages.value(0)) {
        editor->setCurrentPage(album);
        gallery.snap(QStringLiteral("library-editor-album-renaming"), editor);
    }
    // The third child of the second top-level page. That top-level page must exist, since it is
    // dereferenced before the null test applies to the child.
    if (CommonDialogPage *tracks = editor->pages().value(1)->childPages.value(2)) {
        editor->setCurrentPage(tracks);
        gallery.snap(QStringLiteral("library-editor-tracks-renaming"), editor);
    }
    delete editor;

    // The conditions and the strategy are put on the library before the next editor is constructed
    // from it. The size limit is 5 * 1024 * 1024, or 5242880 bytes.
    main->duplicateResolutionConditions.append(
        new DuplicateResolutionCondition(ModelDataType(AudioProperty::audioBitrate), 1, QVariant(0)));
    main->duplicateResolutionConditions.append(new DuplicateResolutionCondition(
        ModelDataType(FileProperty::fileSize), 2, QVariant(5 * 1024 * 1024)));
    main->duplicateResolutionConditions.append(
        new DuplicateResolutionCondition(ModelDataType(ModelDataType::CategoryTagItem, 94), 2,
                                         QVariant::fromValue(PartialDateTime(2001, 5, 14))));
    main->duplicateResolutionStrategy = 3;
    editor = new LibraryEditorDialog(main);
    if (CommonDialogPage *action = editor->pages().value(3)->childPages.value(0)) {
        editor->setCurrentPage(action);
        gallery.snap(QStringLiteral("library-editor-duplicate-action"), editor);
    }
    // Changed while the editor is open, so the action page was opened under strategy 3 and the
    // resolution page is opened under 2.
    main->duplicateResolutionStrategy = 2;
    if (CommonDialogPage *resolution = editor->pages().value(3)->childPages.value(1)) {
        editor->setCurrentPage(resolution);
        gallery.snap(QStringLiteral("library-editor-duplicate-resolution"), editor);
    }
    delete editor;
    auto *conditionEditor = new DuplicateResolutionConditionEditorDialog;
    conditionEditor->dataTypeComboBox->setCurrentDataType(ModelDataType(AudioProperty::audioBitrate));
    // A combo box emits activated() just for a choice made by the user, not for one set from code.
    // It is emitted by hand so that the dialog adapts to the bit rate before the button and the
    // value are used.
    Q_EMIT conditionEditor->dataTypeComboBox->activated(conditionEditor->dataTypeComboBox->currentIndex());
    conditionEditor->closestButton->click();
    conditionEditor->valueSpinBox->setValue(256000);
    gallery.save(QStringLiteral("library-condition-editor"), conditionEditor);

    auto *newLibrary = new AddNewLibraryWizard;
    gallery.snap(QStringLiteral("library-new-start"), newLibrary);
    newLibrary->setCurrentPage(newLibrary->generalPage);
    // A root inside another library's folder is refused.
    newLibrary->generalPage->rootPathEdit->setText(QDir::toNativeSeparators(root + QStringLiteral("/New")));
    gallery.snap(QStringLiteral("library-new-general-refused"), newLibrary);
    // The page is set directly and not through the Next button, so the refused root on the general
    // page does not hold the wizard back.
    newLibrary->setCurrentPage(newLibrary->configPage);
    gallery.snap(QStringLiteral("library-new-config"), newLibrary);
    newLibrary->setCurrentPage(newLibrary->finishPage);
    gallery.save(QStringLiteral("library-new-finish"), newLibrary);

    // The default was cleared for the selection picture and is restored so that the dialog has a
    // default library to show.
    MusicLibrary::setDefaultLibrary(main);
    gallery.save(QStringLiteral("library-config-dialog"), new LibraryConfigDialog);

    // The question at start about a move of the library's files that a kill stopped.
    gallery.save(QStringLiteral("library-relocation-stopped-question"),
                 new QMessageBox(QMessageBox::Question, QStringLiteral("Melotaxonic"),
                                 upperCaseFirst(textForId(RelocationStoppedQuestionTextId)
                                                    .arg(main->name, QDir::toNativeSeparators(root),
                                                         QDir::toNativeSeparators(
                                                             dir.filePath(QStringLiteral("Music/Sorted"))),
                                                         QStringLiteral("6514"), QStringLiteral("12722"))),
                                 QMessageBox::Yes | QMessageBox::No));

    // Runs after the last use of the libraries. The list is emptied as well, because deleting its
    // elements leaves the pointers in it.
    qDeleteAll(MusicLibrary::libraries());
    MusicLibrary::libraries().clear();
}
