#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <csignal>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/model/audiofileloading.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/audiofilereaderthread.h"
#include "app/model/audiofilewriterthread.h"
#include "app/model/support_loading.h"
#include "app/model/support_model.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/operation.h"
#include "app/operations/operationqueue.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/iostream.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/counttext.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/logviews/logmessagewidget.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/filetype.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "shared/support_mount.h"
#include "shared/support_pipewatchdog.h"
#include "shared/support_rawpaths.h"
#include "shared/support_socket.h"
#include "shared/support_skip.h"
#include "shared/support_tools.h"

// What a folder may hold besides plain files, and what a disk may refuse: pipes, sockets and
// devices among the music, paths longer than the system allows, a full file system.

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A second of tone in the format of the name's suffix, made by Debian's encoders; empty when
// an encoder is missing.
QString encodedFile(const QString &folder, const QString &name)
{
    static QTemporaryDir source;
    const QString wav = source.filePath("tone.wav");
    if (!QFileInfo::exists(wav)
        && !run("ffmpeg", {"-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", wav}))
        return QString();
    const QString path = QDir(folder).filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString suffix = QFileInfo(path).suffix();
    bool made = false;
    if (suffix == u"mp3")
        made = run("lame", {"--quiet", "--tt", "original", wav, path});
    else if (suffix == u"flac")
        made = run("flac", {"--silent", "-T", "TITLE=original", "-o", path, wav});
    else if (suffix == u"ogg")
        made = run("oggenc", {"--quiet", "-t", "original", "-o", path, wav});
    else if (suffix == u"wv")
        made = run("wavpack", {"-q", "-w", "Title=original", wav, "-o", path});
    else
        made = run("ffmpeg", {"-loglevel", "error", "-i", wav, "-c:a", "aac", "-metadata", "title=original", path});
    return made ? path : QString();
}

QList<LogMessage> messagesWith(const QList<LogMessage> &messages, quint32 code)
{
    QList<LogMessage> found;
    for (const LogMessage &message : messages) {
        if (message.code == code)
            found.append(message);
    }
    return found;
}

// Writes the bytes to a file in the folder at the path, whatever its length.
bool writeAt(const QString &top, const QString &relative, const QByteArray &bytes)
{
    int fd = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY);
    const QStringList steps = relative.split(u'/');
    for (qsizetype i = 0; fd >= 0 && i + 1 < steps.size(); ++i) {
        const int next = ::openat(fd, QFile::encodeName(steps.at(i)).constData(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return false;
    const int file = ::openat(fd, QFile::encodeName(steps.last()).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::close(fd);
    if (file < 0)
        return false;
    const bool written = ::write(file, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(file);
    return written;
}

QStringList argumentsOf(const QList<LogMessage> &messages, quint32 code)
{
    QStringList found;
    for (const LogMessage &message : messages) {
        if (message.code == code)
            found.append(message.arguments.value(0).toString());
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

class TestFileSystemFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { loadModelTexts(); }

    void notRegularFilesAreReported();
    void cancelledLoadKeepsFilesRead();
    void pipeSwappedInWhileLoading();
    void overlongPathsAreReported();
    void deepFolderLeavesTheHeadlineToTheFilesAdded();
    void upperCaseSuffixesAreLoaded();
    void undecodableNamesAreReported();
    void fullDiskSaysSo_data();
    void fullDiskSaysSo();
    void writeProtectedSavedAfterAFailure();
    void canceledWhileItsAudioMoves();
};

// A pipe, a socket and a link to a device named as music: the load neither opens nor waits
// for them, reads the rest and reports each, through the window's add-folder road.
void TestFileSystemFaults::notRegularFilesAreReported()
{
    QTemporaryDir dir;
    const QString a = encodedFile(dir.path(), "a.mp3");
    const QString b = encodedFile(dir.path(), "sub/b.flac");
    if (a.isEmpty() || b.isEmpty())
        MELO_SKIP_TOOL("ffmpeg, lame or flac is missing");
    const QString pipe = dir.filePath("song.mp3");
    const QString socket = dir.filePath("sub/talk.ogg");
    const QString zero = dir.filePath("zero.mp3");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    QVERIFY(makeSocket(socket));
    QVERIFY(QFile::link("/dev/zero", zero));

    TestMainWindow window;
    PipeWatchdog watchdog(pipe, 20000);
    QElapsedTimer timer;
    timer.start();
    addFolders({dir.path()}, true);
    QVERIFY2(!watchdog.stop(), "the load waited for the pipe");
    QVERIFY(timer.elapsed() < 15000);

    QCOMPARE(window.store()->loadedFiles().size(), 2);
    const QList<LogMessage> shown = shownWith(window, FilesNotReadTextId);
    QCOMPARE(shown.last().arguments, QVariantList({3, 5, 2}));
    QStringList reported;
    for (const LogMessage &message : messagesWith(shown, FileNotRegularTextId))
        reported.append(message.arguments.value(0).toString());
    std::sort(reported.begin(), reported.end());
    QCOMPARE(reported, (QStringList{native(pipe), native(socket), native(zero)}));
}

// Cancel after the reader has passed some files: those are added, the rest not, and the load
// says nothing more.
void TestFileSystemFaults::cancelledLoadKeepsFilesRead()
{
    QTemporaryDir dir;
    for (const QString &name : {"a.mp3", "b.mp3", "z.mp3"}) {
        if (encodedFile(dir.path(), name).isEmpty())
            MELO_SKIP_TOOL("ffmpeg or lame is missing");
    }
    // The one reader takes the files in name order; the pipe stands between b and z.
    const QString pipe = dir.filePath("m.mp3");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);

    TestMainWindow window;
    CancellingLogger canceller(FileNotRegularTextId);
    PipeWatchdog watchdog(pipe, 20000);
    addFolders({dir.path()}, true);
    QVERIFY2(!watchdog.stop(), "the load waited for the pipe");
    QCOMPARE(canceller.cancels.load(), 1);

    QStringList loaded;
    for (AudioFile *file : window.store()->loadedFiles())
        loaded.append(file->fileName());
    std::sort(loaded.begin(), loaded.end());
    QCOMPARE(loaded, (QStringList{"a.mp3", "b.mp3"}));
    QCOMPARE(window.operationQueue()->undoStack().size(), 1);
    QVERIFY(window.shownMessages.isEmpty());
}

// Another user swaps a file of a shared folder for a pipe and back, again and again, while it is
// loaded: no load waits for the pipe, and each either reads the file or names it as no regular
// file. The reader looks at what it opened, never at the path before it opens it.
void TestFileSystemFaults::pipeSwappedInWhileLoading()
{
    QTemporaryDir dir;
    const QString store = dir.filePath("store");
    const QString song = encodedFile(store, "song.mp3");
    if (song.isEmpty())
        MELO_SKIP_TOOL("ffmpeg or lame is missing");
    const QString pipe = store + "/pipe";
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const QString music = dir.filePath("music");
    QVERIFY(QDir().mkpath(music));
    const QByteArray path = QFile::encodeName(music + "/a.mp3");
    const QByteArray swap = QFile::encodeName(music + "/.swap");
    QCOMPARE(::link(QFile::encodeName(song).constData(), path.constData()), 0);

    std::atomic<bool> stop = false;
    std::atomic<int> swaps = 0;
    std::thread swapper([&] {
        const QByteArray both[] = {QFile::encodeName(pipe), QFile::encodeName(song)};
        for (int i = 0; !stop; ++i) {
            ::unlink(swap.constData());
            if (::link(both[i % 2].constData(), swap.constData()) == 0
                && ::rename(swap.constData(), path.constData()) == 0)
                ++swaps;
        }
    });
    // A reader stuck opening the pipe under either name is freed by a writer of the pipe.
    PipeWatchdog watchdog(pipe, 60000);
    int read = 0;
    int refused = 0;
    for (int i = 0; i < 40; ++i) {
        BufferedLogger log;
        QObject owner;
        AudioFileReaderThread reader({QFile::decodeName(path)});
        reader.start();
        QVERIFY(reader.wait(QDeadlineTimer(90000)));
        if (!reader.takeAudioFiles(&owner).isEmpty())
            ++read;
        else if (log.containsCode(FileNotRegularTextId))
            ++refused;
    }
    stop = true;
    swapper.join();
    QVERIFY2(!watchdog.stop(), "a load waited for the pipe");
    QCOMPARE(read + refused, 40);
    QVERIFY(swaps > 0);
}

// A file whose path is longer than the system allows, and a folder deeper than that: the rest
// is loaded, and the report names both with the system's reason.
void TestFileSystemFaults::overlongPathsAreReported()
{
    QTemporaryDir dir;
    // Beyond what QDir can remove.
    const auto removeAll = qScopeGuard([&] { QProcess::execute("rm", {"-rf", dir.path()}); });
    const QString top = dir.filePath("music");
    const QString short_ = encodedFile(top, "ok.mp3");
    if (short_.isEmpty())
        MELO_SKIP_TOOL("ffmpeg or lame is missing");
    const QByteArray bytes = fileBytes(short_);

    // A file of a 4,189-byte path in a folder the system still reaches.
    const QString folder = makeDeepFolder(top, 3900);
    QVERIFY(!folder.isEmpty());
    const QString longName = QString(4189 - folder.size() - 1 - 4, u's') + ".mp3";
    QVERIFY(writeAt(top, QString(folder).remove(0, top.size() + 1) + u'/' + longName, bytes));
    const QString longFile = folder + u'/' + longName;
    QCOMPARE(longFile.size(), 4189);
    // A folder beyond it, with a file inside.
    const QString deep = makeDeepFolder(folder, 4200);
    QVERIFY(!deep.isEmpty());
    QVERIFY(writeAt(top, QString(deep).remove(0, top.size() + 1) + "/deep.mp3", bytes));

    TestMainWindow window;
    addFolders({top}, true);
    QCOMPARE(window.store()->loadedFiles().size(), 1);
    const QList<LogMessage> shown = shownWith(window, FilesNotReadTextId);
    QCOMPARE(shown.last().arguments, QVariantList({1, 2, 1}));
    const QString tooLong = QString::fromLocal8Bit(strerror(ENAMETOOLONG));
    // The file is looked at only by opening it, which names the system's reason.
    const QList<LogMessage> unreachable = messagesWith(shown, IoStreamOpenFailedTextId);
    QCOMPARE(unreachable.size(), 1);
    // Paths are named whole, past 4,096 bytes too.
    QCOMPARE(unreachable.first().arguments, QVariantList({native(longFile), QStringLiteral("read"), tooLong}));
    const QList<LogMessage> unlisted = messagesWith(shown, FolderListFailedTextId);
    QCOMPARE(unlisted.size(), 1);
    // The first level the system cannot reach, whole: the path ends where a name ends.
    const QString unlistedPath = unlisted.first().arguments.value(0).toString();
    QVERIFY(unlistedPath.toUtf8().size() >= 4096);
    QVERIFY(native(deep) == unlistedPath || native(deep).startsWith(unlistedPath + u'/'));
    QCOMPARE(unlisted.first().arguments.value(1).toString(), tooLong);
    // The folder left out is a warning of its own, with the count of files not read after it.
    const QList<LogMessage> folders = messagesWith(shown, FoldersNotListedOneTextId);
    QCOMPARE(folders.size(), 1);
    QCOMPARE(folders.first().level, Warning);
    QCOMPARE(folders.first().arguments, QVariantList({1, 1}));
    // The report's headline says how many files were added and how many were left out; the
    // paths of thousands of characters are in its details only.
    BufferedLogger report;
    for (const LogMessage &message : shown)
        report.log(message);
    LogMessageWidget box(&report);
    box.updateMessage();
    QCOMPARE(box.summaryText(), upperCaseFirst(fillPlaceholders(textForId(FilesNotReadTextId), {"1", "2", "1"})));
    QVERIFY(!box.messageHtml().contains(longName.left(200)));
}

// A tree whose only fault is a folder deeper than the system allows, beside three files: the
// report's headline is the count of files added with the folder left out, and the path of
// thousands of characters stays in its details.
void TestFileSystemFaults::deepFolderLeavesTheHeadlineToTheFilesAdded()
{
    QTemporaryDir dir;
    const auto removeAll = qScopeGuard([&] { QProcess::execute("rm", {"-rf", dir.path()}); });
    const QString top = dir.filePath("music");
    const QString first = encodedFile(top, "1.mp3");
    if (first.isEmpty())
        MELO_SKIP_TOOL("ffmpeg or lame is missing");
    const QByteArray bytes = fileBytes(first);
    QVERIFY(writeAt(top, "2.mp3", bytes) && writeAt(top, "3.mp3", bytes));
    const QString deep = makeDeepFolder(top, 4200);
    QVERIFY(!deep.isEmpty());
    QVERIFY(writeAt(top, QString(deep).remove(0, top.size() + 1) + "/deep.mp3", bytes));

    TestMainWindow window;
    addFolders({top}, true);
    QCOMPARE(window.store()->loadedFiles().size(), 3);
    const QList<LogMessage> shown = shownWith(window, FoldersNotListedOneTextId);
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.last().code, quint32(FoldersNotListedOneTextId));
    QCOMPARE(shown.last().arguments, QVariantList({1, 3}));
    const QString path = messagesWith(shown, FolderListFailedTextId).value(0).arguments.value(0).toString();
    QVERIFY(path.size() >= 4096);
    BufferedLogger report;
    for (const LogMessage &message : shown)
        report.log(message);
    LogMessageWidget box(&report);
    box.updateMessage();
    QCOMPARE(box.summaryText(), upperCaseFirst(fillPlaceholders(textForId(FoldersNotListedOneTextId), {"1", "3"})));
    QVERIFY(!box.messageHtml().contains(path.right(200)));
}

// Files named with an upper-case suffix, as old rips and players name them: the folder
// search takes them with every registered type's suffix, and none is left out without a word.
void TestFileSystemFaults::upperCaseSuffixesAreLoaded()
{
    QTemporaryDir dir;
    const QString loud = encodedFile(dir.path(), "loud.mp3");
    const QString track = encodedFile(dir.path(), "track.flac");
    if (loud.isEmpty() || track.isEmpty())
        MELO_SKIP_TOOL("ffmpeg, lame or flac is missing");
    QVERIFY(QFile::rename(loud, dir.filePath("LOUD.MP3")));
    QVERIFY(QFile::rename(track, dir.filePath("Track.FLAC")));
    // One file of no audio for each suffix in upper case: each is tried, and reported.
    const QStringList suffixes = FileType::allSuffixes();
    QVERIFY(QDir(dir.path()).mkdir("other"));
    for (const QString &suffix : suffixes)
        QVERIFY(writeBytes(QFile::encodeName(dir.filePath("other/junk." + suffix.toUpper())), "no audio"));

    {
        TestMainWindow window;
        addFolders({dir.path()}, true);
        QStringList loaded;
        qsizetype junkRows = 0;
        for (AudioFile *file : window.store()->loadedFiles()) {
            if (file->fileName().startsWith(u"junk"))
                ++junkRows;
            else if (file->audioProperties().valid)
                loaded.append(file->fileName());
        }
        loaded.sort();
        QCOMPARE(loaded, (QStringList{"LOUD.MP3", "Track.FLAC"}));
        // Every file of no audio was tried: those left out are counted as not read, and the
        // few listed without audio are named apart.
        const QList<LogMessage> shown = shownWith(window, FilesNotReadTextId);
        QVERIFY(!shown.isEmpty());
        QCOMPARE(messagesWith(shown, FilesNotReadTextId).last().arguments,
                 QVariantList({suffixes.size() - junkRows, suffixes.size() + 2, junkRows + 2}));
        if (junkRows > 0) {
            const QList<LogMessage> listed = messagesWith(
                shown, countTextId(junkRows, AudioNotReadOneTextId, AudioNotReadTextId));
            QCOMPARE(listed.size(), 1);
            QCOMPARE(listed.first().arguments.value(0).toLongLong(), junkRows);
        }
    }
    // A file named on its own goes the same road.
    TestMainWindow another;
    addAudioFiles({dir.filePath("LOUD.MP3")}, QString());
    QCOMPARE(another.store()->loadedFiles().size(), 1);
}

// Names that are not valid UTF-8 have no text that gives back their bytes; the text Qt makes of
// one (U+FFFD for each bad byte) may name another file. Each such file or folder is named in the
// report on a line of its own and counted, and the file literally named with U+FFFD beside them
// is loaded as itself, once, while the others are never opened. A valid name that begins with
// a byte-order mark is loaded and saved as itself, beside the file named without it.
void TestFileSystemFaults::undecodableNamesAreReported()
{
    QTemporaryDir dir;
    // Beyond what QDir can remove.
    const auto removeAll = qScopeGuard([&] { QProcess::execute("rm", {"-rf", dir.path()}); });
    const QString source = encodedFile(dir.path(), "source.mp3");
    if (source.isEmpty())
        MELO_SKIP_TOOL("ffmpeg or lame is missing");
    const QByteArray audio = fileBytes(source);
    const QString top = dir.filePath("music");
    QVERIFY(QDir().mkpath(top));
    const QByteArray base = QFile::encodeName(top) + '/';
    // Latin-1, CP1251 and Shift-JIS bytes; the first two decode to one text.
    const QList<QByteArray> undecodable{base + "Caf\xe9.mp3", base + "Caf\xe8.mp3",
                                        base + "\xcf\xe5\xf1\xed\xff.flac"};
    for (const QByteArray &path : undecodable)
        QVERIFY(writeBytes(path, audio));
    const QByteArray folder = base + "\x83\x7d\x83\x8a";
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    QVERIFY(writeBytes(folder + "/inside.mp3", audio));
    const QString twin = top + QStringLiteral("/Caf\uFFFD.mp3");
    QVERIFY(QFile::copy(source, twin));
    QVERIFY(QFile::copy(source, top + "/plain.mp3"));
    const QByteArray marked = base + "\xEF\xBB\xBF" "plain.mp3";
    QVERIFY(writeBytes(marked, audio));

    const QByteArray twinBytes = fileBytes(twin);
    {
        TestMainWindow window;
        addFolders({top}, true);
        QStringList loaded;
        for (AudioFile *file : window.store()->loadedFiles())
            loaded.append(file->filePath());
        std::sort(loaded.begin(), loaded.end());
        QCOMPARE(loaded, (QStringList{twin, top + "/plain.mp3", top + QStringLiteral("/\uFEFFplain.mp3")}));
        const QList<LogMessage> shown = shownWith(window, FilesNotReadTextId);
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.last().arguments, QVariantList({3, 6, 3}));
        QCOMPARE(argumentsOf(shown, FileUnreachableTextId),
                 (QStringList{top + "/Caf\\xE8.mp3", top + "/Caf\\xE9.mp3",
                              top + "/\\xCF\\xE5\\xF1\\xED\\xFF.flac"}));
        QCOMPARE(argumentsOf(shown, FolderListFailedTextId), QStringList{top + "/\\x83}\\x83\\x8A"});
        const QString reason = textForId(NameNotUtf8TextId);
        for (const LogMessage &message : shown) {
            if (message.code == FileUnreachableTextId || message.code == FolderListFailedTextId)
                QCOMPARE(message.arguments.value(1).toString(), reason);
        }

        // Saving everything loaded writes the twin and nothing of the others.
        auto *update = new ModelUpdateOperation(AudioFileSelection(window.model()));
        for (AudioFile *file : window.store()->loadedFiles())
            QVERIFY(update->workingTag(file)->setItemValue(TagItemType::Title, QStringLiteral("saved")) >= 0);
        window.operationQueue()->apply(update);
        QVERIFY(saveAudioFiles(window.store()->loadedFiles().values(), false));
        QVERIFY(fileBytes(twin) != twinBytes);
        QVERIFY(bytesAt(marked) != audio);
        for (const QByteArray &path : undecodable)
            QCOMPARE(bytesAt(path), audio);
        QCOMPARE(bytesAt(folder + "/inside.mp3"), audio);
    }

    // Dropped by their bytes, as a drop hands them on: reported and counted, never read by
    // their text, which names the twin.
    TestMainWindow dropped;
    const QByteArray saved = fileBytes(twin);
    openPaths({}, true, {undecodable.first(), folder});
    QVERIFY(dropped.store()->loadedFiles().isEmpty());
    const QList<LogMessage> droppedReport = shownWith(dropped, FilesNotReadOneTextId);
    QVERIFY(!droppedReport.isEmpty());
    QCOMPARE(droppedReport.last().arguments, QVariantList({1, 1, 0}));
    QCOMPARE(argumentsOf(droppedReport, FileUnreachableTextId), QStringList{top + "/Caf\\xE9.mp3"});
    QCOMPARE(argumentsOf(droppedReport, FolderListFailedTextId), QStringList{top + "/\\x83}\\x83\\x8A"});
    QCOMPARE(fileBytes(twin), saved);
    QCOMPARE(bytesAt(undecodable.first()), audio);
}

void TestFileSystemFaults::fullDiskSaysSo_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("FLAC") << "a.flac";
    QTest::newRow("MP3") << "a.mp3";
    QTest::newRow("Ogg Vorbis") << "a.ogg";
    QTest::newRow("WavPack") << "a.wv";
}

// A save that grows the tags on a full disk: the file stays as it was, and the report gives
// the system's reason and only the file's own error, nothing of formats it was never in.
void TestFileSystemFaults::fullDiskSaysSo()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath("small");
    const auto tmpfs = TestMount::tmpfs(mountPoint, QStringLiteral("1m"));
    if (!tmpfs->mounted())
        MELO_SKIP_TOOL(QStringLiteral("cannot mount a small tmpfs to fill up: %1").arg(tmpfs->reason()));
    const QString path = encodedFile(mountPoint, name);
    if (path.isEmpty())
        MELO_SKIP_TOOL("an encoder is missing");
    const QByteArray before = fileBytes(path);

    TestMainWindow window;
    addAudioFiles({path}, QString());
    QCOMPARE(window.store()->loadedFiles().size(), 1);
    AudioFile *file = *window.store()->loadedFiles().cbegin();
    auto *update = new ModelUpdateOperation(AudioFileSelection(window.model()));
    QVERIFY(update->workingTag(file)->setItemValue(TagItemType::Title, QString(60000, u't')) >= 0);
    window.operationQueue()->apply(update);
    QVERIFY(fillUp(QDir(mountPoint).filePath("filler")));

    window.shownMessages.clear();
    QVERIFY(!saveAudioFiles({file}, true));
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(window.shownMessages.size(), 1);
    const QList<LogMessage> shown = window.shownMessages.first();
    const QString noSpace = QString::fromLocal8Bit(strerror(ENOSPC));
    QStringList errors;
    for (const LogMessage &message : shown) {
        if (message.level == LogLevel::Error)
            errors.append(formatMessageText(message.code, message.arguments));
    }
    // The file's own error, with the reason, and that it was not saved.
    QVERIFY2(errors.size() == 2, qPrintable(errors.join(u'\n')));
    QVERIFY2(errors.first().contains(noSpace), qPrintable(errors.first()));
    QCOMPARE(messageCodes(shown).count(FileNotSavedTextId), 1);
}

// A write-protected file of an ordinary user, which the save makes writable: the save fails
// after that (a file size the process may not write), and the next save goes through instead
// of finding the file changed on disk by the program's own change of its permissions.
void TestFileSystemFaults::writeProtectedSavedAfterAFailure()
{
    if (geteuid() != 0)
        MELO_SKIP_TOOL(QStringLiteral("only the superuser can give a file to another user"));
    QTemporaryDir dir;
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    const QString folder = dir.filePath("music");
    const QString path = encodedFile(folder, "a.mp3");
    if (path.isEmpty())
        MELO_SKIP_TOOL("an encoder is missing");
    constexpr uid_t user = 1234;
    QVERIFY(::chown(QFile::encodeName(folder).constData(), user, user) == 0);
    QVERIFY(::chown(QFile::encodeName(path).constData(), user, user) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    SettingsStore::setValue(QStringLiteral("tagging/updateWriteProtectedFiles"), QStringLiteral("true"));
    const auto restore = qScopeGuard([] {
        SettingsStore::setValue(QStringLiteral("tagging/updateWriteProtectedFiles"), QStringLiteral("false"));
    });
    const QString title(20000, u't');

    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const gid_t group = user;
        if (::setgroups(1, &group) != 0 || setresgid(user, user, user) != 0
            || setresuid(user, user, user) != 0)
            _exit(2);
        ::signal(SIGXFSZ, SIG_IGN);
        AudioFile file(path);
        try {
            file.noteDiskState();
            file.readTags(0, true);
        } catch (...) {
            _exit(3);
        }
        file.tag(0)->setItemValue(TagItemType::Title, title);
        const auto save = [&file] {
            AudioFileWriterThread writer({&file});
            writer.start();
            writer.wait();
            writer.publishSaves();
            return writer.savedAudioFiles.size() == 1;
        };
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(4);
        const rlimit small{4096, limit.rlim_max};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0 || save())
            _exit(5);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(6);
        BufferedLogger log;
        if (!save())
            _exit(log.containsCode(FileChangedOnDiskTextId) ? 7 : 8);
        _exit(0);
    }
    int status = -1;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    // 5: the first save went through; 7: the second was refused as changed on disk.
    QCOMPARE(WEXITSTATUS(status), 0);
    AudioFile onDisk(path);
    onDisk.readTags(0, true);
    QCOMPARE(onDisk.tag(0)->itemText(TagItemType::Title), title);
    QCOMPARE(QFileInfo(path).permissions() & QFile::WriteOwner, QFile::WriteOwner);
}

// A Cancel while a file's new content is written (its tags grew past their room, so its audio
// moves): the writing stops there, the file stays as it was, no new file is left beside it, and
// it is counted as not saved without an error.
void TestFileSystemFaults::canceledWhileItsAudioMoves()
{
    QTemporaryDir dir;
    const QString path = encodedFile(dir.path(), "a.flac");
    if (path.isEmpty())
        MELO_SKIP_TOOL("an encoder is missing");
    const QByteArray before = fileBytes(path);
    TestMainWindow window;
    addAudioFiles({path}, QString());
    QCOMPARE(window.store()->loadedFiles().size(), 1);
    AudioFile *file = *window.store()->loadedFiles().cbegin();
    auto *update = new ModelUpdateOperation(AudioFileSelection(window.model()));
    QVERIFY(update->workingTag(file)->setItemValue(TagItemType::Title, QString(60000, u't')) >= 0);
    window.operationQueue()->apply(update);

    BufferedLogger log;
    AudioFileWriterThread writer({file});
    writer.progressObject()->cancel();
    writer.start();
    writer.wait();
    writer.publishSaves();
    QVERIFY(writer.savedAudioFiles.isEmpty());
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.flac"});
    QVERIFY2(!log.containsLevel(LogLevel::Error), qPrintable(log.lastError().text()));
}

QTEST_MAIN(TestFileSystemFaults)
#include "tst_filesystemfaults.moc"
