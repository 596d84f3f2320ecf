// The music library windows on real files in temporary trees: the list of libraries, the
// add-to-library wizard from planning to the finished run (duplicates, unsaved edits, Cancel
// on every page), the library editor's pages and moving a library to a new root with a
// cancel half-way.

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDirIterator>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QToolButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/commands/autotagger.h"
#include "app/commands/commandstextids.h"
#include "app/dialogs/combinedpatterneditorwidget.h"
#include "app/dialogs/advancedpatterneditorwidget.h"
#include "libgui/edits/contentassistlineedit.h"
#include "libgui/icons/icons.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libgui/logviews/logmessagewidget.h"
#include "shared/support_modal.h"
#include "shared/support_tools.h"
#include "app/dialogs/filesystempreviewwidget.h"
#include "app/dialogs/filepatterneditorwidget.h"
#include "app/dialogs/folderpatterneditorwidget.h"
#include "app/dialogs/modeldatatypecombobox.h"
#include "app/dialogs/simplepatterneditorwidget.h"
#include "app/library/addtolibrarycreatepreviewthread.h"
#include "app/library/addtolibraryworkerthread.h"
#include "app/library/duplicategroup.h"
#include "app/library/addnewlibrarypages.h"
#include "app/library/addnewlibrarywizard.h"
#include "app/library/addtolibraryduplicatepage.h"
#include "app/library/libraryconfigdialog.h"
#include "app/library/addtolibraryfinishedpage.h"
#include "app/library/addtolibrarypreviewpage.h"
#include "app/library/addtolibraryselectionpage.h"
#include "app/library/addtolibrarywizard.h"
#include "app/library/fsmusiclibrary.h"
#include "app/library/libraryduplicateactionsettingspage.h"
#include "app/library/libraryeditordialog.h"
#include "app/library/librarytaggingsettingspage.h"
#include "app/library/librarygeneralsettingspage.h"
#include "app/library/libraryrelocationrecord.h"
#include "app/library/libraryrelocationrecovery.h"
#include "app/library/libraryrelocationthread.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/filetransfer.h"
#include "libcore/io/filetree.h"
#include "app/library/libraryrenamingsettingspage.h"
#include "app/library/musiclibraryprocessingdata.h"
#include "app/library/support_library.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/modeldatatype.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "app/settings/librarylistsettingeditorwidget.h"
#include "app/settings/librarylistwidget.h"
#include "app/shell/headlessmainwindow.h"
#include "libcore/io/paths.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libgui/edits/extlineedit.h"
#include "libcore/text/texttable.h"
#include "libgui/dialogs/commondialogprogresspage.h"
#include "libgui/widgets/exttreewidget.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "shared/support_skip.h"

using Tags = QMap<int, QVariant>;

namespace {

NamingPattern levels(const QStringList &list)
{
    NamingPattern result;
    result.isSimple = false;
    for (const QString &level : list)
        result.levels.append(QStringList{level});
    return result;
}

QStringList filesUnder(const QString &folder)
{
    return filesBelow(folder);
}

dev_t deviceOf(const QString &path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_dev : dev_t(0);
}

// Runs the relocation in this thread, as the worker runs it.
class DirectRelocation : public LibraryRelocationThread
{
public:
    using LibraryRelocationThread::LibraryRelocationThread;
    using LibraryRelocationThread::run;
};

// Moves the files of the library "Main" in a child process, which a kill stops once the nth
// file has moved, or once the nth copy to another file system has its name while its source is
// still there (0: never).
bool moveKilled(const QString &source, const QString &target, int libraryId, int moved, int placed = 0)
{
    return killedInChild([&] {
        int copies = 0;
        setTransferStepHook([&copies, placed](TransferStep step, const QString &) {
            if (step == TransferStep::Placed && ++copies == placed)
                ::kill(::getpid(), SIGKILL);
        });
        KillingLogger killer(RelocationFileMovedTextId, moved);
        DirectRelocation thread(source, target);
        thread.libraryId = libraryId;
        thread.libraryName = QStringLiteral("Main");
        thread.run();
    });
}

// A record of a move of the files of the library "Main".
LibraryRelocationRecord recordOfMain(int libraryId, const QString &source, const QString &target,
                                     const QStringList &folders, const QStringList &files)
{
    LibraryRelocationRecord record;
    record.libraryId = libraryId;
    record.libraryName = QStringLiteral("Main");
    record.sourceRoot = source;
    record.targetRoot = target;
    record.folders = folders;
    record.files = files;
    return record;
}

// Whether the question about a stopped move says how many files are below each root.
bool namesCounts(const QString &question, const QString &target, int belowTarget, const QString &source,
                 int belowSource)
{
    return question.contains(QStringLiteral("Files below %1: %2. Files still below %3: %4.")
                                 .arg(QDir::toNativeSeparators(target))
                                 .arg(belowTarget)
                                 .arg(QDir::toNativeSeparators(source))
                                 .arg(belowSource));
}

QStringList relocationRecords()
{
    return QDir(LibraryRelocationRecord::folder()).entryList({QStringLiteral("*.relocation")}, QDir::Files);
}

} // namespace

class TestLibraryUi : public QObject
{
    Q_OBJECT

    QTemporaryDir m_encoded;
    QString m_mp3;
    QString m_mp3b;
    QString m_flac;
    // Five seconds, long enough for the fingerprint calculator.
    QString m_longMp3;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_src;
    QString m_root;
    std::unique_ptr<HeadlessMainWindow> m_window;

    void clearRegistry()
    {
        qDeleteAll(MusicLibrary::libraries());
        MusicLibrary::libraries().clear();
    }

    FsMusicLibrary *addLibrary(const QString &name, const QString &root)
    {
        auto *library = new FsMusicLibrary;
        library->name = name;
        library->rootPath = root;
        library->retagFiles = false;
        library->singleArtistAlbumsPattern.folder = levels({"%artist%", "%album%"});
        library->singleArtistAlbumsPattern.file = levels({"%title%"});
        library->variousArtistAlbumsPattern = library->singleArtistAlbumsPattern;
        library->nonAlbumTracksPattern.folder = levels({"%artist%"});
        library->nonAlbumTracksPattern.file = levels({"%title%"});
        library->duplicateDetectionStrategy = 1;
        library->duplicateResolutionStrategy = 0;
        library->store();
        return library;
    }

    // A real file below the source tree, loaded into the file table and selected.
    AudioFile *load(const QString &relative, const Tags &tags, const QString &encoded = QString())
    {
        const QString path = m_src + QLatin1Char('/') + relative;
        if (!makeTaggedFile(encoded.isEmpty() ? m_mp3 : encoded, path, tags))
            return nullptr;
        return loadExisting(path);
    }
    // A file on disk, loaded into the file table.
    AudioFile *loadExisting(const QString &path)
    {
        auto *file = new AudioFile(path);
        file->readTags();
        auto *insert = new ModelInsertOperation(AudioFileSelection(m_window->model()));
        insert->files = {file};
        m_window->operationQueue()->apply(insert);
        return file;
    }

    void selectAll()
    {
        *m_window->selection() = AudioFileSelection(m_window->model());
        const QSet<AudioFile *> loaded = m_window->store()->loadedFiles();
        m_window->selection()->insert(QList<AudioFile *>(loaded.cbegin(), loaded.cend()),
                                      {ModelDataType(FileProperty::fileName)});
    }

    void modify(AudioFile *file, const QString &title)
    {
        AudioFileSelection cells(m_window->model());
        cells.insertCell(file, ModelDataType(TagItemType::Title));
        auto *update = new ModelUpdateOperation(cells);
        AudioTag *tag = update->workingTag(file);
        tag->removeItems(TagItemType::Title);
        TagItem *item = TagItem::create(TagItemType::Title, tag);
        QVERIFY(item && item->fromVariant(title));
        tag->addItem(item);
        m_window->operationQueue()->apply(update);
    }

    static Tags track(const QString &artist, const QString &album, const QString &title)
    {
        Tags tags{{TagItemType::Artist, artist}, {TagItemType::Title, title}};
        if (!album.isEmpty())
            tags.insert(TagItemType::Album, album);
        return tags;
    }

    static QWidget *focused(QWidget *fallback)
    {
        QWidget *focus = QApplication::focusWidget();
        return focus ? focus : fallback;
    }
    // Tabs to the edit and types over its text, as a user would.
    static void typeInto(QWidget *dialog, QWidget *edit, const QString &text)
    {
        for (int tab = 0; tab < 30 && focused(dialog) != edit; ++tab)
            QTest::keyClick(focused(dialog), Qt::Key_Tab);
        QCOMPARE(focused(dialog), edit);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }

    // Shows the editor at the album renaming page: that page, and the dialog's own OK button.
    static QPair<LibraryRenamingSettingsPage *, QPushButton *> showAlbumRenaming(LibraryEditorDialog &dialog)
    {
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog))
            return {};
        dialog.setCurrentPage(QStringLiteral("renamingPage"));
        auto *album = qobject_cast<LibraryRenamingSettingsPage *>(dialog.currentPage()->childPages.first());
        dialog.setCurrentPage(album);
        struct OkButton : CommonDialog {
            static QPushButton *CommonDialog::*member() { return &OkButton::okButton; }
        };
        return {album, dialog.*OkButton::member()};
    }

    // Shows the wizard, waits for its plan and runs it with Return, as a user would.
    static void runByKeyboard(AddToLibraryWizard &wizard)
    {
        wizard.show();
        wizard.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&wizard));
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.previewPage));
        QTest::keyClick(focused(&wizard), Qt::Key_Return);
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.finishedPage));
    }

    static void next(WizardDialog &wizard)
    {
        QVERIFY(QMetaObject::invokeMethod(&wizard, "onNextButtonClicked"));
    }
    static void back(WizardDialog &wizard)
    {
        QVERIFY(QMetaObject::invokeMethod(&wizard, "onBackButtonClicked"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        loadLibraryTestEnvironment();
        m_mp3 = encodeAudio(m_encoded.path(), QStringLiteral("mp3"), 1);
        m_flac = encodeAudio(m_encoded.path(), QStringLiteral("flac"), 3);
        m_mp3b = encodeAudio(m_encoded.path(), QStringLiteral("mp3"), 2);
        m_longMp3 = encodeAudio(m_encoded.path(), QStringLiteral("mp3"), 7, 50);
    }

    void init()
    {
        SettingsStore::reset();
        clearRegistry();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_src = m_dir->filePath(QStringLiteral("src"));
        m_root = m_dir->filePath(QStringLiteral("lib"));
        QVERIFY(QDir().mkpath(m_src) && QDir().mkpath(m_root));
        m_window = std::make_unique<HeadlessMainWindow>();
        m_window->setSettingsFilePath(m_dir->filePath(QStringLiteral("settings.xml")));
        // Questions get their default button: Yes to run, Save to save first.
        m_window->answer = QMessageBox::NoButton;
        for (const QString &record : relocationRecords())
            QFile::remove(QDir(LibraryRelocationRecord::folder()).filePath(record));
    }

    void cleanup()
    {
        m_window.reset();
        clearRegistry();
    }

    void libraryList()
    {
        LibraryListWidget empty;
        QCOMPARE(empty.count(), 0);
        QVERIFY(!empty.currentLibrary());

        MusicLibrary *a = addLibrary(QStringLiteral("A"), m_root);
        MusicLibrary *b = addLibrary(QStringLiteral("B"), m_root);
        LibraryListWidget list;
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.currentLibrary(), a);
        QCOMPARE(list.item(1)->text(), QStringLiteral("B"));
        MusicLibrary::setDefaultLibrary(b);
        list.setCurrentLibrary(b);
        list.reload();
        QCOMPARE(list.currentLibrary(), b);
        QCOMPARE(list.item(0)->text(), QStringLiteral("A"));
        QCOMPARE(list.item(1)->text(), QStringLiteral("B ") + textForId(DefaultLibraryMarkerTextId));
        QObject trash;
        b->unregister(&trash);
        list.reload();
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.currentLibrary(), a);
        QVERIFY(!list.item(0)->text().contains(textForId(DefaultLibraryMarkerTextId)));
    }

    // One library: planning runs at once, the preview shows the new paths coloured, OK runs
    // the move, the files are where the preview said, the table no longer lists them and the
    // undo history is empty.
    void moveFromEndToEnd_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("move") << true;
        QTest::newRow("copy") << false;
    }
    void moveFromEndToEnd()
    {
        QFETCH(bool, move);
        if (m_mp3.isEmpty())
            MELO_SKIP_TOOL("lame is needed for real files");
        addLibrary(QStringLiteral("Main"), m_root);
        load(QStringLiteral("x/one.mp3"), track("Art", "Alb", "One"));
        load(QStringLiteral("x/two.mp3"), track("Art", "Alb", "Two"));
        selectAll();
        AddToLibraryWizard wizard(move);
        QVERIFY(!wizard.libraryChoiceNeeded);
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.previewPage));
        QVERIFY(wizard.isFirstPage(wizard.previewPage));
        QStringList planned;
        for (const QString &target : wizard.processingData->targetPaths)
            planned.append(QDir(m_root).relativeFilePath(target));
        planned.sort();
        QCOMPARE(planned.size(), 2);
        // The tree orders its items itself; the list it was given follows the plan's hash order.
        QStringList shown = wizard.previewPage->previewWidget->paths();
        shown.sort();
        QCOMPARE(shown, planned);
        QVERIFY(wizard.previewResult.newPaths.contains(QStringLiteral("Art")));
        QCOMPARE(wizard.previewPage->removeEmptyFoldersCheckBox->isVisibleTo(wizard.previewPage), move);
        QVERIFY(!wizard.previewPage->duplicatesGroupBox->isVisibleTo(wizard.previewPage));
        QVERIFY(wizard.isLastPage(wizard.previewPage));

        wizard.accept();
        QCOMPARE(m_window->questions.size(), 1);
        QVERIFY(m_window->questions.first().contains(QStringLiteral("2")));
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.finishedPage));
        QCOMPARE(filesUnder(m_root), planned);
        QCOMPARE(filesUnder(m_src).size(), move ? 0 : 2);
        QVERIFY(m_window->store()->loadedFiles().isEmpty());
        QVERIFY(!m_window->operationQueue()->undoOperation());
        QVERIFY(wizard.logger->containsCode(AllFilesAddedTextId));
        QVERIFY(!wizard.isFirstPage(wizard.finishedPage));
        wizard.accept();
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
    }

    // The library's own files added again through the wizard, a set-aside copy included:
    // nothing moves, nothing is renamed or set aside, nothing fails.
    void libraryAddedAgain()
    {
        if (m_mp3.isEmpty() || m_mp3b.isEmpty() || m_flac.isEmpty())
            MELO_SKIP_TOOL("lame and flac are needed for real files");
        MusicLibrary *library = addLibrary(QStringLiteral("Main"), m_root);
        library->duplicateResolutionStrategy = 2;
        library->duplicateSubfolder = QStringLiteral("Dup");
        load(QStringLiteral("a/Song.mp3"), track("Art", "One", "Song"));
        load(QStringLiteral("b/Song.mp3"), track("Art", "Two", "Song"), m_mp3b);
        load(QStringLiteral("c/Song.flac"), track("Art", "One", "Song"), m_flac);
        const auto run = [this](bool again) {
            selectAll();
            AddToLibraryWizard wizard(true);
            QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.previewPage));
            wizard.accept();
            QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.finishedPage));
            QVERIFY(!wizard.logger->containsCode(FileFailedTextId));
            QCOMPARE(wizard.logger->containsCode(DuplicateMovedTextId), !again);
        };
        run(false);
        if (QTest::currentTestFailed())
            return;
        const QStringList placed{"Art/Song (2).mp3", "Art/Song.mp3", "Dup/Art/Song.flac"};
        QCOMPARE(filesUnder(m_root), placed);
        QMap<QString, QByteArray> before;
        for (const QString &relative : placed) {
            before.insert(relative, fileBytes(m_root + QLatin1Char('/') + relative));
            QVERIFY(loadExisting(m_root + QLatin1Char('/') + relative));
        }
        run(true);
        QCOMPARE(filesUnder(m_root), placed);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(fileBytes(m_root + QLatin1Char('/') + it.key()), it.value());
    }

    // Two untagged recordings moved into a library that deletes duplicates: both arrive under
    // their own names, the preview warns what is done, the finished page tells what happened.
    void untaggedPairKept()
    {
        if (m_mp3.isEmpty() || m_mp3b.isEmpty() || m_flac.isEmpty())
            MELO_SKIP_TOOL("lame and flac are needed for real files");
        MusicLibrary *library = addLibrary(QStringLiteral("Main"), m_root);
        library->duplicateResolutionStrategy = 3;
        load(QStringLiteral("x/track01.mp3"), Tags());
        load(QStringLiteral("y/track01.mp3"), Tags(), m_mp3b);
        load(QStringLiteral("y/Other take.flac"), Tags(), m_flac);
        const QByteArray first = audioPayload(m_src + QStringLiteral("/x/track01.mp3"));
        const QByteArray second = audioPayload(m_src + QStringLiteral("/y/track01.mp3"));
        QVERIFY(first != second);
        selectAll();
        AddToLibraryWizard wizard(true);
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.previewPage));
        QVERIFY(!wizard.previewPage->duplicatesGroupBox->isVisibleTo(wizard.previewPage));
        const ValidationResult preview = wizard.previewPage->validate();
        QVERIFY(
            std::any_of(preview.messages.cbegin(), preview.messages.cend(), [](const ValidationMessage &m) {
                return m.level == Warning && m.text.startsWith(QStringLiteral("3 files"))
                    && m.text.contains("keeps its own");
            }));
        wizard.accept();
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.finishedPage));
        QCOMPARE(filesUnder(m_root), (QStringList{"Other take.flac", "track01 (2).mp3", "track01.mp3"}));
        // Both recordings, byte for byte.
        const QSet<QByteArray> arrived{audioPayload(m_root + QStringLiteral("/track01.mp3")),
                                       audioPayload(m_root + QStringLiteral("/track01 (2).mp3"))};
        QCOMPARE(arrived, (QSet<QByteArray>{first, second}));
        QVERIFY(wizard.logger->containsCode(AllFilesAddedTextId));
        QVERIFY(!wizard.logger->containsCode(NewFileDeletedTextId));
    }

    // An unsaved edit is saved before the run when the user agrees; declining, or a save
    // that fails (its report shown once), leaves everything where it was, the edit included.
    void saveFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("ran");
        QTest::newRow("saved") << int(QMessageBox::NoButton) << false << true;
        QTest::newRow("declined") << int(QMessageBox::Cancel) << false << false;
        QTest::newRow("save failed") << int(QMessageBox::NoButton) << true << false;
    }
    void saveFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, locked);
        QFETCH(bool, ran);
        if (m_mp3.isEmpty())
            MELO_SKIP_TOOL("lame is needed for real files");
        addLibrary(QStringLiteral("Main"), m_root);
        AudioFile *file = load(QStringLiteral("x/one.mp3"), track("Art", QString(), "One"));
        selectAll();
        AddToLibraryWizard wizard(false);
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.previewPage));
        modify(file, QStringLiteral("Edited"));
        // Writing the file fails for anyone, root included.
        if (locked && !run(QStringLiteral("chattr"), {"+i", file->filePath()}))
            MELO_SKIP_TOOL("chattr +i is not available here");
        const auto unlock = qScopeGuard([&] {
            if (locked)
                run(QStringLiteral("chattr"), {"-i", file->filePath()});
        });
        // Cancel is no button of the run question, which then gets its default Yes.
        m_window->answer = QMessageBox::StandardButton(answer);
        wizard.accept();
        QCOMPARE(m_window->questions.size(), 2);
        if (locked)
            QCOMPARE(m_window->shownMessages.size(), 1);
        if (!ran) {
            QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.previewPage));
            QVERIFY(filesUnder(m_root).isEmpty());
            QCOMPARE(m_window->store()->loadedFiles().size(), 1);
            QVERIFY(m_window->operationQueue()->undoOperation());
            return;
        }
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.finishedPage));
        // The copy in the library and the source both carry the saved edit.
        const QString copied = m_root + QStringLiteral("/Art/One.mp3");
        QVERIFY(QFile::exists(copied));
        QVERIFY(mutagenTags(m_src + QStringLiteral("/x/one.mp3")).contains(QStringLiteral("title=Edited")));
        QVERIFY(mutagenTags(copied).contains(QStringLiteral("title=Edited")));
    }

    // Patterns changed while the preview shows (as the naming link does after its dialog)
    // plan again: the tree and the plan follow; unchecking related files or the highlight
    // plans nothing.
    void replanOnPatternChange()
    {
        if (m_mp3.isEmpty())
            MELO_SKIP_TOOL("lame is needed for real files");
        MusicLibrary *library = addLibrary(QStringLiteral("Main"), m_root);
        load(QStringLiteral("x/one.mp3"), track("Art", QString(), "One"));
        selectAll();
        AddToLibraryWizard wizard(true);
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.previewPage));
        QCOMPARE(wizard.previewPage->previewWidget->paths(), QStringList{"Art/One.mp3"});
        MusicLibraryProcessingData *before = wizard.processingData;
        library->nonAlbumTracksPattern.folder = levels({"'Loose'", "%artist%"});
        library->store();
        QVERIFY(wizard.previewPage->recreatePreview());
        QVERIFY(wizard.processingData != before);
        QCOMPARE(wizard.previewPage->previewWidget->paths(), QStringList{"Loose/Art/One.mp3"});
        wizard.accept();
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.finishedPage));
        QCOMPARE(filesUnder(m_root), QStringList{"Loose/Art/One.mp3"});
    }

    // Two new files for one place: the review shows them, keep changes the kept file, and the
    // run keeps that one in the library; the other stays at its source.
    void duplicateKeep()
    {
        if (m_mp3.isEmpty() || m_flac.isEmpty())
            MELO_SKIP_TOOL("lame and flac are needed for real files");
        addLibrary(QStringLiteral("Main"), m_root);
        AudioFile *mp3 = load(QStringLiteral("a/Song.mp3"), track("Art", QString(), "Song"));
        AudioFile *flac = load(QStringLiteral("b/Song.flac"), track("Art", QString(), "Song"), m_flac);
        selectAll();
        AddToLibraryWizard wizard(true);
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.previewPage));
        AddToLibraryPreviewPage *preview = wizard.previewPage;
        QVERIFY(preview->duplicatesGroupBox->isVisibleTo(preview));
        QVERIFY(wizard.isLastPage(preview));
        preview->reviewDuplicatesCheckBox->click();
        QVERIFY(!wizard.isLastPage(preview));
        next(wizard);
        AddToLibraryDuplicatePage *page = wizard.duplicatePage;
        QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(page));
        QCOMPARE(page->rowOfFile.size(), 2);
        DuplicateSet *set = page->setOfFile.value(mp3);
        QVERIFY(set && set == page->setOfFile.value(flac));
        AudioFile *loser = set->keptFile == mp3 ? flac : mp3;
        QVERIFY(!page->keepButton->isEnabled());
        // A section row alone leaves the button disabled.
        page->rowOfFile.value(loser)->parent()->setSelected(true);
        QVERIFY(!page->keepButton->isEnabled());
        page->treeWidget->clearSelection();
        page->rowOfFile.value(loser)->setSelected(true);
        QVERIFY(page->keepButton->isEnabled());
        page->keepButton->click();
        QCOMPARE(set->keptFile, loser);
        const QString kept = loser->filePath();
        const QString keptName = QFileInfo(kept).suffix();

        wizard.accept();
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.finishedPage));
        QCOMPARE(filesUnder(m_root), QStringList{QStringLiteral("Art/Song.") + keptName});
        QCOMPARE(filesUnder(m_src).size(), 1);
        QVERIFY(!QFile::exists(kept));
    }

    // A library that deletes duplicates: the review tells the two copies of one name apart by
    // their folders and shows the fields in which they differ, and the last page and the
    // question say which file will be deleted, following the file the user keeps.
    void duplicateReviewTellsDeletions()
    {
        if (m_longMp3.isEmpty())
            MELO_SKIP_TOOL("lame is needed for real files");
        MusicLibrary *library = addLibrary(QStringLiteral("Main"), m_root);
        library->duplicateResolutionStrategy = 3;
        // One recording twice: the same audio, one copy with an album.
        const QString atHome = m_root + QStringLiteral("/Art/Song.mp3");
        QVERIFY(makeTaggedFile(m_longMp3, atHome, track("Art", "Alb", "Song")));
        Tags tags = track("Art", QString(), "Song");
        tags.insert(TagItemType::Bpm, 128);
        AudioFile *added = load(QStringLiteral("b/Song.mp3"), tags, m_longMp3);
        QVERIFY(added);
        selectAll();
        AddToLibraryWizard wizard(true);
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.previewPage));
        const auto warnings = [](CommonDialogPage *page) {
            QStringList texts;
            for (const ValidationMessage &m : page->validate().messages) {
                if (m.level == Warning)
                    texts.append(m.text);
            }
            return texts;
        };
        // The library's copy wins the tie: the new one goes. Both are named "Song.mp3": the
        // note names each with its folder.
        QCOMPARE(
            warnings(wizard.previewPage),
            QStringList{QStringLiteral("1 file will go to the trash as a proven copy of a file kept (the "
                                       "same bytes, or the same samples): %1.")
                            .arg(QDir::toNativeSeparators(added->filePath()))});
        wizard.previewPage->reviewDuplicatesCheckBox->click();
        next(wizard);
        AddToLibraryDuplicatePage *page = wizard.duplicatePage;
        QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(page));
        QVERIFY(page->columnDataTypes.contains(ModelDataType(TagItemType::Album)));
        const int albumColumn = int(page->columnDataTypes.indexOf(ModelDataType(TagItemType::Album))) + 1;
        QCOMPARE(page->treeWidget->headerItem()->text(albumColumn),
                 dataTypeDisplayName(ModelDataType(TagItemType::Album)));
        QVERIFY(!page->columnDataTypes.contains(ModelDataType(TagItemType::TrackNumber)));
        QCOMPARE(page->rowOfFile.value(added)->text(albumColumn), QString());
        QCOMPARE(page->rowOfFile.size(), 2);
        QStringList differs{dataTypeDisplayName(ModelDataType(TagItemType::Album)),
                            dataTypeDisplayName(ModelDataType(TagItemType::Bpm))};
        differs.sort();
        for (auto it = page->rowOfFile.cbegin(); it != page->rowOfFile.cend(); ++it) {
            QCOMPARE(it.value()->text(0), QStringLiteral("Song.mp3"));
            QCOMPARE(it.value()->text(page->folderColumn()),
                     QDir::toNativeSeparators(parentPath(it.key() == added ? added->filePath() : atHome)));
            QStringList fields = it.value()->text(page->differsColumn()).split(QStringLiteral(", "));
            fields.sort();
            QCOMPARE(fields, differs);
        }
        QCOMPARE(page->treeWidget->headerItem()->text(page->folderColumn()),
                 textForId(DuplicateFolderColumnTextId));
        QVERIFY(!textForId(DuplicateFolderColumnTextId).isEmpty());
        // The copy that goes to the trash has a sign of its own, and follows the file kept.
        AudioFile *inLibrary = nullptr;
        for (AudioFile *file : page->rowOfFile.keys())
            inLibrary = file == added ? inLibrary : file;
        QVERIFY(inLibrary);
        const auto status = [page](AudioFile *file) {
            return page->rowOfFile.value(file)->icon(page->statusColumn()).cacheKey();
        };
        QCOMPARE(status(added), loadIcon(QStringLiteral("removeFile")).cacheKey());
        QCOMPARE(status(inLibrary), loadIcon(QStringLiteral("check")).cacheKey());
        QVERIFY(!page->rowOfFile.value(added)->toolTip(page->statusColumn()).isEmpty());
        page->treeWidget->setFocus();
        page->treeWidget->setCurrentItem(page->rowOfFile.value(added));
        page->keepButton->click();
        QCOMPARE(page->setOfFile.value(added)->keptFile, added);
        QCOMPARE(status(added), loadIcon(QStringLiteral("check")).cacheKey());
        QCOMPARE(status(inLibrary), loadIcon(QStringLiteral("removeFile")).cacheKey());
        const QString deletion = QStringLiteral("same samples): %1.").arg(QDir::toNativeSeparators(atHome));
        QCOMPARE(warnings(page),
                 QStringList{QStringLiteral("1 file will go to the trash as a proven copy of a "
                                            "file kept (the same bytes, or the ")
                             + deletion});
        // The page tells what becomes of a losing file under this action, and what is proof.
        QString info;
        for (const ValidationMessage &m : page->validate().messages) {
            if (m.level == Info)
                info = m.text;
        }
        QVERIFY2(info.contains(QStringLiteral("goes to the trash only when it is proven a second copy")),
                 qPrintable(info));
        QVERIFY2(info.contains(QDir::toNativeSeparators(library->duplicateFolder())), qPrintable(info));

        wizard.accept();
        QCOMPARE(m_window->questions.size(), 1);
        QVERIFY2(m_window->questions.first().endsWith(deletion), qPrintable(m_window->questions.first()));
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.finishedPage));
        QCOMPARE(filesUnder(m_root), QStringList{QStringLiteral("Art/Song.mp3")});
        QCOMPARE(decodedAudioMd5(atHome), decodedAudioMd5(m_longMp3));
        // Every selected file went into the library: the library's copy it replaced went too.
        QCOMPARE(wizard.finishedPage->title, QStringLiteral("The files were added to the library"));
    }

    // Proven copies that no trash can take (here the home trash cannot be made) are announced
    // for the duplicates folder, with the reason, not for the trash: in the preview, in the
    // question, and by the review's signs; the run sets them aside, as said.
    void noTrashAnnounced()
    {
        if (m_longMp3.isEmpty())
            MELO_SKIP_TOOL("lame is needed for real files");
        MusicLibrary *library = addLibrary(QStringLiteral("Main"), m_root);
        library->duplicateResolutionStrategy = 3;
        library->duplicateSubfolder = QStringLiteral("Dup");
        QVERIFY(makeTaggedFile(m_longMp3, m_root + QStringLiteral("/Art/Song.mp3"), track("Art", "Alb", "Song")));
        Tags tags = track("Art", QString(), "Song");
        tags.insert(TagItemType::Bpm, 128);
        AudioFile *added = load(QStringLiteral("b/Song.mp3"), tags, m_longMp3);
        QVERIFY(added);
        const QString path = added->filePath();
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        const auto restore = qScopeGuard([&dataHome] { qputenv("XDG_DATA_HOME", dataHome); });
        QFile blocker(m_dir->filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        qputenv("XDG_DATA_HOME", QFile::encodeName(blocker.fileName() + QStringLiteral("/share")));
        selectAll();
        AddToLibraryWizard wizard(true);
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.previewPage));
        const QString note = wizard.deletionNote();
        const QString folder = QDir::toNativeSeparators(m_root + QStringLiteral("/Dup"));
        QVERIFY2(note.startsWith(QStringLiteral("1 file proven a copy of a file kept will be put into the "
                                                "duplicates folder %1 instead, since no trash can take it (")
                                     .arg(folder)),
                 qPrintable(note));
        QVERIFY2(note.endsWith(QStringLiteral("): %1.").arg(QDir::toNativeSeparators(path))), qPrintable(note));
        QVERIFY(!note.contains(QStringLiteral("will go to the trash")));
        wizard.previewPage->reviewDuplicatesCheckBox->click();
        next(wizard);
        AddToLibraryDuplicatePage *page = wizard.duplicatePage;
        QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(page));
        QCOMPARE(page->rowOfFile.value(added)->icon(page->statusColumn()).cacheKey(),
                 loadIcon(QStringLiteral("remove")).cacheKey());
        wizard.accept();
        QCOMPARE(m_window->questions.size(), 1);
        QVERIFY2(m_window->questions.first().endsWith(note), qPrintable(m_window->questions.first()));
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.finishedPage));
        QCOMPARE(filesUnder(m_root), (QStringList{"Art/Song.mp3", "Dup/Art/Song.mp3"}));
        const QString summary = wizard.finishedPage->logWidget->summaryText();
        QVERIFY2(summary.contains(QStringLiteral("1 was put into the duplicates folder, %1. Of these, 1 was a "
                                                 "second copy that no trash could take.")
                                      .arg(folder)),
                 qPrintable(summary));
        QCOMPARE(wizard.finishedPage->title,
                 QStringLiteral("Not every file was put into the library"));
    }

    // A library whose root is a file: the preview warns before anything runs, and the last
    // page's title says that no file went in.
    void rootIsAFile()
    {
        if (m_mp3.isEmpty())
            MELO_SKIP_TOOL("lame is needed for real files");
        const QString root = m_dir->filePath(QStringLiteral("rootfile"));
        QFile file(root);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        addLibrary(QStringLiteral("Main"), root);
        AudioFile *added = load(QStringLiteral("x/one.mp3"), track("Art", QString(), "One"));
        QVERIFY(added);
        selectAll();
        AddToLibraryWizard wizard(true);
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.previewPage));
        QStringList warnings;
        for (const ValidationMessage &m : wizard.previewPage->validate().messages) {
            if (m.level == Warning)
                warnings.append(m.text);
        }
        const QString native = QDir::toNativeSeparators(root);
        QVERIFY2(warnings.contains(QStringLiteral("The library's root folder %1 cannot hold files: %1 is a file, "
                                                  "not a folder. Every file would fail to be put into the library")
                                       .arg(native)),
                 qPrintable(warnings.join(QLatin1Char('\n'))));
        wizard.accept();
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.finishedPage));
        QCOMPARE(wizard.finishedPage->title, QStringLiteral("No file could be put into the library"));
        QVERIFY(QFile::exists(added->filePath()));
    }

    // Eight copies deleted as duplicates: the finished page names as many of them whole as its
    // summary holds (five at most), counts the others (each is in the details), and its summary
    // fits the page, nothing cut off.
    void deletedSummary_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("named");
        const QString downloads = QStringLiteral("downloads/a folder named as downloads name them (2024)");
        QTest::newRow("five named") << downloads << 5;
        const QString longName(200, QLatin1Char('f'));
        QTest::newRow("one long path named") << longName + QLatin1Char('/') + longName << 1;
        QTest::newRow("no path fits") << QStringList(6, longName).join(QLatin1Char('/')) << 0;
    }
    void deletedSummary()
    {
        QFETCH(QString, folder);
        QFETCH(int, named);
        if (m_mp3.isEmpty())
            MELO_SKIP_TOOL("lame is needed for real files");
        MusicLibrary *library = addLibrary(QStringLiteral("Main"), m_root);
        library->duplicateResolutionStrategy = 3;
        QStringList copies;
        for (int i = 1; i <= 8; ++i) {
            const QString title = QStringLiteral("A song with a title of some length, part %1").arg(i);
            QVERIFY(makeTaggedFile(m_mp3, m_root + QStringLiteral("/Art/%1.mp3").arg(title),
                                   track("Art", QString(), title)));
            // The same audio, tagged again.
            Tags tags = track("Art", QString(), title);
            tags.insert(TagItemType::Bpm, 120);
            AudioFile *copy = load(QStringLiteral("%1/%2.mp3").arg(folder, title), tags);
            QVERIFY(copy);
            copies.append(QDir::toNativeSeparators(copy->filePath()));
        }
        selectAll();
        AddToLibraryWizard wizard(true);
        runByKeyboard(wizard);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(filesUnder(m_src), QStringList());
        const QString summary = wizard.finishedPage->logWidget->summaryText();
        QVERIFY2(std::count_if(copies.cbegin(), copies.cend(),
                               [&summary](const QString &path) { return summary.contains(path); })
                     == named,
                 qPrintable(summary));
        QVERIFY2(summary.endsWith(
                     named > 0
                         ? QStringLiteral(" and %1 more, each named in the details.").arg(8 - named)
                         : QStringLiteral("8 went to the trash %1 as proven copies of files kept, each named "
                                          "in the details.")
                               .arg(QDir::toNativeSeparators(parentPath(trashedFilesFolder())))),
                 qPrintable(summary));
        const QList<LogMessage> messages = wizard.logger->messages();
        QCOMPARE(std::count_if(messages.cbegin(), messages.cend(),
                               [](const LogMessage &m) { return m.code == NewFileDeletedTextId; }),
                 8);
        // The label gets the height its text needs, inside the window.
        QLabel *label = wizard.finishedPage->logWidget->textLabel;
        QTRY_VERIFY(label->height() >= label->heightForWidth(label->width()));
        QVERIFY(label->mapTo(&wizard, QPoint(0, label->height())).y() <= wizard.height());
    }

    // The same tags over other audio: under "delete it" the losing file is put into the
    // duplicate folder, no note announces a deletion, and the summary says why.
    void unprovenDuplicateSetAside()
    {
        if (m_mp3.isEmpty() || m_mp3b.isEmpty())
            MELO_SKIP_TOOL("lame is needed for real files");
        MusicLibrary *library = addLibrary(QStringLiteral("Main"), m_root);
        library->duplicateResolutionStrategy = 3;
        library->duplicateSubfolder = QStringLiteral("Dup");
        QVERIFY(makeTaggedFile(m_mp3, m_root + QStringLiteral("/Art/Song.mp3"), track("Art", QString(), "Song")));
        load(QStringLiteral("b/Song.mp3"), track("Art", QString(), "Song"), m_mp3b);
        selectAll();
        AddToLibraryWizard wizard(true);
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.previewPage));
        // Nothing goes to the trash: the new copy, not proven, is put into the duplicates folder.
        QCOMPARE(wizard.deletionNote(),
                 QStringLiteral(
                     "1 file will be put into the duplicates folder %1 as a duplicate of a file kept, to "
                     "be compared by hand: %2.")
                     .arg(QDir::toNativeSeparators(m_root + QStringLiteral("/Dup")),
                          QDir::toNativeSeparators(m_src + QStringLiteral("/b/Song.mp3"))));
        // In the review, the audio is what differs, and nothing is marked for the trash.
        wizard.previewPage->reviewDuplicatesCheckBox->click();
        next(wizard);
        AddToLibraryDuplicatePage *page = wizard.duplicatePage;
        QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(page));
        QCOMPARE(page->rowOfFile.size(), 2);
        for (auto it = page->rowOfFile.cbegin(); it != page->rowOfFile.cend(); ++it) {
            QCOMPARE(it.value()->text(page->differsColumn()), QStringLiteral("audio"));
            const bool kept = page->setOfFile.value(it.key())->keptFile == it.key();
            QCOMPARE(it.value()->icon(page->statusColumn()).cacheKey(),
                     loadIcon(kept ? QStringLiteral("check") : QStringLiteral("remove")).cacheKey());
        }
        back(wizard);
        // The only file loses: the tree still shows where its recording is kept.
        QVERIFY(wizard.previewResult.libraryPaths.contains(QStringLiteral("Art/Song.mp3")));
        QVERIFY(wizard.previewPage->previewWidget->topLevelItemCount() > 0);
        wizard.accept();
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.finishedPage));
        QCOMPARE(filesUnder(m_root), (QStringList{"Art/Song.mp3", "Dup/Art/Song.mp3"}));
        QCOMPARE(audioPayload(m_root + QStringLiteral("/Art/Song.mp3")), audioPayload(m_mp3));
        QCOMPARE(audioPayload(m_root + QStringLiteral("/Dup/Art/Song.mp3")), audioPayload(m_mp3b));
        QVERIFY(wizard.logger->containsCode(DuplicateNotProvenTextId));
        QVERIFY(!wizard.logger->containsCode(NewFileDeletedTextId));
        const QList<LogMessage> messages = wizard.logger->messages();
        QVERIFY(std::any_of(messages.cbegin(), messages.cend(), [](const LogMessage &m) {
            return m.code == AdditionSummaryTextId && m.text().contains(QStringLiteral("could not be proven"));
        }));
    }

    // A file moved into the library or the duplicates folder whose retagging then fails (the
    // system lets no file be written past 1 KB from the moment it is moved): the file stays where it
    // went, the summary names it there and says what failed, and the file list shows it at its
    // new path, never at the old one.
    void retagFailsAfterMove_data()
    {
        QTest::addColumn<int>("strategy");
        QTest::addColumn<QString>("landing");
        QTest::addColumn<quint32>("movedCode");
        QTest::addColumn<bool>("move");
        QTest::newRow("placed") << 0 << QStringLiteral("Art/Song.mp3") << quint32(FileMovedTextId) << true;
        QTest::newRow("set aside keeping its path")
            << 2 << QStringLiteral("Dup/Art/Song.mp3") << quint32(DuplicateMovedTextId) << true;
        // The copy may be written in full, its retagged form not: the source stays listed.
        QTest::newRow("copied") << 0 << QStringLiteral("Art/Song.mp3") << quint32(FileCopiedTextId) << false;
    }
    void retagFailsAfterMove()
    {
        QFETCH(int, strategy);
        QFETCH(QString, landing);
        QFETCH(quint32, movedCode);
        QFETCH(bool, move);
        if (m_mp3.isEmpty())
            MELO_SKIP_TOOL("lame is needed for real files");
        MusicLibrary *library = addLibrary(QStringLiteral("Main"), m_root);
        library->retagFiles = true;
        library->duplicateResolutionStrategy = strategy;
        library->duplicateSubfolder = QStringLiteral("Dup");
        if (strategy != 0) {
            // The same recording in the library: the new copy, with a tag more, loses the tie.
            QVERIFY(makeTaggedFile(m_mp3, m_root + QStringLiteral("/Art/Song.mp3"),
                                   track("Art", QString(), "Song")));
        }
        Tags tags = track("Art", QString(), "Song");
        tags.insert(TagItemType::Bpm, 128);
        AudioFile *added = load(QStringLiteral("b/Song.mp3"), tags);
        QVERIFY(added);
        const QString source = added->filePath();
        const QByteArray bytes = fileBytes(source);
        QVERIFY(bytes.size() > 1024);
        // A tag the file's padding cannot take (held, not an unsaved edit): writing it rewrites
        // the whole file.
        TagItem *comment = TagItem::create(TagItemType::Comment, added->combinedTag());
        QVERIFY(comment && comment->fromVariant(QString(4000, QLatin1Char('c'))));
        added->combinedTag()->addItem(comment);
        selectAll();

        // From the worker, once the file is about to be moved (a rename writes nothing).
        class Limiter : public Logger
        {
        public:
            Limiter(quint32 code, rlim_t bytes)
                : m_code(code),
                  m_bytes(bytes)
            {
                setRegistered(true);
            }
            ~Limiter() override { setRegistered(false); }
            void log(const LogMessage &message) override
            {
                if (message.code != m_code || limited.exchange(true))
                    return;
                struct rlimit limit = old;
                limit.rlim_cur = m_bytes;
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            struct rlimit old;
            std::atomic<bool> limited = false;

        private:
            quint32 m_code;
            rlim_t m_bytes;
        };
        std::signal(SIGXFSZ, SIG_IGN);
        Limiter limiter(movedCode, move ? 1024 : rlim_t(bytes.size()));
        QVERIFY(getrlimit(RLIMIT_FSIZE, &limiter.old) == 0);
        const auto restore = qScopeGuard([&limiter] { setrlimit(RLIMIT_FSIZE, &limiter.old); });

        AddToLibraryWizard wizard(move);
        runByKeyboard(wizard);
        setrlimit(RLIMIT_FSIZE, &limiter.old);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(limiter.limited);
        const QString now = m_root + QLatin1Char('/') + landing;
        QCOMPARE(QFile::exists(source), !move);
        QCOMPARE(fileBytes(now), bytes);
        QVERIFY(wizard.logger->containsCode(move ? MovedNotRetaggedTextId : CopiedNotRetaggedTextId));
        QVERIFY(!wizard.logger->containsCode(FileFailedTextId));
        const QString summary = wizard.finishedPage->logWidget->summaryText();
        // Where it is, and why its tags are not: the writer's reason follows.
        QVERIFY2(
            summary.contains(
                QStringLiteral("could not be written where it went: %1").arg(QDir::toNativeSeparators(now))),
            qPrintable(summary.left(500)));
        QVERIFY2(summary.contains(QStringLiteral("File too large")), qPrintable(summary.left(500)));
        QVERIFY2(!summary.contains(QStringLiteral("could not be put")), qPrintable(summary.left(500)));
        QCOMPARE(wizard.finishedPage->logWidget->summaryLevel(), int(Warning));
        const QList<AudioFile *> listed = m_window->store()->displayedFiles();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first()->filePath(), move ? now : source);
        QCOMPARE(listed.first()->combinedTag()->itemText(TagItemType::Title), QStringLiteral("Song"));
        QVERIFY(!listed.first()->changedOnDisk());
    }

    // Untagged files in folders named as rippers name them: the preview's warning says that
    // they go to the library's root, that their folders go when moving empties them (not when
    // the box is unticked, nor when copying), and points to the automatic tagger; the run does
    // what it said.
    void untaggedRipsWarning_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("move") << true;
        QTest::newRow("copy") << false;
    }
    void untaggedRipsWarning()
    {
        QFETCH(bool, move);
        if (m_mp3.isEmpty() || m_mp3b.isEmpty())
            MELO_SKIP_TOOL("lame is needed for real files");
        addLibrary(QStringLiteral("Main"), m_root);
        const QStringList rips{QStringLiteral("Lumens - Quiet Hours (2004) [FLAC]/01 Dawn.mp3"),
                               QStringLiteral("Harbor Folk - 2004 - Salt Roads/02 - Tide.mp3"),
                               QStringLiteral("VA - Summer Mix/03. Heat.mp3")};
        for (int i = 0; i < rips.size(); ++i)
            QVERIFY(load(rips.at(i), Tags(), i % 2 ? m_mp3b : m_mp3));
        selectAll();
        AddToLibraryWizard wizard(move);
        wizard.show();
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.previewPage));
        const auto warning = [&wizard] {
            for (const ValidationMessage &m : wizard.previewPage->validate().messages) {
                if (m.level == Warning)
                    return m.text;
            }
            return QString();
        };
        const QString removed = QStringLiteral("The folders they come from are removed once empty");
        QString text = warning();
        QVERIFY2(text.startsWith(QStringLiteral("3 files lack tags")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("they go to the library's root folder")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("run the automatic tagger on them first")), qPrintable(text));
        QCOMPARE(text.contains(removed), move);
        if (move) {
            // Unticking the box keeps the folders, and the warning says no more that they go.
            QCheckBox *box = wizard.previewPage->removeEmptyFoldersCheckBox;
            QVERIFY(box->isChecked());
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Space);
            QVERIFY(!box->isChecked());
            QVERIFY2(!warning().contains(removed), qPrintable(warning()));
            QTest::keyClick(box, Qt::Key_Space);
            QVERIFY(warning().contains(removed));
        }
        wizard.accept();
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.finishedPage));
        QCOMPARE(filesUnder(m_root), (QStringList{"01 Dawn.mp3", "02 - Tide.mp3", "03. Heat.mp3"}));
        QCOMPARE(QDir(m_src).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), move ? 0 : 3);
    }

    // Several libraries and no default: the selection page comes first; Cancel while planning
    // returns to it; Back from the preview too; the make-default box makes the choice the
    // default and saves the settings file.
    void selectionAndCancel()
    {
        if (m_mp3.isEmpty())
            MELO_SKIP_TOOL("lame is needed for real files");
        addLibrary(QStringLiteral("A"), m_root);
        MusicLibrary *b = addLibrary(QStringLiteral("B"), m_dir->filePath(QStringLiteral("lib2")));
        load(QStringLiteral("x/one.mp3"), track("Art", QString(), "One"));
        selectAll();
        AddToLibraryWizard wizard(true);
        QVERIFY(wizard.libraryChoiceNeeded);
        QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.selectionPage));
        wizard.selectionPage->listWidget->setCurrentLibrary(b);
        wizard.selectionPage->makeDefaultCheckBox->setChecked(true);
        next(wizard);
        QCOMPARE(MusicLibrary::defaultLibrary(), b);
        QVERIFY(QFile::exists(m_window->settingsFilePath()));
        QCOMPARE(wizard.library, b);
        // Cancel during planning, as the Cancel button does (the thread may be done already,
        // even between two lines here: then cancelling does nothing and the preview follows).
        if (wizard.currentPage() == wizard.progressPage && wizard.progressPage->cancel()) {
            QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.selectionPage));
            next(wizard);
        }
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.previewPage));
        QVERIFY(!wizard.isFirstPage(wizard.previewPage));
        back(wizard);
        QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.selectionPage));
        wizard.reject();
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
        QCOMPARE(filesUnder(m_src), QStringList{"x/one.mp3"});
    }

    // Cancel on the planning page without a choice closes the wizard; the thread is left to
    // end on its own, never terminated, and nothing moves.
    void cancelPlanningCloses()
    {
        if (m_mp3.isEmpty())
            MELO_SKIP_TOOL("lame is needed for real files");
        addLibrary(QStringLiteral("A"), m_root);
        for (int i = 0; i < 30; ++i)
            load(QStringLiteral("x/%1.mp3").arg(i), track("Art", QString(), QString::number(i)));
        selectAll();
        QPointer<ProgressThread> planning;
        {
            AddToLibraryWizard wizard(true);
            QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.progressPage));
            planning = wizard.progressPage->thread;
            wizard.reject();
            QCOMPARE(wizard.result(), int(QDialog::Rejected));
        }
        // It read the loaded files: it was stopped before the wizard went.
        QVERIFY(planning.isNull());
        QCOMPARE(filesUnder(m_src).size(), 30);
        QVERIFY(filesUnder(m_root).isEmpty());
    }

    // A cancel that comes between the planning's first stage and its second: the thread ends
    // cancelled with no plan, and the stage the root no longer takes is freed with the rest
    // (the sanitizer tree reports it otherwise).
    void cancelBetweenPlanningStages()
    {
        if (m_mp3.isEmpty())
            MELO_SKIP_TOOL("lame is needed for real files");
        MusicLibrary *library = addLibrary(QStringLiteral("A"), m_root);
        AudioFile *file = load(QStringLiteral("x/one.mp3"), track("Art", QString(), "One"));
        QVERIFY(file);
        AddToLibraryCreatePreviewThread planning(library, {file});
        CombinedProgressObject *root = planning.progressObject();
        // Called in the worker as the first stage joins the root.
        connect(
            root, &ProgressObject::progressUpdated, root, [root] { root->cancel(); }, Qt::DirectConnection);
        QSignalSpy canceled(&planning, &ProgressThread::canceled);
        planning.start();
        QVERIFY(planning.wait(60000));
        QTRY_COMPARE(canceled.size(), 1);
        QCOMPARE(root->childCount(), 1);
        QVERIFY(!planning.takeProcessingData(this));
        QCOMPARE(filesUnder(m_src), QStringList{"x/one.mp3"});
    }

    // Cancel during the run: the wizard waits for the worker, then its last page says what
    // was done before the cancel took effect, in counts the disk agrees with; the files it
    // placed leave the table, the rest stay, each file exactly once.
    void cancelRun_data()
    {
        QTest::addColumn<bool>("duplicate");
        QTest::addColumn<int>("placed");
        QTest::addColumn<QString>("outcomes");
        QTest::newRow("in the middle") << false << 3 << QString();
        QTest::newRow("after a file set aside")
            << true << 2 << QStringLiteral("1 was put into the duplicates folder, %1.");
    }
    void cancelRun()
    {
        QFETCH(bool, duplicate);
        QFETCH(int, placed);
        QFETCH(QString, outcomes);
        if (m_mp3.isEmpty() || m_mp3b.isEmpty())
            MELO_SKIP_TOOL("lame is needed for real files");
        MusicLibrary *library = addLibrary(QStringLiteral("A"), m_root);
        int count = 6;
        if (duplicate) {
            // One recording twice with other audio: the second copy is set aside, last.
            library->duplicateResolutionStrategy = 2;
            library->duplicateSubfolder = QStringLiteral("Dup");
            load(QStringLiteral("x/0.mp3"), track("Art", QString(), "0"));
            load(QStringLiteral("x/1.mp3"), track("Art", QString(), "1"));
            load(QStringLiteral("y/0.mp3"), track("Art", QString(), "0"), m_mp3b);
            count = 3;
        } else {
            for (int i = 0; i < count; ++i)
                load(QStringLiteral("x/%1.mp3").arg(i), track("Art", QString(), QString::number(i)));
        }
        selectAll();
        AddToLibraryWizard wizard(true);
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.previewPage));
        wizard.accept();
        auto *worker = wizard.progressPage->thread.data();
        QVERIFY(worker);
        LibraryCancellingLogger canceller(
            worker->progressObject(), duplicate ? DuplicateMovedTextId : FileMovedTextId, duplicate ? 1 : 3);
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.finishedPage));
        QCOMPARE(wizard.finishedPage->title, QStringLiteral("The addition was cancelled"));
        QString summary =
            QStringLiteral("The addition was cancelled: %1 of %2 files were put into the library "
                           "before it stopped, and the files it had not reached are where they were")
                .arg(placed)
                .arg(count);
        if (!outcomes.isEmpty())
            summary +=
                QStringLiteral(". ") + outcomes.arg(QDir::toNativeSeparators(library->duplicateFolder()));
        QCOMPARE(wizard.finishedPage->logWidget->summaryText(), summary);
        const QStringList inLibrary = filesUnder(m_root);
        QCOMPARE(std::count_if(inLibrary.cbegin(), inLibrary.cend(),
                               [](const QString &path) { return !path.startsWith(QLatin1String("Dup/")); }),
                 placed);
        QCOMPARE(inLibrary.size() + filesUnder(m_src).size(), count);
        // The placed files leave the table once the wizard has seen the worker's end, which
        // a busy machine may deliver an event later.
        QTRY_COMPARE(m_window->store()->loadedFiles().size(), count - int(inLibrary.size()));
        QVERIFY(!m_window->operationQueue()->undoOperation());
    }

    // The template road stores only name and root; a pattern changed on a custom page before
    // going back to the template choice is dropped; the custom road stores what was shown.
    void newLibraryWizard_data()
    {
        QTest::addColumn<bool>("custom");
        QTest::newRow("template") << false;
        QTest::newRow("custom") << true;
    }
    void newLibraryWizard()
    {
        QFETCH(bool, custom);
        AddNewLibraryWizard wizard;
        const LibraryNamingSettings template_ = wizard.library->singleArtistAlbumsPattern;
        QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.startPage));
        QVERIFY(!wizard.startPage->isSkipLibrarySelected());
        next(wizard);
        QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.generalPage));
        wizard.generalPage->nameEdit->setText(QStringLiteral("Mine"));
        wizard.generalPage->rootPathEdit->setText(m_dir->filePath(QStringLiteral("mine")));
        next(wizard);
        wizard.configPage->customButton->setChecked(true);
        next(wizard);
        QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.albumPage));
        QCOMPARE(wizard.albumPage->folderPatternEditor->rootPath(), m_dir->filePath(QStringLiteral("mine")));
        NamingPattern changed = levels({"%album%"});
        wizard.albumPage->folderPatternEditor->setPattern(changed);
        if (!custom) {
            back(wizard);
            wizard.configPage->defaultButton->setChecked(true);
            next(wizard);
            QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.finishPage));
            back(wizard);
            QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.configPage));
        } else {
            next(wizard);
            next(wizard);
            next(wizard);
            QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.duplicateActionPage));
            next(wizard);
            QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.finishPage));
            back(wizard);
            QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.duplicateActionPage));
        }
        wizard.accept();
        QCOMPARE(wizard.library->id, -1);
        QCOMPARE(wizard.library->name, QStringLiteral("Mine"));
        QCOMPARE(wizard.library->rootPath, m_dir->filePath(QStringLiteral("mine")));
        QCOMPARE(wizard.library->singleArtistAlbumsPattern.folder == changed, custom);
        if (!custom)
            QCOMPARE(wizard.library->singleArtistAlbumsPattern, template_);
    }

    // By keyboard alone: Return turns each page forward and finishes on the last; Tab
    // reaches the name and the folder. Both library wizards, the addition run included.
    void wizardsByKeyboard()
    {
        {
            AddNewLibraryWizard wizard;
            wizard.show();
            wizard.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&wizard));
            QList<CommonDialogPage *> seen{wizard.currentPage()};
            bool typed = false;
            for (int press = 0; press < 20 && wizard.isVisible(); ++press) {
                if (wizard.currentPage() == static_cast<CommonDialogPage *>(wizard.generalPage) && !typed) {
                    typed = true;
                    typeInto(&wizard, wizard.generalPage->nameEdit, QStringLiteral("Keyed"));
                    typeInto(&wizard, wizard.generalPage->rootPathEdit,
                             m_dir->filePath(QStringLiteral("keyed")));
                }
                QTest::keyClick(focused(&wizard), Qt::Key_Return);
                if (wizard.isVisible()) {
                    QVERIFY2(!seen.contains(wizard.currentPage()), qPrintable(wizard.currentPage()->title));
                    seen.append(wizard.currentPage());
                }
            }
            QCOMPARE(wizard.result(), int(QDialog::Accepted));
            QCOMPARE(seen.last(), static_cast<CommonDialogPage *>(wizard.finishPage));
            QCOMPARE(wizard.library->name, QStringLiteral("Keyed"));
        }
        if (m_mp3.isEmpty())
            MELO_SKIP_TOOL("lame is needed for real files");
        addLibrary(QStringLiteral("Main"), m_root);
        load(QStringLiteral("x/one.mp3"), track("Art", "Alb", "One"));
        selectAll();
        AddToLibraryWizard wizard(true);
        runByKeyboard(wizard);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(filesUnder(m_root), QStringList({QStringLiteral("Art/One.mp3")}));
        QTest::keyClick(focused(&wizard), Qt::Key_Return);
        QVERIFY(!wizard.isVisible());
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
    }

    // A second library made with the defaults gets the first one's folder as its root: that
    // is refused, and typing another root offers no move, so Finish leaves the first
    // library's files where they are.
    void secondLibraryByKeyboard()
    {
        if (m_mp3.isEmpty())
            MELO_SKIP_TOOL("lame is needed for real files");
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_dir->path()));
        const auto restoreHome = qScopeGuard([home] { qputenv("HOME", home); });
        QString firstRoot;
        {
            AddNewLibraryWizard first;
            first.library->retagFiles = false;
            first.accept();
            firstRoot = first.library->rootPath;
            QVERIFY(firstRoot.startsWith(m_dir->path() + QLatin1Char('/')));
            first.library->setParent(nullptr);
            first.library->store();
        }
        QVERIFY(makeTaggedFile(m_mp3, firstRoot + QStringLiteral("/Art/Alb/One.mp3"),
                               track("Art", "Alb", "One")));
        const QStringList firstFiles = filesUnder(firstRoot);

        AddNewLibraryWizard wizard;
        QCOMPARE(wizard.library->rootPath, firstRoot);
        wizard.show();
        wizard.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&wizard));
        QTest::keyClick(focused(&wizard), Qt::Key_Return);
        QCOMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.generalPage));
        LibraryGeneralSettingsPage *general = wizard.generalPage;
        // The default root, a folder inside it and a folder around it are refused, naming the
        // library.
        const QString around = parentPath(firstRoot);
        for (const QString &root : {firstRoot, firstRoot + QStringLiteral("/Art"), around}) {
            typeInto(&wizard, general->rootPathEdit, QDir::toNativeSeparators(root));
            const ValidationResult result = general->validate();
            QVERIFY(!result.valid);
            const QString refusal = upperCaseFirst(
                textForId(root == around ? RootHoldsOtherLibraryTextId : RootInOtherLibraryTextId)
                    .arg(MusicLibrary::libraries().first()->name, QDir::toNativeSeparators(firstRoot)));
            QVERIFY(std::any_of(
                result.messages.cbegin(), result.messages.cend(),
                [&refusal](const ValidationMessage &m) { return m.level == Error && m.text == refusal; }));
        }
        const QString secondRoot = m_dir->filePath(QStringLiteral("Second"));
        typeInto(&wizard, general->nameEdit, QStringLiteral("Second"));
        typeInto(&wizard, general->rootPathEdit, secondRoot);
        QVERIFY(general->validate().valid);
        QVERIFY(!general->relocationOffered());
        QVERIFY(!general->moveFilesButton->isVisibleTo(general));
        for (int press = 0; press < 10 && wizard.isVisible(); ++press)
            QTest::keyClick(focused(&wizard), Qt::Key_Return);
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QCOMPARE(wizard.library->rootPath, secondRoot);
        QVERIFY(QFileInfo(secondRoot).isDir());
        QVERIFY(filesUnder(secondRoot).isEmpty());
        QCOMPARE(filesUnder(firstRoot), firstFiles);
        QCOMPARE(MusicLibrary::libraries().first()->rootPath, firstRoot);
    }

    // Closing asks first; No keeps the wizard open.
    void newLibraryWizardClose()
    {
        AddNewLibraryWizard wizard;
        wizard.show();
        m_window->answer = QMessageBox::No;
        wizard.reject();
        QVERIFY(wizard.isVisible());
        m_window->answer = QMessageBox::Yes;
        wizard.reject();
        QVERIFY(!wizard.isVisible());
        QCOMPARE(m_window->questions.size(), 2);
    }

    // A settings file that cannot be written after the new-library wizard is reported and
    // ends the command; the library stays registered.
    void newLibraryUnsavedReported()
    {
        const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        m_window->setSettingsFilePath(blocker + QStringLiteral("/settings.xml"));
        bool answered = false;
        QTimer::singleShot(0, this, [&] {
            auto *wizard = qobject_cast<AddNewLibraryWizard *>(QApplication::activeModalWidget());
            QVERIFY(wizard);
            next(*wizard);
            wizard->generalPage->nameEdit->setText(QStringLiteral("Mine"));
            wizard->generalPage->rootPathEdit->setText(m_root);
            next(*wizard);
            next(*wizard);
            QCOMPARE(wizard->currentPage(), static_cast<CommonDialogPage *>(wizard->finishPage));
            wizard->accept();
            answered = true;
        });
        // The command ends there: no add-to-library wizard follows.
        bool addWizardShown = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&addWizardShown] {
            if (qobject_cast<AddToLibraryWizard *>(QApplication::activeModalWidget())) {
                addWizardShown = true;
                QApplication::activeModalWidget()->close();
            }
        });
        poll.start(20);
        QCOMPARE(AddToLibraryWizard::execFor(true, nullptr), int(QDialog::Rejected));
        poll.stop();
        QVERIFY(answered);
        QVERIFY(!addWizardShown);
        // Registered all the same: the next save of the settings writes it.
        QCOMPARE(MusicLibrary::libraries().size(), 1);
        QVERIFY(std::any_of(m_window->shownMessages.cbegin(), m_window->shownMessages.cend(),
                            [](const QList<LogMessage> &messages) {
                                return std::any_of(
                                    messages.cbegin(), messages.cend(),
                                    [](const LogMessage &m) { return m.code == NewLibraryNotSavedTextId; });
                            }));
    }

    // The list editor: buttons follow the current library; the default toggles twice back
    // to none; removing the default leaves none; each command saves the settings file.
    void listEditor()
    {
        LibraryConfigDialog dialog;
        LibraryListSettingEditorWidget *editor = dialog.listEditor;
        QVERIFY(!editor->editButton->isEnabled() && !editor->removeButton->isEnabled());
        QVERIFY(!editor->defaultButton->isChecked());
        QCOMPARE(dialog.sizeHint(), QSize(750, 550));
        QVERIFY(dialog.validate().valid);

        addLibrary(QStringLiteral("A"), m_root);
        MusicLibrary *b = addLibrary(QStringLiteral("B"), m_root);
        editor->listWidget->reload();
        editor->listWidget->setCurrentLibrary(b);
        QVERIFY(editor->removeButton->isEnabled());
        editor->defaultButton->click();
        QCOMPARE(MusicLibrary::defaultLibrary(), b);
        QVERIFY(editor->defaultButton->isChecked());
        QVERIFY(QFile::exists(m_window->settingsFilePath()));
        editor->defaultButton->click();
        QVERIFY(!MusicLibrary::defaultLibrary());
        editor->defaultButton->click();
        m_window->answer = QMessageBox::Yes;
        editor->removeButton->click();
        QCOMPARE(MusicLibrary::libraries().size(), 1);
        QVERIFY(!MusicLibrary::defaultLibrary());
        QCOMPARE(editor->listWidget->count(), 1);
        SettingsStore::reset();
        SettingsStore::loadFile(m_window->settingsFilePath());
        QCOMPARE(SettingsStore::count(QStringLiteral("libraries/library")), 1);
    }

    // The duplicate action: the subfolder is needed for actions 1 and 2, deleting warns, a
    // stored value outside the four loads unchecked and stores 4; the subfolder survives.
    void duplicateActionPage_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("subfolder");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("warning");
        QTest::newRow("keep") << 0 << "" << true << false;
        QTest::newRow("by name") << 1 << "Dup\\" << true << false;
        QTest::newRow("by name, empty") << 1 << " " << false << false;
        QTest::newRow("by path, absolute") << 2 << "/abs" << false << false;
        // "Delete it" sets aside there what it may not delete: the folder is needed too.
        QTest::newRow("delete") << 3 << "Dup" << true << true;
        QTest::newRow("delete, empty") << 3 << "" << false << false;
        QTest::newRow("none") << 7 << "x" << true << false;
    }
    void duplicateActionPage()
    {
        QFETCH(int, stored);
        QFETCH(QString, subfolder);
        QFETCH(bool, valid);
        QFETCH(bool, warning);
        FsMusicLibrary library;
        library.duplicateResolutionStrategy = stored;
        library.duplicateSubfolder = subfolder;
        LibraryDuplicateActionSettingsPage page(&library);
        page.initialize();
        QCOMPARE(page.selectedAction(), stored < 4 ? stored : 4);
        QCOMPARE(page.duplicateSubfolderEdit->isEnabled(), stored >= 1 && stored <= 3);
        const ValidationResult result = page.validate();
        QCOMPARE(result.valid, valid);
        QCOMPARE(!result.messages.isEmpty() && result.messages.first().level == Warning, warning);
        page.onRootPathChanged(QStringLiteral("/new/root"));
        QCOMPARE(page.rootPathLabel->text(), QStringLiteral("/new/root"));
        page.storeToLibrary();
        QCOMPARE(library.duplicateResolutionStrategy, stored < 4 ? stored : 4);
        if (stored == 1 && valid)
            QCOMPARE(library.duplicateSubfolder, QStringLiteral("Dup"));
    }

    void taggingPage()
    {
        FsMusicLibrary library;
        library.retagFiles = true;
        LibraryTaggingSettingsPage page(&library);
        page.initialize();
        QVERIFY(page.retagCheckBox->isChecked());
        QCOMPARE(page.validate().messages.size(), 1);
        page.retagCheckBox->setChecked(false);
        page.storeToLibrary();
        QVERIFY(!library.retagFiles);
        library.id = 3;
        QCOMPARE(page.validate().messages.size(), 2);
    }

    // The editor: Cancel changes nothing; OK after the general page only writes name and
    // root; a root typed there reaches a renaming page opened later.
    void editorDialog()
    {
        MusicLibrary *library = addLibrary(QStringLiteral("Main"), m_root);
        const LibraryNamingSettings patterns = library->singleArtistAlbumsPattern;
        {
            LibraryEditorDialog dialog(library);
            auto *general = qobject_cast<LibraryGeneralSettingsPage *>(dialog.currentPage());
            QVERIFY(general && general->isInitialized());
            general->nameEdit->setText(QStringLiteral("Changed"));
            dialog.reject();
        }
        QCOMPARE(library->name, QStringLiteral("Main"));

        const QString newRoot = m_dir->filePath(QStringLiteral("elsewhere/deep"));
        LibraryEditorDialog dialog(library);
        auto *general = qobject_cast<LibraryGeneralSettingsPage *>(dialog.currentPage());
        general->nameEdit->setText(QStringLiteral(" Renamed "));
        general->rootPathEdit->setText(QDir::toNativeSeparators(newRoot) + QLatin1Char('/'));
        QVERIFY(dialog.validate().valid);
        dialog.setCurrentPage(QStringLiteral("renamingPage"));
        auto *album = qobject_cast<LibraryRenamingSettingsPage *>(dialog.currentPage()->childPages.first());
        QVERIFY(album && !album->isInitialized());
        dialog.setCurrentPage(album);
        QCOMPARE(album->folderPatternEditor->rootPath(), newRoot);
        dialog.accept();
        QCOMPARE(library->name, QStringLiteral(" Renamed "));
        QCOMPARE(library->rootPath, newRoot);
        QVERIFY(QFileInfo(newRoot).isDir());
        QCOMPARE(library->singleArtistAlbumsPattern, patterns);
    }

    // A naming pattern that does not parse is not stored: the parser's message is shown and
    // OK stays disabled until the pattern parses, for the file and for the folder pattern.
    void renamingPageValidation_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("file pattern") << false;
        QTest::newRow("folder pattern") << true;
    }
    void renamingPageValidation()
    {
        QFETCH(bool, folder);
        MusicLibrary *library = addLibrary(QStringLiteral("Main"), m_root);
        library->singleArtistAlbumsPattern.file = levels({"$num(%trackNumber%,3) %title%"});
        library->singleArtistAlbumsPattern.folder = levels({"%artist%"});
        const LibraryNamingSettings before = library->singleArtistAlbumsPattern;
        LibraryEditorDialog dialog(library);
        const auto [album, ok] = showAlbumRenaming(dialog);
        QVERIFY(album && ok);
        QVERIFY(ok && ok->isEnabled());
        CombinedPatternEditorWidget *editor = folder
            ? static_cast<CombinedPatternEditorWidget *>(album->folderPatternEditor)
            : static_cast<CombinedPatternEditorWidget *>(album->filePatternEditor);
        ContentAssistLineEdit *edit = editor->advancedEditor()->lineEdits().first();
        edit->setFocus();
        // Remove the closing parenthesis after "3", or leave a bracket open in the folder.
        if (folder) {
            edit->setCursorPosition(int(edit->text().size()));
            QTest::keyClicks(edit, QStringLiteral("["));
        } else {
            edit->setCursorPosition(int(edit->text().indexOf(QLatin1Char(')'))) + 1);
            QTest::keyClick(edit, Qt::Key_Backspace);
        }
        edit->hideContentAssist();
        QVERIFY(!ok->isEnabled());
        const ValidationResult result = dialog.validate();
        QVERIFY(!result.valid);
        // The parser's own message.
        QVERIFY(std::any_of(result.messages.cbegin(), result.messages.cend(), [](const ValidationMessage &m) {
            return m.level == Error && m.text.contains(QStringLiteral("position"), Qt::CaseInsensitive);
        }));
        // Enter stores nothing while the pattern is broken.
        QTest::keyClick(&dialog, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(library->singleArtistAlbumsPattern, before);

        // Mended, it is accepted.
        edit->setFocus();
        if (folder)
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, QStringLiteral(")"));
        edit->hideContentAssist();
        QVERIFY(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(library->singleArtistAlbumsPattern.file.levels.first().join(QString()),
                 QStringLiteral("$num(%trackNumber%,3) %title%"));
    }

    // Typing in a pattern field, then one click on OK: accepted, whatever completion the
    // field offers at that moment.
    void patternTypedThenOk()
    {
        MusicLibrary *library = addLibrary(QStringLiteral("Main"), m_root);
        LibraryEditorDialog dialog(library);
        const auto [album, ok] = showAlbumRenaming(dialog);
        QVERIFY(album && ok);
        ContentAssistLineEdit *edit = album->filePatternEditor->advancedEditor()->lineEdits().first();
        edit->setFocus();
        edit->setCursorPosition(int(edit->text().size()));
        QTest::keyClicks(edit, QStringLiteral(" %title%"));
        QVERIFY(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(library->singleArtistAlbumsPattern.file.levels.first().join(QString()).endsWith(" %title%"));
    }

    // The same with a data type chosen in the simple editor, which opens the next box's list.
    void patternChosenThenOk()
    {
        MusicLibrary *library = addLibrary(QStringLiteral("Main"), m_root);
        NamingPattern simple;
        simple.levels.append(QStringList{QStringLiteral("%title%")});
        library->singleArtistAlbumsPattern.file = simple;
        LibraryEditorDialog dialog(library);
        const auto [album, ok] = showAlbumRenaming(dialog);
        QVERIFY(album && ok);
        const QList<ModelDataTypeComboBox *> boxes =
            album->filePatternEditor->simpleEditor()->findChildren<ModelDataTypeComboBox *>();
        QVERIFY(!boxes.isEmpty());
        ModelDataTypeComboBox *last = boxes.last();
        last->setFocus();
        QTest::mouseClick(last, Qt::LeftButton);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QAbstractItemView *view = last->view();
        const QModelIndex index = view->model()->index(3, 0, view->rootIndex());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        QVERIFY(ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // "Don't show again" on the add-to-library hint that cannot be written is logged; the
    // choice holds for this run.
    void addToLibraryHintUnsaved()
    {
        const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        m_window->setSettingsFilePath(blocker + QStringLiteral("/settings.xml"));
        const QString key = QStringLiteral("showHints/showAddToLibraryHint");
        SettingsStore::setValue(key, QStringLiteral("true"));
        bool shown = false;
        onNextWindow([&shown](QWidget *window) {
            auto *hint = qobject_cast<DidYouKnowDialog *>(window);
            if (!hint)
                return false;
            hint->showAgainCheckBox->setFocus();
            QTest::keyClick(hint->showAgainCheckBox, Qt::Key_Space);
            QTest::keyClick(hint, Qt::Key_Escape);
            shown = true;
            return true;
        });
        CollectingLogger log;
        showAddToLibraryHint();
        QTRY_VERIFY(shown);
        QCOMPARE(log.count(AddToLibraryHintNotSavedTextId), 1);
        QVERIFY(!SettingsStore::boolValue(key));
    }

    void generalPageValidation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("root");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<quint32>("message");
        QTest::addColumn<QString>("announced");
        QTest::newRow("spaces name") << "  "
                                     << "/tmp/x" << false << quint32(EmptyLibraryNameTextId) << "/tmp/x";
        QTest::newRow("empty root") << "A"
                                    << "" << false << quint32(EmptyFolderTextId) << "";
        QTest::newRow("bare root") << "A"
                                   << "/" << false << quint32(BadLibraryRootTextId) << "";
        QTest::newRow("relative") << "A"
                                  << "Music" << false << quint32(BadLibraryRootTextId) << "";
        QTest::newRow("missing, trailing separator")
            << "A"
            << " /nonexistent/lib/ " << true << quint32(RootFolderCreatedTextId) << "/nonexistent/lib";
    }
    void generalPageValidation()
    {
        QFETCH(QString, name);
        QFETCH(QString, root);
        QFETCH(bool, valid);
        QFETCH(quint32, message);
        QFETCH(QString, announced);
        FsMusicLibrary library;
        library.rootPath = m_root;
        LibraryGeneralSettingsPage page(&library);
        QSignalSpy spy(&page, &LibraryGeneralSettingsPage::rootPathChanged);
        page.initialize();
        page.nameEdit->setText(name);
        spy.clear();
        page.rootPathEdit->setText(root);
        const ValidationResult result = page.validate();
        QCOMPARE(result.valid, valid);
        bool found = false;
        for (const ValidationMessage &m : result.messages)
            found = found || m.text == upperCaseFirst(textForId(message));
        QVERIFY(found);
        QCOMPARE(spy.isEmpty(), announced.isEmpty());
        if (!spy.isEmpty())
            QCOMPARE(spy.last().first().toString(), announced);
    }

    // The offered move counts whichever page is on screen when OK is pressed; it is asked
    // first (No moves nothing and keeps the root) and ends with the moves and their sum shown.
    void relocationFromOtherPage()
    {
        MusicLibrary *library = addLibrary(QStringLiteral("Main"), m_root);
        QVERIFY(makeTaggedFile(m_mp3, m_root + QStringLiteral("/Art/a.mp3"), track("Art", QString(), "a")));
        const QString newRoot = m_dir->filePath(QStringLiteral("moved"));
        for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
            m_window->answer = answer;
            m_window->questions.clear();
            m_window->shownMessages.clear();
            LibraryEditorDialog dialog(library);
            auto *general = qobject_cast<LibraryGeneralSettingsPage *>(dialog.currentPage());
            general->rootPathEdit->setText(newRoot);
            QVERIFY(general->relocationOffered());
            QVERIFY(general->moveFilesButton->isChecked());
            dialog.setCurrentPage(QStringLiteral("renamingPage"));
            dialog.accept();
            QCOMPARE(m_window->questions,
                     QStringList{QStringLiteral("Move the 1 file of the library from %1 to %2 now?")
                                     .arg(QDir::toNativeSeparators(m_root), QDir::toNativeSeparators(newRoot))});
            if (answer == QMessageBox::No) {
                QCOMPARE(library->rootPath, m_root);
                QCOMPARE(filesUnder(m_root), QStringList{"Art/a.mp3"});
                QVERIFY(!QFileInfo::exists(newRoot));
                continue;
            }
            QCOMPARE(library->rootPath, newRoot);
            QCOMPARE(filesUnder(newRoot), QStringList{"Art/a.mp3"});
            QVERIFY(!QFileInfo::exists(m_root));
            // The settings file follows the files at once, and the move's record goes.
            QVERIFY(relocationRecords().isEmpty());
            SettingsStore::reset();
            SettingsStore::loadFile(m_window->settingsFilePath());
            QCOMPARE(
                SettingsStore::value(MusicLibrary::settingsKey(library->id) + QStringLiteral("/rootPath")),
                newRoot);
            QCOMPARE(m_window->shownMessages.size(), 1);
            QList<quint32> codes;
            for (const LogMessage &message : m_window->shownMessages.first())
                codes.append(message.code);
            QCOMPARE(codes.count(RelocationFileMovedTextId), 1);
            QCOMPARE(codes.count(RelocationDoneOneTextId), 1);
        }
    }

    // A cancel half-way moves back what was moved: every file exactly once, below the root
    // that the library keeps. Across file systems the same, where /dev/shm is one.
    void relocationCancelled_data()
    {
        QTest::addColumn<bool>("otherFileSystem");
        QTest::newRow("same file system") << false;
        QTest::newRow("other file system") << true;
    }
    void relocationCancelled()
    {
        QFETCH(bool, otherFileSystem);
        std::unique_ptr<QTemporaryDir> other;
        QString newRoot = m_dir->filePath(QStringLiteral("moved"));
        if (otherFileSystem) {
            other = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/melo-XXXXXX"));
            if (!other->isValid() || deviceOf(other->path()) == deviceOf(m_root))
                MELO_SKIP_TOOL("no second file system (a writable tmpfs at /dev/shm) without root");
            newRoot = other->filePath(QStringLiteral("moved"));
        }
        QStringList expected;
        for (int i = 0; i < 8; ++i) {
            const QString relative = QStringLiteral("A%1/t%2.bin").arg(i % 3).arg(i);
            QFile file(m_root + QLatin1Char('/') + relative);
            QVERIFY(QDir().mkpath(QFileInfo(file).path()) && file.open(QIODevice::WriteOnly));
            file.write(QByteArray(1000 + i, char('a' + i)));
            expected.append(relative);
        }
        QFile hidden(m_root + QStringLiteral("/.hidden"));
        QVERIFY(hidden.open(QIODevice::WriteOnly));
        hidden.close();
        expected.append(QStringLiteral(".hidden"));
        expected.sort();

        {
            LibraryRelocationThread thread(m_root, newRoot);
            LibraryCancellingLogger canceller(thread.progressObject(), RelocationFileMovedTextId, 4);
            CollectingLogger log;
            thread.start();
            QVERIFY(thread.wait(20000));
            QVERIFY(thread.progressObject()->isCanceled());
            QCOMPARE(log.count(RelocationUndoneTextId), 1);
        }
        QCOMPARE(filesUnder(m_root), expected);
        QVERIFY(!QFileInfo::exists(newRoot) || filesUnder(newRoot).isEmpty());
        QVERIFY(!QFileInfo::exists(newRoot));

        // Not cancelled: everything moves, the old root goes.
        LibraryRelocationThread thread(m_root, newRoot);
        thread.start();
        QVERIFY(thread.wait(20000));
        QVERIFY(thread.progressObject()->isFinished());
        QCOMPARE(filesUnder(newRoot), expected);
        QVERIFY(!QFileInfo::exists(m_root));
    }

    // Collisions stop the run before anything moves; a new root inside the old one works.
    void relocationEdges()
    {
        QVERIFY(makeTaggedFile(m_mp3, m_root + QStringLiteral("/x/a.mp3"), {}));
        const QString target = m_dir->filePath(QStringLiteral("target"));
        QVERIFY(QDir().mkpath(target + QStringLiteral("/x")));
        QFile blocker(target + QStringLiteral("/x/a.mp3"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        {
            LibraryRelocationThread thread(m_root, target);
            CollectingLogger log;
            thread.start();
            QVERIFY(thread.wait(20000));
            QVERIFY(thread.progressObject()->isCanceled());
            QVERIFY(!thread.relocated);
            QCOMPARE(log.count(RelocationCollisionTextId), 1);
        }
        QCOMPARE(filesUnder(m_root), QStringList{"x/a.mp3"});

        // A cancel that comes once everything has moved cannot stop the run: the thread says
        // the files are below the new root, where the page then keeps the library.
        LibraryRelocationThread inside(m_root, m_root + QStringLiteral("/Sorted"));
        LibraryCancellingLogger late(inside.progressObject(), RelocationDoneOneTextId, 1);
        inside.start();
        QVERIFY(inside.wait(20000));
        QVERIFY(inside.progressObject()->isCanceled());
        QVERIFY(inside.relocated);
        QCOMPARE(filesUnder(m_root), QStringList{"Sorted/x/a.mp3"});
    }

    // Where no record of the move can be kept, nothing moves: beside the old root or inside it,
    // the files stay below the old root and the reason is logged.
    void relocationWithoutRecord_data()
    {
        QTest::addColumn<bool>("inside");
        QTest::newRow("beside") << false;
        QTest::newRow("inside") << true;
    }
    void relocationWithoutRecord()
    {
        QFETCH(bool, inside);
        QVERIFY(makeTaggedFile(m_mp3, m_root + QStringLiteral("/x/a.mp3"), {}));
        const QByteArray stateHome = qgetenv("XDG_STATE_HOME");
        const auto restore = qScopeGuard([&stateHome] { qputenv("XDG_STATE_HOME", stateHome); });
        QFile blocker(m_dir->filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        qputenv("XDG_STATE_HOME", QFile::encodeName(blocker.fileName() + QStringLiteral("/state")));
        const QString target =
            inside ? m_root + QStringLiteral("/Sorted") : m_dir->filePath(QStringLiteral("target"));
        DirectRelocation thread(m_root, target);
        CollectingLogger log;
        thread.run();
        QVERIFY(thread.progressObject()->isCanceled());
        QVERIFY(!thread.relocated);
        QCOMPARE(log.count(RelocationRecordUnavailableTextId), 1);
        QCOMPARE(filesUnder(m_root), QStringList{"x/a.mp3"});
        QVERIFY(!QFileInfo::exists(target));
    }

    // A move killed between two files leaves its record, and the settings file still names
    // the old root. The next start names both folders and how many files each holds: Yes
    // finishes the move, No takes the files back. Every file is then below one root, whole,
    // the settings file names that root and the record is gone. Across file systems the kill
    // comes when the third file's copy has its name and its source is still there.
    void relocationStoppedResumed_data()
    {
        QTest::addColumn<bool>("otherFileSystem");
        QTest::addColumn<bool>("finish");
        QTest::newRow("finished") << false << true;
        QTest::newRow("taken back") << false << false;
        QTest::newRow("other file system, finished") << true << true;
        QTest::newRow("other file system, taken back") << true << false;
    }
    void relocationStoppedResumed()
    {
        QFETCH(bool, otherFileSystem);
        QFETCH(bool, finish);
        std::unique_ptr<QTemporaryDir> other;
        QString newRoot = m_dir->filePath(QStringLiteral("moved"));
        if (otherFileSystem) {
            other = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/melo-XXXXXX"));
            if (!other->isValid() || deviceOf(other->path()) == deviceOf(m_root))
                MELO_SKIP_TOOL("no second file system (a writable tmpfs at /dev/shm) without root");
            newRoot = other->filePath(QStringLiteral("moved"));
        }
        MusicLibrary *library = addLibrary(QStringLiteral("Main"), m_root);
        const int id = library->id;
        const QString settingsFile = m_window->settingsFilePath();
        SettingsStore::saveFile(settingsFile);
        QMap<QString, QByteArray> expected;
        for (int i = 0; i < 8; ++i) {
            const QString relative = QStringLiteral("A%1/t%2.bin").arg(i % 3).arg(i);
            QFile file(m_root + QLatin1Char('/') + relative);
            QVERIFY(QDir().mkpath(QFileInfo(file).path()) && file.open(QIODevice::WriteOnly));
            expected.insert(relative, QByteArray(1000 + i, char('a' + i)));
            file.write(expected.value(relative));
        }
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("/Empty")));

        QVERIFY(moveKilled(m_root, newRoot, id, 3, 3));
        QCOMPARE(filesUnder(newRoot).size(), 3);
        QCOMPARE(filesUnder(m_root).size(), otherFileSystem ? 6 : 5);
        QCOMPARE(relocationRecords().size(), 1);

        // The next start reads the settings file as the stop left it.
        const QString rootKey = MusicLibrary::settingsKey(id) + QStringLiteral("/rootPath");
        SettingsStore::reset();
        SettingsStore::loadFile(settingsFile);
        QCOMPARE(SettingsStore::value(rootKey), m_root);
        QCOMPARE(library->rootPath, m_root);
        m_window->answer = finish ? QMessageBox::Yes : QMessageBox::No;
        resumeStoppedRelocations();
        const QString from = QDir::toNativeSeparators(m_root);
        const QString to = QDir::toNativeSeparators(newRoot);
        QCOMPARE(
            m_window->questions,
            QStringList{QStringLiteral("Moving the files of the library \"Main\" from %1 to %2 was stopped "
                                       "before it ended. Files below %2: 3. Files still below %1: %3. Finish "
                                       "moving them to %2? No moves them back to %1.")
                            .arg(from, to)
                            .arg(otherFileSystem ? 6 : 5)});
        const QString kept = finish ? newRoot : m_root;
        QCOMPARE(bytesBelow(kept), expected);
        QVERIFY(QFileInfo(kept + QStringLiteral("/Empty")).isDir());
        QVERIFY(!QFileInfo::exists(finish ? m_root : newRoot));
        QVERIFY(relocationRecords().isEmpty());
        QCOMPARE(m_window->shownMessages.size(), 1);
        QCOMPARE(m_window->shownMessages.first().last().code, quint32(RelocationRootStoredTextId));
        // The library and the settings file name the root where the files are.
        QCOMPARE(library->rootPath, kept);
        SettingsStore::reset();
        SettingsStore::loadFile(settingsFile);
        QCOMPARE(SettingsStore::value(rootKey), kept);
        // Nothing is left for a later start.
        resumeStoppedRelocations();
        QCOMPARE(m_window->questions.size(), 1);
        QCOMPARE(m_window->shownMessages.size(), 1);
    }

    // A move to another disk stopped after its first file, and at the next start a root is not
    // there: its folder gone (moved away, or on a share not mounted), its disk not mounted (the
    // path leads to the disk above the empty mount point), or the root an empty folder on
    // another disk. The start names that folder in a warning, moves nothing, keeps the record
    // and leaves the settings as they are; once both folders are back, a start asks, and Yes
    // finishes the move.
    void relocationStoppedWithARootAway_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("away");
        QTest::addColumn<quint32>("code");
        for (const QString &root : QStringList{"old", "new"}) {
            QTest::addRow("%s root's folder gone", qPrintable(root))
                << root << QStringLiteral("folder gone") << quint32(RelocationRootNotThereTextId);
            QTest::addRow("%s root's disk not mounted", qPrintable(root))
                << root << QStringLiteral("disk not mounted") << quint32(RelocationRootNotThereTextId);
            QTest::addRow("%s root an empty folder on another disk", qPrintable(root))
                << root << QStringLiteral("other disk") << quint32(RelocationRootOnOtherDiskTextId);
        }
        QTest::newRow("both there") << QString() << QString() << 0u;
    }
    void relocationStoppedWithARootAway()
    {
        QFETCH(QString, root);
        QFETCH(QString, away);
        QFETCH(quint32, code);
        QTemporaryDir other(QStringLiteral("/dev/shm/melo-XXXXXX"));
        if (!other.isValid() || deviceOf(other.path()) == deviceOf(m_dir->path()))
            MELO_SKIP_TOOL("no second file system (a writable tmpfs at /dev/shm) without root");
        const QString source = m_dir->filePath(QStringLiteral("disk1/lib"));
        const QString target = other.filePath(QStringLiteral("disk2/moved"));
        const QMap<QString, QByteArray> expected{
            {"A/1.bin", "one"}, {"A/2.bin", "two"}, {"B/3.bin", "three"}};
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QFile file(source + QLatin1Char('/') + it.key());
            QVERIFY(QDir().mkpath(QFileInfo(file).path()) && file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(it.value()), it.value().size());
        }
        MusicLibrary *library = addLibrary(QStringLiteral("Main"), source);
        const int id = library->id;
        const QString settingsFile = m_window->settingsFilePath();
        SettingsStore::saveFile(settingsFile);
        QVERIFY(moveKilled(source, target, id, 1));
        QCOMPARE(filesUnder(target).size(), 1);
        QCOMPARE(filesUnder(source).size(), 2);
        QCOMPARE(relocationRecords().size(), 1);
        const QString rootKey = MusicLibrary::settingsKey(id) + QStringLiteral("/rootPath");
        const auto settingsRoot = [&] {
            SettingsStore::reset();
            SettingsStore::loadFile(settingsFile);
            return SettingsStore::value(rootKey);
        };
        QCOMPARE(settingsRoot(), source);
        m_window->answer = QMessageBox::Yes;

        if (!root.isEmpty()) {
            // The link stands for the mount point, or the folder, that leads to the other disk.
            const QString path = root == QLatin1String("old") ? source : target;
            const QString moved = away == QLatin1String("disk not mounted") ? parentPath(path) : path;
            const QString elsewhere = root == QLatin1String("old") ? other.filePath(QStringLiteral("empty"))
                                                                   : m_dir->filePath(QStringLiteral("empty"));
            QVERIFY(QDir().rename(moved, moved + QStringLiteral(".away")));
            if (away != QLatin1String("folder gone"))
                QVERIFY(QDir().mkpath(elsewhere) && QFile::link(elsewhere, moved));
            resumeStoppedRelocations();
            QVERIFY(m_window->questions.isEmpty());
            QCOMPARE(relocationRecords().size(), 1);
            QCOMPARE(m_window->shownMessages.size(), 1);
            const QList<LogMessage> shown = m_window->shownMessages.first();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().code, code);
            QCOMPARE(shown.first().level, Warning);
            QCOMPARE(shown.first().arguments.value(0).toString(), QDir::toNativeSeparators(path));
            QCOMPARE(library->rootPath, source);
            QCOMPARE(settingsRoot(), source);
            // The disk comes back.
            QVERIFY(!QFileInfo(moved).isSymLink() || QFile::remove(moved));
            QVERIFY(QDir().rename(moved + QStringLiteral(".away"), moved));
            QCOMPARE(filesUnder(target).size(), 1);
            QCOMPARE(filesUnder(source).size(), 2);
        }

        resumeStoppedRelocations();
        QCOMPARE(m_window->questions.size(), 1);
        QVERIFY2(namesCounts(m_window->questions.first(), target, 1, source, 2),
                 qPrintable(m_window->questions.first()));
        QCOMPARE(bytesBelow(target), expected);
        QVERIFY(!QFileInfo::exists(source));
        QVERIFY(relocationRecords().isEmpty());
        QCOMPARE(library->rootPath, target);
        QCOMPARE(settingsRoot(), target);
        resumeStoppedRelocations();
        QCOMPARE(m_window->questions.size(), 1);
    }

    // A stopped move that meets another file of the same name where it goes: Yes moves the
    // rest and keeps both of those files; the library keeps its old root, the message says
    // the move is not complete, and the next start asks again.
    void relocationResumedMeetsOtherFile()
    {
        MusicLibrary *library = addLibrary(QStringLiteral("Main"), m_root);
        const QString newRoot = m_dir->filePath(QStringLiteral("moved"));
        const auto write = [](const QString &path, const QByteArray &bytes) {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        };
        write(m_root + QStringLiteral("/A/1.bin"), "one");
        write(m_root + QStringLiteral("/A/2.bin"), "two");
        write(newRoot + QStringLiteral("/A/2.bin"), "another two");
        write(newRoot + QStringLiteral("/A/3.bin"), "three");
        recordOfMain(library->id, m_root, newRoot, {"A"}, {"A/1.bin", "A/2.bin", "A/3.bin"}).write();
        m_window->answer = QMessageBox::Yes;
        resumeStoppedRelocations();
        QCOMPARE(m_window->questions.size(), 1);
        QCOMPARE(bytesBelow(m_root), (QMap<QString, QByteArray>{{"A/2.bin", "two"}}));
        QCOMPARE(bytesBelow(newRoot),
                 (QMap<QString, QByteArray>{
                     {"A/1.bin", "one"}, {"A/2.bin", "another two"}, {"A/3.bin", "three"}}));
        QCOMPARE(library->rootPath, m_root);
        QCOMPARE(relocationRecords().size(), 1);
        QList<quint32> codes;
        for (const LogMessage &message : m_window->shownMessages.value(0))
            codes.append(message.code);
        QVERIFY(codes.contains(RelocationBothKeptTextId));
        QCOMPARE(codes.last(), quint32(RelocationStillSplitTextId));
        // The stopped run's thread holds the record until the event loop deletes it.
        QTRY_VERIFY(!LibraryRelocationRecord::stoppedRecords().isEmpty());
        resumeStoppedRelocations();
        QCOMPARE(m_window->questions.size(), 2);
        QVERIFY2(namesCounts(m_window->questions.last(), newRoot, 3, m_root, 1),
                 qPrintable(m_window->questions.last()));
    }

    // What a start does with a record without a question: one of a move that had not begun,
    // or had ended with its root in the settings, only goes with the folders it had made or
    // emptied; one that had moved every file but not stored the new root, or whose old root
    // lies whole under its temporary name, is finished; one of folders that no library has as
    // its root any more is named, and the files stay. A second name a share without hard removal
    // kept of the record goes with it.
    void relocationRecordsAtStart_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("secondName");
        QTest::newRow("not begun") << QStringLiteral("not begun") << false;
        QTest::newRow("ended") << QStringLiteral("ended") << false;
        QTest::newRow("every file moved") << QStringLiteral("all moved") << false;
        QTest::newRow("every file moved, the record under a share's hidden name too")
            << QStringLiteral("all moved") << true;
        QTest::newRow("set aside whole") << QStringLiteral("set aside") << false;
        QTest::newRow("no library") << QStringLiteral("no library") << false;
    }
    void relocationRecordsAtStart()
    {
        QFETCH(QString, state);
        QFETCH(bool, secondName);
        MusicLibrary *library = addLibrary(QStringLiteral("Main"), m_root);
        const QString newRoot = state == QLatin1String("set aside")
            ? m_root + QStringLiteral("/Sorted")
            : m_dir->filePath(QStringLiteral("moved"));
        const QStringList files{"A/B/t.bin", "A/u.bin"};
        const auto make = [&files](const QString &root, const QStringList &which) {
            QVERIFY(QDir().mkpath(root + QStringLiteral("/A/B"))
                    && QDir().mkpath(root + QStringLiteral("/Empty")));
            for (const QString &file : which) {
                QFile out(root + QLatin1Char('/') + file);
                QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file.toUtf8()) > 0);
            }
        };
        LibraryRelocationRecord record =
            recordOfMain(state == QLatin1String("no library") ? library->id + 1 : library->id, m_root,
                         newRoot, {"A", "A/B", "Empty"}, files);
        if (state == QLatin1String("not begun")) {
            make(m_root, files);
            make(newRoot, {});
        } else if (state == QLatin1String("ended") || state == QLatin1String("all moved")) {
            make(newRoot, files);
            QVERIFY(QDir().mkpath(m_root + QStringLiteral("/A/B")));
            if (state == QLatin1String("ended")) {
                library->rootPath = newRoot;
                library->store();
            }
        } else if (state == QLatin1String("set aside")) {
            make(m_root, files);
            record.temporary = m_dir->filePath(QStringLiteral("0123456789abcdef0123456789abcdef"));
            QVERIFY(QDir().rename(m_root, record.temporary));
            QVERIFY(QDir().mkpath(m_root));
        } else {
            make(m_root, {files.first()});
            make(newRoot, {files.last()});
        }
        record.write();
        QCOMPARE(relocationRecords().size(), 1);
        const QDir folder(LibraryRelocationRecord::folder());
        const QString hidden = folder.filePath(QString::fromLatin1(ShareHiddenPrefix) + QStringLiteral("0000000700000001"));
        if (secondName)
            QVERIFY(::link(QFile::encodeName(folder.filePath(relocationRecords().first())).constData(),
                           QFile::encodeName(hidden).constData())
                    == 0);
        // The program that wrote it has gone.
        record = LibraryRelocationRecord();

        resumeStoppedRelocations();
        QVERIFY(!QFileInfo::exists(hidden));
        QVERIFY(m_window->questions.isEmpty());
        QVERIFY(relocationRecords().isEmpty());
        QList<quint32> codes;
        for (const QList<LogMessage> &shown : std::as_const(m_window->shownMessages)) {
            for (const LogMessage &message : shown)
                codes.append(message.code);
        }
        if (state == QLatin1String("not begun")) {
            QCOMPARE(filesUnder(m_root), files);
            QVERIFY(!QFileInfo::exists(newRoot));
            QVERIFY(codes.isEmpty());
        } else if (state == QLatin1String("ended")) {
            QCOMPARE(filesUnder(newRoot), files);
            QVERIFY(!QFileInfo::exists(m_root));
            QVERIFY(codes.isEmpty());
        } else if (state == QLatin1String("all moved")) {
            QCOMPARE(filesUnder(newRoot), files);
            QVERIFY(!QFileInfo::exists(m_root));
            QCOMPARE(library->rootPath, newRoot);
            QCOMPARE(
                SettingsStore::value(MusicLibrary::settingsKey(library->id) + QStringLiteral("/rootPath")),
                newRoot);
            QCOMPARE(codes, QList<quint32>{RelocationRootStoredTextId});
        } else if (state == QLatin1String("set aside")) {
            QCOMPARE(filesUnder(m_root), (QStringList{"Sorted/A/B/t.bin", "Sorted/A/u.bin"}));
            QVERIFY(!QFileInfo::exists(record.temporary));
            QCOMPARE(library->rootPath, newRoot);
            QCOMPARE(
                SettingsStore::value(MusicLibrary::settingsKey(library->id) + QStringLiteral("/rootPath")),
                newRoot);
            QVERIFY(codes.contains(RelocationResumedTextId));
            QCOMPARE(codes.last(), quint32(RelocationRootStoredTextId));
        } else {
            QCOMPARE(filesUnder(m_root), QStringList{files.first()});
            QCOMPARE(filesUnder(newRoot), QStringList{files.last()});
            QCOMPARE(library->rootPath, m_root);
            QCOMPARE(codes, QList<quint32>{RelocationOrphanedTextId});
        }
    }

    // A start goes by the disks a record names. A record of an earlier version names none: it is
    // asked about even where the move had not begun, and a root of it that is not there is named
    // and the record kept. A disk back under another device number is still its disk where its
    // file system says so; a root on another disk is named and the record kept, also where that
    // disk has the number the old one had.
    void relocationRecordDisks_data()
    {
        QTest::addColumn<QString>("disks");
        QTest::addColumn<bool>("newRootMade");
        QTest::newRow("an earlier version's record") << QStringLiteral("none") << true;
        QTest::newRow("an earlier version's record, the new root not made")
            << QStringLiteral("none") << false;
        QTest::newRow("the disk under another number") << QStringLiteral("renumbered") << true;
        QTest::newRow("another disk in its place") << QStringLiteral("other") << true;
        QTest::newRow("another disk under the same number")
            << QStringLiteral("other, same number") << true;
    }
    void relocationRecordDisks()
    {
        QFETCH(QString, disks);
        QFETCH(bool, newRootMade);
        MusicLibrary *library = addLibrary(QStringLiteral("Main"), m_root);
        const QString newRoot = m_dir->filePath(QStringLiteral("moved"));
        QVERIFY(makeTaggedFile(m_mp3, m_root + QStringLiteral("/A/t.mp3"), {}));
        QVERIFY(!newRootMade || QDir().mkpath(newRoot));
        // Every file still below the old root: a move that had not begun.
        LibraryRelocationRecord record = recordOfMain(library->id, m_root, newRoot, {"A"}, {"A/t.mp3"});
        if (disks == QLatin1String("none")) {
            QVERIFY(QDir().mkpath(LibraryRelocationRecord::folder()));
            QFile::setPermissions(LibraryRelocationRecord::folder(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QFile file(LibraryRelocationRecord::folder() + QStringLiteral("/relocation-earlier.relocation"));
            const QJsonObject earlier{{"format", "melotaxonic library relocation"},
                                      {"version", 1},
                                      {"libraryId", library->id},
                                      {"libraryName", "Main"},
                                      {"sourceRoot", m_root},
                                      {"targetRoot", newRoot},
                                      {"temporary", ""},
                                      {"folders", QJsonArray{"A"}},
                                      {"files", QJsonArray{"A/t.mp3"}}};
            const QByteArray bytes = QJsonDocument(earlier).toJson();
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        } else {
            const std::optional<LibraryRelocationRecord::Disk> disk = LibraryRelocationRecord::diskOf(m_root);
            QVERIFY(disk);
            if (disk->fileSystem == 0)
                QSKIP("the file system gives no identity of its own");
            record.sourceDisk = disk;
            record.targetDisk = LibraryRelocationRecord::Disk{disk->device + 1, disk->fileSystem};
            if (disks.startsWith(QLatin1String("other")))
                record.targetDisk->fileSystem += 1;
            if (disks == QLatin1String("other, same number"))
                record.targetDisk->device = disk->device;
            record.write();
            // The program that wrote it has gone.
            record = LibraryRelocationRecord();
        }

        m_window->answer = QMessageBox::No;
        resumeStoppedRelocations();
        QList<LogMessage> shown;
        for (const QList<LogMessage> &messages : std::as_const(m_window->shownMessages))
            shown += messages;
        QCOMPARE(filesUnder(m_root), QStringList{"A/t.mp3"});
        QCOMPARE(library->rootPath, m_root);
        if (disks == QLatin1String("renumbered")) {
            QVERIFY(m_window->questions.isEmpty());
            QVERIFY(shown.isEmpty());
            QVERIFY(relocationRecords().isEmpty());
            QVERIFY(!QFileInfo::exists(newRoot));
        } else if (disks == QLatin1String("none") && newRootMade) {
            QCOMPARE(m_window->questions.size(), 1);
            QVERIFY2(namesCounts(m_window->questions.first(), newRoot, 0, m_root, 1),
                     qPrintable(m_window->questions.first()));
            QVERIFY(relocationRecords().isEmpty());
        } else {
            QVERIFY(m_window->questions.isEmpty());
            QCOMPARE(relocationRecords().size(), 1);
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().code,
                     quint32(disks.startsWith(QLatin1String("other")) ? RelocationRootOnOtherDiskTextId
                                                                      : RelocationRootNotThereTextId));
            QCOMPARE(shown.first().arguments.value(0).toString(), QDir::toNativeSeparators(newRoot));
        }
    }

    // A record that is not one of ours, or leads out of its roots, is named and never followed.
    void relocationRecordHostile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray head = R"({"format":"melotaxonic library relocation","version":1,"libraryId":1,)"
                                R"("libraryName":"Main","temporary":"","folders":[],)";
        QTest::newRow("not JSON") << QByteArray("\x00\x01garbage", 9);
        QTest::newRow("a file leads up") << head + R"("sourceRoot":"/a","targetRoot":"/b","files":["../x"]})";
        QTest::newRow("a root is relative") << head + R"("sourceRoot":"a","targetRoot":"/b","files":["x"]})";
        QTest::newRow("a root is the file system's")
            << head + R"("sourceRoot":"/","targetRoot":"/b","files":["x"]})";
        QTest::newRow("a disk that is no number") << head
                + R"("sourceRoot":"/a","targetRoot":"/b","files":["x"],"targetDisk":{"device":"-1","fileSystem":"0"}})";
        QTest::newRow("another version") << QByteArray(head).replace("\"version\":1", "\"version\":7")
                + R"("sourceRoot":"/a","targetRoot":"/b","files":["x"]})";
    }
    void relocationRecordHostile()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(QDir().mkpath(LibraryRelocationRecord::folder()));
        QFile::setPermissions(LibraryRelocationRecord::folder(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile file(LibraryRelocationRecord::folder() + QStringLiteral("/relocation-x.relocation"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        CollectingLogger log;
        QVERIFY(LibraryRelocationRecord::stoppedRecords().isEmpty());
        QCOMPARE(log.count(RelocationRecordUnreadableTextId), 1);
        QVERIFY(QFileInfo::exists(file.fileName()));
    }

    // The question before the run names the proven copies going to the trash and the
    // duplicates going to the duplicates folder, with the counts of the preview, and the run
    // then does as they said.
    void questionNamesTrashAndDuplicatesFolder()
    {
        if (m_longMp3.isEmpty() || m_mp3.isEmpty() || m_mp3b.isEmpty())
            MELO_SKIP_TOOL("lame is needed for real files");
        MusicLibrary *library = addLibrary(QStringLiteral("Main"), m_root);
        library->duplicateResolutionStrategy = 3;
        library->duplicateSubfolder = QStringLiteral("Dup");
        // A proven second copy (the same audio under other tags) and a duplicate by its tags
        // whose audio differs.
        QVERIFY(
            makeTaggedFile(m_longMp3, m_root + QStringLiteral("/Art/Song.mp3"), track("Art", "Alb", "Song")));
        Tags tags = track("Art", QString(), "Song");
        tags.insert(TagItemType::Bpm, 128);
        AudioFile *copy = load(QStringLiteral("b/Song.mp3"), tags, m_longMp3);
        QVERIFY(makeTaggedFile(m_mp3, m_root + QStringLiteral("/Art/Other.mp3"),
                               track("Art", QString(), "Other")));
        AudioFile *other = load(QStringLiteral("c/Other.mp3"), track("Art", QString(), "Other"), m_mp3b);
        QVERIFY(copy && other);
        // The files leave the table with the run.
        const QString copyPath = copy->filePath();
        const QString otherPath = other->filePath();
        const QString trashedCopy = QDir::toNativeSeparators(copyPath);
        const QString setAside = QDir::toNativeSeparators(otherPath);
        selectAll();
        AddToLibraryWizard wizard(true);
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.previewPage));
        const QString note =
            QStringLiteral(
                "1 file will go to the trash as a proven copy of a file kept (the same bytes, or the "
                "same samples): %1. 1 file will be put into the duplicates folder %2 as a duplicate "
                "of a file kept, to be compared by hand: %3.")
                .arg(trashedCopy, QDir::toNativeSeparators(m_root + QStringLiteral("/Dup")), setAside);
        QStringList warnings;
        for (const ValidationMessage &m : wizard.previewPage->validate().messages) {
            if (m.level == Warning)
                warnings.append(m.text);
        }
        QCOMPARE(warnings, QStringList{note});
        const qsizetype trashed = filesBelow(trashedFilesFolder()).size();
        wizard.accept();
        QCOMPARE(m_window->questions.size(), 1);
        QVERIFY2(m_window->questions.first().endsWith(QStringLiteral("\n\n") + note),
                 qPrintable(m_window->questions.first()));
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.finishedPage));
        QCOMPARE(filesUnder(m_root), (QStringList{"Art/Other.mp3", "Art/Song.mp3", "Dup/Art/Other.mp3"}));
        QCOMPARE(filesBelow(trashedFilesFolder()).size(), trashed + 1);
        QVERIFY(!QFileInfo::exists(copyPath) && !QFileInfo::exists(otherPath));
    }

    // The bar follows the files done, and the line above it says how many: half the files
    // copied is half the bar.
    void addProgressFollowsFiles()
    {
        if (m_mp3.isEmpty())
            MELO_SKIP_TOOL("lame is needed for real files");
        addLibrary(QStringLiteral("A"), m_root);
        for (int i = 0; i < 6; ++i)
            load(QStringLiteral("x/%1.mp3").arg(i), track("Art", QString(), QString::number(i)));
        selectAll();
        AddToLibraryWizard wizard(false);
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.previewPage));
        // The fourth copy waits until the page was looked at.
        QSemaphore looked;
        std::atomic<int> started = 0;
        setTransferStepHook([&](TransferStep step, const QString &) {
            if (step == TransferStep::Started && ++started == 4)
                looked.tryAcquire(1, 20000);
        });
        const auto unhook = qScopeGuard([&looked] {
            looked.release();
            setTransferStepHook({});
        });
        wizard.accept();
        QTRY_COMPARE(wizard.progressPage->statusLabel->text(), QStringLiteral("3 of 6 files done"));
        QCOMPARE(wizard.progressPage->progressBar->value(), 500);
        looked.release();
        QTRY_COMPARE(wizard.currentPage(), static_cast<CommonDialogPage *>(wizard.finishedPage));
        QCOMPARE(filesUnder(m_root).size(), 6);
    }

    // The relocation's bar follows the files moved; removing the emptied folders is its last
    // step.
    void relocationProgressFollowsFiles()
    {
        for (int i = 0; i < 4; ++i) {
            QFile file(m_root + QStringLiteral("/A%1/B/t.bin").arg(i));
            QVERIFY(QDir().mkpath(QFileInfo(file).path()) && file.open(QIODevice::WriteOnly));
        }
        DirectRelocation thread(m_root, m_dir->filePath(QStringLiteral("moved")));
        QList<double> seen;
        connect(thread.progressObject(), &ProgressObject::progressUpdated, this,
                [&] { seen.append(thread.progressObject()->progress()); });
        thread.run();
        QVERIFY(thread.progressObject()->isFinished());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        QCOMPARE(seen.first(), 0.0);
        seen.removeFirst();
        QCOMPARE(seen, (QList<double>{1 / 5.0, 2 / 5.0, 3 / 5.0, 4 / 5.0, 1.0}));
        // The move is done, its record left for whoever stores the new root.
        QCOMPARE(relocationRecords().size(), 1);
    }
};

QTEST_MAIN(TestLibraryUi)
#include "tst_libraryui.moc"
