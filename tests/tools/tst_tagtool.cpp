#include <QtTest>

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include "app/identification/identificationtextids.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/filereplacement.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/rollbackjournal.h"
#include "libcore/io/savelock.h"
#include "app/tagscript/tagscript.h"
#include "shared/support_tools.h"
#include "tools/tagtool/tagtooltextids.h"
#include "shared/support_mount.h"
#include "shared/support_rawpaths.h"
#include "shared/support_skip.h"
#include "shared/support_statehome.h"
#include "shared/support_httpserver.h"
#include "shared/support_taggedalbum.h"
#include "shared/support_testshare.h"

#include <csignal>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the tool; with a limit, its files cannot grow past that many bytes (writes past it
// fail with EFBIG instead of killing it); with a descriptor limit, it may hold no more open
// (as under `ulimit -n`, which the tool cannot raise).
Run tagtool(const QStringList &arguments, qint64 fileSizeLimit = -1, int descriptorLimit = -1,
            int waitMs = 60000)
{
    QProcess process;
    if (fileSizeLimit >= 0 || descriptorLimit >= 0) {
        process.setChildProcessModifier([fileSizeLimit, descriptorLimit] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit lowered{};
            getrlimit(RLIMIT_FSIZE, &lowered);
            if (fileSizeLimit >= 0)
                lowered.rlim_cur = rlim_t(fileSizeLimit);
            if (setrlimit(RLIMIT_FSIZE, &lowered) != 0)
                _exit(99);
            const rlimit descriptors{rlim_t(descriptorLimit), rlim_t(descriptorLimit)};
            if (descriptorLimit >= 0 && setrlimit(RLIMIT_NOFILE, &descriptors) != 0)
                _exit(99);
        });
    }
    process.start(QStringLiteral(MELO_TAGTOOL), arguments);
    Run run;
    if (!process.waitForFinished(waitMs) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Runs the tool with words as the system's bytes, which QProcess would take as texts: a name that
// is not valid UTF-8 reaches the tool as it is on disk.
Run tagtoolBytes(const QList<QByteArray> &arguments)
{
    Run run;
    QTemporaryFile out;
    QTemporaryFile err;
    if (!out.open() || !err.open())
        return run;
    const QByteArray tool = QFile::encodeName(QStringLiteral(MELO_TAGTOOL));
    QList<QByteArray> words{tool};
    words += arguments;
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out.handle(), STDOUT_FILENO);
        ::dup2(err.handle(), STDERR_FILENO);
        ::execv(tool.constData(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return run;
    run.exitCode = WEXITSTATUS(status);
    out.seek(0);
    err.seek(0);
    run.out = out.readAll();
    run.err = err.readAll();
    return run;
}

// How a run of the tool ended: its exit status, or the signal that ended it.
struct Ended {
    int exitCode = -1;
    int signal = 0;
    QByteArray out;
    QByteArray err;
};

// Runs the tool with its standard output through a pipe. `look` runs after each read with the
// output so far, and once more at its end; it answers a signal to send the tool, or 0.
Ended tagtoolWatched(const QStringList &arguments, const std::function<int(const QByteArray &)> &look)
{
    Ended ended;
    QTemporaryFile err;
    int out[2];
    if (!err.open() || ::pipe(out) != 0)
        return ended;
    QList<QByteArray> words{QFile::encodeName(QStringLiteral(MELO_TAGTOOL))};
    for (const QString &argument : arguments)
        words.append(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err.handle(), STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execv(words.first().constData(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // As large as the pipe: one read takes everything written so far.
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(out[0], buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got > 0)
            ended.out.append(buffer.data(), got);
        if (const int signal = look(ended.out); signal != 0 && child > 0)
            ::kill(child, signal);
        if (got <= 0)
            break;
    }
    ::close(out[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return ended;
    if (WIFEXITED(status))
        ended.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        ended.signal = WTERMSIG(status);
    err.seek(0);
    ended.err = err.readAll();
    return ended;
}

// Runs the tool and sends it `signal` once its standard output has shown `lines` lines.
Ended tagtoolSignalledAfter(const QStringList &arguments, int lines, int signal)
{
    bool sent = false;
    return tagtoolWatched(arguments, [&](const QByteArray &out) {
        if (sent || out.count('\n') < lines)
            return 0;
        sent = true;
        return signal;
    });
}

// Runs the tool through the shell, its output sent where `redirection` says.
Run tagtoolRedirected(const QStringList &arguments, const QString &redirection)
{
    QProcess process;
    process.start(QStringLiteral("/bin/sh"),
                  QStringList{QStringLiteral("-c"), QStringLiteral("\"$0\" \"$@\" ") + redirection,
                              QStringLiteral(MELO_TAGTOOL)}
                      + arguments);
    Run run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// The top-level MP4 boxes without the movie box ("moov"): the index of the file's media.
QByteArray withoutMovieBox(const QByteArray &file)
{
    QByteArray kept;
    for (qsizetype at = 0; at + 8 <= file.size();) {
        const qsizetype size = qsizetype(qFromBigEndian<quint32>(file.constData() + at));
        if (size < 8 || at + size > file.size())
            return {};
        if (file.mid(at + 4, 4) != "moov")
            kept += file.mid(at, size);
        at += size;
    }
    return kept;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestTagTool : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_audio; // a fifth of a second of MPEG audio without tags, made by lame
    // Pictures stay out of the audio files' folder: the program shows image files beside an
    // audio file as its artwork.
    QString m_pictures;
    QString m_picture; // a small PNG
    QString m_notPicture;
    int m_copies = 0;

    QString copyOfAudio(const QString &suffix = QStringLiteral("mp3"))
    {
        const QString path = m_dir.filePath(QStringLiteral("copy%1.%2").arg(++m_copies).arg(suffix));
        return QFile::copy(m_audio, path) ? path : QString();
    }

    // The files that `tagtool script` runs over, in this order: the MPEG file tagged by
    // `tagtool write`, a file that isn't audio, and a FLAC file tagged by flac itself.
    QStringList scriptFiles()
    {
        const QString folder = m_dir.filePath(QStringLiteral("script"));
        const QStringList files{folder + "/song.mp3", folder + "/notes.txt", folder + "/song.flac"};
        if (QFileInfo::exists(files.last()))
            return files;
        if (!QDir().mkpath(folder) || !QFile::copy(m_audio, files.at(0))
            || !QFile::copy(m_notPicture, files.at(1)))
            return {};
        if (tagtool({"write", files.at(0), "--set", "Artist=AC/DC", "--set", "Title=Back: In Bl\u00e4ck",
                     "--set", "TrackNumber=7"})
                .exitCode
            != 0)
            return {};
        if (!run(QStringLiteral("flac"),
                 {"-s", "--force-raw-format", "--endian=little", "--sign=signed", "--channels=1", "--bps=16",
                  "--sample-rate=44100", "-T", "ARTIST=Band", "-T", "TITLE=\u00dcn\u00efcode", "-T",
                  "TRACKNUMBER=3", "-o", files.at(2), m_dir.filePath("silence.raw")}))
            return {};
        return files;
    }

    // The one JSON line that `tagtool read` prints for the file.
    QJsonObject readReport(const QString &path)
    {
        const Run run = tagtool({"read", path});
        if (run.exitCode != 0)
            return {};
        const QList<QByteArray> lines = run.out.trimmed().split('\n');
        return lines.size() == 1 ? QJsonDocument::fromJson(lines.first()).object() : QJsonObject();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFileInfo::exists(QStringLiteral(MELO_TAGTOOL)), MELO_TAGTOOL);
        // The tests of audio files skip (or fail) on their own without lame.
        if (hasTool(QStringLiteral("lame"))) {
            m_audio = m_dir.filePath("audio.mp3");
            QVERIFY(makeSilentMp3(m_dir.filePath("silence.raw"), m_audio));
        }

        m_pictures = m_dir.filePath("pictures");
        QVERIFY(QDir().mkpath(m_pictures));
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        m_picture = m_pictures + "/cover.png";
        QVERIFY(image.save(m_picture, "PNG"));
        m_notPicture = m_dir.filePath("notes.txt");
        QFile notes(m_notPicture);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a picture\n");
    }

    // Every test but those of bad input and usage works on copies of the audio file.
    void init()
    {
        static const QStringList withoutAudio{"writeOfMissingFileFails", "cutMp4Refused", "identifyBadInput",
                                              "usage", "badUsage"};
        if (m_audio.isEmpty() && !withoutAudio.contains(QLatin1String(QTest::currentTestFunction())))
            MELO_SKIP_TOOL("lame is not installed (scripts/setup installs it)");
    }

    void readUntaggedFile()
    {
        const QJsonObject report = readReport(m_audio);
        QCOMPARE(report.value("path").toString(), m_audio);
        QVERIFY(!report.value("fileType").toString().isEmpty());
        QVERIFY(report.value("error").isNull());
        const QJsonObject properties = report.value("properties").toObject();
        QCOMPARE(properties.value("valid").toBool(), true);
        QCOMPARE(properties.value("sampleRate").toInt(), 44100);
        QCOMPARE(properties.value("channels").toInt(), 1);
        QCOMPARE(properties.value("bitrate").toInt(), 32000);
        QVERIFY(qAbs(properties.value("durationMs").toInt() - 200) <= 60);
        QVERIFY(!properties.value("codec").toString().isEmpty());
        QVERIFY(!properties.value("bitrateType").toString().isEmpty());
        for (const char *key : {"bitsPerSample", "container"})
            QVERIFY2(properties.contains(key), key);
        QVERIFY(report.value("merged").toObject().isEmpty());
    }

    void readReportsEachFileOnItsLine()
    {
        const QString missing = m_dir.filePath("missing.mp3");
        const QString unknown = m_dir.filePath("notes.txt");
        const Run run = tagtool({"read", m_audio, missing, unknown});
        // The files that can be read are reported all the same; the exit code tells of the others.
        QCOMPARE(run.exitCode, 1);
        const QList<QByteArray> lines = run.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        QList<QJsonObject> reports;
        for (const QByteArray &line : lines)
            reports.append(QJsonDocument::fromJson(line).object());
        QVERIFY(reports.at(0).value("error").isNull());
        QCOMPARE(reports.at(1).value("path").toString(), missing);
        QVERIFY(!reports.at(1).value("error").toString().isEmpty());
        QCOMPARE(reports.at(1).value("properties").toObject().value("valid").toBool(), false);
        QVERIFY(reports.at(2).value("fileType").isNull());
        QVERIFY(!reports.at(2).value("error").toString().isEmpty());
    }

    // A folder stands for its audio files and those of its subfolders, each folder's own first.

    // What a stopped save left in a folder: `read` and `edit` name it as the window's reports do,
    // and what the program can tell as its own goes, or, while the folder does not let it go,
    // is named with why and goes at a later run.
    void saveLeftovers_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("readOnly");
        for (const char *verb : {"read", "edit"}) {
            QTest::addRow("%s, a save's own", verb) << verb << true << false;
            QTest::addRow("%s, a save's own in a read-only folder", verb) << verb << true << true;
            QTest::addRow("%s, not told from a user's file", verb) << verb << false << false;
        }
    }
    void saveLeftovers()
    {
        QFETCH(QString, verb);
        QFETCH(bool, marked);
        QFETCH(bool, readOnly);
        const QString folder = m_dir.filePath(QStringLiteral("leftovers%1").arg(++m_copies));
        QVERIFY(QDir().mkpath(folder));
        const QString song = folder + QStringLiteral("/song.mp3");
        QVERIFY(QFile::copy(m_audio, song));
        const QString name = QStringLiteral(".song.mp3.melotaxonic-save-k1ll3d");
        const QString leftover = folder + u'/' + name;
        {
            QFile copy(leftover);
            QVERIFY(copy.open(QIODevice::WriteOnly));
            QVERIFY(copy.write(contents(song)) > 0 && copy.flush());
            if (marked && !markAsSaveTemporary(copy.handle()))
                QSKIP("the file system here keeps no extended attributes");
        }
        std::shared_ptr<void> unwritable;
        if (readOnly) {
            QString why;
            unwritable = makeUnwritable(folder, &why);
            if (!unwritable)
                MELO_SKIP_TOOL(why);
        }
        // Nothing is saved into a folder that cannot be written.
        QStringList arguments = verb == u"read" ? QStringList{"read", folder}
                                                : QStringList{"edit", folder, "--set", "Title=New"};
        if (verb == u"edit" && !readOnly)
            arguments.append(QStringLiteral("--save"));
        const auto warned = [&](const Run &run, quint32 code) {
            const QList<QByteArray> lines = run.err.split('\n');
            return std::any_of(lines.cbegin(), lines.cend(), [&](const QByteArray &line) {
                return line.startsWith("Warning " + QByteArray::number(code) + ": ") && line.contains(name.toUtf8())
                    && line.contains(QFile::encodeName(folder));
            });
        };
        const Run run = tagtool(arguments);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const quint32 code = !marked ? quint32(SaveLeftoversKeptTextId)
            : readOnly               ? quint32(SaveLeftoversNotRemovedTextId)
                                     : quint32(SaveLeftoversRemovedTextId);
        QVERIFY2(warned(run, code), run.err.constData());
        QCOMPARE(QFileInfo::exists(leftover), !marked || readOnly);
        if (verb == u"edit" && !readOnly)
            QVERIFY2(run.out.contains("\"saved\":true"), run.out.constData());
        if (!readOnly)
            return;
        QVERIFY2(run.err.contains(qt_error_string(EROFS).toUtf8()) || run.err.contains(qt_error_string(EACCES).toUtf8()),
                 run.err.constData());
        // Once the folder can be written again, the next run removes it.
        unwritable.reset();
        const Run again = tagtool(arguments);
        QVERIFY2(again.exitCode == 0, again.err.constData());
        QVERIFY2(warned(again, SaveLeftoversRemovedTextId), again.err.constData());
        QVERIFY(!QFileInfo::exists(leftover));
    }
    void readFolder()
    {
        const QString folder = m_dir.filePath(QStringLiteral("readfolder"));
        QVERIFY(QDir().mkpath(folder + "/b/inner"));
        QVERIFY(QDir().mkpath(folder + "/a"));
        QVERIFY(QDir().mkpath(folder + "/empty"));
        const QStringList files{folder + "/z.mp3", folder + "/a/x.mp3", folder + "/b/y.mp3",
                                folder + "/b/inner/w.mp3"};
        for (const QString &file : files)
            QVERIFY(QFile::copy(m_audio, file));
        QVERIFY(QFile::copy(m_notPicture, folder + "/b/notes.txt"));
        QVERIFY(tagtool({"write", folder + "/b/y.mp3", "--set", "Title=Why"}).exitCode == 0);

        // Relative to the working folder, as a user types it.
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.start(QStringLiteral(MELO_TAGTOOL), {"read", "readfolder"});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QStringList paths;
        for (const QByteArray &line : process.readAllStandardOutput().trimmed().split('\n')) {
            const QJsonObject report = QJsonDocument::fromJson(line).object();
            QVERIFY2(report.value("error").isNull(), line.constData());
            paths.append(report.value("path").toString());
            if (paths.last().endsWith("y.mp3"))
                QCOMPARE(report.value("merged").toObject().value("Title").toArray(), QJsonArray{"Why"});
        }
        const QString root = QFileInfo(folder).canonicalFilePath();
        QCOMPARE(
            paths,
            (QStringList{root + "/z.mp3", root + "/a/x.mp3", root + "/b/y.mp3", root + "/b/inner/w.mp3"}));

        // A folder without audio files, or one that is not there, is a path that cannot be read;
        // the others are still reported.
        for (const QString &bad : {folder + "/empty", folder + "/b/gone.mp3"}) {
            const Run run = tagtool({"read", bad, files.first()});
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(run.out.trimmed().split('\n').size(), bad.endsWith("empty") ? 1 : 2);
        }
        const Run empty = tagtool({"read", folder + "/empty"});
        QVERIFY2(empty.err.contains("Error " + QByteArray::number(TagToolNoAudioFilesTextId) + ": "),
                 empty.err.constData());
    }

    void writeThenRead_data()
    {
        QTest::addColumn<QStringList>("before"); // edits of a first write, if any
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("expected");
        const QStringList none;
        QTest::newRow("set a text") << none << QStringList{"--set", "Title=T\u00eftle \u0141\u00f3d\u017a"}
                                    << "Title" << QStringList{"T\u00eftle \u0141\u00f3d\u017a"};
        QTest::newRow("item name in any case")
            << none << QStringList{"--set", "albumartist=Band"} << "AlbumArtist" << QStringList{"Band"};
        QTest::newRow("value with an equals sign")
            << none << QStringList{"--set", "Comment=a=b"} << "Comment" << QStringList{"a=b"};
        QTest::newRow("the later set wins")
            << none << QStringList{"--set", "Artist=A", "--set", "Artist=B"} << "Artist" << QStringList{"B"};
        QTest::newRow("add appends") << none << QStringList{"--set", "Artist=A", "--add", "Artist=B"}
                                     << "Artist" << QStringList{"A", "B"};
        QTest::newRow("set replaces what the file held")
            << QStringList{"--set", "Artist=A", "--add", "Artist=B"} << QStringList{"--set", "Artist=C"}
            << "Artist" << QStringList{"C"};
        QTest::newRow("clear removes") << QStringList{"--set", "Title=Old", "--set", "Album=Kept"}
                                       << QStringList{"--clear", "Title"} << "Title" << QStringList{};
        QTest::newRow("other items kept")
            << QStringList{"--set", "Title=Old", "--set", "Album=Kept"} << QStringList{"--clear", "Title"}
            << "Album" << QStringList{"Kept"};
        QTest::newRow("number") << none << QStringList{"--set", "TrackNumber=7", "--set", "TrackCount=12"}
                                << "TrackNumber" << QStringList{"7"};
        QTest::newRow("date") << none << QStringList{"--set", "ReleaseDate=2009-05-23"} << "ReleaseDate"
                              << QStringList{"2009-05-23"};
    }
    void writeThenRead()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, edits);
        QFETCH(QString, item);
        QFETCH(QStringList, expected);
        const QString path = copyOfAudio();
        if (!before.isEmpty()) {
            const Run first = tagtool(QStringList{"write", path} + before);
            QVERIFY2(first.exitCode == 0, first.err.constData());
        }
        const Run run = tagtool(QStringList{"write", path} + edits);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QVERIFY(run.err.isEmpty());

        const QJsonObject report = readReport(path);
        QVERIFY(report.value("error").isNull());
        QStringList merged;
        for (const QJsonValue &value : report.value("merged").toObject().value(item).toArray())
            merged.append(value.toString());
        QCOMPARE(merged, expected);
        // The default settings of MPEG files write ID3v2; its own list shows the same values.
        QStringList id3v2;
        for (const QJsonValue &entry : report.value("tags").toObject().value("Id3v2").toArray()) {
            if (entry.toObject().value("item").toString() == item)
                id3v2.append(entry.toObject().value("value").toString());
        }
        QCOMPARE(id3v2, expected);
        // The audio survives the rewrite.
        QCOMPARE(report.value("properties").toObject().value("sampleRate").toInt(), 44100);
    }

    void pictureShowsSizeAndHash()
    {
        const QString path = copyOfAudio();
        const Run run = tagtool({"write", path, "--picture", m_picture, "--set", "Title=With cover"});
        QVERIFY2(run.exitCode == 0, run.err.constData());
        const QByteArray png = contents(m_picture);
        const QJsonArray artwork = readReport(path).value("merged").toObject().value("Artwork").toArray();
        QCOMPARE(artwork.size(), 1);
        const QJsonObject picture = artwork.first().toObject();
        QCOMPARE(picture.value("size").toInt(), png.size());
        QCOMPARE(picture.value("sha1").toString(),
                 QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha1).toHex()));
        QVERIFY(!picture.contains("value"));

        // A second picture replaces the first.
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString other = m_pictures + "/other.png";
        QVERIFY(image.save(other, "PNG"));
        QCOMPARE(tagtool({"write", path, "--picture", other}).exitCode, 0);
        const QJsonArray replaced = readReport(path).value("merged").toObject().value("Artwork").toArray();
        QCOMPARE(replaced.size(), 1);
        QCOMPARE(replaced.first().toObject().value("size").toInt(), contents(other).size());
    }

    // Another tagger's ID3v1 copy beside our ID3v2 tag: Latin-1 with "?" for what it cannot
    // hold, cut at 30 bytes. The file shows one title, the full one.
    void lossyId3v1CopyIsNoSecondTitle()
    {
        const QString title =
            QStringLiteral("Caf\u00e9 \u2013 \u65e5\u672c\u306e\u6b4c (Live Version Extended)");
        const QString path = copyOfAudio();
        QCOMPARE(tagtool({"write", path, "--set", "Title=" + title}).exitCode, 0);
        QByteArray bytes = contents(path);
        if (bytes.size() >= 128 && bytes.mid(bytes.size() - 128, 3) == "TAG")
            bytes.chop(128);
        QByteArray id3v1 = "TAG" + QByteArray("Caf\xe9 ? ???? (Live Version Exte");
        id3v1.resize(127, '\0');
        id3v1.append(char(255));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes + id3v1);
        file.close();

        const QJsonObject report = readReport(path);
        QCOMPARE(report.value("merged").toObject().value("Title").toArray(), QJsonArray({title}));
        // The copy is there all the same.
        QStringList id3v1Titles;
        for (const QJsonValue &entry : report.value("tags").toObject().value("Id3v1").toArray()) {
            if (entry.toObject().value("item").toString() == u"Title")
                id3v1Titles.append(entry.toObject().value("value").toString());
        }
        QCOMPARE(id3v1Titles, QStringList{"Caf\u00e9 ? ???? (Live Version Exte"});
    }

    void failingWriteLeavesFileAsItWas_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("edits");
        QTest::newRow("unknown item type") << "mp3" << QStringList{"--set", "Nonsense=x"};
        QTest::newRow("value that does not convert") << "mp3" << QStringList{"--set", "Bpm=fast"};
        // By the places of its characters, the day 20 of no year.
        QTest::newRow("date that is no date whole")
            << "mp3" << QStringList{"--set", "ReleaseDate=31/12/2020"};
        QTest::newRow("good edit before a bad one")
            << "mp3" << QStringList{"--set", "Title=x", "--add", "Bpm=-3"};
        QTest::newRow("binary item from text") << "mp3" << QStringList{"--set", "Artwork=cover.png"};
        QTest::newRow("picture missing") << "mp3" << QStringList{"--picture", "/nonexistent/cover.png"};
        QTest::newRow("picture that is no image") << "mp3" << QStringList{"--picture", "notes.txt"};
        QTest::newRow("layout the type's reader refuses") << "flac" << QStringList{"--set", "Title=x"};
        QTest::newRow("suffix of no file type") << "xyz" << QStringList{"--set", "Title=x"};
    }
    void failingWriteLeavesFileAsItWas()
    {
        QFETCH(QString, suffix);
        QFETCH(QStringList, edits);
        const QString path = copyOfAudio(suffix);
        QVERIFY(tagtool({"write", path, "--set", "Title=Before"}).exitCode == (suffix == u"mp3" ? 0 : 1));
        const QByteArray before = contents(path);
        for (QString &edit : edits) {
            if (edit == u"notes.txt")
                edit = m_notPicture;
        }
        const Run run = tagtool(QStringList{"write", path} + edits);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.isEmpty());
        // Lines with the code and a message in words (the cause the save logged first), each once.
        static const QRegularExpression errorLines(QStringLiteral("^(Error \\d+: \\S.*\\S\n)+$"));
        QVERIFY2(errorLines.match(QString::fromLocal8Bit(run.err)).hasMatch(), run.err.constData());
        const QList<QByteArray> lines = run.err.trimmed().split('\n');
        QCOMPARE(QSet<QByteArray>(lines.cbegin(), lines.cend()).size(), lines.size());
        QCOMPARE(contents(path), before);
    }

    void writeThatCannotGrowLeavesFileAsItWas()
    {
        // A picture of noise needs room no padding has; the file cannot grow at all.
        const QString picture = m_pictures + QStringLiteral("/noise.png");
        QVERIFY(noiseImage(160, 7).save(picture));
        const QString path = copyOfAudio();
        QCOMPARE(tagtool({"write", path, "--set", "Title=Before"}).exitCode, 0);
        const QByteArray before = contents(path);

        const Run run = tagtool({"write", path, "--set", "Title=X", "--picture", picture}, before.size());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.startsWith("Error "), run.err.constData());
        QCOMPARE(contents(path), before);
        // A save that needs no room goes through under the same limit.
        QCOMPARE(tagtool({"write", path, "--set", "Title=After"}, before.size()).exitCode, 0);
        QCOMPARE(readReport(path).value("merged").toObject().value("Title").toArray(), QJsonArray{"After"});
    }

    // An M4A cut short has no place for a tag: the write says why and leaves the file whole.
    void cutMp4Refused()
    {
        if (!hasTool(QStringLiteral("ffmpeg")))
            MELO_SKIP_TOOL("ffmpeg is not installed (scripts/setup installs it)");
        const QString path = m_dir.filePath("cut.m4a");
        QVERIFY(run(QStringLiteral("ffmpeg"),
                    {"-v", "error", "-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac", path}));
        QByteArray cut = contents(path);
        cut.truncate(cut.size() * 7 / 10);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(cut) == cut.size());
        }
        const Run run = tagtool({"write", path, "--set", "Title=X"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("cut short"), run.err.constData());
        QCOMPARE(contents(path), cut);
    }

    void writeOfMissingFileFails()
    {
        const QString missing = m_dir.filePath("gone.mp3");
        const Run run = tagtool({"write", missing, "--set", "Title=x"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!run.err.isEmpty());
        QVERIFY(!QFileInfo::exists(missing));
    }

    void scriptOverFiles_data()
    {
        QTest::addColumn<QString>("pattern");
        // What the pattern gives for each audio file: text, file name, and the name the Rename
        // dialog makes of it; nothing for a file it can't be evaluated for.
        QTest::addColumn<QStringList>("mp3");
        QTest::addColumn<QStringList>("flac");
        QTest::newRow("empty values leave stray separators")
            << "$num(%track%,2) - %artist% - [%album%] - %title% (%year%)"
            << QStringList{"07 - AC/DC -  - Back: In Bl\u00e4ck ()", "07 - ACDC -  - Back: In Bl\u00e4ck ()",
                           "07 - ACDC - Back In Bl\u00e4ck.mp3"}
            << QStringList{"03 - Band -  - \u00dcn\u00efcode ()", "03 - Band -  - \u00dcn\u00efcode ()",
                           "03 - Band - \u00dcn\u00efcode.flac"};
        QTest::newRow("file and audio properties")
            << "%audioSampleRate% %audioChannels% %fileSuffix%"
            << QStringList{"44100 1 mp3", "44100 1 mp3", "44100 1 mp3.mp3"}
            << QStringList{"44100 1 flac", "44100 1 flac", "44100 1 flac.flac"};
        // A rename makes one file name: the clean-up doesn't trim around the folder levels a
        // pattern writes, and the name has no folder levels.
        QTest::newRow("folder levels")
            << "../%artist% - /./%title%"
            << QStringList{"../AC/DC - /./Back: In Bl\u00e4ck", "ACDC - /Back: In Bl\u00e4ck",
                           "ACDC - Back In Bl\u00e4ck.mp3"}
            << QStringList{"../Band - /./\u00dcn\u00efcode", "Band - /\u00dcn\u00efcode",
                           "Band - \u00dcn\u00efcode.flac"};
        // The bidirectional controls that would make the name read as another are not in the
        // name the rename makes.
        QTest::newRow("bidirectional controls")
            << "abc\u202Eevil\u2066x\u2069"
            << QStringList{"abc\u202Eevil\u2066x\u2069", "abc\u202Eevil\u2066x\u2069", "abcevilx.mp3"}
            << QStringList{"abc\u202Eevil\u2066x\u2069", "abc\u202Eevil\u2066x\u2069", "abcevilx.flac"};
        // The counter starts at 1 for each run; a file that isn't loaded takes no number.
        QTest::newRow("counter") << "%_counter%" << QStringList{"1", "1", "1.mp3"}
                                 << QStringList{"2", "2", "2.flac"};
        QTest::newRow("result too long")
            << "$repeat($repeat($repeat($repeat(z,100),100),100),100)" << QStringList{} << QStringList{};
    }
    void scriptOverFiles()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, mp3);
        QFETCH(QStringList, flac);
        if (!hasTool(QStringLiteral("flac")))
            MELO_SKIP_TOOL("flac is not installed (scripts/setup installs it)");
        const QStringList files = scriptFiles();
        QVERIFY(!files.isEmpty());
        const Run run = tagtool(QStringList{"script", pattern} + files);
        // The file that isn't audio fails the run, as in `read`.
        QVERIFY2(run.exitCode == 1, run.err.constData());
        QVERIFY(run.err.isEmpty());
        const QList<QByteArray> lines = run.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        const QList<QStringList> expected{mp3, {}, flac};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject result = QJsonDocument::fromJson(lines.at(i)).object();
            QCOMPARE(result.value("path").toString(), files.at(i));
            if (expected.at(i).isEmpty()) {
                QVERIFY2(!result.value("error").toString().isEmpty(), lines.at(i).constData());
                for (const char *key : {"text", "fileName", "cleanFileName"})
                    QVERIFY2(result.value(key).isNull(), key);
            } else {
                QVERIFY(result.value("error").isNull());
                const QStringList fields{result.value("text").toString(), result.value("fileName").toString(),
                                         result.value("cleanFileName").toString()};
                QCOMPARE(fields, expected.at(i));
            }
        }
    }

    void scriptParseError_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("position");
        QTest::newRow("bracket that closes nothing") << "abc]" << 4;
        QTest::newRow("quote not closed") << "a'b" << 3;
        QTest::newRow("name not closed") << "%artist" << 7;
        QTest::newRow("call not closed") << "$num(%track%,2" << 14;
    }
    void scriptParseError()
    {
        QFETCH(QString, pattern);
        QFETCH(int, position);
        const Run run = tagtool({"script", pattern, m_audio});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.isEmpty());
        const QRegularExpression errorLine(
            QStringLiteral("^Error %1: .*\\bposition %2\\b.*\n$").arg(ScriptSyntaxErrorTextId).arg(position));
        QVERIFY2(errorLine.match(QString::fromLocal8Bit(run.err)).hasMatch(), run.err.constData());
    }

    // A fresh folder holding two copies of the untagged MPEG file.
    QString editFolder(const QString &name)
    {
        const QString folder = m_dir.filePath(name);
        if (!QDir().mkpath(folder) || !QFile::copy(m_audio, folder + "/a.mp3")
            || !QFile::copy(m_audio, folder + "/b.mp3"))
            return {};
        return folder;
    }

    QList<QJsonObject> jsonLines(const QByteArray &out)
    {
        QList<QJsonObject> lines;
        for (const QByteArray &line : out.trimmed().split('\n'))
            lines.append(QJsonDocument::fromJson(line).object());
        return lines;
    }

    void editAndSave()
    {
        const QString folder = editFolder("edit-save");
        QVERIFY(!folder.isEmpty());
        const Run run = tagtool({"edit", folder, "--set", "Title=\u00dcber", "--save"});
        QCOMPARE(run.exitCode, 0);
        const QList<QJsonObject> lines = jsonLines(run.out);
        QCOMPARE(lines.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QString path = folder + (i == 0 ? "/a.mp3" : "/b.mp3");
            QCOMPARE(lines.at(i).value("path").toString(), path);
            QCOMPARE(lines.at(i).value("saved").toBool(), true);
            QVERIFY(lines.at(i).value("error").isNull());
            const QJsonObject title = lines.at(i).value("changed").toObject().value("Title").toObject();
            QCOMPARE(title.value("old").toArray(), QJsonArray());
            QCOMPARE(title.value("new").toArray(), QJsonArray({"\u00dcber"}));
            QCOMPARE(readReport(path).value("merged").toObject().value("Title").toArray(),
                     QJsonArray({"\u00dcber"}));
        }
        // A second edit replaces the value it wrote.
        const Run again = tagtool({"edit", folder, "--set", "Title=second", "--save"});
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(jsonLines(again.out)
                     .first()
                     .value("changed")
                     .toObject()
                     .value("Title")
                     .toObject()
                     .value("old")
                     .toArray(),
                 QJsonArray({"\u00dcber"}));
        QCOMPARE(readReport(folder + "/b.mp3").value("merged").toObject().value("Title").toArray(),
                 QJsonArray({"second"}));
    }

    // A value the file's tag formats cannot hold is never reported as stored: `write` names it
    // with what the file holds instead, `edit --save` in the file's line, and either exits 1;
    // what the file could take is stored. The file as our reader and mutagen read it holds
    // what the tool said.
    void valueNotStored_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QString>("item");      // the item of the value that may not be held
        QTest::addColumn<QString>("value");     // that value
        QTest::addColumn<QJsonArray>("stored"); // what the file holds of the item after the save
        const QString gain = QStringLiteral("-6.50 dB");
        const QStringList userText{"--set", "UserDefinedText=" + gain};
        const QStringList date{"--set", "ReleaseDate=1999-05-04"};
        for (const QString verb : {"write", "edit"}) {
            const QString as = QStringLiteral(" (%1)").arg(verb);
            QTest::newRow(qPrintable("user-defined text in FLAC" + as))
                << "flac" << verb << userText << "UserDefinedText" << gain << QJsonArray();
            QTest::newRow(qPrintable("user-defined text in Ogg" + as))
                << "ogg" << verb << userText << "UserDefinedText" << gain << QJsonArray();
            QTest::newRow(qPrintable("user-defined text in MPEG, held" + as))
                << "mp3" << verb << userText << "UserDefinedText" << gain << QJsonArray{gain};
            QTest::newRow(qPrintable("release date in WMA, the year kept" + as))
                << "wma" << verb << date << "ReleaseDate"
                << "1999-05-04" << QJsonArray{"1999"};
            QTest::newRow(qPrintable("a title stored beside" + as))
                << "flac" << verb << QStringList{"--set", "Title=Kept"} + userText << "UserDefinedText"
                << gain << QJsonArray();
        }
    }

    void valueNotStored()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, verb);
        QFETCH(QStringList, edits);
        QFETCH(QString, item);
        QFETCH(QString, value);
        QFETCH(QJsonArray, stored);
        if (!run(QStringLiteral("/usr/bin/python3"), {"-c", "import mutagen"}))
            MELO_SKIP_TOOL("python3-mutagen is not installed (scripts/setup installs it)");
        const QString folder = m_dir.filePath(QStringLiteral("not-stored-%1").arg(QTest::currentDataTag()));
        const QString path = folder + "/a." + suffix;
        QVERIFY(QDir().mkpath(folder));
        if (!encodeTone(path))
            MELO_SKIP_TOOL("an encoder is not installed (scripts/setup installs them)");
        QVERIFY(QFile::remove(path + ".wav")); // the encoder's source, no file of the folder's
        const bool held = stored == QJsonArray{value};
        const bool titleSet = edits.contains("Title=Kept");

        const Run saved =
            tagtool(verb == u"write" ? QStringList{"write", path} + edits
                                     : QStringList{"edit", folder} + edits + QStringList{"--save"});
        QVERIFY2(saved.exitCode == (held ? 0 : 1), saved.err.constData());
        if (verb == u"write") {
            // The value lost, and what the file holds instead, on the error line.
            const quint32 code =
                stored.isEmpty() ? TagToolValuesNotStoredNoneTextId : TagToolValuesNotStoredTextId;
            QCOMPARE(saved.err.contains("Error " + QByteArray::number(code) + ": "), !held);
            QCOMPARE(saved.err.contains(value.toUtf8()), !held);
            if (!held && !stored.isEmpty())
                QVERIFY2(saved.err.contains("\"" + stored.first().toString().toUtf8() + "\""),
                         saved.err.constData());
        } else {
            QVERIFY(saved.err.isEmpty());
            const QList<QJsonObject> lines = jsonLines(saved.out);
            QCOMPARE(lines.size(), 1);
            const QJsonObject &line = lines.first();
            QCOMPARE(line.value("saved").toBool(), true);
            QVERIFY(line.value("error").isNull());
            const QJsonObject changed = line.value("changed").toObject();
            if (held) {
                QVERIFY(line.value("notStored").isNull());
                QCOMPARE(changed.value(item).toObject().value("new").toArray(), stored);
            } else {
                const QJsonObject notStored = line.value("notStored").toObject();
                QCOMPARE(notStored.keys(), QStringList{item});
                QCOMPARE(notStored.value(item).toObject().value("set").toArray(), QJsonArray{value});
                QCOMPARE(notStored.value(item).toObject().value("stored").toArray(), stored);
                // Changed to what the file holds, or not at all.
                QCOMPARE(changed.contains(item), !stored.isEmpty());
                if (!stored.isEmpty())
                    QCOMPARE(changed.value(item).toObject().value("new").toArray(), stored);
            }
            QCOMPARE(changed.contains("Title"), titleSet);
        }

        const QJsonObject merged = readReport(path).value("merged").toObject();
        QCOMPARE(merged.value(item).toArray(), stored);
        if (titleSet)
            QCOMPARE(merged.value("Title").toArray(), QJsonArray{"Kept"});
        QString error;
        const QMap<QString, QString> values = mutagenTagValues(path, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const auto inMutagen = [&values](const QString &text) {
            return std::any_of(values.cbegin(), values.cend(),
                               [&text](const QString &v) { return v.contains(text); });
        };
        QCOMPARE(inMutagen(value), held);
        for (const QJsonValue &kept : stored)
            QVERIFY2(inMutagen(kept.toString()), qPrintable(QStringList(values.values()).join(u'|')));
        QCOMPARE(inMutagen("Kept"), titleSet);
    }

    // Under a low limit of open descriptors (a user's ulimit) an edit of a few hundred files
    // saves every one: the readers and writers hold no more than the process can spare, and
    // each thread starts only where its own descriptor can be had (GLib ends the process where
    // it cannot). A long title has each file written anew, and its new file, the old one's lock
    // and their folder stay open until it is put in place; a short album name is written in
    // place, and each file keeps its opening and folder until its batch is flushed. Down to 17,
    // no thread of Qt's own (which painted the progress, and whose descriptors nothing counted)
    // starts and ends the process.
    void editUnderLowDescriptorLimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("inPlace");
        const QString title(4000, u'x');
        QTest::newRow("written anew, 48") << 48 << "Title" << title << false;
        QTest::newRow("written anew, 32") << 32 << "Title" << title << false;
        QTest::newRow("in place, 48") << 48 << "Album" << "In place" << true;
        QTest::newRow("written anew, 17") << 17 << "Title" << title << false;
        QTest::newRow("in place, 18") << 18 << "Album" << "In place" << true;
    }

    void editUnderLowDescriptorLimit()
    {
        QFETCH(int, limit);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, inPlace);
        const QString folder = m_dir.filePath(QStringLiteral("low-limit-%1-%2").arg(limit).arg(field));
        QVERIFY(QDir().mkpath(folder));
        constexpr int files = 300;
        for (int i = 0; i < files; ++i)
            QVERIFY(QFile::copy(m_audio, folder + QStringLiteral("/%1.mp3").arg(i, 3, 10, QLatin1Char('0'))));
        // Saved once before, the files have room in their tags for a short value.
        if (inPlace)
            QCOMPARE(tagtool({"edit", folder, "--set", field + "=Before", "--save"}).exitCode, 0);
        const QString first = folder + QStringLiteral("/000.mp3");
        const std::optional<FileIdentity> before = fileIdentity(first);
        QVERIFY(before);
        const Run run = tagtool({"edit", folder, "--set", field + "=" + value, "--save"}, -1, limit, 240000);
        QVERIFY2(run.exitCode == 0, run.err.constData());
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(fileIdentity(first) == before, inPlace);
        const QList<QJsonObject> lines = jsonLines(run.out);
        QCOMPARE(lines.size(), files);
        for (const QJsonObject &line : lines)
            QVERIFY2(line.value("saved").toBool(), qPrintable(line.value("path").toString()));
        const Run read = tagtool({"read", folder});
        QCOMPARE(read.exitCode, 0);
        const QList<QJsonObject> readLines = jsonLines(read.out);
        QCOMPARE(readLines.size(), files);
        for (const QJsonObject &line : readLines)
            QCOMPARE(line.value("merged").toObject().value(field).toArray(), QJsonArray{value});
    }

    // A link that another user planted in a shared folder leads no edit into the user's own
    // folders: the file there is neither read nor saved, and both verbs name the link.
    void linkOfAnotherUserIsNotFollowed()
    {
        if (::geteuid() != 0)
            QSKIP("giving a link another owner needs root");
        const QString folder = m_dir.filePath("shared-t5");
        const QString secret = m_dir.filePath("private/secret.mp3");
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(m_dir.filePath("private")));
        QVERIFY(QFile::copy(m_audio, folder + "/a.mp3") && QFile::copy(m_audio, secret));
        const QString link = folder + "/more";
        QVERIFY(QFile::link(m_dir.filePath("private"), link));
        QVERIFY(::lchown(QFile::encodeName(link).constData(), 65534, 65534) == 0);
        const QByteArray before = contents(secret);

        const Run edit = tagtool({"edit", folder, "--set", "Album=Shared", "--save"});
        const QList<QJsonObject> lines = jsonLines(edit.out);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().value("path").toString(), folder + "/a.mp3");
        QCOMPARE(lines.first().value("saved").toBool(), true);
        QCOMPARE(contents(secret), before);
        const QByteArray named = "Error " + QByteArray::number(LinkNotFollowedTextId) + ": ";
        QVERIFY2(edit.err.contains(named) && edit.err.contains(QFile::encodeName(link)),
                 edit.err.constData());

        const Run read = tagtool({"read", folder});
        QCOMPARE(jsonLines(read.out).size(), 1);
        QVERIFY2(read.err.contains(named) && read.err.contains(QFile::encodeName(link)),
                 read.err.constData());
        QCOMPARE(read.exitCode, 1);
    }

    // A file that another program holds with a save's lock is waited for a short while, then
    // refused in words, and left as it was; once the lock goes, it is saved.
    void fileLockedByAnotherSaveIsRefused()
    {
        const QString path = copyOfAudio();
        const QByteArray before = contents(path);
        const int held = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(held >= 0);
        QCOMPARE(tryLockWholeFile(held, true), WholeFileLock::Taken);
        QElapsedTimer waited;
        waited.start();
        const Run refused = tagtool({"write", path, "--set", "Album=Locked"});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY(waited.elapsed() < 30000);
        QVERIFY2(refused.err.contains("Error " + QByteArray::number(FileBeingSavedTextId) + ": "),
                 refused.err.constData());
        QVERIFY2(refused.err.contains("being saved by another program"), refused.err.constData());
        QCOMPARE(contents(path), before);
        ::close(held);
        const Run saved = tagtool({"write", path, "--set", "Album=Unlocked"});
        QVERIFY2(saved.exitCode == 0, saved.err.constData());
        QCOMPARE(readReport(path).value("merged").toObject().value("Album").toArray(), QJsonArray{"Unlocked"});
    }

    // The change report names pictures only where they change, with both sides' size and hash.
    void editReportsPicturesThatChange()
    {
        const QString folder = editFolder("edit-pictures");
        QVERIFY(!folder.isEmpty());
        QCOMPARE(tagtool({"write", folder + "/a.mp3", "--picture", m_picture}).exitCode, 0);
        const Run title = tagtool({"edit", folder, "--set", "Title=X"});
        QCOMPARE(title.exitCode, 0);
        for (const QJsonObject &line : jsonLines(title.out))
            QCOMPARE(line.value("changed").toObject().keys(), QStringList({"Title"}));

        QImage image(3, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString other = m_pictures + "/edit-other.png";
        QVERIFY(image.save(other, "PNG"));
        const Run picture = tagtool({"edit", folder, "--picture", other});
        QCOMPARE(picture.exitCode, 0);
        const QList<QJsonObject> lines = jsonLines(picture.out);
        QCOMPARE(lines.size(), 2);
        const auto sha1 = [](const QString &path) {
            return QString::fromLatin1(
                QCryptographicHash::hash(contents(path), QCryptographicHash::Sha1).toHex());
        };
        const QJsonObject newPicture{
            {"item", "Artwork"}, {"key", "3:"}, {"size", int(contents(other).size())}, {"sha1", sha1(other)}};
        const QJsonObject a = lines.at(0).value("changed").toObject().value("Artwork").toObject();
        QCOMPARE(a.value("old").toArray().size(), 1);
        const QJsonObject oldPicture = a.value("old").toArray().first().toObject();
        QCOMPARE(oldPicture.value("size").toInt(), int(contents(m_picture).size()));
        QCOMPARE(oldPicture.value("sha1").toString(), sha1(m_picture));
        QCOMPARE(a.value("new").toArray(), QJsonArray({newPicture}));
        const QJsonObject b = lines.at(1).value("changed").toObject().value("Artwork").toObject();
        QCOMPARE(b.value("old").toArray(), QJsonArray());
        QCOMPARE(b.value("new").toArray(), QJsonArray({newPicture}));
    }

    void editUndoneLeavesFilesAlone()
    {
        const QString folder = editFolder("edit-undo");
        QVERIFY(!folder.isEmpty());
        QVERIFY(tagtool({"write", folder + "/a.mp3", "--set", "Title=kept"}).exitCode == 0);
        const QByteArray a = contents(folder + "/a.mp3");
        const QByteArray b = contents(folder + "/b.mp3");
        const Run run = tagtool({"edit", folder, "--set", "Title=X", "--undo", "--save"});
        QCOMPARE(run.exitCode, 0);
        const QList<QJsonObject> lines = jsonLines(run.out);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first().value("undone").toBool(), true);
        QCOMPARE(lines.first().value("saved").toBool(), false);
        QCOMPARE(lines.first().value("changed").toObject().value("Title").toObject().value("old").toArray(),
                 QJsonArray({"kept"}));
        QCOMPARE(contents(folder + "/a.mp3"), a);
        QCOMPARE(contents(folder + "/b.mp3"), b);
    }

    void editBadInput_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("error");
        QTest::addColumn<quint32>("code");
        QTest::newRow("no audio files") << "pictures" << QStringList{"--set", "Title=X"}
                                        << QByteArray("no audio files") << quint32(TagToolNoAudioFilesTextId);
        // The listing's own error, not an empty folder.
        QTest::newRow("missing folder") << "nowhere" << QStringList{"--set", "Title=X"}
                                        << QByteArray("nowhere") << quint32(FolderListFailedTextId);
        QTest::newRow("unknown item") << "edit-bad" << QStringList{"--set", "Nonsense=X"}
                                      << QByteArray("no item type") << quint32(TagToolUnknownItemTypeTextId);
    }
    void editBadInput()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, options);
        QFETCH(QByteArray, error);
        QFETCH(quint32, code);
        if (folder == u"edit-bad" && !QFileInfo::exists(m_dir.filePath(folder)))
            QVERIFY(!editFolder(folder).isEmpty());
        const Run run = tagtool(QStringList{"edit", m_dir.filePath(folder)} + options);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(error), run.err.constData());
        QVERIFY2(run.err.contains("Error " + QByteArray::number(code) + ": "), run.err.constData());
    }

    // What the window's load reports reaches the tool's user: every file of a folder of more
    // than 5,000 is loaded (the window's question is not asked), and files that cannot be read
    // are named on standard error with their count, never taken for an empty folder.
    void editLoadReport_data()
    {
        QTest::addColumn<int>("audioFiles");
        QTest::addColumn<int>("damagedFiles");
        QTest::newRow("5,001 files") << 5001 << 0;
        QTest::newRow("none readable") << 0 << 2;
        QTest::newRow("one of two readable") << 1 << 1;
    }
    void editLoadReport()
    {
        QFETCH(int, audioFiles);
        QFETCH(int, damagedFiles);
        const QString folder =
            m_dir.filePath(QStringLiteral("edit-load-%1-%2").arg(audioFiles).arg(damagedFiles));
        QVERIFY(QDir().mkpath(folder));
        // Written, not copied: QFile::copy takes milliseconds a file.
        const QByteArray audio = contents(m_audio);
        for (int i = 0; i < audioFiles; ++i) {
            QFile file(folder + QStringLiteral("/%1.mp3").arg(i, 4, 10, QLatin1Char('0')));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(audio) == audio.size());
        }
        for (int i = 0; i < damagedFiles; ++i) {
            QFile damaged(folder + QStringLiteral("/damaged%1.flac").arg(i));
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            damaged.write("fLaC but nothing after it");
        }
        const Run run = tagtool({"edit", folder, "--set", "Title=X"});
        QCOMPARE(jsonLines(run.out.isEmpty() ? QByteArray("{}") : run.out).size(), std::max(audioFiles, 1));
        if (audioFiles > 0)
            QCOMPARE(jsonLines(run.out)
                         .last()
                         .value("changed")
                         .toObject()
                         .value("Title")
                         .toObject()
                         .value("new")
                         .toArray(),
                     QJsonArray({"X"}));
        QCOMPARE(run.exitCode, damagedFiles == 0 ? 0 : 1);
        QVERIFY2(!run.err.contains("no audio files"), run.err.constData());
        for (int i = 0; i < damagedFiles; ++i)
            QVERIFY2(run.err.contains(QStringLiteral("damaged%1.flac").arg(i).toUtf8()), run.err.constData());
        if (damagedFiles > 0) {
            QVERIFY2(run.err.contains(QStringLiteral("%1 of %2 files added, %3 left out as not readable")
                                          .arg(audioFiles)
                                          .arg(audioFiles + damagedFiles)
                                          .arg(damagedFiles)
                                          .toUtf8()),
                     run.err.constData());
        }
    }

    // A file not saved is reported with the reason the window gives: the error its save
    // logged, with the system's words for it, not only its name.
    void editFileNotSaved_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("file system refuses the write") << "immutable";
        QTest::newRow("no room for the new files") << "room";
    }
    void editFileNotSaved()
    {
        QFETCH(QString, cause);
        const QString folder = editFolder("edit-" + cause);
        QVERIFY(!folder.isEmpty());
        const QString locked = folder + "/b.mp3";
        const QByteArray before = contents(locked);
        Run run;
        QString reason;
        if (cause == u"immutable") {
            if (QProcess::execute("chattr", {"+i", locked}) != 0)
                MELO_SKIP_TOOL("chattr +i is not available here");
            run = tagtool({"edit", folder, "--set", "Title=X", "--save"});
            QProcess::execute("chattr", {"-i", locked});
            reason = qt_error_string(EPERM);
        } else {
            // A title that no padding holds: each file is written anew, past the size limit.
            run = tagtool({"edit", folder, "--set", "Title=" + QString(5000, u'x'), "--save"},
                          before.size() + 1000);
            reason = qt_error_string(EFBIG);
        }
        QCOMPARE(run.exitCode, 1);
        const QList<QJsonObject> lines = jsonLines(run.out);
        QCOMPARE(lines.size(), 2);
        // Each line comes as its file's save ends: the one not written first.
        for (const QJsonObject &line : lines) {
            if (line.value("path").toString().endsWith("/a.mp3"))
                QCOMPARE(line.value("saved").toBool(), cause == u"immutable");
        }
        for (const QJsonObject &line : lines) {
            if (line.value("saved").toBool())
                continue;
            const QString path = line.value("path").toString();
            const QString error = line.value("error").toString();
            QVERIFY2(error.contains(path) && error.contains(reason), qPrintable(error));
            QVERIFY2(!error.contains(path == locked ? "a.mp3" : "b.mp3"), qPrintable(error));
        }
        QCOMPARE(contents(locked), before);
        if (cause == u"immutable") {
            QCOMPARE(readReport(folder + "/a.mp3").value("merged").toObject().value("Title").toArray(),
                     QJsonArray({"X"}));
        }
    }

    // An ID3v2 tag whose frame runs past the tag: `read` names the damage beside the values
    // before it, and no save writes the file, the program's loading and saving included; the
    // file is left byte for byte, and the file beside it is saved.
    void damagedTagNamedAndNeverSaved_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("write") << QStringList{"write", "%file", "--set", "Title=New"};
        QTest::newRow("edit and save") << QStringList{"edit", "%folder", "--set", "Title=New", "--save"};
        QTest::newRow("edit, save all")
            << QStringList{"edit", "%folder", "--set", "Genre=Jazz", "--save-all"};
    }
    void damagedTagNamedAndNeverSaved()
    {
        QFETCH(QStringList, command);
        const QString folder =
            editFolder(QStringLiteral("damaged-%1").arg(QTest::currentDataTag()).replace(u' ', u'-'));
        QVERIFY(!folder.isEmpty());
        const QString path = folder + "/a.mp3";
        QCOMPARE(
            tagtool({"write", path, "--set", "Title=Old", "--set", "Album=Album", "--set", "Artist=Artist"})
                .exitCode,
            0);
        QByteArray bytes = contents(path);
        const qsizetype album = bytes.indexOf("TALB");
        QVERIFY(album > 0 && album < 200);
        bytes.replace(album + 4, 4, QByteArray("\x7F\x7F\x7F\x7F", 4));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        }

        const Run read = tagtool({"read", path});
        QCOMPARE(read.exitCode, 1);
        const QJsonObject report = QJsonDocument::fromJson(read.out).object();
        QVERIFY2(report.value("error").toString().contains("runs past the end of the tag"),
                 qPrintable(report.value("error").toString()));
        QCOMPARE(report.value("merged").toObject().value("Title").toArray(), QJsonArray{"Old"});

        for (QString &word : command)
            word.replace(QStringLiteral("%file"), path).replace(QStringLiteral("%folder"), folder);
        const Run run = tagtool(command);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(contents(path), bytes);
        if (command.first() == u"write") {
            QVERIFY2(run.err.contains("not read whole"), run.err.constData());
            return;
        }
        // The load names the file, and so does its save.
        QVERIFY2(run.err.contains("not read whole"), run.err.constData());
        const QList<QJsonObject> lines = jsonLines(run.out);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).value("saved").toBool(), false);
        QVERIFY2(lines.at(0).value("error").toString().contains("not read whole"),
                 qPrintable(lines.at(0).value("error").toString()));
        QCOMPARE(lines.at(1).value("saved").toBool(), true);
    }

    // A FLAC file with another program's ID3v2 tag in front holding a title, an artist and a
    // private frame, which has no field in a Vorbis comment: after a save that sets or clears
    // the title and the artist the ID3v2 tag holds the private frame alone, so no old value
    // comes back, in our reading and in mutagen's.
    void looseTagKeepsOnlyWhatHasNoOtherHome_data()
    {
        QTest::addColumn<QStringList>("edits");
        // mutagen's "key=value" of the artist and title in the Vorbis comment
        QTest::addColumn<QStringList>("vorbis");
        QTest::newRow("title set") << QStringList{"--set", "Title=New"}
                                   << QStringList{"artist=Old artist", "title=New"};
        QTest::newRow("title and artist cleared")
            << QStringList{"--clear", "Title", "--clear", "Artist"} << QStringList{};
    }
    void looseTagKeepsOnlyWhatHasNoOtherHome()
    {
        QFETCH(QStringList, edits);
        QFETCH(QStringList, vorbis);
        if (!hasTool(QStringLiteral("flac")) || !run(QStringLiteral("/usr/bin/python3"), {"-c", "import mutagen"}))
            MELO_SKIP_TOOL("flac or python3-mutagen is not installed (scripts/setup installs them)");
        const QString path = m_dir.filePath(QStringLiteral("loose%1.flac").arg(++m_copies));
        QVERIFY(run(QStringLiteral("flac"),
                    {"-s", "--force-raw-format", "--endian=little", "--sign=signed", "--channels=1", "--bps=16",
                     "--sample-rate=44100", "-o", path, m_dir.filePath("silence.raw")}));
        const char *const tagScript = R"PY(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, PRIV
t = ID3()
t.add(TIT2(encoding=3, text='Old'))
t.add(TPE1(encoding=3, text='Old artist'))
t.add(PRIV(owner='melo.test', data=b'private'))
t.save(sys.argv[1])
)PY";
        QVERIFY(run(QStringLiteral("/usr/bin/python3"), {"-c", tagScript, path}));
        const QString audio = audioMd5(path);

        const Run write = tagtool(QStringList{"write", path} + edits);
        QVERIFY2(write.exitCode == 0, write.err.constData());

        const QJsonObject report = readReport(path);
        QVERIFY2(report.value("error").isNull(), qPrintable(report.value("error").toString()));
        const QJsonArray id3v2 = report.value("tags").toObject().value("Id3v2").toArray();
        QCOMPARE(id3v2.size(), 1);
        QCOMPARE(id3v2.first().toObject().value("key").toString(), QStringLiteral("melo.test"));
        // Our reading shows what mutagen reads in the Vorbis comment, and nothing else.
        const QJsonObject merged = report.value("merged").toObject();
        QStringList shown;
        for (const char *item : {"Artist", "Title"}) {
            for (const QJsonValue &value : merged.value(item).toArray())
                shown.append(QString::fromLatin1(item).toLower() + u'=' + value.toString());
        }
        QCOMPARE(shown, vorbis);

        const char *const readScript = R"PY(
import sys
from mutagen.id3 import ID3
from mutagen.flac import FLAC
print(' '.join(sorted(ID3(sys.argv[1]).keys())))
for k, v in sorted((FLAC(sys.argv[1]).tags or [])):
    if k.lower() in ('artist', 'title'):
        print(k.lower() + '=' + v)
)PY";
        QByteArray out;
        QVERIFY(run(QStringLiteral("/usr/bin/python3"), {"-c", readScript, path}, &out));
        QStringList lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.takeFirst(), QStringLiteral("PRIV:melo.test:private"));
        QCOMPARE(lines, vorbis);
        QCOMPARE(audioMd5(path), audio);
    }

    // A WAVE file whose INFO list and ID3v2 chunk each hold an artist: a save of the genre, by
    // `write` and by `edit --save`, leaves the INFO list its own artist and the ID3v2 chunk its
    // own first, in our reading and in mutagen's.
    void oneValueTagKeepsItsOwn_data()
    {
        QTest::addColumn<bool>("folderEdit");
        QTest::newRow("write") << false;
        QTest::newRow("edit --save") << true;
    }
    void oneValueTagKeepsItsOwn()
    {
        QFETCH(bool, folderEdit);
        if (!hasTool(QStringLiteral("ffmpeg")) || !run(QStringLiteral("/usr/bin/python3"), {"-c", "import mutagen"}))
            MELO_SKIP_TOOL("ffmpeg or python3-mutagen is not installed (scripts/setup installs them)");
        const QString folder = m_dir.filePath(QStringLiteral("own%1").arg(++m_copies));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/own.wav");
        QVERIFY(run(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "lavfi", "-i", "sine=duration=0.2", "-metadata",
                                               "artist=Ainfo", path}));
        const char *const tagScript = "import sys\nfrom mutagen.wave import WAVE\nfrom mutagen.id3 import TPE1\n"
                                      "f = WAVE(sys.argv[1])\nf.add_tags()\n"
                                      "f.tags.add(TPE1(encoding=3, text=['Aid3']))\nf.save()\n";
        QVERIFY(run(QStringLiteral("/usr/bin/python3"), {"-c", tagScript, path}));

        const Run save = folderEdit ? tagtool({"edit", folder, "--set", "Genre=Jazz", "--save"})
                                    : tagtool({"write", path, "--set", "Genre=Jazz"});
        QVERIFY2(save.exitCode == 0, save.err.constData());

        const QJsonObject tags = readReport(path).value("tags").toObject();
        const auto artists = [&tags](const char *tagType) {
            QStringList values;
            for (const QJsonValue &item : tags.value(QLatin1String(tagType)).toArray()) {
                if (item.toObject().value("item").toString() == QLatin1String("Artist"))
                    values.append(item.toObject().value("value").toString());
            }
            return values;
        };
        QCOMPARE(artists("RiffInfo"), QStringList{"Ainfo"});
        // The ID3v2 chunk, which holds several, shows its own first.
        QCOMPARE(artists("Id3v2").value(0), QStringLiteral("Aid3"));
        QByteArray out;
        QVERIFY(run(QStringLiteral("/usr/bin/python3"),
                    {"-c", "import sys, mutagen\nprint(mutagen.File(sys.argv[1]).tags['TPE1'].text[0])", path}, &out));
        QCOMPARE(QString::fromUtf8(out).trimmed(), QStringLiteral("Aid3"));
    }

    // `tagtool identify` over a folder named "Artist - Album (Year)" whose files are named
    // "NN - Title": a line per file in path order, each in the folder's one album group, the
    // online stage left out and said so, and nothing written to the files.
    void identifyFolder()
    {
        const QString folder = m_dir.filePath(QStringLiteral("identify/Lumens - Quiet Hours (2001)"));
        QVERIFY(QDir().mkpath(folder));
        QStringList files;
        for (int i = 1; i <= 4; ++i) {
            files.append(folder + QStringLiteral("/0%1 - Song Number %1.mp3").arg(i));
            QVERIFY(QFile::copy(m_audio, files.last()));
        }
        QVERIFY(tagtool({"write", files.first(), "--set", "Title=song number 1"}).exitCode == 0);
        QList<QByteArray> before;
        for (const QString &file : std::as_const(files))
            before.append(contents(file));

        const Run run = tagtool({"identify", folder});
        QCOMPARE(run.exitCode, 0);
        const QList<QJsonObject> lines = jsonLines(run.out);
        QCOMPARE(lines.size(), files.size());
        for (qsizetype i = 0; i < files.size(); ++i) {
            QCOMPARE(lines.at(i).value("path").toString(), files.at(i));
            QCOMPARE(lines.at(i).value("onlineLookup").toBool(true), false);
            QCOMPARE(lines.at(i).value("group").toObject().value("index").toInt(-1), 0);
            const QJsonObject track =
                lines.at(i).value("identified").toObject().value("trackNumber").toObject();
            QCOMPARE(track.value("value").toInt(), int(i) + 1);
            QCOMPARE(track.value("confidence").toString(), QStringLiteral("strong"));
            QVERIFY(lines.at(i).value("working").isObject());
            QCOMPARE(contents(files.at(i)), before.at(i));
        }
    }

    // `tagtool identify` over collections named as real ones are, in the user's music folder
    // (which is no artist): the word lists must be loaded for disc sub-folders and
    // compilations to read right. Each row is a folder of files (paths relative to the music
    // folder) and, per file, "artist|album|title|track|disc" as identified.
    void identifyLayouts_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("disc sub-folders")
            << QStringList{"Lumens/Quiet Hours/Disc 1/01 - Amber", "Lumens/Quiet Hours/Disc 1/02 - Birch",
                           "Lumens/Quiet Hours/Disc 1/03 - Cedar", "Lumens/Quiet Hours/Disc 1/04 - Dune",
                           "Lumens/Quiet Hours/Disc 2/01 - Ember", "Lumens/Quiet Hours/Disc 2/02 - Fjord",
                           "Lumens/Quiet Hours/Disc 2/03 - Grove", "Lumens/Quiet Hours/Disc 2/04 - Harbour"}
            << QStringList{"Lumens|Quiet Hours|Amber|1|1", "Lumens|Quiet Hours|Birch|2|1",
                           "Lumens|Quiet Hours|Cedar|3|1", "Lumens|Quiet Hours|Dune|4|1",
                           "Lumens|Quiet Hours|Ember|1|2", "Lumens|Quiet Hours|Fjord|2|2",
                           "Lumens|Quiet Hours|Grove|3|2", "Lumens|Quiet Hours|Harbour|4|2"};
        QTest::newRow("numbered compilation")
            << QStringList{"Various Artists - Summer Hits/01. Lumens - Amber",
                           "Various Artists - Summer Hits/02. Orchid Hall - Birch",
                           "Various Artists - Summer Hits/03. The Tarns - Cedar",
                           "Various Artists - Summer Hits/04. Velvet Moss - Dune"}
            << QStringList{"Lumens|Summer Hits|Amber|1|", "Orchid Hall|Summer Hits|Birch|2|",
                           "The Tarns|Summer Hits|Cedar|3|", "Velvet Moss|Summer Hits|Dune|4|"};
        QTest::newRow("version phrases")
            << QStringList{"Lumens - Quiet Hours/01 - Northern Lights (Radio Edit)",
                           "Lumens - Quiet Hours/02 - Tides (Acoustic Version)",
                           "Lumens - Quiet Hours/03 - Harbour", "Lumens - Quiet Hours/04 - Grove"}
            << QStringList{"Lumens|Quiet Hours|Northern Lights (Radio Edit)|1|",
                           "Lumens|Quiet Hours|Tides (Acoustic Version)|2|", "Lumens|Quiet Hours|Harbour|3|",
                           "Lumens|Quiet Hours|Grove|4|"};
    }

    void identifyLayouts()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, expected);
        // The tool runs with a home of its own, without XDG's user-dirs file: ~/Music.
        const QString home = m_dir.filePath(QStringLiteral("home-") + QTest::currentDataTag());
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            if (oldConfig.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", oldConfig);
        });
        const QString music = home + QStringLiteral("/Music");
        const QString root = music + u'/' + files.first().section(u'/', 0, 0);
        QStringList paths;
        for (const QString &file : std::as_const(files)) {
            paths.append(music + u'/' + file + QStringLiteral(".mp3"));
            QVERIFY(QDir().mkpath(QFileInfo(paths.last()).path()));
            QVERIFY(QFile::copy(m_audio, paths.last()));
        }
        const Run run = tagtool({"identify", root});
        QCOMPARE(run.exitCode, 0);
        QMap<QString, QString> found;
        for (const QJsonObject &line : jsonLines(run.out)) {
            const QJsonObject values = line.value("identified").toObject();
            QStringList fields;
            for (const char *field : {"artist", "album", "title", "trackNumber", "discNumber"}) {
                const QJsonValue value = values.value(QLatin1String(field)).toObject().value("value");
                fields.append(value.isDouble() ? QString::number(value.toInt()) : value.toString());
            }
            found.insert(line.value("path").toString(), fields.join(u'|'));
        }
        QStringList actual;
        for (const QString &path : std::as_const(paths))
            actual.append(found.value(path, QStringLiteral("(no line)")));
        QCOMPARE(actual, expected);
    }

    // The tool beside an application package whose data table is missing or empty stops at
    // start and names the table, instead of identifying with an empty list.
    void incompletePackage_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("remove"); // else emptied down to its header line
        QTest::newRow("empty word list") << "articles.csv" << false;
        QTest::newRow("missing word list") << "discNumberWords.csv" << true;
        QTest::newRow("missing version phrases") << "versionPhrases.csv" << true;
    }

    void incompletePackage()
    {
        QFETCH(QString, table);
        QFETCH(bool, remove);
        const QString rcc = QStringLiteral("/usr/lib/qt6/libexec/rcc");
        if (!QFileInfo::exists(rcc))
            MELO_SKIP_TOOL("Qt's resource compiler is not installed");
        const QString bin = QFileInfo(QStringLiteral(MELO_TAGTOOL)).path();
        const QString dir = m_dir.filePath(QStringLiteral("incomplete-") + QTest::currentDataTag());
        QVERIFY(QDir().mkpath(dir + "/package/data"));
        for (const char *name : {"libcore.rcc", "libtagging.rcc", "libgui.rcc", "tagtool.rcc"})
            QVERIFY(QFile::copy(bin + u'/' + QLatin1String(name), dir + u'/' + QLatin1String(name)));
        QVERIFY(QFile::copy(QStringLiteral(MELO_TAGTOOL), dir + "/tagtool"));

        // The application's own package again, with the one table changed.
        QVERIFY(QResource::registerResource(bin + "/melotaxonic.rcc", "/original"));
        const auto unregister =
            qScopeGuard([&bin] { QResource::unregisterResource(bin + "/melotaxonic.rcc", "/original"); });
        QString qrc = "<RCC><qresource>";
        QDirIterator it(":/original", QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString source = it.next();
            const QString relative = source.mid(QStringLiteral(":/original/").size());
            const QString target = dir + "/package/" + relative;
            QVERIFY(QDir().mkpath(QFileInfo(target).path()));
            QFile in(source);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QByteArray bytes = in.readAll();
            if (relative == "data/" + table) {
                if (remove)
                    continue;
                bytes = bytes.left(bytes.indexOf('\n') + 1);
            }
            QFile out(target);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
            qrc += QStringLiteral("<file>%1</file>").arg(relative.toHtmlEscaped());
        }
        qrc += "</qresource></RCC>";
        QFile list(dir + "/package/package.qrc");
        QVERIFY(list.open(QIODevice::WriteOnly) && list.write(qrc.toUtf8()) > 0);
        list.close();
        QCOMPARE(QProcess::execute(
                     rcc, {"--binary", "-o", dir + "/melotaxonic.rcc", dir + "/package/package.qrc"}),
                 0);

        QProcess process;
        process.setWorkingDirectory(dir);
        process.start(dir + "/tagtool", {"identify", m_dir.path()});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 1);
        const QByteArray err = process.readAllStandardError();
        QVERIFY2(err.contains(QByteArray::number(DataTableMissingTextId))
                     && err.contains(":/app/data/" + table.toUtf8()),
                 err.constData());
        QVERIFY(process.readAllStandardOutput().isEmpty());
    }

    // `tagtool identify` over an album tagged well by hand, offline and against a service that
    // confirms the files' values but two titles: the update holds only those two titles, in
    // the identification's letter case (words written with capitals keep them); comments,
    // lyrics, addresses, ReplayGain texts, encoders and the names the files hold are left as
    // they are.
    void identifyTaggedAlbum_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("offline") << false;
        QTest::newRow("service") << true;
    }
    void identifyTaggedAlbum()
    {
        QFETCH(bool, online);
        if (const QString missing = missingTaggedAlbumTool(); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        const QString home = m_dir.filePath(QStringLiteral("tagged-home-") + QTest::currentDataTag());
        const QString folder = home + QStringLiteral("/Music/") + taggedAlbumFolderName();
        QVERIFY(makeTaggedAlbum(folder));
        QList<QByteArray> before;
        for (const TaggedAlbumTrack &track : taggedAlbumTracks())
            before.append(contents(QDir(folder).filePath(track.fileName)));

        TestHttpServer service;
        int lookups = 0;
        service.handler = [&lookups](const TestHttpServer::Request &request) {
            TestHttpServer::Response response;
            response.headers = {{"Content-Type", "application/xml; charset=UTF-8"}};
            if (request.body.contains("\"677aff2d\"")) {
                ++lookups;
                response.body = taggedAlbumLookupReply(request.body);
            } else {
                response.body = "<?xml version=\"1.0\"?><r><s c=\"0\" t=\"7\"/><d/></r>";
            }
            return response;
        };
        QVERIFY(service.start());
        QStringList arguments{"identify", folder};
        if (online)
            arguments += {"--service", service.url(QStringLiteral("/service/api.php")).toString()};
        // The service answers in this process: its events run while the tool does.
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home);
        environment.insert("XDG_CONFIG_HOME", home + "/.config");
        process.setProcessEnvironment(environment);
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(QStringLiteral(MELO_TAGTOOL), arguments);
        QVERIFY(finished.wait(240000));
        const QByteArray out = process.readAllStandardOutput();
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 process.readAllStandardError().constData());
        QCOMPARE(lookups, online ? 1 : 0);

        QMap<QString, QJsonObject> working;
        for (const QJsonObject &line : jsonLines(out))
            working.insert(QFileInfo(line.value("path").toString()).fileName(),
                           line.value("working").toObject());
        QCOMPARE(working.size(), taggedAlbumTracks().size());
        const QStringList styled{"", "Whole Lotta Rosie (Live at the BBC)", "", "High Voltage (BBC Session)"};
        for (qsizetype i = 0; i < taggedAlbumTracks().size(); ++i) {
            const QString &name = taggedAlbumTracks().at(i).fileName;
            const QJsonObject expected = online && !styled.at(i).isEmpty()
                ? QJsonObject{{"Title", QJsonArray{styled.at(i)}}}
                : QJsonObject();
            QVERIFY2(
                working.value(name) == expected,
                qPrintable(name + ": " + QJsonDocument(working.value(name)).toJson(QJsonDocument::Compact)));
            QCOMPARE(contents(QDir(folder).filePath(name)), before.at(i));
        }
    }

    void identifyBadInput_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("error");
        QTest::addColumn<quint32>("code");
        QTest::newRow("folder without audio files")
            << QStringList{"identify", "pictures"} << QByteArray("no audio files")
            << quint32(TagToolNoAudioFilesTextId);
        QTest::newRow("missing folder") << QStringList{"identify", "nowhere"} << QByteArray("no audio files")
                                        << quint32(TagToolNoAudioFilesTextId);
    }
    void identifyBadInput()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, error);
        QFETCH(quint32, code);
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            if (!arguments.at(i).startsWith(u'-'))
                arguments[i] = m_dir.filePath(arguments.at(i));
        }
        const Run run = tagtool(arguments);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains(error), run.err.constData());
        QVERIFY2(run.err.contains("Error " + QByteArray::number(code) + ": "), run.err.constData());
    }

    void usage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("read without files") << QStringList{"read"};
        QTest::newRow("write without a file") << QStringList{"write"};
        QTest::newRow("script without files") << QStringList{"script", "%title%"};
        QTest::newRow("script without a pattern") << QStringList{"script"};
        QTest::newRow("edit without options") << QStringList{"edit", "folder"};
        QTest::newRow("identify without paths") << QStringList{"identify"};
        QTest::newRow("unknown command") << QStringList{"erase", "x.mp3"};
    }
    void usage()
    {
        QFETCH(QStringList, arguments);
        const Run run = tagtool(arguments);
        QCOMPARE(run.exitCode, 2);
        // What is wrong, then how the tool is used.
        QVERIFY2(run.err.startsWith("Error "), run.err.constData());
        QVERIFY(run.err.contains("Usage: tagtool read"));
        QVERIFY(run.out.isEmpty());
    }

    // Options a verb does not know, or without their value, are bad usage: exit status 2 with
    // the reason, and nothing done. "--" ends the options, so that a name may start with "-".
    void badUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<quint32>("code");
        QTest::newRow("read, unknown option")
            << QStringList{"read", "--frobnicate", "a.mp3"} << quint32(TagToolUnknownOptionTextId);
        QTest::newRow("write, unknown option")
            << QStringList{"write", "a.mp3", "--frobnicate", "x"} << quint32(TagToolUnknownOptionTextId);
        QTest::newRow("write, short unknown option")
            << QStringList{"write", "a.mp3", "-x"} << quint32(TagToolUnknownOptionTextId);
        QTest::newRow("write, not an assignment")
            << QStringList{"write", "a.mp3", "--set", "Title"} << quint32(TagToolNotAnAssignmentTextId);
        QTest::newRow("write, missing argument")
            << QStringList{"write", "a.mp3", "--clear"} << quint32(TagToolMissingArgumentTextId);
        QTest::newRow("edit, no edit")
            << QStringList{"edit", "folder", "--save"} << quint32(TagToolNoEditsTextId);
        QTest::newRow("edit, unknown option") << QStringList{"edit", "folder", "--set", "Title=X", "--fast"}
                                              << quint32(TagToolUnknownOptionTextId);
        QTest::newRow("identify, service without address")
            << QStringList{"identify", "a.mp3", "--service"} << quint32(TagToolMissingArgumentTextId);
        QTest::newRow("identify, unknown option")
            << QStringList{"identify", "--fast", "a.mp3"} << quint32(TagToolUnknownOptionTextId);
    }
    void badUsage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(quint32, code);
        const QString path = m_dir.filePath("usage.mp3");
        QVERIFY(writeBytes(QFile::encodeName(path), "not audio"));
        for (QString &argument : arguments) {
            if (argument == u"a.mp3")
                argument = path;
        }
        const Run run = tagtool(arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.err.contains("Error " + QByteArray::number(code) + ": "), run.err.constData());
        QCOMPARE(contents(path), QByteArray("not audio"));
    }

    void doubleDashEndsOptions()
    {
        const QString folder = m_dir.filePath("dash");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(m_audio, folder + "/-song.mp3"));
        QProcess process;
        process.setWorkingDirectory(folder);
        process.start(QStringLiteral(MELO_TAGTOOL), {"write", "--set", "Title=Dash", "--", "-song.mp3"});
        QVERIFY(process.waitForFinished(60000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
        process.start(QStringLiteral(MELO_TAGTOOL), {"read", "--", "-song.mp3"});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QJsonObject report = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        QCOMPARE(report.value("merged").toObject().value("Title").toArray(), QJsonArray{"Dash"});
    }

    // A folder the tool cannot list (deeper than the system lets a path name), a file it cannot
    // read there, files whose names are not valid UTF-8 and files with an upper-case suffix:
    // `read` and `edit` report what they could not reach, on a line each, and exit 1; every
    // other file is read, the file literally named with U+FFFD as itself.
    void unreachableFilesAreReported()
    {
        const QString top = m_dir.filePath("unreachable");
        QVERIFY(QDir().mkpath(top));
        const auto removeAll = qScopeGuard([&] { QProcess::execute("rm", {"-rf", top}); });
        const QByteArray audio = contents(m_audio);
        const QByteArray base = QFile::encodeName(top) + '/';
        QVERIFY(writeBytes(base + "LOUD.MP3", audio));
        QVERIFY(writeBytes(base + "Caf\xe9.mp3", audio));
        QVERIFY(writeBytes(base + "Caf\xe8.mp3", audio));
        QVERIFY(writeBytes(QFile::encodeName(top + QStringLiteral("/Caf\uFFFD.mp3")), audio));
        QCOMPARE(::mkdir((base + "\x83\x7d").constData(), 0755), 0);
        QVERIFY(writeBytes(base + "\x83\x7d/in.mp3", audio));
        const QString deep = makeDeepFolder(top, 4200);
        QVERIFY(!deep.isEmpty());
        const QString reason = QString::fromLocal8Bit(strerror(ENAMETOOLONG));
        const QByteArray notUtf8 = "its name is not valid UTF-8";

        const Run read = tagtoolBytes({"read", QFile::encodeName(top)});
        QCOMPARE(read.exitCode, 1);
        QStringList paths;
        for (const QJsonObject &line : jsonLines(read.out)) {
            QVERIFY(line.value("error").isNull());
            paths.append(QFileInfo(line.value("path").toString()).fileName());
        }
        QCOMPARE(paths, (QStringList{"Caf\uFFFD.mp3", "LOUD.MP3"}));
        const QList<QByteArray> errors = read.err.trimmed().split('\n');
        QCOMPARE(errors.size(), 4);
        const QByteArray unreachable = "Error " + QByteArray::number(FileUnreachableTextId) + ": ";
        const QByteArray unlisted = "Error " + QByteArray::number(FolderListFailedTextId) + ": ";
        QVERIFY2(read.err.contains(unreachable + "Cannot reach " + base + "Caf\\xE8.mp3: " + notUtf8),
                 read.err.constData());
        QVERIFY2(read.err.contains(unreachable + "Cannot reach " + base + "Caf\\xE9.mp3: " + notUtf8),
                 read.err.constData());
        QVERIFY2(read.err.contains(unlisted + "Cannot list the folder " + base + "\\x83}: " + notUtf8),
                 read.err.constData());
        QVERIFY2(read.err.contains(reason.toUtf8()), read.err.constData());
        // The folder past 4,096 bytes named whole: its path ends where a name ends.
        const QByteArray prefix = unlisted + "Cannot list the folder ";
        const qsizetype end = read.err.indexOf(": " + reason.toUtf8());
        const qsizetype at = read.err.lastIndexOf(prefix + QFile::encodeName(top) + '/', end);
        QVERIFY2(at >= 0 && end > at, read.err.constData());
        const QByteArray named = read.err.mid(at + prefix.size(), end - at - prefix.size());
        QVERIFY2(named.size() >= 4096, named.right(80).constData());
        const QByteArray whole = QFile::encodeName(deep);
        QVERIFY2(whole == named || whole.startsWith(named + '/'), named.right(80).constData());

        // The window's load road says the same, and counts the files it could not name.
        const Run edit = tagtoolBytes({"edit", QFile::encodeName(top), "--set", "Title=X"});
        QCOMPARE(edit.exitCode, 1);
        QCOMPARE(jsonLines(edit.out).size(), 2);
        QVERIFY2(edit.err.contains(unreachable + "Cannot reach " + base + "Caf\\xE9.mp3: " + notUtf8),
                 edit.err.constData());
        QVERIFY2(edit.err.contains(reason.toUtf8()), edit.err.constData());
        QVERIFY2(edit.err.contains("2 of 4 files added, 2 left out as not readable"), edit.err.constData());
    }

    // A pipe named like an audio file, named or met in a folder, is named as no regular file by
    // every verb, which goes on with the rest: nothing waits for a writer of the pipe.
    void pipeIsNamedNotRead_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("read") << QStringList{"read", "PIPE", "FILE"};
        QTest::newRow("read a folder") << QStringList{"read", "FOLDER"};
        QTest::newRow("write") << QStringList{"write", "PIPE", "--set", "Title=X"};
        QTest::newRow("script") << QStringList{"script", "%title%", "PIPE", "FILE"};
        QTest::newRow("identify") << QStringList{"identify", "PIPE", "FILE"};
        QTest::newRow("edit a folder") << QStringList{"edit", "FOLDER", "--set", "Title=X", "--save"};
    }
    void pipeIsNamedNotRead()
    {
        QFETCH(QStringList, arguments);
        const QString folder =
            m_dir.filePath(QStringLiteral("pipes/") + QLatin1String(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        // Identification reads the other files of a file's folder: the pipe named has one of its
        // own there.
        const bool alone = arguments.first() == u"identify";
        QVERIFY(QDir().mkpath(folder + "/alone"));
        const QString pipe = folder + (alone ? "/alone/pipe.mp3" : "/pipe.mp3");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
        const QString file = folder + "/song.mp3";
        QVERIFY(QFile::copy(m_audio, file));
        for (QString &argument : arguments) {
            if (argument == u"PIPE")
                argument = pipe;
            else if (argument == u"FILE")
                argument = file;
            else if (argument == u"FOLDER")
                argument = folder;
        }
        const Run run = tagtool(arguments);
        QCOMPARE(run.exitCode, 1);
        const QByteArray said = run.out + run.err;
        QVERIFY2(said.contains("is not a regular file"), said.constData());
        if (arguments.contains(QStringLiteral("write")))
            return;
        // The other file is read (and saved) as if the pipe were not there.
        QJsonObject song;
        for (const QJsonObject &line : jsonLines(run.out)) {
            if (line.value("path").toString() == file)
                song = line;
        }
        QVERIFY2(!song.isEmpty(), said.constData());
        QVERIFY2(!song.value("error").isString(), said.constData());
        if (arguments.first() == u"edit")
            QVERIFY(song.value("saved").toBool());
    }

    // The same cause gives the same exit status in every verb: a missing path, a folder where a
    // file is named, an empty file, a text named like audio, an M4A without its movie box; a
    // `write` without an edit is bad usage and changes nothing.
    void exitStatusPerCause_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("exitCode");
        for (const char *verb : {"read", "script", "write"}) {
            for (const char *cause : {"missing", "folder", "empty", "text", "no movie box"}) {
                // `read` reads a folder for the files in it; one without audio fails all the same.
                QTest::addRow("%s, %s", verb, cause) << verb << cause << 1;
            }
        }
        QTest::newRow("write, no edit") << "write"
                                        << "no edit" << 2;
    }
    void exitStatusPerCause()
    {
        QFETCH(QString, verb);
        QFETCH(QString, cause);
        QFETCH(int, exitCode);
        const QString folder = m_dir.filePath(QStringLiteral("causes"));
        QVERIFY(QDir().mkpath(folder + "/folder.mp3"));
        QString path = folder + "/" + cause + ".mp3";
        if (cause == u"empty")
            QVERIFY(writeBytes(QFile::encodeName(path), QByteArray()));
        else if (cause == u"text")
            QVERIFY(writeBytes(QFile::encodeName(path), "Just some words.\n"));
        else if (cause == u"folder")
            path = folder + "/folder.mp3";
        else if (cause == u"no edit")
            QVERIFY(QFile::copy(m_audio, path));
        if (cause == u"no movie box") {
            if (!hasTool(QStringLiteral("ffmpeg")))
                MELO_SKIP_TOOL("ffmpeg is not installed (scripts/setup installs it)");
            path = folder + "/index.m4a";
            QVERIFY(run(QStringLiteral("ffmpeg"),
                        {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac", path}));
            const QByteArray cut = withoutMovieBox(contents(path));
            QVERIFY(!cut.isEmpty() && cut.size() < contents(path).size());
            QVERIFY(writeBytes(QFile::encodeName(path), cut));
        }
        const QByteArray before = contents(path);
        QStringList arguments{verb};
        if (verb == u"script")
            arguments << "%title%";
        arguments << path;
        if (verb == u"write" && cause != u"no edit")
            arguments << "--set"
                      << "Title=X";
        const Run run = tagtool(arguments);
        QCOMPARE(run.exitCode, exitCode);
        // Said on the file's line, or in an error line.
        const QString onLine =
            jsonLines(run.out.isEmpty() ? QByteArray("{}") : run.out).value(0).value("error").toString();
        QVERIFY2(run.err.startsWith("Error ") || !onLine.isEmpty(), (run.out + run.err).constData());
        QCOMPARE(contents(path), before);
    }

    // Output that cannot be written fails the run with a message: standard output closed or a
    // full disk, also where what was printed before went through.
    void outputNotWritten_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("redirection");
        QTest::newRow("read, disk full") << QStringList{"read", "FILE"} << ">/dev/full";
        QTest::newRow("read, output closed") << QStringList{"read", "FILE"} << ">&-";
        QTest::newRow("script, disk full") << QStringList{"script", "%title%", "FILE"} << ">/dev/full";
        QTest::newRow("help, disk full") << QStringList{"--help"} << ">/dev/full";
        QTest::newRow("edit, output closed") << QStringList{"edit", "FOLDER", "--set", "Title=X"} << ">&-";
    }
    void outputNotWritten()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, redirection);
        const QString folder = editFolder(QStringLiteral("output-") + QLatin1String(QTest::currentDataTag()));
        QVERIFY(!folder.isEmpty());
        for (QString &argument : arguments) {
            if (argument == u"FILE")
                argument = folder + "/a.mp3";
            else if (argument == u"FOLDER")
                argument = folder;
        }
        const Run run = tagtoolRedirected(arguments, redirection);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("Error " + QByteArray::number(TagToolOutputFailedTextId)
                                  + ": Cannot write the output"),
                 run.err.constData());
    }

    // --help, alone or among any verb's options, prints the usage and does nothing else; after
    // "--" it is a name like any other.
    void helpIsNoError_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("alone") << QStringList{"--help"};
        QTest::newRow("read") << QStringList{"read", "--help"};
        QTest::newRow("write, among edits") << QStringList{"write", "FILE", "--set", "Title=X", "--help"};
        QTest::newRow("write, before a bad option") << QStringList{"write", "--help", "FILE", "--frobnicate"};
        QTest::newRow("script") << QStringList{"script", "--help"};
        QTest::newRow("edit") << QStringList{"edit", "FOLDER", "--set", "Title=X", "--save", "--help"};
        QTest::newRow("identify") << QStringList{"identify", "--help", "FILE"};
    }
    void helpIsNoError()
    {
        QFETCH(QStringList, arguments);
        const QString folder = m_dir.filePath(QStringLiteral("help"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + "/song.mp3";
        if (!QFileInfo::exists(file))
            QVERIFY(QFile::copy(m_audio, file));
        const QByteArray before = contents(file);
        arguments.replaceInStrings(QRegularExpression("^FILE$"), file);
        arguments.replaceInStrings(QRegularExpression("^FOLDER$"), folder);
        const Run run = tagtool(arguments);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith("Usage: tagtool read"));
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        QCOMPARE(contents(file), before);
    }

    void helpAfterDoubleDashIsAName()
    {
        const Run run = tagtool({"read", "--", "--help"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.contains("--help"));
        QVERIFY(!run.out.contains("Usage"));
    }

    // SIGTERM during `edit --save`: the files in hand are finished, no new file is left beside
    // them, each file has its line (the saved ones came as they were saved), the end says how
    // many were saved, and the tool ends with the signal's status. Every file is as it was or as
    // it was saved.
    void stoppedSaveSaysWhatItSaved()
    {
        const QString folder = m_dir.filePath(QStringLiteral("stopped-save"));
        QVERIFY(QDir().mkpath(folder));
        constexpr int files = 300;
        for (int i = 0; i < files; ++i)
            QVERIFY(QFile::copy(m_audio, folder + QStringLiteral("/%1.mp3").arg(i, 3, 10, QLatin1Char('0'))));
        const Ended ended =
            tagtoolSignalledAfter({"edit", folder, "--set", "Title=Stopped", "--save"}, 1, SIGTERM);
        QCOMPARE(ended.signal, SIGTERM);
        const QList<QJsonObject> lines = jsonLines(ended.out);
        QCOMPARE(lines.size(), files);
        QSet<QString> saved;
        QSet<QString> named;
        for (const QJsonObject &line : lines) {
            named.insert(line.value("path").toString());
            if (line.value("saved").toBool())
                saved.insert(line.value("path").toString());
            else
                QVERIFY2(line.value("error").toString().contains("SIGTERM"),
                         qPrintable(line.value("error").toString()));
        }
        QCOMPARE(named.size(), files);
        QVERIFY(!saved.isEmpty() && saved.size() < files);
        QVERIFY2(ended.err.contains(QStringLiteral("stopped by SIGTERM: %1 of %2 files saved")
                                        .arg(saved.size())
                                        .arg(files)
                                        .toUtf8()),
                 ended.err.constData());
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left.size(), files);
        const Run read = tagtool({"read", folder});
        QCOMPARE(read.exitCode, 0);
        for (const QJsonObject &line : jsonLines(read.out)) {
            const QJsonArray title = line.value("merged").toObject().value("Title").toArray();
            QCOMPARE(title,
                     saved.contains(line.value("path").toString()) ? QJsonArray{"Stopped"} : QJsonArray());
        }
    }

    // A save whose flush of the file fails (a disk that answers EIO) saved nothing: the tool
    // says why and exits 1 with the file as it was, put back at once. Where the put-back fails
    // the same way, the roll-back journal stays and the failure says so; the next run, the disk
    // well again, puts the file back. So for a folder's save, and for a file grown in place (it
    // has a second name) whose put-back cannot cut it back.
    void failedFlushKeepsTheJournal_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("grows");
        QTest::addColumn<bool>("everyFlush"); // every flush of the file fails, else its first only
        QTest::addColumn<QString>("said");
        QTest::newRow("write, its last flush fails") << false << false << false << "Cannot flush";
        QTest::newRow("write, its last flush and put-back fail")
            << false << false << true << "could not be put back";
        QTest::newRow("a folder's save, its flush and put-back fail")
            << true << false << true << "could not be put back";
        QTest::newRow("write grown in place, its first flush and its cut back fail")
            << false << true << false << "Cannot resize";
    }
    void failedFlushKeepsTheJournal()
    {
        QFETCH(bool, folder);
        QFETCH(bool, grows);
        QFETCH(bool, everyFlush);
        QFETCH(QString, said);
        TestShare share;
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        QTemporaryDir state;
        const StateHomeScope stateHome(state.path());
        QVERIFY(QDir().mkpath(share.path(QStringLiteral("album"))));
        const QString path = share.path(QStringLiteral("album/song.mp3"));
        QVERIFY(QFile::copy(m_audio, path));
        QCOMPARE(tagtool({"write", path, "--set", "Title=Before"}).exitCode, 0);
        const QByteArray before = contents(path);

        // The new title fits where the old one stood: written in place. A title past the
        // padding moves the audio, in place where the file has a second name.
        QString title = QStringLiteral("Title=New");
        if (grows) {
            QVERIFY(::link(QFile::encodeName(path).constData(),
                           QFile::encodeName(share.path(QStringLiteral("album/second name.mp3"))).constData())
                    == 0);
            title += QString(4000, QLatin1Char('x'));
            // The grow goes through, the cut back does not.
            share.fail(QStringLiteral("EIO"), QStringLiteral("fsync"), QStringLiteral("/album/song.mp3"), 1);
            share.fail(QStringLiteral("EIO"), QStringLiteral("truncate"), QStringLiteral("/album/song.mp3"), 0, 1);
        } else {
            share.fail(QStringLiteral("EIO"), QStringLiteral("fsync"), QStringLiteral("/album/song.mp3"),
                       everyFlush ? 0 : 1);
        }
        const Run saved = folder
            ? tagtool({"edit", share.path(QStringLiteral("album")), "--set", title, "--save"})
            : tagtool({"write", path, "--set", title});
        QCOMPARE(saved.exitCode, 1);
        QVERIFY2((saved.out + saved.err).contains(said.toUtf8()), (saved.out + saved.err).constData());
        QVERIFY2((saved.out + saved.err).contains("Input/output error"), (saved.out + saved.err).constData());
        const QDir journals(state.filePath(QStringLiteral("melotaxonic/journal")));
        if (!everyFlush && !grows) {
            // Put back at once: as it was, as the exit status says, with nothing left to do.
            QCOMPARE(contents(path), before);
            QVERIFY(journals.entryList({QStringLiteral("*.journal")}, QDir::Files).isEmpty());
            share.clearFaults();
            const Run read = tagtool({"read", path});
            QCOMPARE(read.exitCode, 0);
            QVERIFY2(read.err.isEmpty(), read.err.constData());
            return;
        }
        QCOMPARE(journals.entryList({QStringLiteral("*.journal")}, QDir::Files).size(), 1);

        share.clearFaults();
        const Run read = tagtool({"read", path});
        QCOMPARE(read.exitCode, 0);
        QVERIFY2(read.err.contains("was put back as it was"), read.err.constData());
        QCOMPARE(contents(path), before);
        QVERIFY(journals.entryList({QStringLiteral("*.journal")}, QDir::Files).isEmpty());
    }

    // `write` of a file named by its path, grown in place by a picture, stopped part-way (its
    // flush and its cut back fail) in a folder another user may write: that user exchanges the
    // album folder for their link to a copy, on the same disk or on another. The next run writes
    // neither the copy nor the file, keeps the journal and names the link and its owner; once
    // the folder is back, the run after puts the file back whole.
    void stoppedWriteOfANamedFileFollowsNoLinkOfAnother_data()
    {
        QTest::addColumn<bool>("otherDisk");
        QTest::newRow("a copy on the same disk") << false;
        QTest::newRow("a copy on another disk") << true;
    }
    void stoppedWriteOfANamedFileFollowsNoLinkOfAnother()
    {
        QFETCH(bool, otherDisk);
        if (::geteuid() != 0)
            MELO_SKIP_TOOL("only the superuser can make a link of another user or mount a disk");
        if (!hasTool(QStringLiteral("ffmpeg")) || !hasTool(QStringLiteral("flac")))
            MELO_SKIP_TOOL("ffmpeg or flac is not installed (scripts/setup installs them)");
        TestShare share;
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        QTemporaryDir state;
        const StateHomeScope stateHome(state.path());
        const QString album = share.path(QStringLiteral("music/Album"));
        QVERIFY(QDir().mkpath(album));
        const QString made = m_dir.filePath(QStringLiteral("named-%1.flac").arg(otherDisk));
        QVERIFY(run(QStringLiteral("ffmpeg"),
                    {"-v", "error", "-y", "-f", "lavfi", "-i", "anoisesrc=d=2:c=pink:r=44100", "-ac", "2",
                     "-c:a", "flac", made}));
        const QString path = album + QStringLiteral("/a.flac");
        QVERIFY(QFile::copy(made, path));
        // A second name keeps the file from being replaced: it grows in place.
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(share.path(QStringLiteral("second name.flac"))).constData())
                == 0);
        const QString picture = m_dir.filePath(QStringLiteral("named-big.jpg"));
        QVERIFY(noiseImage(500, 5).save(picture, "JPEG", 95));
        const QByteArray before = contents(path);

        share.fail(QStringLiteral("EIO"), QStringLiteral("fsync"), QStringLiteral("/music/Album/a.flac"), 1);
        share.fail(QStringLiteral("EIO"), QStringLiteral("truncate"), QStringLiteral("/music/Album/a.flac"),
                   0, 1);
        const Run stopped = tagtool({"write", path, "--picture", picture});
        QCOMPARE(stopped.exitCode, 1);
        share.clearFaults();
        const QDir journals(state.filePath(QStringLiteral("melotaxonic/journal")));
        QCOMPARE(journals.entryList({QStringLiteral("*.journal")}, QDir::Files).size(), 1);
        const QByteArray left = contents(path);
        QVERIFY(left != before);

        std::unique_ptr<TestMount> disk;
        const QString copies =
            otherDisk ? m_dir.filePath(QStringLiteral("named-copies")) : share.path("copies");
        QVERIFY(QDir().mkpath(copies));
        if (otherDisk) {
            disk = TestMount::tmpfs(copies, QStringLiteral("8m"));
            if (!disk->mounted())
                MELO_SKIP_TOOL(disk->reason());
        }
        const QString copy = copies + QStringLiteral("/a.flac");
        QVERIFY(QFile::copy(path, copy));
        const QString away = album + QStringLiteral(", away");
        QVERIFY(QFile::rename(album, away));
        QVERIFY(QFile::link(copies, album));
        QVERIFY(::lchown(QFile::encodeName(album).constData(), 65534, 65534) == 0);

        const Run refused = tagtool({"read", path});
        const QByteArray named = QByteArray::number(RollbackLinkOnTheWayTextId) + ": ";
        QVERIFY2(refused.err.contains(named) && refused.err.contains(QFile::encodeName(album))
                     && refused.err.contains(userName(65534).toUtf8()),
                 refused.err.constData());
        QVERIFY2(!refused.err.contains("was put back"), refused.err.constData());
        QCOMPARE(contents(copy), left);
        QCOMPARE(contents(away + QStringLiteral("/a.flac")), left);
        QCOMPARE(journals.entryList({QStringLiteral("*.journal")}, QDir::Files).size(), 1);

        QVERIFY(QFile::remove(album));
        QVERIFY(QFile::rename(away, album));
        const Run putBack = tagtool({"read", path});
        QCOMPARE(putBack.exitCode, 0);
        QVERIFY2(putBack.err.contains("was put back as it was"), putBack.err.constData());
        QCOMPARE(contents(path), before);
        QVERIFY(run(QStringLiteral("flac"), {"-t", "-s", path}));
        QVERIFY(journals.entryList({QStringLiteral("*.journal")}, QDir::Files).isEmpty());
    }

    // `edit --save` writes each file's line as the file is saved: a reader of the output sees
    // every file that changed on disk but the one each writer may have in hand, while the save
    // runs and after a kill -9; no line says a file was saved that was not. Files with a second
    // name are written in place, each under its journal, which the next run puts back after a
    // kill.
    void editLinesComeAsFilesAreSaved_data()
    {
        QTest::addColumn<int>("killAfter"); // lines; 0: the run goes to its end
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<int>("files");
        QTest::newRow("read while it saves") << 0 << false << 300;
        QTest::newRow("kill -9") << 1 << false << 300;
        QTest::newRow("read while it saves in place") << 0 << true << 60;
        QTest::newRow("kill -9, in place") << 1 << true << 60;
    }
    void editLinesComeAsFilesAreSaved()
    {
        QFETCH(int, killAfter);
        QFETCH(bool, inPlace);
        QFETCH(int, files);
        const QString folder = m_dir.filePath(QStringLiteral("lines-%1-%2").arg(killAfter).arg(inPlace));
        const QString links = folder + QStringLiteral("-links");
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(links));
        QStringList paths;
        for (int i = 0; i < files; ++i) {
            const QString name = QStringLiteral("/%1.mp3").arg(i, 3, 10, QLatin1Char('0'));
            paths.append(folder + name);
            QVERIFY(QFile::copy(m_audio, paths.last()));
            if (inPlace)
                QVERIFY(::link(QFile::encodeName(paths.last()).constData(),
                               QFile::encodeName(links + name).constData())
                        == 0);
        }
        // A file is changed once its path holds another file, or the same one written.
        const auto identity = [](const QString &path) {
            struct stat status { };
            if (::stat(QFile::encodeName(path).constData(), &status) != 0)
                return QString();
            return QStringLiteral("%1 %2 %3.%4")
                .arg(status.st_ino)
                .arg(status.st_size)
                .arg(status.st_mtim.tv_sec)
                .arg(status.st_mtim.tv_nsec);
        };
        QHash<QString, QString> unchanged;
        for (const QString &path : std::as_const(paths))
            unchanged.insert(path, identity(path));
        const auto changedNow = [&] {
            QSet<QString> changed;
            for (const QString &path : std::as_const(paths)) {
                if (identity(path) != unchanged.value(path))
                    changed.insert(path);
            }
            return changed;
        };
        const auto savedIn = [](const QByteArray &out) {
            QSet<QString> saved;
            for (const QByteArray &line : out.left(out.lastIndexOf('\n') + 1).split('\n')) {
                const QJsonObject object = QJsonDocument::fromJson(line).object();
                if (object.value("saved").toBool())
                    saved.insert(object.value("path").toString());
            }
            return saved;
        };
        // Each writer may have put a file in place whose line is on its way.
        const int inHand = QThread::idealThreadCount();
        // The files changed as the output was last looked at, each compared with the lines read
        // after: those lines came before or just after the files were seen changed.
        QSet<QString> seenChanged;
        qsizetype mostBehind = 0;
        bool lineWhileSaving = false;
        bool sent = false;
        const Ended ended =
            tagtoolWatched({"edit", folder, "--set", "Title=Seen", "--save"}, [&](const QByteArray &out) {
                const QSet<QString> saved = savedIn(out);
                mostBehind = std::max(mostBehind, (seenChanged - saved).size());
                seenChanged = changedNow();
                if (!saved.isEmpty() && seenChanged.size() < files)
                    lineWhileSaving = true;
                if (killAfter == 0 || sent || out.count('\n') < killAfter)
                    return 0;
                sent = true;
                return int(SIGKILL);
            });
        QVERIFY2(mostBehind <= inHand,
                 qPrintable(QStringLiteral("%1 files changed on disk before their lines").arg(mostBehind)));
        QVERIFY(lineWhileSaving);
        const QSet<QString> saved = savedIn(ended.out);
        // Written in place: each name still shows the one file.
        for (const QString &path : std::as_const(paths)) {
            if (inPlace)
                QCOMPARE(contents(path), contents(links + path.mid(folder.size())));
        }
        if (killAfter == 0) {
            QVERIFY2(ended.exitCode == 0, ended.err.constData());
            QCOMPARE(saved.size(), files);
            QCOMPARE(changedNow().size(), files);
            return;
        }
        QCOMPARE(ended.signal, SIGKILL);
        // The files as the next run finds them: every one whose line says so holds the title,
        // and every one that holds it has its line, but for those in hand at the kill.
        const Run read = tagtool({"read", folder});
        QSet<QString> titled;
        for (const QJsonObject &line : jsonLines(read.out)) {
            if (line.value("merged").toObject().value("Title").toArray() == QJsonArray{"Seen"})
                titled.insert(line.value("path").toString());
        }
        QVERIFY2((saved - titled).isEmpty(), read.err.constData());
        QVERIFY2((titled - saved).size() <= inHand,
                 qPrintable(QStringLiteral("%1 of %2 files saved without their lines")
                                .arg((titled - saved).size())
                                .arg(titled.size())));
        qInfo() << titled.size() << "files saved," << (titled - saved).size() << "without their lines";
    }

    // kill -9 or SIGTERM at any moment of a save in place of a FLAC and an MP3 that grow by a
    // large picture, as an ordinary user in a folder they may not write: after the next run of
    // the tool every file is the old one or the new one, and its audio is as it was (flac's own
    // check and ffmpeg's decoding). SIGTERM lets the tool finish or put back the file itself: no
    // journal is left for the next run.
    void killedSaveInPlaceLeavesOldOrNew_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("signal");
        QTest::newRow("FLAC, kill -9") << "flac" << int(SIGKILL);
        QTest::newRow("MP3, kill -9") << "mp3" << int(SIGKILL);
        QTest::newRow("FLAC, SIGTERM") << "flac" << int(SIGTERM);
        QTest::newRow("MP3, SIGTERM") << "mp3" << int(SIGTERM);
    }
    void killedSaveInPlaceLeavesOldOrNew()
    {
        QFETCH(QString, suffix);
        QFETCH(int, signal);
        if (::geteuid() != 0)
            MELO_SKIP_TOOL("only the superuser can run the tool as another user");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty() || !hasTool(QStringLiteral("ffmpeg")) || !hasTool(QStringLiteral("flac")))
            MELO_SKIP_TOOL("setpriv, ffmpeg or flac is not installed (scripts/setup installs them)");
        for (QString dir = QFileInfo(QStringLiteral(MELO_TAGTOOL)).path(); dir != u"/";
             dir = QFileInfo(dir).path()) {
            if (!(QFile::permissions(dir) & QFileDevice::ExeOther))
                MELO_SKIP_TOOL("the tool cannot be reached by another user here");
        }
        constexpr uid_t user = 65534;
        QTemporaryDir root;
        QVERIFY(::chmod(QFile::encodeName(root.path()).constData(), 0755) == 0);
        // The user may write the file but not its folder: the save writes it in place.
        const QString folder = root.filePath(QStringLiteral("music"));
        const QString state = root.filePath(QStringLiteral("state"));
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(state));
        QVERIFY(::chown(QFile::encodeName(state).constData(), user, user) == 0);
        const QString path = folder + "/song." + suffix;
        const QStringList codec = suffix == u"flac" ? QStringList{"-c:a", "flac"}
                                                    : QStringList{"-c:a", "libmp3lame", "-b:a", "320k"};
        QVERIFY(run(
            QStringLiteral("ffmpeg"),
            QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", "anoisesrc=d=6:c=pink:r=44100", "-ac", "2"}
                + codec + QStringList{path}));
        QVERIFY(::chown(QFile::encodeName(path).constData(), user, user) == 0);
        const QString picture = root.filePath(QStringLiteral("cover.jpg"));
        QVERIFY(noiseImage(700, 11).save(picture, "JPEG", 95));
        const QByteArray original = contents(path);
        const QString audio = audioMd5(path);
        QVERIFY(!audio.startsWith(u'<'));

        const auto asUser = [&](const QStringList &arguments) {
            auto *process = new QProcess;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("XDG_STATE_HOME"), state);
            environment.insert(QStringLiteral("HOME"), state);
            process->setProcessEnvironment(environment);
            process->start(setpriv,
                           QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                       QStringLiteral(MELO_TAGTOOL)}
                               + arguments);
            return std::unique_ptr<QProcess>(process);
        };
        const QStringList save{"write", path, "--set", "Title=New", "--picture", picture};
        const QByteArray pictureHash =
            QCryptographicHash::hash(contents(picture), QCryptographicHash::Sha1).toHex();
        // A save that runs to its end: how long one takes.
        QElapsedTimer timer;
        timer.start();
        {
            const auto whole = asUser(save);
            QVERIFY(whole->waitForFinished(60000));
            QCOMPARE(whole->exitCode(), 0);
        }
        const qint64 duration = timer.elapsed();
        QVERIFY(contents(path) != original);

        QRandomGenerator random(quint32(QDateTime::currentMSecsSinceEpoch()));
        int oldFiles = 0;
        int newFiles = 0;
        QDir journals(state + "/melotaxonic/journal");
        for (int kill = 0; kill < 6; ++kill) {
            QVERIFY(writeBytes(QFile::encodeName(path), original));
            // The write comes last, after the start, the reading and the picture's coding.
            const qint64 delay = duration / 3 + qint64(random.bounded(quint32(duration - duration / 3 + 1)));
            const auto stopped = asUser(save);
            QVERIFY(stopped->waitForStarted());
            QThread::msleep(quint64(delay));
            ::kill(pid_t(stopped->processId()), signal);
            QVERIFY(stopped->waitForFinished(60000));
            if (signal == SIGTERM) {
                const QByteArray said = stopped->readAllStandardError();
                QVERIFY2(stopped->exitStatus() == QProcess::CrashExit ? stopped->exitCode() == SIGTERM
                                                                      : stopped->exitCode() == 0,
                         said.constData());
                // What is left, with its size and age, and what the tool said.
                QStringList left;
                for (const QFileInfo &info : journals.entryInfoList(QDir::Files))
                    left.append(QStringLiteral("%1 (%2 bytes, %3 ms old)")
                                    .arg(info.fileName())
                                    .arg(info.size())
                                    .arg(info.lastModified().msecsTo(QDateTime::currentDateTime())));
                QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left after %1 ms: %2; said: %3")
                                                        .arg(delay)
                                                        .arg(left.join(QStringLiteral(", ")),
                                                             QString::fromLocal8Bit(said))));
            }
            // The next run puts back what the stop left.
            const auto next = asUser({"read", path});
            QVERIFY(next->waitForFinished(60000));
            const QByteArray said = next->readAllStandardError();
            QVERIFY2(next->exitCode() == 0, said.constData());
            const QString at = QStringLiteral("killed after %1 of %2 ms: ").arg(delay).arg(duration);
            if (contents(path) == original) {
                ++oldFiles;
            } else {
                const QJsonObject merged =
                    jsonLines(next->readAllStandardOutput()).value(0).value("merged").toObject();
                QVERIFY2(merged.value("Title").toArray() == QJsonArray{"New"}, qPrintable(at + said));
                QVERIFY2(
                    merged.value("Artwork").toArray().at(0).toObject().value("sha1").toString().toLatin1()
                        == pictureHash,
                    qPrintable(at + said));
                ++newFiles;
            }
            QVERIFY2(audioMd5(path) == audio, qPrintable(at + said));
            if (suffix == u"flac")
                QVERIFY2(run(QStringLiteral("flac"), {"-t", "-s", path}), qPrintable(at + said));
        }
        qInfo() << "old" << oldFiles << "new" << newFiles;
        QVERIFY(journals.entryList(QDir::Files).isEmpty());
    }

    // Given a name that is not valid UTF-8, no verb opens the file that the name's text (with
    // U+FFFD for the bad byte) names beside it: each says the name is not valid UTF-8, and both
    // files stay as they were.
    void undecodableNameTouchesNoOtherFile_data()
    {
        QTest::addColumn<QByteArrayList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("write") << QByteArrayList{"write", "NAMED", "--set", "Title=X"} << 1;
        QTest::newRow("write, picture") << QByteArrayList{"write", "TWIN", "--picture", "NAMED"} << 1;
        QTest::newRow("read") << QByteArrayList{"read", "NAMED"} << 1;
        QTest::newRow("script") << QByteArrayList{"script", "%title%", "NAMED"} << 1;
        QTest::newRow("identify") << QByteArrayList{"identify", "NAMED"} << 1;
        QTest::newRow("edit a folder") << QByteArrayList{"edit", "FOLDER", "--set", "Title=X", "--save"} << 1;
    }
    void undecodableNameTouchesNoOtherFile()
    {
        QFETCH(QByteArrayList, arguments);
        QFETCH(int, exitCode);
        const QString folder = m_dir.filePath("twins");
        // Beyond what QTemporaryDir can remove: gone after the last row.
        const auto removeAll = qScopeGuard([&] {
            if (QLatin1String(QTest::currentDataTag()) == QLatin1String("edit a folder"))
                QProcess::execute("rm", {"-rf", folder});
        });
        const QByteArray base = QFile::encodeName(folder) + '/';
        const QByteArray named = base + "Caf\xe9.mp3";
        const QByteArray twin = QFile::encodeName(folder + QStringLiteral("/Caf\uFFFD.mp3"));
        const QByteArray namedFolder = base + "Caf\xe9";
        const QByteArray twinFolder = QFile::encodeName(folder + QStringLiteral("/Caf\uFFFD"));
        if (!QFileInfo::exists(folder)) {
            QVERIFY(QDir().mkpath(folder));
            const QByteArray audio = contents(m_audio);
            QVERIFY(writeBytes(named, audio));
            QCOMPARE(::mkdir(namedFolder.constData(), 0755), 0);
            QCOMPARE(::mkdir(twinFolder.constData(), 0755), 0);
            QVERIFY(writeBytes(twin, audio));
            QVERIFY(writeBytes(namedFolder + "/in.mp3", audio));
            QVERIFY(writeBytes(twinFolder + "/in.mp3", audio));
            QCOMPARE(tagtool({"write", QFile::decodeName(twin), "--set", "Title=Twin"}).exitCode, 0);
            QCOMPARE(
                tagtool({"write", QFile::decodeName(twinFolder + "/in.mp3"), "--set", "Title=Twin"}).exitCode,
                0);
        }
        const QList<QByteArray> files{named, twin, namedFolder + "/in.mp3", twinFolder + "/in.mp3"};
        QList<QByteArray> before;
        for (const QByteArray &file : files)
            before.append(bytesAt(file));
        for (QByteArray &argument : arguments) {
            if (argument == "NAMED")
                argument = named;
            else if (argument == "TWIN")
                argument = twin;
            else if (argument == "FOLDER")
                argument = namedFolder;
        }

        const Run run = tagtoolBytes(arguments);
        QCOMPARE(run.exitCode, exitCode);
        const QByteArray said = run.err + run.out;
        QVERIFY2(said.contains("its name is not valid UTF-8"), said.constData());
        // The name's bytes as the report shows them (JSON doubles the backslash).
        QVERIFY2(said.contains("Caf\\xE9") || said.contains("Caf\\\\xE9"), said.constData());
        QVERIFY2(!said.contains("Twin"), said.constData());
        for (qsizetype i = 0; i < files.size(); ++i)
            QVERIFY2(bytesAt(files.at(i)) == before.at(i), files.at(i).constData());
    }

    // A valid name that begins with a byte-order mark is written and read as itself, never as
    // the file beside it named without the mark.
    void nameWithByteOrderMark()
    {
        const QString folder = m_dir.filePath("marked");
        QVERIFY(QDir().mkpath(folder));
        const QByteArray base = QFile::encodeName(folder) + '/';
        const QByteArray marked = base + "\xEF\xBB\xBF" "song.mp3";
        const QByteArray audio = contents(m_audio);
        QVERIFY(writeBytes(marked, audio));
        QVERIFY(writeBytes(base + "song.mp3", audio));

        const Run write = tagtoolBytes({"write", marked, "--set", "Title=Marked"});
        QVERIFY2(write.exitCode == 0, write.err.constData());
        QCOMPARE(bytesAt(base + "song.mp3"), audio);
        const Run read = tagtoolBytes({"read", base});
        QCOMPARE(read.exitCode, 0);
        const QList<QJsonObject> reports = jsonLines(read.out);
        QCOMPARE(reports.size(), 2);
        QStringList seen;
        for (const QJsonObject &report : reports)
            seen.append(report.value("path").toString() + u'='
                        + report.value("merged").toObject().value("Title").toArray().at(0).toString());
        seen.sort();
        QCOMPARE(seen, (QStringList{QFileInfo(folder).canonicalFilePath() + "/song.mp3=",
                                    QFileInfo(folder).canonicalFilePath() + QStringLiteral("/\uFEFFsong.mp3=Marked")}));
    }
};

QTEST_GUILESS_MAIN(TestTagTool)
#include "tst_tagtool.moc"
