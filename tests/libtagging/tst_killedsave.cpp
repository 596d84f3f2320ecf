#include <QtTest>

#include <QBuffer>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "libcore/image/codedimage.h"
#include "libcore/io/filereplacement.h"
#include "libcore/io/folderwalk.h"
#include "libcore/log/exception.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/plaintagitems.h"

#include "shared/support_tools.h"

// Saves of real files of every writable format, each growing its tags past their padding,
// killed at random moments: every file is its old bytes or the new file whole.
namespace {

struct Format {
    const char *name;
    const char *program;
    QStringList arguments;
};

const QList<Format> &formats()
{
    static const QList<Format> list{
        {"a.mp3", "lame", {"--quiet", "-b", "64", "%in", "%out"}},
        {"a.flac", "flac", {"-s", "-f", "-o", "%out", "%in"}},
        {"a.ogg", "oggenc", {"-Q", "-o", "%out", "%in"}},
        {"a.opus", "opusenc", {"--quiet", "%in", "%out"}},
        {"a.m4a", "ffmpeg", {"-v", "error", "-y", "-i", "%in", "-c:a", "aac", "-b:a", "48k", "%out"}},
        {"a.wma", "ffmpeg", {"-v", "error", "-y", "-i", "%in", "-c:a", "wmav2", "%out"}},
        {"a.wav", "ffmpeg", {"-v", "error", "-y", "-i", "%in", "-c:a", "pcm_s16le", "%out"}},
        {"a.aiff", "ffmpeg", {"-v", "error", "-y", "-i", "%in", "-c:a", "pcm_s16be", "%out"}},
        {"a.wv", "wavpack", {"-q", "-y", "%in", "-o", "%out"}},
    };
    return list;
}

// A picture of noise, which no encoder makes smaller.
const QByteArray &noisePicture()
{
    static const QByteArray bytes = [] {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        noiseImage(240, 66).save(&buffer, "PNG");
        return buffer.data();
    }();
    return bytes;
}

// Saves the title and the artist with the default options; a long title comes with a picture.
void saveTitle(const QString &path, const QString &title)
{
    AudioFile file(path);
    file.taggingSettings.edit().updateTaggingDate = false;
    file.readTags();
    AudioTag *tag = file.tag(0);
    tag->setItemValue(TitleTagItem::Type, title);
    tag->setItemValue(ArtistTagItem::Type, QStringLiteral("Someone"));
    if (title.size() > 1000)
        tag->addItem(new ArtworkTagItem(CodedImage(noisePicture()), 3, QString()));
    file.writeTags();
}

QString titleOf(const QString &path)
{
    try {
        AudioFile file(path);
        file.readTags();
        return file.tags().contains(0) ? file.tag(0)->itemValue(TitleTagItem::Type).toString() : QString();
    } catch (const Exception &) {
        return QString();
    }
}

bool copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

// Saves the files one after the other in a child process, killed `killAfter` microseconds
// after its first save began (never when negative). Answers how long the saves took.
qint64 saveInChild(const QStringList &paths, const QString &title, qint64 killAfter)
{
    int started[2];
    if (pipe(started) != 0)
        return -1;
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(started[0]);
        const bool signalled = ::write(started[1], "s", 1) == 1;
        for (const QString &path : paths) {
            try {
                saveTitle(path, title);
            } catch (...) {
                _exit(2);
            }
        }
        _exit(signalled ? 0 : 3);
    }
    ::close(started[1]);
    char byte = 0;
    const bool began = pid > 0 && ::read(started[0], &byte, 1) == 1;
    ::close(started[0]);
    QElapsedTimer timer;
    timer.start();
    if (began && killAfter >= 0) {
        usleep(useconds_t(killAfter));
        kill(pid, SIGKILL);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !began)
        return -1;
    const qint64 took = timer.nsecsElapsed() / 1000;
    if (killAfter < 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        return -1;
    return took;
}

// Moments to kill a save at, drawn below the duration of a save that was not killed. When the
// rounds so far left every file old (or every file saved), as on a loaded machine where the
// measured save ran faster or slower than the killed ones, the window grows (or shrinks) for a
// few more rounds until both outcomes were seen.
class KillMoments
{
public:
    KillMoments(qint64 duration, int rounds, quint32 seed)
        : m_window(qMax<qint64>(duration, 1)), m_rounds(rounds), m_random(seed)
    {
    }
    bool more(int oldFiles, int newFiles) const
    {
        return m_round < m_rounds || (m_round < 3 * m_rounds && (oldFiles == 0 || newFiles == 0));
    }
    qint64 next(int oldFiles, int newFiles)
    {
        if (m_round++ >= m_rounds) {
            if (newFiles == 0)
                m_window *= 2;
            else if (oldFiles == 0)
                m_window = qMax<qint64>(m_window / 2, 1);
        }
        return qint64(m_random.bounded(quint32(qMin<qint64>(m_window, 60'000'000))));
    }

private:
    qint64 m_window;
    int m_rounds;
    int m_round = 0;
    QRandomGenerator m_random;
};

} // namespace

class TestKilledSave : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    const QString m_longTitle = QString(2000, u'x');
    QStringList m_names;              // one file per format
    QHash<QString, QByteArray> m_old; // by name: the file before the save
    QHash<QString, QByteArray> m_new; // the file after a save that went through
    QHash<QString, QString> m_audio;  // the decoded audio's checksum

    // Some formats keep a shorter title than the one set.
    bool holdsNewTitle(const QString &path) const { return titleOf(path).startsWith(m_longTitle.left(200)); }

    QString source(const QString &name) const { return m_dir.filePath(QStringLiteral("source/") + name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const Format &format : formats()) {
            if (!hasTool(QLatin1String(format.program)))
                MELO_SKIP_TOOL(QLatin1String(format.program) + QStringLiteral(" is not installed"));
        }
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("source")));
        const QString wave = m_dir.filePath(QStringLiteral("tone.wav"));
        QVERIFY(run(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                               "sine=frequency=440:duration=20", "-ac", "1", "-c:a", "pcm_s16le",
                                               wave}));
        const QString done = m_dir.filePath(QStringLiteral("done"));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("done")));
        for (const Format &format : formats()) {
            const QString name = QLatin1String(format.name);
            const QString made = source(name);
            QStringList arguments = format.arguments;
            arguments.replaceInStrings(QStringLiteral("%in"), wave).replaceInStrings(QStringLiteral("%out"), made);
            QVERIFY(run(QLatin1String(format.program), arguments));
            // Tagged once, as a file the user saved before.
            saveTitle(made, QStringLiteral("Original"));
            m_names.append(name);
            m_old.insert(name, fileBytes(made));
            m_audio.insert(name, audioMd5(made));
            QVERIFY(m_audio.value(name) != QLatin1String("<failed>"));

            // The save that the kills interrupt, once whole: its tags outgrow their padding.
            const QString saved = done + u'/' + name;
            QVERIFY(copyFile(made, saved));
            saveTitle(saved, m_longTitle);
            m_new.insert(name, fileBytes(saved));
            QVERIFY2(m_new.value(name).size() > m_old.value(name).size(), format.name);
            QVERIFY2(holdsNewTitle(saved), format.name);
            QVERIFY2(audioMd5(saved) == m_audio.value(name), format.name);
        }
    }

    void killedSaves()
    {
        const int copies = 1;
        const auto prepare = [&](const QString &folder) {
            QStringList paths;
            QDir().mkpath(folder);
            for (int copy = 0; copy < copies; ++copy) {
                for (const QString &name : std::as_const(m_names)) {
                    const QString path = folder + QStringLiteral("/%1-").arg(copy) + name;
                    if (!copyFile(source(name), path))
                        return QStringList();
                    paths.append(path);
                }
            }
            return paths;
        };
        const auto nameOf = [](const QString &path) { return path.section(u'/', -1).section(u'-', 1); };

        // A save that is not killed, for the time the saves take.
        const QStringList whole = prepare(m_dir.filePath(QStringLiteral("whole")));
        QVERIFY(!whole.isEmpty());
        const qint64 duration = saveInChild(whole, m_longTitle, -1);
        QVERIFY(duration > 0);
        for (const QString &path : whole) {
            if (fileBytes(path) != m_new.value(nameOf(path))) {
                // Not the same bytes as the save in this process: the same tags and audio.
                QVERIFY(holdsNewTitle(path));
                QCOMPARE(audioMd5(path), m_audio.value(nameOf(path)));
            }
        }

        KillMoments moments(duration, 20, 66);
        int oldFiles = 0;
        int newFiles = 0;
        for (int round = 0; moments.more(oldFiles, newFiles); ++round) {
            const QString folder = m_dir.filePath(QStringLiteral("round%1").arg(round));
            const QStringList paths = prepare(folder);
            QVERIFY(!paths.isEmpty());
            const qint64 killAfter = moments.next(oldFiles, newFiles);
            QVERIFY(saveInChild(paths, m_longTitle, killAfter) >= 0);
            for (const QString &path : paths) {
                const QString name = nameOf(path);
                const QByteArray bytes = fileBytes(path);
                if (bytes == m_old.value(name)) {
                    ++oldFiles;
                    continue;
                }
                ++newFiles;
                if (bytes == m_new.value(name))
                    continue;
                const QString where = QStringLiteral("%1 after %2 us").arg(path).arg(killAfter);
                QVERIFY2(holdsNewTitle(path), qPrintable(where));
                QVERIFY2(audioMd5(path) == m_audio.value(name), qPrintable(where));
            }
            // The save killed part-way may leave its new file behind; nothing looks for it.
            const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            QVERIFY(left.size() <= paths.size() + 1);
            for (const QString &name : left) {
                if (!paths.contains(folder + u'/' + name))
                    QVERIFY2(isSaveTemporaryName(name), qPrintable(name));
            }
            QCOMPARE(listFiles(folder, {}, QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort, false, true)
                         .size(),
                     paths.size());
        }
        qInfo("%d files kept their old bytes, %d were saved whole", oldFiles, newFiles);
        QVERIFY(oldFiles > 0 && newFiles > 0);
    }

    // A new title that fits the tag's padding while the ID3v1 tag at the end is dropped moves
    // no audio: the file is written in place and cut last. Killed at any moment, each file is
    // its old bytes or holds the new title with its audio unchanged.
    void killedSavesCuttingTheEnd()
    {
        const QString name = QStringLiteral("a.mp3");
        QByteArray old = m_old.value(name);
        QVERIFY(!old.isEmpty());
        // An ID3v1 tag behind the audio, as other taggers leave it.
        QByteArray id3v1 = QByteArray("TAG") + QByteArray("Old title").leftJustified(30, '\0');
        id3v1 = id3v1.leftJustified(127, '\0') + char(255);
        old += id3v1;
        const QString folder = m_dir.filePath(QStringLiteral("cut"));
        QVERIFY(QDir().mkpath(folder));
        const QString source = folder + QStringLiteral("/source.mp3");
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
        }
        const QString title = QStringLiteral("Short");
        const auto prepare = [&](const QString &at) {
            QStringList paths;
            QDir().mkpath(at);
            for (int copy = 0; copy < 6; ++copy) {
                const QString path = at + QStringLiteral("/%1.mp3").arg(copy);
                if (!copyFile(source, path))
                    return QStringList();
                paths.append(path);
            }
            return paths;
        };
        const QStringList whole = prepare(folder + QStringLiteral("/whole"));
        QVERIFY(!whole.isEmpty());
        const auto inodeOf = [](const QString &path) {
            struct stat info {};
            return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
        };
        const ino_t before = inodeOf(whole.first());
        const qint64 duration = saveInChild(whole, title, -1);
        QVERIFY(duration > 0);
        // Written in place, shorter by the ID3v1 tag.
        QCOMPARE(inodeOf(whole.first()), before);
        QCOMPARE(QFileInfo(whole.first()).size(), qint64(old.size() - 128));
        QCOMPARE(titleOf(whole.first()), title);

        KillMoments moments(duration, 16, 71);
        int oldFiles = 0;
        int newFiles = 0;
        for (int round = 0; moments.more(oldFiles, newFiles); ++round) {
            const QStringList paths = prepare(folder + QStringLiteral("/round%1").arg(round));
            QVERIFY(!paths.isEmpty());
            const qint64 killAfter = moments.next(oldFiles, newFiles);
            QVERIFY(saveInChild(paths, title, killAfter) >= 0);
            for (const QString &path : paths) {
                if (fileBytes(path) == old) {
                    ++oldFiles;
                    continue;
                }
                ++newFiles;
                const QString where = QStringLiteral("%1 after %2 us").arg(path).arg(killAfter);
                QVERIFY2(titleOf(path) == title, qPrintable(where));
                QVERIFY2(audioMd5(path) == m_audio.value(name), qPrintable(where));
            }
        }
        qInfo("%d files kept their old bytes, %d were saved", oldFiles, newFiles);
        QVERIFY(oldFiles > 0 && newFiles > 0);
    }
};

QTEST_GUILESS_MAIN(TestKilledSave)
#include "tst_killedsave.moc"
