#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTest>

#include "app/model/audiofileloading.h"
#include "app/model/audiofilereaderthread.h"
#include "app/model/audiofilesearcherthread.h"
#include "app/model/audiofilewriterthread.h"
#include "app/model/support_loading.h"
#include "app/model/support_model.h"
#include "app/model/audiofilemodeldata.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/operations/movefilesoperation.h"
#include "app/operations/operation.h"
#include "app/operations/operationqueue.h"
#include "libcore/io/filereplacement.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/iostream.h"
#include "libcore/io/savelock.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/platform/platformservices.h"
#include "libcore/platform/stopsignals.h"
#include "libcore/progress/progressobject.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libgui/progress/progressdialog.h"
#include "libgui/logviews/logmessagewidget.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/counttext.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/plain/streamcontentcheck.h"
#include "libtagging/xiph/flacstreamio.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/involvedpeoplelisttagitem.h"
#include "libcore/locale/localetables.h"
#include "libcore/util/partialdatetime.h"
#include "app/dialogs/namingtargets.h"
#include "app/model/datatypevalues.h"
#include "app/model/modeldatatype.h"
#include <QImage>
#include <QScrollBar>
#include "app/shell/audiofiletableview.h"
#include "shared/support_heldsave.h"
#include "shared/support_mount.h"
#include "shared/support_skip.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Makes writing the file fail for anyone, root included; false when the system cannot.
bool makeImmutable(const QString &path, bool immutable)
{
    return QProcess::execute(QStringLiteral("chattr"), {immutable ? "+i" : "-i", path}) == 0;
}

QString titleOnDisk(const QString &path)
{
    AudioFile file(path);
    file.readTags(0, true);
    AudioTag *tag = file.tag(0);
    return tag ? tag->itemText(TagItemType::Title) : QString();
}

void setTitle(AudioFile *file, const QString &title)
{
    auto *tag = new AudioTag;
    tag->addItem(makeModelItem(TagItemType::Title, title));
    file->setTag(tag, 0);
}
} // namespace

class TestFileLoading : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { loadModelTexts(); }

    void addAudioFiles_readsEachFileOnce_data();
    void addAudioFiles_readsEachFileOnce();
    void addAudioFiles_largeLoads_data();
    void addAudioFiles_largeLoads();
    void addAudioFiles_partialFailure();
    void addAudioFiles_severalThreads();
    void addAudioFiles_unreadableAudio();
    void addAudioFiles_hint();
    void addAudioFiles_showingNotice_data();
    void addAudioFiles_showingNotice();
    void openPaths_descriptions();
    void addFolders_nothingFound();
    void searcher_statusShowsLastFolder();
    void saveAudioFiles_outcomes_data();
    void saveAudioFiles_outcomes();
    void saveAudioFiles_failedFileIntact();
    void saveAudioFiles_underDescriptorLimit_data();
    void saveAudioFiles_underDescriptorLimit();
    void saveAudioFiles_sameFileTwice();
    void saveAudioFiles_failuresCountFilesWithChanges_data();
    void saveAudioFiles_failuresCountFilesWithChanges();
    void saveAudioFiles_countsFilesWithChanges_data();
    void saveAudioFiles_countsFilesWithChanges();
    void saveAudioFiles_cancel_data();
    void saveAudioFiles_cancel();
    void saveAudioFiles_outsideEventLoop_data();
    void saveAudioFiles_outsideEventLoop();
    void endToEnd_realFiles();
    void saveAudioFiles_countsWhatItWrote_data();
    void saveAudioFiles_countsWhatItWrote();
    void saveAudioFiles_unstoredValues_data();
    void saveAudioFiles_unstoredValues();
    void saveAudioFiles_unstoredValuesOneWarningPerField();
    void saveAudioFiles_oneValueTagKeepsItsOwn_data();
    void saveAudioFiles_oneValueTagKeepsItsOwn();
    void saveAudioFiles_storedValuesQuiet_data();
    void saveAudioFiles_storedValuesQuiet();
    void saveAudioFiles_undoneEditWritesAsRead_data();
    void saveAudioFiles_undoneEditWritesAsRead();
    void saveAudioFiles_storedFormLastsWhileUndoReachesIt_data();
    void saveAudioFiles_storedFormLastsWhileUndoReachesIt();
    void saveAudioFiles_warningsNameWhatWasSet();
    void saveAudioFiles_changedOnDisk_data();
    void saveAudioFiles_changedOnDisk();
    void saveAudioFiles_whileTableRepaints();
    void addAudioFiles_removesSaveLeftovers();
    void saveAudioFiles_folderArtworkStaysBeside();
    void saveAudioFiles_stoppedBySignal();
    void saveAudioFiles_folderExchangedForALink();
    void saveAudioFiles_namedFileFollowsNoLinkOfAnother_data();
    void saveAudioFiles_namedFileFollowsNoLinkOfAnother();
    void saveAudioFiles_waitsForAnotherSave_data();
    void saveAudioFiles_waitsForAnotherSave();
    void saveAudioFiles_signalDuringReport();
};

void TestFileLoading::addAudioFiles_readsEachFileOnce_data()
{
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<int>("loaded");
    QTest::addColumn<int>("steps");
    // Whether the load says that a name was left out as another name of a file shown.
    QTest::addColumn<bool>("otherName");
    // Outside the program between the two loads, a.mp3 moves to this name and a new file takes
    // its place: the row shown names the new file, so the moved one is no other name of it.
    QTest::addColumn<QString>("movedTo");

    QTest::newRow("same path twice") << QStringList{"a.mp3", "a.mp3"} << QStringList() << 1 << 1 << false
                                     << QString();
    QTest::newRow("already loaded") << QStringList{"a.mp3"} << QStringList{"a.mp3"} << 1 << 1 << false
                                    << QString();
    QTest::newRow("link to folder, later")
        << QStringList{"a.mp3"} << QStringList{"alias/a.mp3"} << 1 << 1 << true << QString();
    QTest::newRow("link to folder, same call")
        << QStringList{"alias/a.mp3", "a.mp3"} << QStringList() << 1 << 1 << true << QString();
    QTest::newRow("hard link") << QStringList{"a.mp3"} << QStringList{"hard.mp3"} << 1 << 1 << true
                               << QString();
    QTest::newRow("hard link, same call")
        << QStringList{"a.mp3", "hard.mp3"} << QStringList() << 1 << 1 << true << QString();
    QTest::newRow("two files") << QStringList{"a.mp3"} << QStringList{"sub/b.mp3"} << 2 << 2 << false
                               << QString();
    QTest::newRow("unsupported suffix")
        << QStringList{"notes.txt"} << QStringList() << 0 << 0 << false << QString();
    QTest::newRow("moved away, new file in its place")
        << QStringList{"a.mp3"} << QStringList{"moved.mp3"} << 2 << 2 << false << QStringLiteral("moved.mp3");
    // Old rips name files ".MP3", also where the file system tells the cases apart.
    QTest::newRow("suffix in other case")
        << QStringList{"sub/B.MP3"} << QStringList() << 1 << 1 << false << QString();
}

void TestFileLoading::addAudioFiles_readsEachFileOnce()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(int, loaded);
    QFETCH(int, steps);
    QFETCH(bool, otherName);
    QFETCH(QString, movedTo);

    AudioFileFactory files;
    const QDir dir(files.folder());
    files.copyFixture("a.mp3");
    files.copyFixture("sub/b.mp3");
    files.copyFixture("sub/B.MP3");
    writeBytes(dir.filePath("notes.txt"), "notes");
    QVERIFY(QFile::link(dir.path(), dir.filePath("alias")));
    QVERIFY(::link(QFile::encodeName(dir.filePath("a.mp3")).constData(),
                   QFile::encodeName(dir.filePath("hard.mp3")).constData())
            == 0);

    TestMainWindow window;
    auto absolute = [&](const QStringList &paths) {
        QStringList list;
        for (const QString &path : paths)
            list.append(dir.filePath(path));
        return list;
    };
    addAudioFiles(absolute(first), QString());
    if (!movedTo.isEmpty()) {
        QVERIFY(QFile::rename(dir.filePath("a.mp3"), dir.filePath(movedTo)));
        files.copyFixture("a.mp3");
    }
    if (!second.isEmpty())
        addAudioFiles(absolute(second), QString());
    QCOMPARE(window.store()->loadedFiles().size(), loaded);
    QCOMPARE(window.operationQueue()->undoStack().size(), steps);
    QVERIFY(shownWith(window, FilesNotReadTextId).isEmpty());
    QCOMPARE(!shownWith(window, OtherNameOfFileTextId).isEmpty(), otherName);
}

void TestFileLoading::addAudioFiles_largeLoads_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("undoKept");

    QTest::newRow("250 keeps the undo steps") << 250 << false << false << true;
    QTest::newRow("251 clears them") << 251 << false << false << false;
    QTest::newRow("251 clears them, even when canceled") << 251 << true << false << false;
    QTest::newRow("5000 asks nothing") << 5000 << true << false << false;
    QTest::newRow("5001 asks, No keeps everything") << 5001 << false << true << true;
}

void TestFileLoading::addAudioFiles_largeLoads()
{
    QFETCH(int, count);
    QFETCH(bool, cancel);
    QFETCH(bool, asked);
    QFETCH(bool, undoKept);

    AudioFileFactory files;
    TestMainWindow window;
    addAudioFiles({files.copyFixture("a.mp3")}, QString());
    QCOMPARE(window.operationQueue()->undoStack().size(), 1);

    // Junk: it fails quickly, and the question and the clearing come before reading. Written
    // once for every row: a load only reads it.
    static QTemporaryDir junk;
    static QStringList junkPaths;
    while (junkPaths.size() < count) {
        junkPaths.append(junk.filePath(QStringLiteral("junk%1.flac").arg(junkPaths.size())));
        writeBytes(junkPaths.last(), "junk");
    }
    const QStringList paths = junkPaths.mid(0, count);
    CancellingLogger canceller(cancel ? FileNotReadTextId : 0);
    addAudioFiles(paths, QString());

    QCOMPARE(window.questions.size(), asked ? 1 : 0);
    QCOMPARE(window.operationQueue()->undoStack().size(), undoKept ? 1 : 0);
    QCOMPARE(window.store()->loadedFiles().size(), 1);
    if (cancel)
        QVERIFY(canceller.cancels > 0);
    // A cancel or a No shows nothing.
    QCOMPARE(shownWith(window, FilesNotReadTextId).isEmpty(), cancel || asked);
}

// The readers of a large load each take every k-th file of the sorted paths, and the table
// gets their files thread by thread; they share the folder listings, and every file still
// finds the picture beside it.
void TestFileLoading::addAudioFiles_severalThreads()
{
    AudioFileFactory files;
    QStringList paths;
    for (int folder = 0; folder < 3; ++folder) {
        for (int i = 0; i < 20; ++i) {
            const QString name = QStringLiteral("album %1/%2.mp3").arg(folder).arg(i, 2, 10, QLatin1Char('0'));
            paths.append(files.copyFixture(name));
        }
        QImage cover(4, 4, QImage::Format_RGB32);
        cover.fill(Qt::blue);
        QVERIFY(cover.save(QDir(files.folder()).filePath(QStringLiteral("album %1/cover.jpg").arg(folder))));
    }
    const int threads = workerThreadCount(paths.size(), AudioFileReaderThread::DescriptorsHeld);
    if (threads < 2)
        QSKIP("one processor: the load reads on one thread");
    QStringList expected;
    for (int t = 0; t < threads; ++t) {
        for (qsizetype i = t; i < paths.size(); i += threads)
            expected.append(paths.at(i));
    }
    QStringList shuffled = paths;
    std::reverse(shuffled.begin(), shuffled.end());

    TestMainWindow window;
    addAudioFiles(shuffled, QString());
    QCOMPARE(window.operationQueue()->undoStack().size(), 1);
    const auto *insert = qobject_cast<const ModelInsertOperation *>(window.operationQueue()->undoStack().first());
    QVERIFY(insert);
    QStringList order;
    for (AudioFile *file : insert->files) {
        order.append(file->filePath());
        QCOMPARE(file->tag(0)->itemCount(TagItemType::Artwork), 1);
    }
    QCOMPARE(order, expected);
}

void TestFileLoading::addAudioFiles_partialFailure()
{
    AudioFileFactory files;
    TestMainWindow window;
    SettingsStore::setValue("showHints/showAutoTaggerHint", "true");
    const QString corrupt = QDir(files.folder()).filePath("corrupt.flac");
    writeBytes(corrupt, QByteArray(100, 'x'));
    addAudioFiles({files.copyFixture("a.mp3"), corrupt, files.copyFixture("b.mp3")}, QString());

    QCOMPARE(window.store()->loadedFiles().size(), 2);
    QCOMPARE(window.operationQueue()->undoStack().size(), 1);
    QCOMPARE(window.operationQueue()->undoStack().first()->description(), QStringLiteral("Add 2 files"));
    const QList<LogMessage> shown = shownWith(window, FilesNotReadTextId);
    const QList<quint32> codes = messageCodes(shown);
    QCOMPARE(codes.count(FileNotReadTextId), 1);
    QVERIFY(codes.contains(FilesAddedTextId));
    QCOMPARE(shown.at(codes.indexOf(FileNotReadTextId)).arguments,
             QVariantList({QDir::toNativeSeparators(corrupt)}));
    QCOMPARE(shown.last().arguments, QVariantList({1, 3, 2}));
    QVERIFY(window.hints.isEmpty());
}

// An empty .mp3, a text file named .mp3 and a FLAC file whose metadata runs past its end
// read without a tag error, but their audio cannot be read: they are listed, and the load
// names them, apart from the count of the files it left out, with the reason of each.
void TestFileLoading::addAudioFiles_unreadableAudio()
{
    AudioFileFactory files;
    TestMainWindow window;
    SettingsStore::setValue("showHints/showAutoTaggerHint", "true");
    const QDir folder(files.folder());
    const QString empty = folder.filePath("empty.mp3");
    writeBytes(empty, QByteArray());
    const QString text = folder.filePath("notes.mp3");
    writeBytes(text, QByteArray("These are my notes, not music.\n").repeated(40));
    const QString damaged = folder.filePath("damaged.flac");
    writeBytes(damaged, QByteArray("fLaC\x00\xFF\xFF\xFF", 8) + QByteArray(300, '\x01'));
    const QString corrupt = folder.filePath("corrupt.flac");
    writeBytes(corrupt, QByteArray(100, 'x'));
    addAudioFiles({files.copyFixture("a.mp3"), empty, text, damaged, corrupt}, QString());

    QCOMPARE(window.store()->loadedFiles().size(), 4);
    const QList<LogMessage> shown = shownWith(window, AudioNotReadTextId);
    QVERIFY(!shown.isEmpty());
    const QList<quint32> codes = messageCodes(shown);
    QVERIFY(codes.contains(StreamContentCheck::EmptyFile));
    QVERIFY(codes.contains(StreamContentCheck::OtherFormat));
    QVERIFY(codes.contains(FlacStreamIo::MetadataCutShort));
    QCOMPARE(shown.at(codes.indexOf(FilesNotReadTextId)).arguments, QVariantList({1, 5, 4}));
    const QVariantList named = shown.at(codes.indexOf(AudioNotReadTextId)).arguments;
    QCOMPARE(named.value(0).toInt(), 3);
    QStringList paths = named.value(1).toString().split(QStringLiteral(", "));
    paths.sort();
    QStringList expected{QDir::toNativeSeparators(damaged), QDir::toNativeSeparators(empty),
                         QDir::toNativeSeparators(text)};
    expected.sort();
    QCOMPARE(paths, expected);
    QVERIFY(window.hints.isEmpty());
}

void TestFileLoading::addAudioFiles_hint()
{
    AudioFileFactory files;
    TestMainWindow window;
    window.setSettingsFilePath(QDir(files.folder()).filePath("settings.xml"));
    window.hintShowAgain = false;
    SettingsStore::setValue("showHints/showAutoTaggerHint", "true");
    addAudioFiles({files.copyFixture("a.mp3")}, QString());

    QCOMPARE(window.hints.size(), 1);
    QVERIFY(window.hints.first().contains(QStringLiteral("automatic tagger")));
    QVERIFY(!SettingsStore::boolValue("showHints/showAutoTaggerHint"));
    // Written at once, not at exit.
    QVERIFY(contents(window.settingsFilePath()).contains("showAutoTaggerHint"));

    addAudioFiles({files.copyFixture("b.mp3")}, QString());
    QCOMPARE(window.hints.size(), 1);
}

void TestFileLoading::addAudioFiles_showingNotice_data()
{
    QTest::addColumn<bool>("readingShown");
    QTest::newRow("after a reading dialog") << true;
    QTest::newRow("after a reading too short for its dialog") << false;
}

// The table's taking in of many files follows the reading on the same thread: after a
// reading whose dialog came on screen, a dialog says so until the table has the files.
void TestFileLoading::addAudioFiles_showingNotice()
{
    QFETCH(bool, readingShown);
    if (readingShown)
        ProgressDialog::setShowDelay([](ProgressDialog *dialog) { dialog->show(); });
    else
        ProgressDialog::setShowDelay([](ProgressDialog *) {});
    const auto restore = qScopeGuard([] { ProgressDialog::setShowDelay(nullptr); });

    AudioFileFactory files;
    TestMainWindow window;
    const auto shownTexts = [] {
        QStringList texts;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<ProgressDialog *>(widget); dialog && dialog->isVisible())
                texts.append(dialog->statusLabel->text());
        }
        return texts;
    };
    QStringList whileTaken;
    QAbstractItemModel *table = window.model()->itemModel();
    const auto look = [&] { whileTaken += shownTexts(); };
    QObject::connect(table, &QAbstractItemModel::modelReset, table, look);
    QObject::connect(table, &QAbstractItemModel::layoutChanged, table, look);
    QObject::connect(table, &QAbstractItemModel::rowsInserted, table, look);

    addAudioFiles({files.copyFixture("a.mp3"), files.copyFixture("b.mp3")}, QString());

    QCOMPARE(window.store()->loadedFiles().size(), 2);
    if (readingShown) {
        QVERIFY(!whileTaken.isEmpty());
        QVERIFY2(whileTaken.contains(QStringLiteral("Showing 2 files in the table")), qPrintable(whileTaken.join(u'|')));
    } else {
        QVERIFY(whileTaken.isEmpty());
    }
    QVERIFY(shownTexts().isEmpty());
}

void TestFileLoading::openPaths_descriptions()
{
    AudioFileFactory files;
    const QDir dir(files.folder());
    files.copyFixture("one/a.mp3");
    files.copyFixture("one/deep/b.mp3");
    files.copyFixture("two/c.mp3");
    const QString loose = files.copyFixture("d.mp3");
    TestMainWindow window;

    openPaths({dir.filePath("one") + '/'}, true);
    QCOMPARE(window.store()->loadedFiles().size(), 2);
    QCOMPARE(window.operationQueue()->undoOperation()->description(),
             QStringLiteral("Add 2 files from %1").arg(QDir::toNativeSeparators(dir.filePath("one") + '/')));

    openPaths({dir.filePath("two"), loose, dir.filePath("missing")}, true);
    QCOMPARE(window.store()->loadedFiles().size(), 4);
    QCOMPARE(window.operationQueue()->undoOperation()->description(), QStringLiteral("Add 2 files"));
}

void TestFileLoading::addFolders_nothingFound()
{
    AudioFileFactory files;
    const QDir dir(files.folder());
    files.copyFixture("deep/a.mp3");
    TestMainWindow window;

    addFolders({dir.path()}, false);
    QCOMPARE(window.informations.size(), 1);
    QVERIFY(window.informations.first().contains(QStringLiteral("add folder with subfolders")));
    QCOMPARE(window.store()->loadedFiles().size(), 0);

    addFolders({dir.filePath("deep")}, true);
    QCOMPARE(window.store()->loadedFiles().size(), 1);
    QCOMPARE(window.operationQueue()->undoOperation()->description(),
             QStringLiteral("Add 1 file from %1").arg(QDir::toNativeSeparators(dir.filePath("deep"))));
}

void TestFileLoading::searcher_statusShowsLastFolder()
{
    // The walk reports many folders while the GUI thread is busy; once the events run, the
    // status names the last folder and every file found.
    AudioFileFactory files;
    const QDir dir(files.folder());
    for (int i = 0; i < 40; ++i)
        files.copyFixture(QStringLiteral("f%1/a.mp3").arg(i, 2, 10, QLatin1Char('0')));
    AudioFileSearcherThread searcher({dir.path()}, true);
    searcher.start();
    QVERIFY(searcher.wait(10000));
    QCoreApplication::processEvents();
    QCOMPARE(searcher.filePaths().size(), 40);
    QCOMPARE(searcher.progressObject()->statusText(),
             QStringLiteral("Searching %1: 40 audio files found")
                 .arg(QDir::toNativeSeparators(dir.filePath("f39"))));
}

void TestFileLoading::saveAudioFiles_outcomes_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("showLogOnSuccess");

    QTest::newRow("nothing") << 0 << true;
    QTest::newRow("save command") << 2 << true;
    QTest::newRow("close question") << 2 << false;
    QTest::newRow("several writers") << 45 << false;
}

void TestFileLoading::saveAudioFiles_outcomes()
{
    QFETCH(int, count);
    QFETCH(bool, showLogOnSuccess);

    AudioFileFactory files;
    TestMainWindow window;
    QObject owner;
    QList<AudioFile *> list;
    // Titles longer than any padding, so that each file grows.
    const auto title = [](int i) { return QStringLiteral("title %1 ").arg(i) + QString(5000, u'x'); };
    for (int i = 0; i < count; ++i) {
        list.append(new AudioFile(files.copyFixture(QStringLiteral("f%1.mp3").arg(i)), &owner));
        setTitle(list.last(), title(i));
    }
    // The table has shown each file's size before: after the save it shows the new one.
    window.store()->addAudioFiles(list);
    const ModelDataType size(ModelDataType::CategoryFileProperty, FileProperty::fileSize);
    const auto shownSize = [&](int i) {
        return window.store()->data(list.at(i), size, RawValueRole).toLongLong();
    };
    const auto diskSize = [&](int i) { return QFileInfo(list.at(i)->filePath()).size(); };
    for (int i = 0; i < count; ++i)
        QCOMPARE(shownSize(i), diskSize(i));
    QVERIFY(saveAudioFiles(list, showLogOnSuccess));
    for (int i = 0; i < count; ++i) {
        QCOMPARE(titleOnDisk(list.at(i)->filePath()), title(i));
        QVERIFY(diskSize(i) > 5000);
        QCOMPARE(shownSize(i), diskSize(i));
    }
    // Set before the table took the files, the titles are no unsaved change it knows of: the
    // report says the files were written without any.
    QCOMPARE(shownWith(window, countTextId(count, NoChangesSavedOneTextId, NoChangesSavedTextId)).isEmpty(),
             count == 0 || !showLogOnSuccess);
}

void TestFileLoading::saveAudioFiles_failedFileIntact()
{
    AudioFileFactory files;
    TestMainWindow window;
    QObject owner;
    QList<AudioFile *> list;
    for (const char *name : {"a.mp3", "b.mp3", "c.mp3"}) {
        list.append(new AudioFile(files.copyFixture(name), &owner));
        setTitle(list.last(), QStringLiteral("new"));
    }
    const QString locked = list.at(1)->filePath();
    const QByteArray before = contents(locked);
    if (!makeImmutable(locked, true))
        MELO_SKIP_TOOL("chattr +i is not available here");
    const bool saved = saveAudioFiles(list, true);
    makeImmutable(locked, false);

    QVERIFY(!saved);
    QCOMPARE(contents(locked), before);
    QCOMPARE(titleOnDisk(list.at(0)->filePath()), QStringLiteral("new"));
    QCOMPARE(titleOnDisk(list.at(2)->filePath()), QStringLiteral("new"));
    const QList<LogMessage> shown = shownWith(window, FilesNotSavedTextId);
    QVERIFY(messageCodes(shown).contains(FileNotSavedTextId));
    QCOMPARE(shown.last().code, quint32(FilesNotSavedTextId));
    QCOMPARE(shown.last().arguments, QVariantList({1, 3}));
    // The box's summary line names the first reason, not only the count.
    BufferedLogger box;
    box.setRegistered(false);
    for (const LogMessage &message : shown)
        box.log(message);
    LogMessageDialog dialog(&box);
    const QString summary = dialog.messageWidget->summaryText();
    QVERIFY2(summary.startsWith(QStringLiteral("1 of 3 files could not be saved: ")), qPrintable(summary));
    QVERIFY2(summary.contains(QDir::toNativeSeparators(locked))
                 || summary.contains(QFileInfo(locked).fileName()),
             qPrintable(summary));
}

// Under a low limit of open descriptors the save's writers hold no more than the process can
// spare, and every file is saved. With none to spare for a writer's own, the save starts no
// thread (GLib would end the process where a thread's event dispatcher finds none): each file
// is named as not saved, with the reason, and stays as it was; the process goes on.
void TestFileLoading::saveAudioFiles_underDescriptorLimit_data()
{
    QTest::addColumn<int>("spare");
    QTest::addColumn<int>("count");
    QTest::newRow("room for a few writers") << 60 << 100;
    QTest::newRow("none for a thread") << 2 << 2;
}

void TestFileLoading::saveAudioFiles_underDescriptorLimit()
{
    QFETCH(int, spare);
    QFETCH(int, count);
    AudioFileFactory files;
    TestMainWindow window;
    QObject owner;
    QList<AudioFile *> list;
    for (int i = 0; i < count; ++i) {
        list.append(new AudioFile(files.copyFixture(QStringLiteral("%1.mp3").arg(i, 3, 10, QLatin1Char('0'))),
                                  &owner));
        // Long enough that each file is written anew: its new file waits open to be put in place.
        setTitle(list.last(), QString(4000, u'x'));
    }
    const QByteArray before = contents(list.first()->filePath());
    rlimit original{};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &original) == 0);
    rlimit lowered = original;
    lowered.rlim_cur = rlim_t(openDescriptorCount() + spare);
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &lowered) == 0);
    bool saved = false;
    int writers = 0;
    {
        const auto restore = qScopeGuard([&original] { ::setrlimit(RLIMIT_NOFILE, &original); });
        writers = workerThreadCount(count, AudioFileWriterThread::DescriptorsHeld);
        saved = saveAudioFiles(list, false);
    }
    const bool writes = spare > 2;
    QCOMPARE(saved, writes);
    if (writes) {
        // Several at once, as the limit allows.
        QVERIFY(writers > 1 || QThread::idealThreadCount() < 2);
        for (AudioFile *file : std::as_const(list))
            QCOMPARE(titleOnDisk(file->filePath()), QString(4000, u'x'));
        return;
    }
    const QList<LogMessage> shown = shownWith(window, FilesNotSavedTextId);
    for (AudioFile *file : std::as_const(list)) {
        QCOMPARE(contents(file->filePath()), before);
        const QString native = QDir::toNativeSeparators(file->filePath());
        QVERIFY(std::any_of(shown.cbegin(), shown.cend(), [&native](const LogMessage &message) {
            return message.code == FileNotSavedNoThreadTextId
                && message.arguments.value(0).toString() == native
                && message.arguments.value(1).toString() == qt_error_string(EMFILE);
        }));
    }
    QCOMPARE(shown.last().arguments, QVariantList({count, count}));
}

void TestFileLoading::saveAudioFiles_sameFileTwice()
{
    AudioFileFactory files;
    const QDir dir(files.folder());
    const QString path = files.copyFixture("album/a.mp3");
    QVERIFY(QFile::link(dir.filePath("album"), dir.filePath("alias")));
    TestMainWindow window;
    QObject owner;
    auto *direct = new AudioFile(path, &owner);
    auto *throughLink = new AudioFile(dir.filePath("alias/a.mp3"), &owner);
    direct->readTags(0, true);
    throughLink->readTags(0, true);
    setTitle(direct, QStringLiteral("first"));
    setTitle(throughLink, QString(300, 'x'));

    // The same object twice is one file.
    QVERIFY(saveAudioFiles({direct, direct}, false));
    // Another spelling of the same file is not written over it with stale offsets.
    QVERIFY(!saveAudioFiles({direct, throughLink}, false));
    QCOMPARE(titleOnDisk(path), QStringLiteral("first"));
    const QList<quint32> codes = messageCodes(shownWith(window, SameFileTwiceTextId));
    QVERIFY(codes.contains(SameFileTwiceTextId));
    QCOMPARE(codes.last(), quint32(FilesNotSavedTextId));
}

// "save all" writes files without changes too: one of them that cannot be written is said as
// such, and only the files with changes count as not saved.
void TestFileLoading::saveAudioFiles_failuresCountFilesWithChanges_data()
{
    QTest::addColumn<bool>("changedFails");
    QTest::newRow("a file without changes fails") << false;
    QTest::newRow("a file with changes fails") << true;
}

void TestFileLoading::saveAudioFiles_failuresCountFilesWithChanges()
{
    QFETCH(bool, changedFails);
    AudioFileFactory factory;
    const QStringList paths{factory.copyFixture("a.mp3"), factory.copyFixture("b.mp3"), factory.copyFixture("c.mp3")};
    // Before the load: a change of the file's flags afterwards is a change on disk.
    const QString locked = paths.at(changedFails ? 0 : 1);
    if (!makeImmutable(locked, true))
        MELO_SKIP_TOOL("chattr +i is not available here");
    const auto unlock = qScopeGuard([&] { makeImmutable(locked, false); });
    TestMainWindow window;
    addAudioFiles(paths, QString());
    QList<AudioFile *> files = window.store()->loadedFiles().values();
    std::sort(files.begin(), files.end(), audioFilePathLessThan);
    QCOMPARE(files.size(), 3);
    auto *update = new ModelUpdateOperation(AudioFileSelection(window.model()));
    update->workingTag(files.first())->setItemValue(TagItemType::Title, QStringLiteral("changed"));
    window.operationQueue()->apply(update);
    const bool saved = saveAudioFiles(files, true);
    QVERIFY(!saved);
    const QList<LogMessage> shown = shownWith(window, FileNotSavedTextId);
    const QList<quint32> codes = messageCodes(shown);
    QCOMPARE(codes.contains(FilesNotSavedTextId), changedFails);
    QCOMPARE(codes.contains(UnchangedNotWrittenOneTextId), !changedFails);
    QCOMPARE(shown.last().arguments, changedFails ? QVariantList({1, 3}) : QVariantList({1}));
}

// A save that went through says how many files it wrote and how many of them held unsaved
// changes; the untagged files saved without a change already hold what the save writes, and are
// counted as left as they were.
void TestFileLoading::saveAudioFiles_countsFilesWithChanges_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("changed");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("words");
    QTest::newRow("all changed") << 3 << 3 << quint32(FilesSavedTextId) << QVariantList{3} << "3 files saved";
    QTest::newRow("one of three")
        << 3 << 1 << quint32(SomeWrittenTextId) << QVariantList{1, 3, 1, 2}
        << "1 of 3 files written, 1 of them with unsaved changes; left as they were, as they already held "
           "what the save would write: 2";
    // Two writers.
    QTest::newRow("5 of 30")
        << 30 << 5 << quint32(SomeWrittenTextId) << QVariantList{5, 30, 5, 25}
        << "5 of 30 files written, 5 of them with unsaved changes; left as they were, as "
           "they already held what the save would write: 25";
    QTest::newRow("none of three")
        << 3 << 0 << quint32(NoneWrittenTextId) << QVariantList{3}
        << "3 files saved; none was written, as each already held what the save would "
           "write";
    QTest::newRow("one file, unchanged")
        << 1 << 0 << quint32(NoneWrittenOneTextId) << QVariantList{1}
        << "1 file saved; it was not written, as it already held what the save would write";
}

void TestFileLoading::saveAudioFiles_countsFilesWithChanges()
{
    QFETCH(int, count);
    QFETCH(int, changed);
    QFETCH(quint32, code);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, words);
    AudioFileFactory factory;
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths.append(factory.copyFixture(QStringLiteral("f%1.mp3").arg(i)));
    TestMainWindow window;
    addAudioFiles(paths, QString());
    QList<AudioFile *> files = window.store()->loadedFiles().values();
    std::sort(files.begin(), files.end(), audioFilePathLessThan);
    QCOMPARE(files.size(), count);
    if (changed > 0) {
        auto *update = new ModelUpdateOperation(AudioFileSelection(window.model()));
        for (int i = 0; i < changed; ++i)
            update->workingTag(files.at(i))->setItemValue(TagItemType::Title, QStringLiteral("changed"));
        window.operationQueue()->apply(update);
    }
    const QString original = titleOnDisk(files.last()->filePath());
    QVERIFY(original != QLatin1String("changed"));
    QVERIFY(saveAudioFiles(files, true));
    const QList<LogMessage> shown = shownWith(window, code);
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.last().code, code);
    QCOMPARE(shown.last().arguments, arguments);
    QCOMPARE(shown.last().text(), words);
    for (int i = 0; i < count; ++i)
        QCOMPARE(titleOnDisk(files.at(i)->filePath()), i < changed ? QStringLiteral("changed") : original);
}

// A cancelled save logs how many files it saved and how many it left, and shows that for
// every caller: the save commands, the close and the saves before a rename or a move.
void TestFileLoading::saveAudioFiles_cancel_data()
{
    QTest::addColumn<bool>("showLogOnSuccess");
    QTest::newRow("save command") << true;
    QTest::newRow("close or rename") << false;
}

void TestFileLoading::saveAudioFiles_cancel()
{
    QFETCH(bool, showLogOnSuccess);
    AudioFileFactory files;
    const QDir dir(files.folder());
    TestMainWindow window;
    QObject owner;
    QList<AudioFile *> list;
    list.append(new AudioFile(files.copyFixture("a.mp3"), &owner));
    // A folder where the file was: its save fails, and the failure is where we cancel.
    const QString gone = files.copyFixture("b.mp3");
    list.append(new AudioFile(gone, &owner));
    list.append(new AudioFile(files.copyFixture("c.mp3"), &owner));
    for (AudioFile *file : list)
        setTitle(file, QStringLiteral("new"));
    QVERIFY(QFile::remove(gone));
    QVERIFY(dir.mkdir("b.mp3"));

    CancellingLogger canceller(FileNotSavedTextId);
    BufferedLogger all;
    QVERIFY(!saveAudioFiles(list, showLogOnSuccess));
    QCOMPARE(int(canceller.cancels), 1);
    QCOMPARE(all.lastMessage().code, quint32(SaveCanceledOneTextId));
    QCOMPARE(all.lastMessage().arguments, QVariantList({1, 2}));
    QCOMPARE(window.shownMessages.size(), 1);
    const QList<LogMessage> shown = window.shownMessages.first();
    // The counts lead the report; the failed file's error is in it.
    QCOMPARE(shown.last().code, quint32(SaveCanceledOneTextId));
    QVERIFY(messageCodes(shown).contains(FileNotSavedTextId));
    QCOMPARE(shown.last().text(), QStringLiteral("Saving was canceled: 1 file saved, 2 left unsaved"));
    QCOMPARE(titleOnDisk(list.at(0)->filePath()), QStringLiteral("new"));
    QVERIFY(titleOnDisk(list.at(2)->filePath()) != QStringLiteral("new"));
}

// Test functions run outside exec(), as the tag tool saves. The writer thread drops items of
// tags that belong to this thread (the tagging date of an earlier save, a duplicate); that
// must not wait for a deferred deletion, which only an exec()'d loop would run. The watchdog
// runs such a deletion by hand, so that a regression fails instead of hanging.
void TestFileLoading::saveAudioFiles_outsideEventLoop_data()
{
    QTest::addColumn<int>("saves");
    QTest::addColumn<int>("titles");

    QTest::newRow("second save replaces the tagging date") << 2 << 1;
    QTest::newRow("duplicate item dropped") << 1 << 2;
}

void TestFileLoading::saveAudioFiles_outsideEventLoop()
{
    QFETCH(int, saves);
    QFETCH(int, titles);

    SettingsStore::setValue(QStringLiteral("tagging/updateTaggingDate"), QStringLiteral("true"));
    AudioFileFactory files;
    TestMainWindow window;
    QObject owner;
    auto *file = new AudioFile(files.copyFixture("a.mp3"), &owner);
    auto *tag = new AudioTag;
    for (int i = 0; i < titles; ++i)
        tag->addItem(makeModelItem(TagItemType::Title, QStringLiteral("same")));
    file->setTag(tag, 0);

    bool stuck = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, this, [&stuck] {
        stuck = true;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    for (int i = 0; i < saves; ++i) {
        watchdog.start(10000);
        QVERIFY(saveAudioFiles({file}, false));
        QVERIFY(!stuck);
    }
    QCOMPARE(file->tag(0)->itemCount(TagItemType::Title), 1);
    QCOMPARE(file->tag(0)->itemCount(TagItemType::TaggingDate), 1);
    QCOMPARE(titleOnDisk(file->filePath()), QStringLiteral("same"));
}

namespace {
// Makes the file with Debian's encoders from a second of sine tone, titled "original".
bool encode(const QString &wav, const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    QString program;
    QStringList arguments;
    if (suffix == u"mp3") {
        program = "lame";
        arguments = {"--quiet", "--tt", "original", wav, path};
    } else if (suffix == u"flac") {
        program = "flac";
        arguments = {"--silent", "-T", "TITLE=original", "-o", path, wav};
    } else if (suffix == u"ogg") {
        program = "oggenc";
        arguments = {"--quiet", "-t", "original", "-o", path, wav};
    } else if (suffix == u"wv") {
        program = "wavpack";
        arguments = {"-q", "-w", "Title=original", wav, "-o", path};
    } else if (suffix == u"wma") {
        program = "ffmpeg";
        arguments = {"-loglevel", "error", "-i", wav, "-c:a", "wmav2", "-metadata", "title=original", path};
    } else if (suffix == u"wav" || suffix == u"aiff") {
        program = "ffmpeg";
        arguments = {"-loglevel", "error", "-i", wav, "-c:a", suffix == u"wav" ? "pcm_s16le" : "pcm_s16be",
                     path};
    } else {
        program = "ffmpeg";
        arguments = {"-loglevel", "error", "-i", wav, "-c:a", "aac", "-metadata", "title=original", path};
    }
    return QProcess::execute(program, arguments) == 0 && QFileInfo(path).size() > 0;
}

// What is made once per run, for every test that needs it: the encoders' start is most of what
// a test of real files costs.
QString madeOnce(const QString &name)
{
    static QTemporaryDir dir;
    return dir.filePath(name);
}

// A second of sine tone, made once per run; empty without ffmpeg.
QString toneWav()
{
    static const QString wav = [] {
        const QString path = madeOnce("tone.wav");
        return QProcess::execute(
                   "ffmpeg",
                   {"-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", path})
                == 0
            ? path
            : QString();
    }();
    return wav;
}

// A second of tone in the format of the name's suffix, made by Debian's encoders once per run
// and copied for each test.
QString toneFile(const QTemporaryDir &dir, const QString &name)
{
    static QHash<QString, QString> encoded;
    const QString suffix = QFileInfo(name).suffix();
    if (!encoded.contains(suffix)) {
        const QString path = madeOnce("encoded." + suffix);
        encoded.insert(suffix, !toneWav().isEmpty() && encode(toneWav(), path) ? path : QString());
    }
    const QString path = dir.filePath(name);
    return !encoded.value(suffix).isEmpty() && QFile::copy(encoded.value(suffix), path) ? path : QString();
}

// The titles and artists python3-mutagen reads, one "name|title|artist" line per file.
QStringList mutagenTags(const QStringList &paths)
{
    QProcess python;
    QStringList arguments{"-c",
                          "import sys, os, mutagen\n"
                          "for p in sys.argv[1:]:\n"
                          "    f = mutagen.File(p, easy=True)\n"
                          "    print('%s|%s|%s' % (os.path.basename(p), f['title'][0], f['artist'][0]))\n"};
    python.start("/usr/bin/python3", arguments + paths);
    python.waitForFinished(60000);
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}
} // namespace

void TestFileLoading::endToEnd_realFiles()
{
    QTemporaryDir dir;
    if (toneWav().isEmpty())
        MELO_SKIP_TOOL("ffmpeg is not available");
    const QStringList names{"a.mp3", "b.flac", "c.ogg", "d.m4a", "sub/e.mp3"};
    QDir(dir.path()).mkdir("sub");
    for (const QString &name : names) {
        QVERIFY2(!toneFile(dir, name).isEmpty(), qPrintable(name));
    }
    const QString locked = dir.filePath("sub/e.mp3");
    // Before the load: a change of the file's flags afterwards is a change on disk.
    const QByteArray lockedBefore = contents(locked);
    if (!makeImmutable(locked, true))
        MELO_SKIP_TOOL("chattr +i is not available here");
    const auto unlock = qScopeGuard([&] { makeImmutable(locked, false); });

    TestMainWindow window;
    openPaths({dir.path()}, true);
    QList<AudioFile *> files = window.store()->loadedFiles().values();
    std::sort(files.begin(), files.end(), audioFilePathLessThan);
    QCOMPARE(files.size(), names.size());

    auto *update = new ModelUpdateOperation(AudioFileSelection(window.model()));
    for (AudioFile *file : files) {
        update->workingTag(file)->setItemValue(TagItemType::Title, QStringLiteral("changed"));
        update->workingTag(file)->setItemValue(TagItemType::Artist, QStringLiteral("Ærøskøbing Ünïcode"));
    }
    window.operationQueue()->apply(update);
    auto titles = [&] {
        QStringList list;
        for (AudioFile *file : files)
            list.append(file->tag(0) ? file->tag(0)->itemText(TagItemType::Title) : QString());
        return list;
    };
    QCOMPARE(titles(), QStringList(names.size(), "changed"));
    window.operationQueue()->undo();
    QCOMPARE(titles(), QStringList(names.size(), "original"));
    window.operationQueue()->redo();
    QCOMPARE(titles(), QStringList(names.size(), "changed"));

    const bool saved = saveAudioFiles(files, true);
    makeImmutable(locked, false);
    QVERIFY(!saved);
    QCOMPARE(contents(locked), lockedBefore);
    // Only the file that could not be saved still shows modified cells.
    QCOMPARE(window.modifiedSelectionTracker()->modifiedSelection().dataTypesByFile().keys(),
             QList<AudioFile *>({files.last()}));
    const QList<LogMessage> shown = shownWith(window, FilesNotSavedTextId);
    QCOMPARE(shown.last().arguments, QVariantList({1, int(names.size())}));
    QCOMPARE(shown.at(messageCodes(shown).indexOf(FileNotSavedTextId)).arguments,
             QVariantList({QDir::toNativeSeparators(locked)}));

    QStringList savedPaths;
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        if (path == locked) {
            QCOMPARE(titleOnDisk(path), QStringLiteral("original"));
            continue;
        }
        savedPaths.append(path);
        AudioFile reread(path);
        reread.readTags(0, true);
        QCOMPARE(reread.tag(0)->itemText(TagItemType::Title), QStringLiteral("changed"));
        QCOMPARE(reread.tag(0)->itemText(TagItemType::Artist), QStringLiteral("Ærøskøbing Ünïcode"));
    }
    const QStringList expected{"a.mp3|changed|Ærøskøbing Ünïcode", "b.flac|changed|Ærøskøbing Ünïcode",
                               "c.ogg|changed|Ærøskøbing Ünïcode", "d.m4a|changed|Ærøskøbing Ünïcode"};
    QCOMPARE(mutagenTags(savedPaths), expected);
}

namespace {
// The lines python3 prints running code with the paths as its arguments, those of each path
// apart: the code prints a form feed alone on a line after each path's lines. One run for all
// of them, as python's start is most of what a read costs.
QList<QStringList> pythonLinesPerPath(const QString &code, const QStringList &paths)
{
    QProcess python;
    python.start("/usr/bin/python3", QStringList{"-c", code} + paths);
    python.waitForFinished(60000);
    QList<QStringList> perPath{{}};
    for (const QString &line :
         QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        if (line == u'\f')
            perPath.append(QStringList());
        else
            perPath.last().append(line);
    }
    perPath.removeLast();
    return perPath.size() == paths.size() ? perPath : QList<QStringList>(paths.size());
}

// Every tag key and value python3-mutagen reads from each file, one "key=value" line each.
QList<QStringList> mutagenFieldsOf(const QStringList &paths)
{
    return pythonLinesPerPath("import sys, mutagen\n"
                              "for p in sys.argv[1:]:\n"
                              "    f = mutagen.File(p)\n"
                              "    for k, v in (f.tags.items() if f.tags else []):\n"
                              "        for x in (v if isinstance(v, list) else [v]):\n"
                              "            t = getattr(x, 'text', None)\n"
                              "            x = t if t is not None else getattr(x, 'value', x)\n"
                              "            for y in (x if isinstance(x, list) else [x]):\n"
                              "                print('%s=%s' % (k, y))\n"
                              "    print('\\f')\n",
                              paths);
}

QStringList mutagenFields(const QString &path)
{
    return mutagenFieldsOf({path}).first();
}

InvolvedPeopleListTagItem *credits()
{
    return new InvolvedPeopleListTagItem({InvolvedPerson(InvolvedPerson::Musician, "John", "guitar"),
                                          InvolvedPerson(InvolvedPerson::Involvement, "Ann", "producer")});
}

// Sets the value as an edit does, through one undoable update of the loaded file.
void applyValue(TestMainWindow &window, AudioFile *file, int itemType, const QVariant &value)
{
    auto *update = new ModelUpdateOperation(AudioFileSelection(window.model()));
    AudioTag *tag = update->workingTag(file);
    if (itemType == TagItemType::InvolvedPeopleList) {
        tag->setItems(itemType, {credits()});
    } else {
        QVERIFY(tag->setItemValue(itemType, value) >= 0);
    }
    window.operationQueue()->apply(update);
}

QString shownText(TestMainWindow &window, AudioFile *file, int itemType)
{
    return window.store()->data(file, ModelDataType(TagItemType::Id(itemType)), Qt::DisplayRole).toString();
}
} // namespace

namespace {
// What tells a file written from one left as it was: its number, size and modification time.
std::optional<std::tuple<quint64, qint64, qint64, long>> writtenMarks(const QString &path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return std::make_tuple(quint64(info.st_ino), qint64(info.st_size), qint64(info.st_mtim.tv_sec),
                           long(info.st_mtim.tv_nsec));
}
} // namespace

// Files made by Debian's encoders, saved three times: one retitled, another retitled, none. The
// first save writes all three as the program writes them; from then on a file whose tags come
// out as they stand is left as it was (its number, size and time), and each report counts as
// written the files whose bytes were, as the disk shows them.
void TestFileLoading::saveAudioFiles_countsWhatItWrote_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("FLAC") << "flac";
    QTest::newRow("Ogg Vorbis") << "ogg";
    QTest::newRow("WavPack") << "wv";
    QTest::newRow("M4A") << "m4a";
    QTest::newRow("WMA") << "wma";
    QTest::newRow("MP3") << "mp3";
}

void TestFileLoading::saveAudioFiles_countsWhatItWrote()
{
    QFETCH(QString, suffix);
    if (toneWav().isEmpty())
        MELO_SKIP_TOOL("ffmpeg is not available");
    QTemporaryDir dir;
    QStringList paths;
    for (const char *name : {"a.", "b.", "c."}) {
        paths.append(toneFile(dir, QLatin1String(name) + suffix));
        QVERIFY2(!paths.last().isEmpty(), qPrintable(suffix));
    }
    TestMainWindow window;
    addAudioFiles(paths, QString());
    QList<AudioFile *> files = window.store()->loadedFiles().values();
    std::sort(files.begin(), files.end(), audioFilePathLessThan);
    QCOMPARE(files.size(), 3);
    // Saves all three, the file at `retitled` (if any) with a new title; answers how many files
    // changed on disk, once the report was checked against that.
    const auto saveAll = [&](int retitled) {
        if (retitled >= 0) {
            auto *update = new ModelUpdateOperation(AudioFileSelection(window.model()));
            update->workingTag(files.at(retitled))
                ->setItemValue(TagItemType::Title, QStringLiteral("changed"));
            window.operationQueue()->apply(update);
        }
        QList<std::optional<std::tuple<quint64, qint64, qint64, long>>> before;
        for (const QString &path : std::as_const(paths))
            before.append(writtenMarks(path));
        // A file written within the same tick of the clock would keep its time.
        QTest::qWait(20);
        window.shownMessages.clear();
        if (!saveAudioFiles(files, true))
            return -1;
        int written = 0;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (writtenMarks(paths.at(i)) != before.at(i))
                ++written;
        }
        const int changes = retitled >= 0 ? 1 : 0;
        const LogMessage said = window.shownMessages.value(0).value(window.shownMessages.value(0).size() - 1);
        const LogMessage expected = written == 0 ? LogMessage(NoneWrittenTextId, Info, {3})
            : written == 3 && changes == 1       ? LogMessage(SomeFilesSavedTextId, Info, {1, 3})
            : written == 3                       ? LogMessage(NoChangesSavedTextId, Info, {3})
                           : LogMessage(SomeWrittenTextId, Info, {written, 3, changes, 3 - written});
        if (said.code != expected.code || said.arguments != expected.arguments) {
            qWarning("%d written, said: %s", written, qPrintable(said.text()));
            return -1;
        }
        return written;
    };
    QVERIFY(saveAll(0) >= 1);
    QCOMPARE(saveAll(1), 1);
    QCOMPARE(saveAll(-1), 0);
    QCOMPARE(
        window.shownMessages.value(0).last().text(),
        QStringLiteral("3 files saved; none was written, as each already held what the save would write"));
    for (qsizetype i = 0; i < paths.size(); ++i)
        QCOMPARE(titleOnDisk(paths.at(i)), i < 2 ? QStringLiteral("changed") : QStringLiteral("original"));
    // Saved all the same: no cell shows a change.
    QVERIFY(window.modifiedSelectionTracker()->modifiedSelection().dataTypesByFile().isEmpty());
}

void TestFileLoading::saveAudioFiles_unstoredValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("itemType");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("warned");
    // What the table shows after the save: what the file holds.
    QTest::addColumn<QString>("shown");
    // A field python3-mutagen reads, or with a leading "!" a text no field may hold.
    QTest::addColumn<QString>("onDisk");
    // Saved once before, so that its tags have room and the save writes them in place.
    QTest::addColumn<bool>("inPlace");

    const QVariant none;
    const QString credit = QStringLiteral("guitar: John");
    const QVariant month = QVariant::fromValue(PartialDateTime(2004, 5));
    QTest::newRow("APE rating") << "a.wv" << int(TagItemType::Rating) << QVariant(0.4) << true << ""
                                << "!rating" << false;
    QTest::newRow("APE credits") << "a.wv" << int(TagItemType::InvolvedPeopleList) << none << true << credit
                                 << "Performer=John (guitar)" << false;
    QTest::newRow("FLAC credits") << "a.flac" << int(TagItemType::InvolvedPeopleList) << none << true
                                  << credit << "PERFORMER=John (guitar)" << false;
    QTest::newRow("FLAC rating") << "a.flac" << int(TagItemType::Rating) << QVariant(0.5) << false
                                 << QString(3, QChar(0x2605)) << "RATING=3" << false;
    QTest::newRow("MP4 credits") << "a.m4a" << int(TagItemType::InvolvedPeopleList) << none << true << ""
                                 << "!John" << false;
    QTest::newRow("ASF credits") << "a.wma" << int(TagItemType::InvolvedPeopleList) << none << true << ""
                                 << "!John" << false;
    QTest::newRow("ASF language without two letters")
        << "a.wma" << int(TagItemType::Language) << QVariant("haw") << true << ""
        << "!WM/Language" << false;
    QTest::newRow("ASF language") << "a.wma" << int(TagItemType::Language) << QVariant("eng") << false
                                  << "English"
                                  << "WM/Language=en" << false;
    QTest::newRow("ID3v2.3 month") << "a.mp3" << int(TagItemType::ReleaseDate) << month << false << "2004-05"
                                   << "TDRC=2004-05" << false;
    QTest::newRow("ID3v2.3 year") << "a.mp3" << int(TagItemType::ReleaseDate) << QVariant(2004) << false
                                  << "2004"
                                  << "TDRC=2004" << false;
    QTest::newRow("ID3v2.3 month, in place") << "a.mp3" << int(TagItemType::ReleaseDate) << month << false
                                             << "2004-05" << "TDRC=2004-05" << true;
}

// A value the written tag formats cannot hold: the save says so in its report, once, naming
// the field and the file; nothing empty is written in its place; the table then shows what
// the file holds, and the file stays saved.
void TestFileLoading::saveAudioFiles_unstoredValues()
{
    QFETCH(QString, name);
    QFETCH(int, itemType);
    QFETCH(QVariant, value);
    QFETCH(bool, warned);
    QFETCH(QString, shown);
    QFETCH(QString, onDisk);
    QFETCH(bool, inPlace);

    if (itemType == TagItemType::Language && value == QVariant("haw"))
        QVERIFY(languageByCode("haw").iso639_1.isEmpty());
    SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
    QTemporaryDir dir;
    const QString path = toneFile(dir, name);
    if (path.isEmpty())
        MELO_SKIP_TOOL("an encoder for " + name + " is not available");
    TestMainWindow window;
    openPaths({path}, false);
    const QList<AudioFile *> files = window.store()->loadedFiles().values();
    QCOMPARE(files.size(), 1);
    AudioFile *file = files.first();
    if (inPlace)
        QVERIFY(saveAudioFiles(files, false));
    const auto inode = fileIdentity(path);
    QVERIFY(inode);
    applyValue(window, file, itemType, value);
    const QString typed = shownText(window, file, itemType);
    QVERIFY(!typed.isEmpty());

    QVERIFY(saveAudioFiles(files, false));
    if (inPlace)
        QVERIFY(fileIdentity(path) == inode);
    const QList<LogMessage> report = shownWith(window, ValuesNotStoredTextId);
    QList<LogMessage> warnings;
    for (const LogMessage &message : report) {
        if (message.code == ValuesNotStoredTextId)
            warnings.append(message);
    }
    if (warned) {
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.first().level, LogLevel::Warning);
        QCOMPARE(warnings.first().arguments,
                 QVariantList({TagItem::typeName(itemType), QDir::toNativeSeparators(path), u'"' + typed + u'"'}));
        // The report leads with it.
        QCOMPARE(report.last().code, ValuesNotStoredTextId);
    } else {
        QVERIFY(warnings.isEmpty());
    }
    QCOMPARE(shownText(window, file, itemType), shown);
    QVERIFY(window.modifiedSelectionTracker()->modifiedSelection().isEmpty());
    // The tagging date the save sets stays only where a written tag holds it.
    QCOMPARE(file->tag(0)->contains(TagItemType::TaggingDate), name.endsWith(".mp3"));

    const QStringList fields = mutagenFields(path);
    if (fields.isEmpty())
        MELO_SKIP_TOOL("python3-mutagen is missing");
    if (onDisk.startsWith(u'!')) {
        for (const QString &field : fields)
            QVERIFY2(!field.contains(onDisk.mid(1), Qt::CaseInsensitive), qPrintable(field));
    } else {
        QVERIFY2(fields.contains(onDisk, Qt::CaseInsensitive), qPrintable(fields.join(" | ")));
    }
    // Read anew, the file shows what the table shows.
    AudioFile reread(path);
    reread.readTags(0, true);
    const TagItem *held = reread.tag(0)->item(itemType);
    QCOMPARE(held ? tagItemValue(*held, Qt::DisplayRole).toString() : QString(), shown);
}

// Several files that cannot hold the same values of a field give one warning that names them
// all, in the order they were saved, and the values; each field has its own.
void TestFileLoading::saveAudioFiles_unstoredValuesOneWarningPerField()
{
    SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
    QTemporaryDir dir;
    const QStringList paths{toneFile(dir, "a.wv"), toneFile(dir, "b.wv"), toneFile(dir, "c.wma")};
    if (paths.contains(QString()))
        MELO_SKIP_TOOL("wavpack or ffmpeg is not available");
    TestMainWindow window;
    openPaths(paths, false);
    QList<AudioFile *> files = window.store()->loadedFiles().values();
    std::sort(files.begin(), files.end(), audioFilePathLessThan);
    QCOMPARE(files.size(), 3);
    auto *update = new ModelUpdateOperation(AudioFileSelection(window.model()));
    for (AudioFile *file : files) {
        QVERIFY(update->workingTag(file)->setItemValue(TagItemType::Rating, 0.5) >= 0);
        QVERIFY(update->workingTag(file)->setItemValue(TagItemType::Language, QVariant("haw")) >= 0);
    }
    window.operationQueue()->apply(update);
    const QString language = u'"' + shownText(window, files.first(), TagItemType::Language) + u'"';
    const QString rating = u'"' + shownText(window, files.first(), TagItemType::Rating) + u'"';

    QVERIFY(saveAudioFiles(files, true));
    QList<QVariantList> warnings;
    for (const LogMessage &message : shownWith(window, ValuesNotStoredTextId)) {
        if (message.code == ValuesNotStoredTextId)
            warnings.append(message.arguments);
    }
    const QString wavPacks =
        QDir::toNativeSeparators(paths.at(0)) + QStringLiteral(", ") + QDir::toNativeSeparators(paths.at(1));
    QCOMPARE(warnings,
             QList<QVariantList>(
                 {{TagItem::typeName(TagItemType::Language),
                   wavPacks + QStringLiteral(", ") + QDir::toNativeSeparators(paths.at(2)), language},
                  {TagItem::typeName(TagItemType::Rating), wavPacks, rating}}));
}

void TestFileLoading::saveAudioFiles_oneValueTagKeepsItsOwn_data()
{
    QTest::addColumn<bool>("id3Removed");
    QTest::newRow("ID3v2 written") << false;
    QTest::newRow("ID3v2 removed") << true;
}

// A WAVE file whose INFO list and ID3v2 chunk each hold an artist: a save of the genre alone
// leaves the INFO list its own artist. Where the ID3v2 chunk goes, its artist has no other
// home, and the save names that value as the one its tags cannot hold.
void TestFileLoading::saveAudioFiles_oneValueTagKeepsItsOwn()
{
    QFETCH(bool, id3Removed);
    SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
    QTemporaryDir dir;
    const QString path = dir.filePath("own.wav");
    if (QProcess::execute("ffmpeg", {"-loglevel", "error", "-f", "lavfi", "-i", "sine=duration=0.2", "-metadata",
                                     "artist=Ainfo", path})
        != 0)
        MELO_SKIP_TOOL("ffmpeg is not available");
    if (QProcess::execute("/usr/bin/python3",
                          {"-c",
                           "import sys\nfrom mutagen.wave import WAVE\nfrom mutagen.id3 import TPE1\n"
                           "f = WAVE(sys.argv[1])\nf.add_tags()\nf.tags.add(TPE1(encoding=3, text=['Aid3']))\n"
                           "f.save()",
                           path})
        != 0)
        MELO_SKIP_TOOL("python3-mutagen is missing");
    TestMainWindow window;
    openPaths({path}, false);
    const QList<AudioFile *> files = window.store()->loadedFiles().values();
    QCOMPARE(files.size(), 1);
    AudioFile *file = files.first();
    QCOMPARE(file->tag(0)->itemTexts(TagItemType::Artist), QStringList({"Aid3", "Ainfo"}));
    // The tests after this one write with the settings of before.
    const QDomDocument before = SettingsStore::snapshot();
    const auto restore = qScopeGuard([&before] { SettingsStore::restoreSnapshot(before); });
    TaggingSettings settings = TaggingSettings::load(QStringLiteral("tagging"));
    for (TagTypeOption &option : settings.writtenTagTypes[file->fileType()]) {
        if (option.tagType == TagType::Id3v2 && id3Removed)
            option.mode = TagTypeMode::Remove;
    }
    settings.save(QStringLiteral("tagging"));
    applyValue(window, file, TagItemType::Genre, QStringLiteral("Jazz"));

    QVERIFY(saveAudioFiles(files, false));
    QList<QVariantList> warnings;
    for (const LogMessage &message : shownWith(window, ValuesNotStoredTextId)) {
        if (message.code == ValuesNotStoredTextId)
            warnings.append(message.arguments);
    }
    const QStringList held = id3Removed ? QStringList{"Ainfo"} : QStringList{"Aid3", "Ainfo"};
    if (id3Removed)
        QCOMPARE(warnings, QList<QVariantList>({{TagItem::typeName(TagItemType::Artist),
                                                  QDir::toNativeSeparators(path), QStringLiteral("\"Aid3\"")}}));
    else
        QVERIFY(warnings.isEmpty());
    QCOMPARE(file->tag(0)->itemTexts(TagItemType::Artist), held);
    AudioFile reread(path);
    reread.readTags(0, true);
    QCOMPARE(reread.tags().value(TagType::RiffInfo)->itemTexts(TagItemType::Artist), QStringList{"Ainfo"});
    QCOMPARE(reread.tag(0)->itemTexts(TagItemType::Artist), held);
    QCOMPARE(reread.tag(0)->itemText(TagItemType::Genre), QStringLiteral("Jazz"));
}

void TestFileLoading::saveAudioFiles_storedValuesQuiet_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"a.mp3", "a.flac", "a.ogg", "a.m4a", "a.wma", "a.wv"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// What every written format holds raises no warning and stays as it was set, a picture
// beside the file included.
void TestFileLoading::saveAudioFiles_storedValuesQuiet()
{
    QFETCH(QString, name);

    SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
    QTemporaryDir dir;
    const QString path = toneFile(dir, name);
    if (path.isEmpty())
        MELO_SKIP_TOOL("an encoder for " + name + " is not available");
    QImage folderImage(16, 16, QImage::Format_RGB32);
    folderImage.fill(Qt::blue);
    QVERIFY(folderImage.save(dir.filePath("cover.jpg")));
    TestMainWindow window;
    openPaths({path}, false);
    const QList<AudioFile *> files = window.store()->loadedFiles().values();
    QCOMPARE(files.size(), 1);
    AudioFile *file = files.first();

    auto *update = new ModelUpdateOperation(AudioFileSelection(window.model()));
    AudioTag *tag = update->workingTag(file);
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    auto *picture = new ArtworkTagItem(image);
    tag->addItem(picture);
    const QList<QPair<int, QVariant>> values{
        {TagItemType::Title, "Title"},     {TagItemType::Album, "Album"},
        {TagItemType::Genre, "Jazz"},      {TagItemType::TrackNumber, 3},
        {TagItemType::TrackCount, 10},     {TagItemType::DiscNumber, 1},
        {TagItemType::Comment, "note"},    {TagItemType::Composer, "Composer"},
        {TagItemType::Lyrics, "one\ntwo"}, {TagItemType::ReleaseDate, 2004},
    };
    for (const auto &[type, value] : values)
        QVERIFY(tag->setItemValue(type, value) >= 0);
    tag->setItemValues(TagItemType::Artist, {"Alpha", "Beta"}, false);
    window.operationQueue()->apply(update);
    QStringList before;
    for (int type : file->tag(0)->itemTypes())
        before.append(TagItem::typeKey(type) + u'=' + shownText(window, file, type));
    before.removeDuplicates();

    QVERIFY(saveAudioFiles(files, false));
    QVERIFY(shownWith(window, ValuesNotStoredTextId).isEmpty());
    QStringList after;
    for (int type : file->tag(0)->itemTypes()) {
        if (type != TagItemType::TaggingDate)
            after.append(TagItem::typeKey(type) + u'=' + shownText(window, file, type));
    }
    after.removeDuplicates();
    before.removeIf([](const QString &entry) { return entry.startsWith(QLatin1String("TaggingDate=")); });
    before.sort();
    after.sort();
    QCOMPARE(after, before);
}

namespace {
// Whether python3 ran code with the path as its argument without a failure.
bool runPython(const QString &code, const QString &path)
{
    return QProcess::execute("/usr/bin/python3", {"-c", code, path}) == 0;
}

// Tags the file with python3-mutagen: script runs with f, the file as mutagen opens it.
bool tagWithMutagen(const QString &path, const QString &script)
{
    return runPython("import sys, mutagen\n"
                     "f = mutagen.File(sys.argv[1])\n"
                         + script + "f.save()\n",
                     path);
}
} // namespace

namespace {
// The tag chunks of a WAV or AIFF file are set by python3 itself (mutagen writes neither): the
// script makes "chunks", a list of (id, data), which replace the file's INFO list or text and
// comment chunks.
bool setTagChunks(const QString &path, const QString &script)
{
    return runPython("import sys, struct\n"
                     "p = sys.argv[1]\n"
                     "d = open(p, 'rb').read()\n"
                     "big = d[:4] == b'FORM'\n"
                     "fmt = '>I' if big else '<I'\n"
                     "def chunk(c, v):\n"
                     "    return c + struct.pack(fmt, len(v)) + v + b'\\0' * (len(v) & 1)\n"
                     "out, i = b'', 12\n"
                     "while i + 8 <= len(d):\n"
                     "    c, n = d[i:i + 4], struct.unpack(fmt, d[i + 4:i + 8])[0]\n"
                     "    w = d[i:i + 8 + n + (n & 1)]\n"
                     "    i += 8 + n + (n & 1)\n"
                     "    if not (c.upper() in (b'NAME', b'AUTH', b'(C) ', b'ANNO', b'COMT') if big\n"
                     "            else c == b'LIST' and w[8:12] == b'INFO'):\n"
                     "        out += w\n"
                         + script
                         + "body = b''.join(chunk(c, v) for c, v in chunks)\n"
                           "out += body if big else chunk(b'LIST', b'INFO' + body)\n"
                           "open(p, 'wb').write(d[:4] + struct.pack(fmt, len(out) + 4) + d[8:12] + out)\n",
                     path);
}

// The tag chunks of each WAV or AIFF file as python3 reads them, "id=hex" each.
QList<QStringList> tagChunksOf(const QStringList &paths)
{
    return pythonLinesPerPath(
        "import sys, struct\n"
        "def walk(d, i, end):\n"
        "    while i + 8 <= end:\n"
        "        c, n = d[i:i + 4], struct.unpack(fmt, d[i + 4:i + 8])[0]\n"
        "        v = d[i + 8:i + 8 + n]\n"
        "        if not big and c == b'LIST' and v[:4] == b'INFO':\n"
        "            walk(d, i + 12, i + 8 + n)\n"
        "        elif ((big and c.upper() in (b'NAME', b'AUTH', b'(C) ', b'ANNO', b'COMT')) or end < len(d)\n"
        "              or c.lower() == b'id3 '):\n"
        "            print('%s=%s' % (c.decode('latin-1'), v.hex()))\n"
        "        i += 8 + n + (n & 1)\n"
        "for p in sys.argv[1:]:\n"
        "    d = open(p, 'rb').read()\n"
        "    big = d[:4] == b'FORM'\n"
        "    fmt = '>I' if big else '<I'\n"
        "    walk(d, 12, len(d))\n"
        "    print('\\f')\n",
        paths);
}

bool isChunkFile(const QString &name)
{
    return name.endsWith(QLatin1String(".wav")) || name.endsWith(QLatin1String(".aiff"));
}
} // namespace

void TestFileLoading::saveAudioFiles_undoneEditWritesAsRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("script"); // mutagen's tagging of the file
    QTest::addColumn<int>("itemType");   // the value set, then undone
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("savedBetween");

    const QString fullYear = "f['Title'] = ['Song']\nf['WM/Year'] = ['2003-06-12']\n";
    const QVariant otherDay = QVariant::fromValue(PartialDateTime(2010, 1, 2));
    for (const bool saved : {false, true}) {
        const char *suffix = saved ? ", saved in between" : "";
        QTest::addRow("WMA full date under the year's name%s", suffix)
            << "a.wma" << fullYear << int(TagItemType::ReleaseDate) << otherDay << saved;
        QTest::addRow("Ogg empty title%s", suffix)
            << "a.ogg" << "f['TITLE'] = ['']\nf['ARTIST'] = ['some artist']\n" << int(TagItemType::Artist)
            << QVariant("Some Artist") << saved;
        QTest::addRow("M4A empty artist%s", suffix)
            << "a.m4a" << "f['\\xa9ART'] = ['']\nf['\\xa9nam'] = ['some title']\n" << int(TagItemType::Title)
            << QVariant("Some Title") << saved;
        // A blank value beside a value of its name that the edit changed.
        QTest::addRow("WMA blank title beside the title%s", suffix)
            << "a.wma" << "f['Title'] = ['some title', ' ']\n" << int(TagItemType::Title) << QVariant("Some Title")
            << saved;
        QTest::addRow("Ogg blank title beside the title%s", suffix)
            << "a.ogg" << "f['TITLE'] = ['', 'some title']\n" << int(TagItemType::Title) << QVariant("Some Title")
            << saved;
        QTest::addRow("M4A blank artist beside the artist%s", suffix)
            << "a.m4a" << "f['\\xa9ART'] = ['some artist', '']\n" << int(TagItemType::Artist)
            << QVariant("Some Artist") << saved;
    }
    // ID3v2, read as 2.3 and as 2.4, and APE: the text a value was read in, and blank values.
    const QString id3 = "from mutagen.id3 import TPOS, TRCK\nif f.tags is None:\n    f.add_tags()\n"
                        "f.tags.add(TRCK(encoding=1, text=['03/12']))\nf.tags.add(TPOS(encoding=1, text=['1/2']))\n";
    // mutagen writes 2.4 unless told otherwise; the save that follows is left out.
    const QString asVersion3 = "f.save(v2_version=3)\nf.save = lambda: None\n";
    const QString ape = "f['Track'] = '03/12'\nf['Year'] = '2003-06-12T10:30'\nf['Title'] = ['some title', '']\n";
    for (const bool saved : {false, true}) {
        const char *suffix = saved ? ", saved in between" : "";
        QTest::addRow("MP3 ID3v2.3 track with its zero%s", suffix)
            << "a.mp3" << id3 + asVersion3 << int(TagItemType::TrackNumber) << QVariant(5) << saved;
        QTest::addRow("MP3 ID3v2.4 track with its zero%s", suffix)
            << "a.mp3" << id3 << int(TagItemType::TrackNumber) << QVariant(5) << saved;
        // A value removed and saved, then given back: under the name the file spelt it with.
        QTest::addRow("MP3 user text description as spelt, value removed%s", suffix)
            << "a.mp3"
            << id3 + "from mutagen.id3 import TXXX\n"
                     "f.tags.add(TXXX(encoding=1, desc='Catalog Number', text=['CAT1']))\n"
            << int(TagItemType::CatalogNumber) << QVariant(QString()) << saved;
        QTest::addRow("WavPack APE key as spelt, value removed%s", suffix)
            << "a.wv" << ape + "f['CATALOG NUMBER'] = 'CAT1'\n" << int(TagItemType::CatalogNumber)
            << QVariant(QString()) << saved;
        QTest::addRow("WavPack APE track with its zero%s", suffix)
            << "a.wv" << ape << int(TagItemType::TrackNumber) << QVariant(5) << saved;
        QTest::addRow("WavPack APE date with its T%s", suffix)
            << "a.wv" << ape << int(TagItemType::ReleaseDate) << otherDay << saved;
        QTest::addRow("WavPack APE blank title beside the title%s", suffix)
            << "a.wv" << ape << int(TagItemType::Title) << QVariant("Some Title") << saved;
    }

    // A WAV file with an INFO list and an ID3v2.3 chunk.
    const QString bothTags = "def frame(i, t):\n"
                             "    v = b'\\0' + t\n"
                             "    return i + struct.pack('>I', len(v)) + b'\\0\\0' + v\n"
                             "frames = frame(b'TIT2', b'Song') + frame(b'TRCK', b'03/12')\n"
                             "n = len(frames)\n"
                             "size = bytes([(n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127])\n"
                             "out += chunk(b'id3 ', b'ID3\\3\\0\\0' + size + frames)\n"
                             "chunks = [(b'INAM', b'Song\\0'), (b'ICRD', b'2003-06-12T00:00:00\\0')]\n";
    // Forms of the INFO list, the AIFF chunks and MP4 texts that a save of the unchanged value
    // keeps. WAV and AIFF files are tagged and compared by their tag chunks.
    for (const bool saved : {false, true}) {
        const char *suffix = saved ? ", saved in between" : "";
        QTest::addRow("WAV INFO date with a time of day%s", suffix)
            << "a.wav"
            << "chunks = [(b'INAM', b'Song\\0'), (b'ICRD', b'2003-06-12T00:00:00\\0')]\n"
            << int(TagItemType::ReleaseDate) << otherDay << saved;
        QTest::addRow("WAV INFO title in UTF-8 under a lower-case id%s", suffix)
            << "a.wav"
            << "chunks = [(b'inam', 'Caf\\xe9'.encode('utf-8') + b'\\0'), (b'IART', b'Band\\0')]\n"
            << int(TagItemType::Title) << QVariant("Other") << saved;
        QTest::addRow("AIFF title in Latin-1 under a lower-case id%s", suffix)
            << "a.aiff"
            << "chunks = [(b'name', b'Caf\\xe9'), (b'AUTH', b'Band')]\n"
            << int(TagItemType::Title) << QVariant("Other") << saved;
        QTest::addRow("AIFF comment and its time%s", suffix)
            << "a.aiff"
            << "chunks = [(b'NAME', b'Song'),\n"
               "          (b'COMT', struct.pack('>HIHH', 1, 3000000000, 0, 8) + b'old note')]\n"
            << int(TagItemType::Comment) << QVariant("new note") << saved;
        // Both tags of a WAV file hand on their texts: neither loses the other's.
        QTest::addRow("WAV INFO date and ID3v2 track with its zero%s", suffix)
            << "a.wav"
            << bothTags
            << int(TagItemType::TrackNumber) << QVariant(5) << saved;
        QTest::addRow("WAV INFO date beside ID3v2, date changed%s", suffix)
            << "a.wav"
            << bothTags
            << int(TagItemType::ReleaseDate) << otherDay << saved;
        QTest::addRow("M4A date with a time of day%s", suffix)
            << "a.m4a"
            << "f['\\xa9nam'] = ['Song']\nf['\\xa9day'] = ['2003-06-12T00:00:00Z']\n"
            << int(TagItemType::ReleaseDate) << otherDay << saved;
        QTest::addRow("M4A track and disc numbers%s", suffix)
            << "a.m4a"
            << "f['trkn'] = [(3, 12)]\nf['disk'] = [(1, 2)]\n"
            << int(TagItemType::TrackNumber) << QVariant(5) << saved;
    }
}

// An edit undone, saved or not in between: a save writes the values as they were read, as a save
// without the edit does (python3-mutagen reads the same entries).
void TestFileLoading::saveAudioFiles_undoneEditWritesAsRead()
{
    QFETCH(QString, name);
    QFETCH(QString, script);
    QFETCH(int, itemType);
    QFETCH(QVariant, value);
    QFETCH(bool, savedBetween);

    SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
    SettingsStore::setValue(QStringLiteral("tagging/updateTaggingDate"), QStringLiteral("false"));
    const auto restore = qScopeGuard(
        [] { SettingsStore::setValue(QStringLiteral("tagging/updateTaggingDate"), QStringLiteral("true")); });
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("kept"));
    const QString path = toneFile(dir, name);
    if (path.isEmpty())
        MELO_SKIP_TOOL("an encoder for " + name + " is not available");
    const bool chunks = isChunkFile(name);
    const auto tagFile = chunks ? setTagChunks : tagWithMutagen;
    // Tagged once for the rows of one script, saved in between or not.
    static QHash<QString, QString> tagged;
    const QString taggedBy = name + u'\n' + script;
    if (const QString once = tagged.value(taggedBy); !once.isEmpty()) {
        QVERIFY(QFile::remove(path) && QFile::copy(once, path));
    } else {
        if (!tagFile(path, script))
            MELO_SKIP_TOOL("python3-mutagen is missing");
        const QString made =
            madeOnce(QStringLiteral("tagged%1.%2").arg(tagged.size()).arg(QFileInfo(name).suffix()));
        QVERIFY(QFile::copy(path, made));
        tagged.insert(taggedBy, made);
    }
    // The same file tagged the same way, kept from the edit.
    const QString kept = dir.filePath("kept/" + name);
    QVERIFY(QFile::copy(path, kept));
    TestMainWindow window;
    openPaths({path, kept}, false);
    QList<AudioFile *> files = window.store()->loadedFiles().values();
    std::sort(files.begin(), files.end(), audioFilePathLessThan);
    QCOMPARE(files.size(), 2);
    AudioFile *edited = files.first()->filePath() == path ? files.first() : files.last();

    applyValue(window, edited, itemType, value);
    if (savedBetween)
        QVERIFY(saveAudioFiles({edited}, false));
    window.operationQueue()->undo();
    QVERIFY(saveAudioFiles(files, false));
    // mutagen lists some formats' fields in no fixed order.
    const QList<QStringList> read = chunks ? tagChunksOf({kept, path}) : mutagenFieldsOf({kept, path});
    QStringList expected = read.at(0);
    QStringList written = read.at(1);
    QVERIFY(!expected.isEmpty());
    expected.sort();
    written.sort();
    QCOMPARE(written, expected);
}

void TestFileLoading::saveAudioFiles_storedFormLastsWhileUndoReachesIt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("script"); // mutagen's tagging of the file, a track "03/12"
    QTest::addColumn<QString>("field");  // the track as mutagen lists it after the last save
    QTest::addColumn<bool>("reachable");

    const QString id3 = "from mutagen.id3 import TRCK\nif f.tags is None:\n    f.add_tags()\n"
                        "f.tags.add(TRCK(encoding=1, text=['03/12']))\n";
    const QString ape = "f['Track'] = '03/12'\n";
    QTest::newRow("MP3 ID3v2, undo reaches it") << "a.mp3" << id3 << "TRCK=03/12" << true;
    QTest::newRow("MP3 ID3v2, past the undo history") << "a.mp3" << id3 << "TRCK=3/12" << false;
    QTest::newRow("WavPack APE, undo reaches it") << "a.wv" << ape << "Track=03/12" << true;
    QTest::newRow("WavPack APE, past the undo history") << "a.wv" << ape << "Track=3/12" << false;
}

// A track set and saved twenty times, undone and redone in turn: the undo that gives the
// track back after them writes it in the text it was read in. Once the edit has left the undo
// history, the same track set anew is written as any value set is.
void TestFileLoading::saveAudioFiles_storedFormLastsWhileUndoReachesIt()
{
    QFETCH(QString, name);
    QFETCH(QString, script);
    QFETCH(QString, field);
    QFETCH(bool, reachable);

    SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
    SettingsStore::setValue(QStringLiteral("tagging/updateTaggingDate"), QStringLiteral("false"));
    const auto restore = qScopeGuard(
        [] { SettingsStore::setValue(QStringLiteral("tagging/updateTaggingDate"), QStringLiteral("true")); });
    QTemporaryDir dir;
    const QString path = toneFile(dir, name);
    if (path.isEmpty())
        MELO_SKIP_TOOL("an encoder for " + name + " is not available");
    if (!tagWithMutagen(path, script))
        MELO_SKIP_TOOL("python3-mutagen is missing");
    TestMainWindow window;
    openPaths({path}, false);
    const QList<AudioFile *> files = window.store()->loadedFiles().values();
    QCOMPARE(files.size(), 1);
    AudioFile *file = files.first();

    applyValue(window, file, TagItemType::TrackNumber, 5);
    for (int save = 1; save <= 20; ++save) {
        QVERIFY(saveAudioFiles(files, false));
        if (save % 2 == 1)
            window.operationQueue()->undo();
        else
            window.operationQueue()->redo();
    }
    QCOMPARE(file->tag(0)->itemText(TagItemType::TrackNumber), QStringLiteral("5"));
    if (reachable) {
        // Saved with the edit: the file holds the track as set, the undo history its text before.
        QVERIFY(saveAudioFiles(files, false));
        window.operationQueue()->undo();
    } else {
        // As many edits as the history holds, saved: the edit of the track is no longer in it.
        for (int edit = 0; edit < OperationQueue::DefaultLimit; ++edit)
            applyValue(window, file, TagItemType::Title, QStringLiteral("title %1").arg(edit));
        QVERIFY(saveAudioFiles(files, false));
        applyValue(window, file, TagItemType::TrackNumber, 3);
    }
    QVERIFY(saveAudioFiles(files, false));
    const QStringList fields = mutagenFields(path);
    QVERIFY2(fields.contains(field), qPrintable(fields.join(u' ')));
}

// A value the file held that a save stores otherwise (a compilation flag "0" in ID3v2, which
// is written as no frame) raises no warning: the warnings name only what the user set.
void TestFileLoading::saveAudioFiles_warningsNameWhatWasSet()
{
    SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
    QTemporaryDir dir;
    const QString path = toneFile(dir, "a.mp3");
    if (path.isEmpty())
        MELO_SKIP_TOOL("lame is not available");
    if (!tagWithMutagen(path, "from mutagen.id3 import TCMP\n"
                                  "if f.tags is None:\n"
                                  "    f.add_tags()\n"
                                  "f.tags.add(TCMP(encoding=1, text=['0']))\n"))
        MELO_SKIP_TOOL("python3-mutagen is missing");
    TestMainWindow window;
    openPaths({path}, false);
    const QList<AudioFile *> files = window.store()->loadedFiles().values();
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first()->tag(0)->contains(TagItemType::PartOfCompilation));
    applyValue(window, files.first(), TagItemType::Title, QStringLiteral("changed"));

    QVERIFY(saveAudioFiles(files, false));
    QVERIFY(shownWith(window, ValuesNotStoredTextId).isEmpty());
    QVERIFY(shownWith(window, ValuesChangedBySaveTextId).isEmpty());
    // The table shows what the file holds.
    QVERIFY(!files.first()->tag(0)->contains(TagItemType::PartOfCompilation));
    QCOMPARE(titleOnDisk(path), QStringLiteral("changed"));
}

namespace {
// Sets the value in every file through one undoable update, as the tag dock does.
void applyToAll(TestMainWindow &window, const QList<AudioFile *> &files, int itemType, const QString &value)
{
    auto *update = new ModelUpdateOperation(AudioFileSelection(window.model()));
    for (AudioFile *file : files)
        update->workingTag(file)->setItemValue(itemType, value);
    window.operationQueue()->apply(update);
}

// The loaded files, sorted by path.
QList<AudioFile *> loadedFiles(TestMainWindow &window)
{
    QList<AudioFile *> files = window.store()->loadedFiles().values();
    std::sort(files.begin(), files.end(), audioFilePathLessThan);
    return files;
}

QString itemText(const AudioTag *tag, int itemType)
{
    return tag ? tag->itemText(itemType) : QString();
}
} // namespace

void TestFileLoading::saveAudioFiles_changedOnDisk_data()
{
    QTest::addColumn<QString>("change");
    // The title the file holds after the change; what a revert brings back.
    QTest::addColumn<QString>("titleNow");

    // Whether the change comes while the file is saved, after its new content was written and
    // before it is put in place.
    QTest::addColumn<bool>("duringSave");

    QTest::newRow("replaced by another song") << "replace" << "other song" << false;
    QTest::newRow("truncated") << "truncate" << "original" << false;
    QTest::newRow("appended to") << "append" << "original" << false;
    QTest::newRow("rewritten in place, same size") << "rewrite" << "ORIGINAL" << false;
    // As another tagger's "keep the modification time" does: only the change time tells.
    QTest::newRow("rewritten in place, time put back") << "rewrite, time put back" << "ORIGINAL" << false;
    QTest::newRow("replaced by another song while saved") << "replace" << "other song" << true;
    QTest::newRow("truncated while saved") << "truncate" << "original" << true;
    QTest::newRow("appended to while saved") << "append" << "original" << true;
}

// A file that another program changed between loading and saving, or while it is saved, is
// left as it is and reported, instead of getting the tags read from what was there before; it
// stays modified, and a revert takes what it holds now. The files beside it are saved, twice
// in a row.
void TestFileLoading::saveAudioFiles_changedOnDisk()
{
    QFETCH(QString, change);
    QFETCH(QString, titleNow);
    QFETCH(bool, duringSave);

    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    QVERIFY(QDir(dir.path()).mkdir("album"));
    const QString a = toneFile(dir, "album/a.mp3");
    if (a.isEmpty())
        MELO_SKIP_TOOL("ffmpeg or lame is not available");
    const QString b = toneFile(dir, "album/b.mp3");
    QVERIFY(!b.isEmpty());
    // Another song, titled and numbered by its encoder (once per run).
    static const QString otherSong = [] {
        const QString path = madeOnce("other.mp3");
        return QProcess::execute("lame", {"--quiet", "--tt", "other song", "--tn", "7", toneWav(), path}) == 0
            ? path
            : QString();
    }();
    const QString other = elsewhere.filePath("other.mp3");
    QVERIFY(!otherSong.isEmpty() && QFile::copy(otherSong, other));

    TestMainWindow window;
    openPaths({dir.filePath("album")}, true);
    const QList<AudioFile *> files = loadedFiles(window);
    QCOMPARE(files.size(), 2);
    AudioFile *changed = files.at(0);
    QCOMPARE(changed->filePath(), a);
    applyToAll(window, files, TagItemType::Album, QStringLiteral("new album"));

    // Without test macros: a change while the file is saved comes from the writer's thread.
    const auto changeFile = [&] {
        if (change == u"replace")
            return ::rename(QFile::encodeName(other).constData(), QFile::encodeName(a).constData()) == 0;
        if (change == u"truncate")
            return QFile::resize(a, QFileInfo(a).size() / 2);
        QFile file(a);
        return file.open(QIODevice::Append) && file.write(QByteArray(4096, '\0')) == 4096;
    };
    std::atomic<int> changes = 0;
    if (duringSave) {
        ReplacementBatch::setBeforePlaceCheck([&](const QString &path) {
            if (path == a && changes++ == 0)
                changeFile();
        });
    } else if (!change.startsWith(u"rewrite")) {
        QVERIFY(changeFile());
    } else {
        const struct stat loaded = [&] {
            struct stat status {};
            ::stat(QFile::encodeName(a).constData(), &status);
            return status;
        }();
        // The same bytes but for the title's letters: only the modification time tells, or
        // where that was put back, the change time.
        // The encoder writes the title in ISO-8859-1 and in UTF-16.
        const auto utf16 = [](const QString &text) {
            return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        };
        QByteArray bytes = contents(a);
        QVERIFY(bytes.contains("original"));
        bytes.replace("original", "ORIGINAL");
        bytes.replace(utf16(QStringLiteral("original")), utf16(QStringLiteral("ORIGINAL")));
        QTest::qWait(20);
        writeBytes(a, bytes);
        if (change.endsWith(u"time put back")) {
            const timespec times[2] = {{0, UTIME_OMIT}, loaded.st_mtim};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(a).constData(), times, 0) == 0);
        }
    }
    QByteArray before = contents(a);

    QVERIFY(!saveAudioFiles(files, true));
    ReplacementBatch::setBeforePlaceCheck({});
    if (duringSave) {
        QCOMPARE(changes.load(), 1);
        QVERIFY(contents(a) != before);
        before = contents(a);
    }
    QCOMPARE(contents(a), before);
    QCOMPARE(titleOnDisk(b), QStringLiteral("original"));
    {
        AudioFile saved(b);
        saved.readTags(0, true);
        QCOMPARE(itemText(saved.tag(0), TagItemType::Album), QStringLiteral("new album"));
    }
    const QList<LogMessage> shown = shownWith(window, FileChangedOnDiskTextId);
    const QList<quint32> codes = messageCodes(shown);
    QCOMPARE(codes.count(FileChangedOnDiskTextId), 1);
    QVERIFY(!codes.contains(FileNotSavedTextId));
    QCOMPARE(
        shown.at(codes.indexOf(FileChangedOnDiskTextId)).text(),
        QStringLiteral("%1 changed on disk after it was loaded and was not saved: revert ▸ revert tag reads "
                       "what it holds now")
            .arg(QDir::toNativeSeparators(a)));
    QCOMPARE(shown.last().arguments, QVariantList({1, 2}));

    // Still modified, and still what was set.
    ModifiedSelectionTracker *tracker = window.modifiedSelectionTracker();
    QVERIFY(tracker->modifiedSelection().dataTypesByFile().contains(changed));
    QVERIFY(!tracker->modifiedSelection().dataTypesByFile().contains(files.at(1)));
    QCOMPARE(itemText(changed->combinedTag(), TagItemType::Album), QStringLiteral("new album"));
    // A second save refuses it as well, and writes the file beside it again: what our own save
    // wrote is not a change.
    applyToAll(window, {files.at(1)}, TagItemType::Album, QStringLiteral("newer album"));
    QVERIFY(!saveAudioFiles(files, false));
    QCOMPARE(contents(a), before);
    {
        AudioFile saved(b);
        saved.readTags(0, true);
        QCOMPARE(itemText(saved.tag(0), TagItemType::Album), QStringLiteral("newer album"));
    }

    // A revert takes what the file holds now; then it is saved as it is.
    QCOMPARE(itemText(tracker->savedTag(changed), TagItemType::Title), titleNow);
    auto *revert = new ModelUpdateOperation(AudioFileSelection(window.model()));
    AudioTag *working = revert->workingTag(changed);
    working->clear();
    working->addItemCopies(tracker->savedTag(changed));
    window.operationQueue()->apply(revert);
    QCOMPARE(itemText(changed->combinedTag(), TagItemType::Title), titleNow);
    QVERIFY(!tracker->modifiedSelection().dataTypesByFile().contains(changed));
    // Undone, the revert gives back what was read before the change, which a save refuses as
    // it did before; redone, the file holds what is on disk again.
    window.operationQueue()->undo();
    QCOMPARE(itemText(changed->combinedTag(), TagItemType::Album), QStringLiteral("new album"));
    QVERIFY(!saveAudioFiles({changed}, false));
    QCOMPARE(contents(a), before);
    window.operationQueue()->redo();
    QCOMPARE(itemText(changed->combinedTag(), TagItemType::Title), titleNow);
    QVERIFY(!tracker->modifiedSelection().dataTypesByFile().contains(changed));
    if (change == u"replace")
        QCOMPARE(itemText(changed->combinedTag(), TagItemType::TrackNumber), QStringLiteral("7"));
    applyToAll(window, {changed}, TagItemType::Album, QStringLiteral("new album"));
    QVERIFY(saveAudioFiles({changed}, false));
    QCOMPARE(titleOnDisk(a), titleNow);
    AudioFile saved(a);
    saved.readTags(0, true);
    QCOMPARE(itemText(saved.tag(0), TagItemType::Album), QStringLiteral("new album"));
}

// The table computes the cells it has not cached from the files being saved while the writer
// threads work: they must not change what it reads (run under the thread sanitizer).
void TestFileLoading::saveAudioFiles_whileTableRepaints()
{
    SettingsStore::setValue(QStringLiteral("tagging/updateTaggingDate"), QStringLiteral("true"));
    AudioFileFactory factory;
    const QString first = factory.copyFixture("0.mp3");
    for (int i = 1; i < 120; ++i)
        QVERIFY(QFile::copy(first, QDir(factory.folder()).filePath(QStringLiteral("%1.mp3").arg(i))));
    TestMainWindow window;
    openPaths({factory.folder()}, true);
    const QList<AudioFile *> files = loadedFiles(window);
    QCOMPARE(files.size(), 120);
    for (AudioFile *file : files) {
        auto *update = new ModelUpdateOperation(AudioFileSelection(window.model()));
        AudioTag *tag = update->workingTag(file);
        tag->setItemValue(TagItemType::Title, QFileInfo(file->filePath()).baseName());
        tag->addItem(makeModelItem(TagItemType::Artist, QStringLiteral("B")));
        tag->addItem(makeModelItem(TagItemType::Artist, QStringLiteral("A")));
        window.operationQueue()->apply(update);
    }
    window.model()->setDataTypes({ModelDataType(TagItemType::Title), ModelDataType(TagItemType::Artist),
                                  ModelDataType(TagItemType::TaggingDate), ModelDataType(TagItemType::Album),
                                  ModelDataType(FileProperty::fileSize), ModelDataType(AudioProperty::playDuration)});

    AudioFileTableView view(window.operationQueue(), window.model());
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QScrollBar *scroll = view.verticalScrollBar();
    int repaints = 0;
    QTimer scroller;
    connect(&scroller, &QTimer::timeout, this, [&] {
        // Nothing is cached: every row shown is computed from its file anew.
        window.store()->audioFilesWritten(files);
        scroll->setValue(scroll->value() >= scroll->maximum() ? 0 : scroll->value() + 5);
        view.viewport()->repaint();
        ++repaints;
    });
    scroller.start(0);
    QVERIFY(saveAudioFiles(files, false));
    scroller.stop();
    QVERIFY2(repaints > 1, "the table was not repainted during the save");
    SettingsStore::setValue(QStringLiteral("tagging/updateTaggingDate"), QStringLiteral("false"));

    // What the save made of the files reached them.
    for (AudioFile *file : files)
        QCOMPARE(file->combinedTag()->itemCount(TagItemType::TaggingDate), 1);
    QCOMPARE(titleOnDisk(files.last()->filePath()), QFileInfo(files.last()->filePath()).baseName());
}

// A picture file beside the audio files shows with each file's own pictures; Save all writes it
// into the files that were given it and into no other.
void TestFileLoading::saveAudioFiles_folderArtworkStaysBeside()
{
    SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("album"));
    const QStringList names{"album/1.mp3", "album/2.mp3", "album/3.mp3", "album/4.mp3"};
    for (const QString &name : names) {
        if (toneFile(dir, name).isEmpty())
            MELO_SKIP_TOOL("lame or ffmpeg is not available");
    }
    TestMainWindow window;
    openPaths({dir.filePath("album")}, false);
    QList<AudioFile *> files = window.store()->loadedFiles().values();
    std::sort(files.begin(), files.end(), audioFilePathLessThan);
    QCOMPARE(files.size(), names.size());

    // The first two tracks get a new picture, stored as cover.jpg beside them.
    auto *update = new ModelUpdateOperation(AudioFileSelection(window.model()));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (AudioFile *file : files.mid(0, 2)) {
        auto *picture = new ArtworkTagItem(image);
        picture->setLinkedFile(QStringLiteral("cover.jpg"));
        update->workingTag(file)->addItem(picture);
    }
    window.operationQueue()->apply(update);
    QVERIFY(saveAudioFiles(files, false));
    QVERIFY(QFileInfo::exists(dir.filePath("album/cover.jpg")));

    // Another change, and Save all again.
    applyValue(window, files.at(0), TagItemType::Title, QStringLiteral("changed"));
    QVERIFY(saveAudioFiles(files, false));
    QCOMPARE(titleOnDisk(files.at(0)->filePath()), QStringLiteral("changed"));

    QStringList paths;
    for (AudioFile *file : files)
        paths.append(file->filePath());
    QStringList pictures;
    for (const QStringList &fields : mutagenFieldsOf(paths))
        pictures.append(QString::number(fields.filter(QRegularExpression("^APIC")).size()));
    // The table still shows the folder's picture with the others.
    for (AudioFile *file : files)
        QCOMPARE(file->tag(0)->itemCount(TagItemType::Artwork), 1);
    QCOMPARE(pictures, QStringList({"1", "1", "0", "0"}));
}

// What a killed save left beside the files goes when their folder is loaded, and the load
// says so once, with its name; what a running save holds stays, and so does every file that
// only looks like a leftover: one of a save of ours held by another program's lock, and files
// of such names that no save of ours made (a note, a whole song, an old file). Those that stay
// are named in the report the load shows.
void TestFileLoading::addAudioFiles_removesSaveLeftovers()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("album"));
    const QString a = toneFile(dir, "album/a.mp3");
    if (a.isEmpty())
        MELO_SKIP_TOOL("ffmpeg or lame is not available");
    const QString b = toneFile(dir, "album/b.mp3");
    QVERIFY(!b.isEmpty());
    const QString album = dir.filePath("album");
    const auto edit = [](const QString &path) {
        IoStream stream(path, QIODevice::ReadWrite);
        stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
        stream.seek(0);
        stream.insert(QByteArray(100, 'x'));
        stream.commit();
    };
    const auto leftovers = [&] {
        QStringList names = QDir(album).entryList(QDir::Files | QDir::Hidden);
        names.removeIf([](const QString &name) { return !isSaveTemporaryName(name); });
        return names;
    };
    TestMainWindow window;
    BufferedLogger log;
    {
        // A save that runs meanwhile.
        ReplacementBatch running;
        edit(b);
        const QStringList held = leftovers();
        QCOMPARE(held.size(), 1);
        // A save killed while its new file waited for the disk.
        const pid_t child = startHeldSave([&] { edit(a); });
        QVERIFY(child > 0);
        ::kill(child, SIGKILL);
        QCOMPARE(waitpid(child, nullptr, 0), child);
        QStringList killed = leftovers();
        killed.removeAll(held.first());
        QCOMPARE(killed.size(), 1);

        // Look-alikes: a read-only note, a whole song and a five-year-old file of such names.
        QStringList lookAlikes;
        const auto lookAlike = [&](const QString &name, const QByteArray &bytes) {
            writeBytes(album + u'/' + name, bytes);
            lookAlikes.append(name);
        };
        lookAlike(".notes.txt.melotaxonic-save-abc123", "my notes");
        QVERIFY(QFile::setPermissions(album + "/.notes.txt.melotaxonic-save-abc123", QFile::ReadOwner));
        lookAlike(".c.mp3.melotaxonic-save-zzz999", contents(a));
        lookAlike(".old.mp3.melotaxonic-save-000000", "old");
        const timespec old[2] = {{1, 0}, {1, 0}};
        QVERIFY(::utimensat(AT_FDCWD,
                            QFile::encodeName(album + "/.old.mp3.melotaxonic-save-000000").constData(), old,
                            0)
                == 0);
        // One of ours that another program holds with a lock of the whole-file kind.
        lookAlike(".d.mp3.melotaxonic-save-d00000", contents(a));
        const int held2 =
            ::open(QFile::encodeName(album + "/.d.mp3.melotaxonic-save-d00000").constData(), O_RDWR);
        QVERIFY(held2 >= 0 && markAsSaveTemporary(held2) && ::flock(held2, LOCK_SH) == 0);
        const auto closeHeld = qScopeGuard([held2] { ::close(held2); });

        addFolders({album}, false);
        QStringList kept = held + lookAlikes;
        kept.sort();
        QCOMPARE(leftovers(), kept);
        QVERIFY(running.commit().isEmpty());
        QCOMPARE(contents(album + "/.c.mp3.melotaxonic-save-zzz999"), contents(a));
        QList<LogMessage> removals = log.messages();
        removals.removeIf(
            [](const LogMessage &message) { return message.code != SaveLeftoversRemovedTextId; });
        QCOMPARE(removals.size(), 1);
        QCOMPARE(removals.first().arguments, QVariantList({killed.first(), QDir::toNativeSeparators(album)}));
        // The look-alikes no process holds are named once, with the folder: nothing tells them
        // from what a save that could not mark its file left.
        QList<LogMessage> keptNamed = log.messages();
        keptNamed.removeIf([](const LogMessage &message) { return message.code != SaveLeftoversKeptTextId; });
        QCOMPARE(keptNamed.size(), 1);
        QStringList named = keptNamed.first().arguments.value(0).toString().split(QStringLiteral(", "));
        named.sort();
        QCOMPARE(named,
                 QStringList({".c.mp3.melotaxonic-save-zzz999", ".notes.txt.melotaxonic-save-abc123",
                              ".old.mp3.melotaxonic-save-000000"}));
        QCOMPARE(keptNamed.first().arguments.value(1).toString(), QDir::toNativeSeparators(album));
        // Where the user looks: the load's report, which leads with them.
        const QList<LogMessage> shown = shownWith(window, SaveLeftoversKeptTextId);
        QVERIFY(!shown.isEmpty());
        const auto lastWarning = std::find_if(shown.crbegin(), shown.crend(), [](const LogMessage &message) {
            return message.level == LogLevel::Warning;
        });
        QCOMPARE(lastWarning->code, quint32(SaveLeftoversKeptTextId));
    }
    QCOMPARE(loadedFiles(window).size(), 2);
    // The look-alikes, all four.
    QCOMPARE(leftovers().size(), 4);
}

// SIGTERM during a save, as the window runs it: the writers finish the files in hand (a batch
// of new files waiting for their rename is put in place), no new file is left beside the
// files, each file is as it was or as it was saved, the files saved and not are named on
// standard error, and the process ends with the signal's status. The save runs in a process of
// its own: this test program run again for this function alone.
void TestFileLoading::saveAudioFiles_stoppedBySignal()
{
    const QByteArray childFolder = qgetenv("MELO_STOPPED_SAVE_FOLDER");
    if (!childFolder.isEmpty()) {
        TestMainWindow window;
        QObject owner;
        QList<AudioFile *> list;
        const QDir folder(QFile::decodeName(childFolder));
        for (const QString &name : folder.entryList({QStringLiteral("*.mp3")}, QDir::Files, QDir::Name)) {
            list.append(new AudioFile(folder.filePath(name), &owner));
            setTitle(list.last(), QStringLiteral("saved"));
        }
        StopSignals::install();
        // Few files open at once: the writers put their new files in place after a few files
        // each, and the signal comes at the first of them, whatever the number of writers.
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = qMin<rlim_t>(limit.rlim_cur, 96);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &limit) == 0);
        std::atomic<bool> sent{false};
        ReplacementBatch::setBeforePlaceCheck([&sent](const QString &) {
            if (!sent.exchange(true))
                ::kill(::getpid(), SIGTERM);
        });
        saveAudioFiles(list, false);
        QFAIL("the save went on after the signal");
    }

    AudioFileFactory files;
    constexpr int count = 90;
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths.append(files.copyFixture(QStringLiteral("%1.mp3").arg(i, 2, 10, QLatin1Char('0'))));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MELO_STOPPED_SAVE_FOLDER"), files.folder());
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("\"$0\" \"$1\"; echo status=$? >&2"),
                 QCoreApplication::applicationFilePath(), QStringLiteral("saveAudioFiles_stoppedBySignal")});
    QVERIFY(child.waitForFinished(240000));
    const QString said = QString::fromLocal8Bit(child.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("status=%1").arg(128 + SIGTERM)), qPrintable(said));
    int saved = 0;
    for (const QString &path : std::as_const(paths)) {
        const QString native = QDir::toNativeSeparators(path);
        const bool named = said.contains(QStringLiteral("Saved before the stop: ") + native + u'\n');
        QVERIFY2(named != said.contains(QStringLiteral("Not saved: ") + native + u'\n'), qPrintable(said));
        QCOMPARE(titleOnDisk(path) == QStringLiteral("saved"), named);
        saved += named ? 1 : 0;
    }
    QVERIFY2(saved > 0 && saved < count, qPrintable(said));
    QVERIFY2(said.contains(
                 QStringLiteral("Saving was stopped by SIGTERM: %1 of %2 files saved").arg(saved).arg(count)),
             qPrintable(said));
    for (const QString &name : QDir(files.folder()).entryList(QDir::Files | QDir::Hidden))
        QVERIFY2(!isSaveTemporaryName(name), qPrintable(name));
}

// In a shared folder, another user exchanges a real folder of theirs, which holds a copy of the
// user's file, with their link to the user's private folder, over and over. Loads and saves of
// the shared folder meanwhile never write into the private folder: the load and the save of a
// file go the way the walk went, whatever stands at a folder's name by then.
void TestFileLoading::saveAudioFiles_folderExchangedForALink()
{
    if (::geteuid() != 0)
        QSKIP("giving a link another owner needs root");
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("shared/theirs") && QDir(dir.path()).mkpath("private"));
    const QString secret = toneFile(dir, "private/a.mp3");
    if (secret.isEmpty())
        MELO_SKIP_TOOL("ffmpeg or lame is not available");
    QVERIFY(::chmod(QFile::encodeName(dir.filePath("private")).constData(), 0700) == 0);
    QVERIFY(QFile::copy(secret, dir.filePath("shared/theirs/a.mp3")));
    const QString shared = dir.filePath("shared");
    QVERIFY(QFile::link(dir.filePath("private"), shared + "/link"));
    QVERIFY(::lchown(QFile::encodeName(shared + "/link").constData(), 65534, 65534) == 0);
    const QByteArray before = contents(secret);
    std::atomic<bool> stop = false;
    std::thread exchanger([&] {
        const QByteArray theirs = QFile::encodeName(shared + "/theirs");
        const QByteArray link = QFile::encodeName(shared + "/link");
        while (!stop.load())
            ::renameat2(AT_FDCWD, theirs.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE);
    });
    int saved = 0;
    for (int round = 0; round < 25; ++round) {
        TestMainWindow window;
        openPaths({shared}, true);
        const QList<AudioFile *> files = loadedFiles(window);
        if (files.isEmpty())
            continue;
        applyToAll(window, files, TagItemType::Album, QStringLiteral("shared %1").arg(round));
        saved += saveAudioFiles(files, false) ? 1 : 0;
    }
    stop = true;
    exchanger.join();
    QCOMPARE(contents(secret), before);
    QCOMPARE(QDir(dir.filePath("private")).entryList(QDir::Files | QDir::Hidden), QStringList{"a.mp3"});
    qDebug() << "saved in the shared folder in" << saved << "of 25 rounds";
}

void TestFileLoading::saveAudioFiles_namedFileFollowsNoLinkOfAnother_data()
{
    QTest::addColumn<bool>("moved");
    QTest::addColumn<bool>("otherDisk");
    QTest::newRow("added by its path, a copy on the same disk") << false << false;
    QTest::newRow("added by its path, a copy on another disk") << false << true;
    QTest::newRow("moved there from a folder walked") << true << true;
}

// A file that no walk found, added by its path or moved to it by the window, is saved the way
// it was reached then: where another user has since put their link to a copy in its album
// folder's place (the copy with the file's times, on this disk or another), the save writes
// neither, fails naming the link and its owner, and goes through once the folder is back.
void TestFileLoading::saveAudioFiles_namedFileFollowsNoLinkOfAnother()
{
    QFETCH(bool, moved);
    QFETCH(bool, otherDisk);
    if (::geteuid() != 0)
        MELO_SKIP_TOOL("only the superuser can make a link of another user or mount a disk");
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("shared/album") && QDir(dir.path()).mkpath("walked"));
    const QString album = dir.filePath("shared/album");
    const QString path = album + "/a.mp3";
    if (toneFile(dir, moved ? "walked/a.mp3" : "shared/album/a.mp3").isEmpty())
        MELO_SKIP_TOOL("ffmpeg or lame is not available");
    TestMainWindow window;
    if (moved) {
        openPaths({dir.filePath("walked")}, true);
        QCOMPARE(loadedFiles(window).size(), 1);
        AudioFile *from = loadedFiles(window).first();
        auto *move = new MoveFilesOperation(AudioFileSelection(window.model()));
        move->addMove(from, NamingTargets::cloneAt(from, path));
        window.operationQueue()->apply(move);
        QVERIFY(QFileInfo::exists(path));
    } else {
        openPaths({path}, true);
    }
    const QList<AudioFile *> files = loadedFiles(window);
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.first()->filePath(), path);
    applyToAll(window, files, TagItemType::Title, QStringLiteral("saved"));

    const QString copies = dir.filePath("copies");
    std::unique_ptr<TestMount> disk;
    if (otherDisk) {
        disk = TestMount::tmpfs(copies, QStringLiteral("8m"));
        if (!disk->mounted())
            MELO_SKIP_TOOL(disk->reason());
    }
    QVERIFY(QDir().mkpath(copies));
    const QString copy = copies + "/a.mp3";
    QVERIFY(QFile::copy(path, copy));
    struct stat info { };
    QVERIFY(::stat(QFile::encodeName(path).constData(), &info) == 0);
    const timespec times[2] = {info.st_atim, info.st_mtim};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0) == 0);
    const QString away = album + ", away";
    QVERIFY(QFile::rename(album, away));
    QVERIFY(QFile::link(copies, album));
    QVERIFY(::lchown(QFile::encodeName(album).constData(), 65534, 65534) == 0);
    const QByteArray copied = contents(copy);
    const QByteArray own = contents(away + "/a.mp3");

    QVERIFY(!saveAudioFiles(files, false));
    QCOMPARE(contents(copy), copied);
    QCOMPARE(contents(away + "/a.mp3"), own);
    const QString refusal =
        formatMessageText(LinkNotFollowedTextId, {QDir::toNativeSeparators(album), userName(65534)});
    const QList<LogMessage> shown = shownWith(window, FileNotSavedTextId);
    QVERIFY2(std::any_of(shown.cbegin(), shown.cend(),
                         [&](const LogMessage &message) { return message.text().contains(refusal); }),
             qPrintable(refusal));

    QVERIFY(QFile::remove(album));
    QVERIFY(QFile::rename(away, album));
    QVERIFY(saveAudioFiles(files, false));
    QCOMPARE(titleOnDisk(path), QStringLiteral("saved"));
    QCOMPARE(contents(copy), copied);
}

void TestFileLoading::saveAudioFiles_waitsForAnotherSave_data()
{
    QTest::addColumn<bool>("writes");
    QTest::newRow("held past the wait") << false;
    QTest::newRow("written, then let go") << true;
}

// A file that another copy of the program holds while it saves it: the window's save waits for
// it a short while, then refuses it with words, or finds what that copy wrote as a change on
// disk. Either way the file is left as the other copy left it, stays modified, and a save once
// the lock is gone goes through. The file beside it is saved meanwhile.
void TestFileLoading::saveAudioFiles_waitsForAnotherSave()
{
    QFETCH(bool, writes);
    SaveLock::setWaitMs(300);
    const auto defaultWait = qScopeGuard([] { SaveLock::setWaitMs(-1); });
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("album"));
    const QString a = toneFile(dir, "album/a.mp3");
    if (a.isEmpty())
        MELO_SKIP_TOOL("ffmpeg or lame is not available");
    const QString b = toneFile(dir, "album/b.mp3");
    QVERIFY(!b.isEmpty());
    TestMainWindow window;
    openPaths({dir.filePath("album")}, true);
    const QList<AudioFile *> files = loadedFiles(window);
    QCOMPARE(files.size(), 2);
    QCOMPARE(files.at(0)->filePath(), a);
    applyToAll(window, files, TagItemType::Album, QStringLiteral("new album"));

    const int otherFd = ::open(QFile::encodeName(a).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(otherFd >= 0);
    auto closeOther = qScopeGuard([otherFd] { ::close(otherFd); });
    QCOMPARE(tryLockWholeFile(otherFd, true), WholeFileLock::Taken);
    // The other copy writes, and lets go well within the wait.
    std::thread otherSave;
    if (writes) {
        otherSave = std::thread([otherFd] {
            QThread::msleep(50);
            const qint64 end = ::lseek(otherFd, 0, SEEK_END);
            ::pwrite(otherFd, "theirs", 6, end);
            ::close(otherFd);
        });
        closeOther.dismiss();
    }
    QVERIFY(!saveAudioFiles(files, true));
    if (otherSave.joinable())
        otherSave.join();
    const QByteArray left = contents(a);
    QCOMPARE(left.endsWith("theirs"), writes);
    QCOMPARE(titleOnDisk(a), QStringLiteral("original"));
    {
        AudioFile saved(b);
        saved.readTags(0, true);
        QCOMPARE(itemText(saved.tag(0), TagItemType::Album), QStringLiteral("new album"));
    }
    const quint32 said = writes ? quint32(FileChangedOnDiskTextId) : quint32(FileBeingSavedTextId);
    const QList<quint32> codes = messageCodes(shownWith(window, said));
    QCOMPARE(codes.count(said), 1);
    if (!writes) {
        const LogMessage refused = shownWith(window, said).at(codes.indexOf(said));
        QVERIFY2(refused.text().contains(u"being saved by another program"), qPrintable(refused.text()));
    }
    QVERIFY(window.modifiedSelectionTracker()->modifiedSelection().dataTypesByFile().contains(files.at(0)));

    // Once the other copy is done with a file it left as it was, the save goes through.
    if (writes)
        return;
    closeOther.dismiss();
    ::close(otherFd);
    QVERIFY(saveAudioFiles({files.at(0)}, true));
    AudioFile saved(a);
    saved.readTags(0, true);
    QCOMPARE(itemText(saved.tag(0), TagItemType::Album), QStringLiteral("new album"));
}

// SIGTERM while the save's report is open, as the window shows it: the save is over, and the
// signal ends the process when it comes, as it does without a save, instead of waiting to stop
// the next save after one file per writer. The save runs in a process of its own.
void TestFileLoading::saveAudioFiles_signalDuringReport()
{
    const QByteArray childFolder = qgetenv("MELO_REPORTED_SAVE_FOLDER");
    if (!childFolder.isEmpty()) {
        // The report as the program shows it: the log's dialog.
        class ReportingWindow : public TestMainWindow
        {
        public:
            void showLogMessages(BufferedLogger *logger) override { IAppMainWindow::showLogMessages(logger); }
        };
        ReportingWindow window;
        QObject owner;
        QList<AudioFile *> list;
        const QDir folder(QFile::decodeName(childFolder));
        for (const QString &name : folder.entryList({QStringLiteral("*.mp3")}, QDir::Files, QDir::Name)) {
            list.append(new AudioFile(folder.filePath(name), &owner));
            setTitle(list.last(), QStringLiteral("saved"));
        }
        StopSignals::install();
        // Once the report is up, the signal; a user's Escape closes it where the signal did not
        // end the process.
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&watch] {
            QWidget *report = QApplication::activeModalWidget();
            if (!report || !qobject_cast<LogMessageDialog *>(report))
                return;
            watch.stop();
            ::kill(::getpid(), SIGTERM);
            QTimer::singleShot(200, report, [report] { QTest::keyClick(report, Qt::Key_Escape); });
        });
        watch.start();
        saveAudioFiles(list, true);
        std::fprintf(stderr, "pending=%d\n", StopSignals::pending());
        std::fflush(stderr);
        _exit(3);
    }

    AudioFileFactory files;
    QStringList paths;
    for (int i = 0; i < 3; ++i)
        paths.append(files.copyFixture(QStringLiteral("%1.mp3").arg(i)));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MELO_REPORTED_SAVE_FOLDER"), files.folder());
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("\"$0\" \"$1\"; echo status=$? >&2"),
                 QCoreApplication::applicationFilePath(),
                 QStringLiteral("saveAudioFiles_signalDuringReport")});
    QVERIFY(child.waitForFinished(240000));
    const QString said = QString::fromLocal8Bit(child.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("status=%1").arg(128 + SIGTERM)), qPrintable(said));
    for (const QString &path : std::as_const(paths))
        QCOMPARE(titleOnDisk(path), QStringLiteral("saved"));
}

QTEST_MAIN(TestFileLoading)
#include "tst_fileloading.moc"
