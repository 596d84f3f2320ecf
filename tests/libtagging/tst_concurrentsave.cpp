#include <QtTest>

#include <QTemporaryDir>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include "libcore/io/filereplacement.h"
#include "libcore/io/savelock.h"
#include "libcore/log/exception.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/plaintagitems.h"

#include "shared/support_tools.h"

// Two copies of the program saving one file at once, each a change of its own, by one name of
// the file or by two: round after round the file stays whole, a save that went through kept
// its change, and one that did not found the file changed on disk or being saved.
namespace {

// How a save in a child process ended, as its exit status.
enum Outcome { Saved = 0, ChangedOnDisk = 1, BeingSaved = 2, Failed = 3 };

// A child process that loads the file, says so on `ready`, waits for a byte on `go` and then
// saves the value. Answers its process id.
pid_t startSave(const QString &path, int itemType, const QString &value, int ready, int go)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child != 0)
        return child;
    int outcome = Failed;
    try {
        AudioFile file(path);
        file.taggingSettings.edit().updateTaggingDate = false;
        file.readTags();
        file.tag(0)->setItemValue(itemType, value);
        char byte = 0;
        if (::write(ready, "r", 1) != 1 || ::read(go, &byte, 1) != 1)
            _exit(Failed);
        file.writeTags();
        outcome = Saved;
    } catch (const Exception &e) {
        outcome = e.code == FileReplacementChangedTextId ? ChangedOnDisk
            : e.code == FileBeingSavedTextId             ? BeingSaved
                                                         : Failed;
    } catch (...) {
    }
    _exit(outcome);
}

int outcomeOf(pid_t child)
{
    int status = 0;
    if (child <= 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

QString valueOf(const QString &path, int itemType)
{
    AudioFile file(path);
    file.readTags();
    return file.tags().contains(0) ? file.tag(0)->itemValue(itemType).toString() : QString();
}

} // namespace

class TestConcurrentSave : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A child that ended early leaves no reader for the signal to go.
        std::signal(SIGPIPE, SIG_IGN);
        if (!hasTool(QStringLiteral("flac")))
            MELO_SKIP_TOOL("flac is not installed (scripts/setup installs it)");
        const QString wave = m_dir.filePath(QStringLiteral("tone.wav"));
        QVERIFY(writeToneWav(wave));
        QVERIFY(run(QStringLiteral("flac"), {"-s", "-o", m_dir.filePath(QStringLiteral("padded.flac")), wave}));
        QVERIFY(run(QStringLiteral("flac"),
                    {"-s", "--no-padding", "-o", m_dir.filePath(QStringLiteral("unpadded.flac")), wave}));
        // What the first load of a process sets up is set up before the saves fork.
        QCOMPARE(valueOf(m_dir.filePath(QStringLiteral("padded.flac")), TitleTagItem::Type), QString());
    }

    void twoSavesOfOneFileAtOnce_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("secondName");
        // Both changes fit the padding; neither does, and the file is written anew; with two
        // names the file is written in place, its audio moved where it has no padding.
        QTest::newRow("in place") << "padded.flac" << false;
        QTest::newRow("written anew") << "unpadded.flac" << false;
        QTest::newRow("in place, two names") << "padded.flac" << true;
        QTest::newRow("audio moved in place, two names") << "unpadded.flac" << true;
    }
    void twoSavesOfOneFileAtOnce()
    {
        QFETCH(QString, source);
        QFETCH(bool, secondName);
        const QString path = m_dir.filePath(QStringLiteral("song.flac"));
        const QString other = m_dir.filePath(QStringLiteral("other name.flac"));
        for (int round = 0; round < 12; ++round) {
            QFile::remove(path);
            QFile::remove(other);
            QVERIFY(QFile::copy(m_dir.filePath(source), path));
            if (secondName)
                QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0);
            int ready[2];
            int go[2];
            QVERIFY(::pipe(ready) == 0 && ::pipe(go) == 0);
            const QString album = QStringLiteral("Album %1").arg(round);
            const QString title = QStringLiteral("Title %1").arg(round);
            const pid_t first = startSave(path, AlbumTagItem::Type, album, ready[1], go[0]);
            const pid_t second = startSave(secondName ? other : path, TitleTagItem::Type, title, ready[1], go[0]);
            ::close(ready[1]);
            ::close(go[0]);
            // Both have loaded the file before either saves.
            int loaded = 0;
            char byte = 0;
            while (loaded < 2 && ::read(ready[0], &byte, 1) == 1)
                ++loaded;
            const bool started = ::write(go[1], "gg", 2) == 2;
            ::close(ready[0]);
            ::close(go[1]);
            const int outcomes[] = {outcomeOf(first), outcomeOf(second)};
            QVERIFY(loaded == 2 && started);
            const QByteArray shown = QStringLiteral("round %1: %2, %3").arg(round).arg(outcomes[0]).arg(outcomes[1]).toLatin1();
            QVERIFY2(run(QStringLiteral("flac"), {"-t", "-s", path}), shown.constData());
            const bool kept[] = {valueOf(path, AlbumTagItem::Type) == album,
                                 valueOf(path, TitleTagItem::Type) == title};
            for (int i = 0; i < 2; ++i) {
                QVERIFY2(outcomes[i] == Saved || outcomes[i] == ChangedOnDisk || outcomes[i] == BeingSaved,
                         shown.constData());
                QVERIFY2((outcomes[i] == Saved) == kept[i], shown.constData());
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestConcurrentSave)
#include "tst_concurrentsave.moc"
