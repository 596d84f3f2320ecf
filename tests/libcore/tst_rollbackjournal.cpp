#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "libcore/io/filedescriptor.h"
#include "libcore/io/filereplacement.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/iostream.h"
#include "libcore/io/iostreamjournal.h"
#include "libcore/io/rollbackjournal.h"
#include "libcore/io/rollbackjournalcheck.h"
#include "libcore/io/savelock.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/text/texttable.h"
#include "shared/support_mount.h"
#include "shared/support_skip.h"
#include "shared/support_statehome.h"
#include "shared/support_testshare.h"

namespace {

// Distinct bytes, so that a byte moved to the wrong place shows.
QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The file's modification time.
timespec modifiedTime(const QString &path)
{
    struct stat info { };
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mtim;
}

// Puts the bytes back as they were, time included: what a recovery sees as the file untouched.
bool putBack(const QString &path, const QByteArray &bytes, timespec modified)
{
    const timespec times[2] = {modified, modified};
    return writeWhole(path, bytes)
        && ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// One edit of a save: at `at`, `removed` bytes go and `inserted` bytes of the letter come.
struct Edit {
    qint64 at;
    qint64 removed;
    qint64 inserted;
    char letter;
};

QByteArray edited(QByteArray bytes, const QList<Edit> &edits)
{
    for (const Edit &edit : edits)
        bytes.replace(edit.at, edit.removed, QByteArray(edit.inserted, edit.letter));
    return bytes;
}

// Saves the edits as a save does, in one transaction that keeps them beside the file until the
// commit; the file has a second name, so it is written in place. `walkTop`: the top folder of
// the folder walk that found the file, if one did.
void save(const QString &path, const QList<Edit> &edits, qint64 blockSize, const QString &walkTop = {})
{
    IoStream stream(path);
    stream.setWalkTop(walkTop);
    stream.open(QIODevice::ReadWrite);
    stream.setBlockSize(blockSize);
    stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
    for (const Edit &edit : edits) {
        stream.seek(edit.at);
        stream.replace(edit.removed, QByteArray(edit.inserted, edit.letter));
    }
    stream.commit();
}

// Runs `work` in a child process that is killed (SIGKILL) just before the `stopAt`th change of
// a file written under a journal (never with 0); answers how many changes it made when it was
// not killed, -1 when it was.
int runKilledAt(int stopAt, const std::function<void()> &work)
{
    int counted[2];
    if (::pipe(counted) != 0)
        return -2;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(counted[0]);
        int changes = 0;
        RollbackJournal::setBeforeJournalledChange([&] {
            if (++changes == stopAt)
                ::kill(::getpid(), SIGKILL);
        });
        try {
            work();
        } catch (...) {
            _exit(3);
        }
        _exit(::write(counted[1], &changes, sizeof changes) == sizeof changes ? 0 : 4);
    }
    ::close(counted[1]);
    int changes = -1;
    const bool reported = ::read(counted[0], &changes, sizeof changes) == sizeof changes;
    ::close(counted[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return -2;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && reported ? changes : -2;
}

// Where the files and journals of the tests go: memory where it can be, since every stop costs
// the flushes to disk of a save and of a recovery, which memory answers at once.
QString scratchFolder()
{
    return QFileInfo(QStringLiteral("/dev/shm")).isWritable()
        ? QStringLiteral("/dev/shm/melo-journal-XXXXXX")
        : QDir::tempPath() + QStringLiteral("/melo-journal-XXXXXX");
}

QStringList journalsIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.journal")}, QDir::Files | QDir::Hidden);
}

// What a test does to a file after a stopped save.
enum Change { Backup, BackupAndTitle, LongerBackup, LaterSave, Title };
// What a test does to a journal.
enum Damage { HeaderBit, MiddleBit, MiddleCut, TornEnd, Zeros, RecordStart, QuietTail, LastBitQuietTail };
// Situations whose words the recovery and the save must get right.
enum Situation { FolderDroppedBeforeWrite, FolderAway, FolderAwayFileLeft, LastFlushFails };
// How a save reached its file: from the top of a folder walk, by the path named, or by a path
// whose own name was another user's link.
enum Way { Walked, Named, NamedLink };

// Keeps the bytes as a file's copy would: its times too.
bool copyWithTimes(const QString &from, const QString &to)
{
    struct stat info { };
    if (::stat(QFile::encodeName(from).constData(), &info) != 0 || !writeWhole(to, readWhole(from)))
        return false;
    const timespec times[2] = {info.st_atim, info.st_mtim};
    return ::utimensat(AT_FDCWD, QFile::encodeName(to).constData(), times, 0) == 0;
}

QStringList setAsideIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.set-aside")}, QDir::Files | QDir::Hidden);
}

} // namespace

class TestRollbackJournal : public QObject
{
    Q_OBJECT

    QTemporaryDir m_state{scratchFolder()};
    QString m_folder;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_state.isValid());
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_state.path()));
        m_folder = RollbackJournal::folder();
        QVERIFY(m_folder.startsWith(m_state.path()));
    }

    void cleanup()
    {
        RollbackJournal::setBeforeJournalledChange({});
        // A journal this process made for a save of its own goes: the next test's children
        // would write theirs into it.
        RollbackJournal::ofThisThread().release();
        QDir(m_folder).removeRecursively();
    }

    // A save in place stopped before any change of the file, anywhere among them, or before the
    // cut at its end: the next recovery leaves the file as it was, or as the save made it once
    // the journal said the new content was whole. Small blocks give each move many rounds: a
    // shift shorter than a block (the journal keeps what each round writes over), one of
    // several blocks (rounds of several blocks, nothing kept), cuts, and a save whose bytes
    // all stay where they stood.
    void stoppedAnywhereIsPutBack_data()
    {
        QTest::addColumn<QList<Edit>>("edits");
        // Whether the file has a second name, which keeps it from being replaced: one that may
        // be replaced is written in place only where no byte moves, under its journal too.
        QTest::addColumn<bool>("linked");
        QTest::newRow("tag grows by less than a block") << QList<Edit>{{100, 300, 1000, 'a'}} << true;
        QTest::newRow("tag grows by several blocks") << QList<Edit>{{100, 300, 9000, 'a'}} << true;
        QTest::newRow("tag shrinks by less than a block") << QList<Edit>{{100, 1700, 200, 'a'}} << true;
        QTest::newRow("tag shrinks by several blocks") << QList<Edit>{{100, 9000, 200, 'a'}} << true;
        QTest::newRow("tags at both ends, one in the middle")
            << QList<Edit>{{0, 200, 2500, 'a'}, {12000, 100, 50, 'b'}, {23000, 1000, 3000, 'c'}} << true;
        QTest::newRow("nothing moves") << QList<Edit>{{100, 300, 300, 'a'}, {23000, 1000, 1000, 'b'}} << true;
        QTest::newRow("grows at the end") << QList<Edit>{{24000, 0, 5000, 'a'}} << true;
        QTest::newRow("nothing moves, the file's only name")
            << QList<Edit>{{100, 300, 300, 'a'}, {23000, 1000, 1000, 'b'}} << false;
    }

    void stoppedAnywhereIsPutBack()
    {
        QFETCH(QList<Edit>, edits);
        QFETCH(bool, linked);
        constexpr qint64 blockSize = 4096;
        QTemporaryDir files(scratchFolder());
        const QString path = files.filePath(QStringLiteral("song.flac"));
        const QString second = files.filePath(QStringLiteral("second name.flac"));
        const QByteArray original = pattern(24000);
        const QByteArray expected = edited(original, edits);
        QVERIFY(writeWhole(path, original));
        if (linked)
            QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()) == 0);

        const int changes = runKilledAt(0, [&] { save(path, edits, blockSize); });
        QVERIFY2(changes > 0, "the save in place ran");
        QCOMPARE(readWhole(path), expected);
        // The child went without its thread's end: its journal, which holds nothing, goes now.
        QCOMPARE(recoverRollbackJournals(), 0);
        QVERIFY(journalsIn(m_folder).isEmpty());

        for (int stopAt = 1; stopAt <= changes; ++stopAt) {
            QVERIFY(writeWhole(path, original));
            QCOMPARE(runKilledAt(stopAt, [&] { save(path, edits, blockSize); }), -1);
            // A file the stop left as it was is not said to be put back.
            const bool touched = readWhole(path) != original;
            BufferedLogger log;
            QCOMPARE(recoverRollbackJournals(), touched ? 1 : 0);
            QCOMPARE(log.containsCode(RolledBackTextId) || log.containsCode(RolledForwardTextId), touched);
            // Only a stop before the last change, the cut at the end, which comes once the
            // journal said the new content is whole, leaves the new content.
            const QByteArray now = readWhole(path);
            QVERIFY2(now == original || (stopAt == changes && now == expected),
                     qPrintable(QStringLiteral("stopped at %1 of %2").arg(stopAt).arg(changes)));
            QVERIFY(journalsIn(m_folder).isEmpty());
            if (linked)
                QCOMPARE(readWhole(second), now);
        }
    }

    // A recovery stopped part-way is taken up by the next one, wherever it stopped.
    void stoppedRecoveryIsFinished()
    {
        constexpr qint64 blockSize = 4096;
        const QList<Edit> edits{{100, 300, 1000, 'a'}, {30000, 2000, 100, 'b'}};
        QTemporaryDir files(scratchFolder());
        const QString path = files.filePath(QStringLiteral("song.mp3"));
        const QString second = files.filePath(QStringLiteral("second name.mp3"));
        const QByteArray original = pattern(40000);
        QVERIFY(writeWhole(path, original));
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()) == 0);
        const int changes = runKilledAt(0, [&] { save(path, edits, blockSize); });
        QVERIFY(changes > 4);
        QCOMPARE(recoverRollbackJournals(), 0);

        for (const int stopAt : {changes / 2, changes - 1}) {
            QVERIFY(writeWhole(path, original));
            QCOMPARE(runKilledAt(stopAt, [&] { save(path, edits, blockSize); }), -1);
            const QStringList journals = journalsIn(m_folder);
            QCOMPARE(journals.size(), 1);
            const QString journal = QDir(m_folder).filePath(journals.first());
            const QByteArray left = readWhole(journal);
            const QByteArray leftFile = readWhole(path);
            const timespec leftTime = modifiedTime(path);
            // How many changes a whole recovery makes.
            const int undoChanges = runKilledAt(0, [] { recoverRollbackJournals(); });
            QVERIFY(undoChanges > 0);
            QCOMPARE(readWhole(path), original);
            for (int recoveryStop = 1; recoveryStop <= undoChanges; ++recoveryStop) {
                QVERIFY(writeWhole(journal, left)
                        && ::chmod(QFile::encodeName(journal).constData(), 0600) == 0);
                QVERIFY(putBack(path, leftFile, leftTime));
                QCOMPARE(runKilledAt(recoveryStop, [] { recoverRollbackJournals(); }), -1);
                BufferedLogger log;
                QCOMPARE(recoverRollbackJournals(), 1);
                QVERIFY2(readWhole(path) == original,
                         qPrintable(QStringLiteral("recovery stopped at %1").arg(recoveryStop)));
                QVERIFY(journalsIn(m_folder).isEmpty());
            }
        }
    }

    // Saves in place that move no byte wait for their batch, whose one journal, flushed once,
    // holds what all of them destroy: a stop anywhere before the batch ends puts every file
    // back, and a batch that ends leaves each file as saved, with no journal.
    void batchOfWritesInPlace_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("files with a second name") << true;
        QTest::newRow("files that may be replaced") << false;
    }

    void batchOfWritesInPlace()
    {
        QFETCH(bool, linked);
        QTemporaryDir files(scratchFolder());
        const QByteArray original = pattern(24000);
        // A tag rewritten within its room, one cut at the end, one grown at the end.
        const QList<QList<Edit>> edits{{{100, 10, 10, 'a'}}, {{23000, 1000, 0, 'b'}}, {{24000, 0, 700, 'c'}}};
        QStringList paths;
        for (int i = 0; i < edits.size(); ++i) {
            paths.append(files.filePath(QStringLiteral("%1.flac").arg(i)));
            QVERIFY(writeWhole(paths.last(), original));
            if (linked) {
                QVERIFY(::link(QFile::encodeName(paths.last()).constData(),
                               QFile::encodeName(paths.last() + QStringLiteral(".second")).constData())
                        == 0);
            }
        }
        const auto saveAll = [&] {
            ReplacementBatch batch;
            for (int i = 0; i < edits.size(); ++i)
                save(paths.at(i), edits.at(i), 4096);
            // Nothing is written before the batch ends.
            for (const QString &path : std::as_const(paths)) {
                if (readWhole(path) != original)
                    throw Exception(0, {}, false);
            }
            if (!batch.commit().isEmpty())
                throw Exception(0, {}, false);
        };
        QCOMPARE(runKilledAt(0, saveAll), int(edits.size()));
        for (int i = 0; i < edits.size(); ++i)
            QCOMPARE(readWhole(paths.at(i)), edited(original, edits.at(i)));
        QCOMPARE(recoverRollbackJournals(), 0);
        QVERIFY(journalsIn(m_folder).isEmpty());

        for (int stopAt = 1; stopAt <= edits.size(); ++stopAt) {
            for (const QString &path : std::as_const(paths))
                QVERIFY(writeWhole(path, original));
            QCOMPARE(runKilledAt(stopAt, saveAll), -1);
            // Those the stop left as they were are not said to be put back.
            const auto touched = std::count_if(paths.cbegin(), paths.cend(), [&](const QString &path) {
                return readWhole(path) != original;
            });
            BufferedLogger log;
            QCOMPARE(recoverRollbackJournals(), int(touched));
            for (const QString &path : std::as_const(paths))
                QCOMPARE(readWhole(path), original);
            QVERIFY(journalsIn(m_folder).isEmpty());
        }
    }

    // The journal holds what the write destroys, not what it moves: a picture put in front of
    // a large file moves every byte behind it, and the journal stays a few pages long.
    void journalHoldsOnlyWhatIsDestroyed()
    {
        constexpr qint64 blockSize = 64 * 1024;
        const QList<Edit> edits{{100, 300, 400 * 1024, 'p'}};
        QTemporaryDir files(scratchFolder());
        const QString path = files.filePath(QStringLiteral("large.flac"));
        QVERIFY(writeWhole(path, pattern(4 * 1024 * 1024)));
        const QString second = files.filePath(QStringLiteral("second name.flac"));
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()) == 0);
        const int changes = runKilledAt(0, [&] { save(path, edits, blockSize); });
        QVERIFY(changes > 2);
        QCOMPARE(recoverRollbackJournals(), 0);
        QVERIFY(writeWhole(path, pattern(4 * 1024 * 1024)));
        QCOMPARE(runKilledAt(changes, [&] { save(path, edits, blockSize); }), -1);
        const QStringList journals = journalsIn(m_folder);
        QCOMPARE(journals.size(), 1);
        QVERIFY2(QFileInfo(QDir(m_folder).filePath(journals.first())).size() < 16 * 1024,
                 qPrintable(QString::number(QFileInfo(QDir(m_folder).filePath(journals.first())).size())));
        BufferedLogger log;
        QCOMPARE(recoverRollbackJournals(), 1);
        QCOMPARE(readWhole(path), pattern(4 * 1024 * 1024));
    }

    // A recovery does not write a file that another copy of the program is saving: it waits for
    // that save a short while, then keeps the journal for later, and puts the file back once
    // the save let go of it.
    void recoveryWaitsForASaveOfTheFile()
    {
        SaveLock::setWaitMs(100);
        const auto defaultWait = qScopeGuard([] { SaveLock::setWaitMs(-1); });
        const QList<Edit> edits{{100, 300, 300, 'a'}, {23000, 1000, 1000, 'b'}};
        QTemporaryDir files(scratchFolder());
        const QString path = files.filePath(QStringLiteral("song.flac"));
        const QString second = files.filePath(QStringLiteral("second name.flac"));
        const QByteArray original = pattern(24000);
        QVERIFY(writeWhole(path, original));
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()) == 0);
        const int changes = runKilledAt(0, [&] { save(path, edits, 4096); });
        QVERIFY(changes > 2);
        QCOMPARE(recoverRollbackJournals(), 0);
        QVERIFY(writeWhole(path, original));
        // Stopped with part of the edits written.
        QCOMPARE(runKilledAt(changes, [&] { save(path, edits, 4096); }), -1);
        const QByteArray stopped = readWhole(path);
        QVERIFY(stopped != original && stopped != edited(original, edits));

        const int other = ::open(QFile::encodeName(second).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(other >= 0);
        auto closeOther = qScopeGuard([other] { ::close(other); });
        QCOMPARE(tryLockWholeFile(other, true), WholeFileLock::Taken);
        {
            BufferedLogger log;
            QCOMPARE(recoverRollbackJournals(), 0);
            QVERIFY(log.containsCode(RollbackFailedTextId));
        }
        QCOMPARE(readWhole(path), stopped);
        QCOMPARE(journalsIn(m_folder).size(), 1);

        closeOther.dismiss();
        ::close(other);
        BufferedLogger log;
        QCOMPARE(recoverRollbackJournals(), 1);
        // Put back, or the stopped save finished where its journal says it had written all.
        const QByteArray now = readWhole(path);
        QVERIFY(now == original || now == edited(original, edits));
        QVERIFY(journalsIn(m_folder).isEmpty());
    }

    // Where no journal can be kept, the write in place is refused before the file changes; a
    // save that needs no write in place needs no journal either, and one of a file that may be
    // replaced writes it anew.
    void noJournalNoWriteInPlace()
    {
        QTemporaryDir files(scratchFolder());
        const QString path = files.filePath(QStringLiteral("song.flac"));
        const QByteArray original = pattern(20000);
        QVERIFY(writeWhole(path, original));
        const QList<Edit> edits{{100, 300, 1000, 'a'}};

        // Replaced by a new file: no journal.
        save(path, edits, 4096);
        QCOMPARE(readWhole(path), edited(original, edits));
        QVERIFY(!QFileInfo::exists(m_folder));

        QVERIFY(writeWhole(path, original));
        const QString second = files.filePath(QStringLiteral("second name.flac"));
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()) == 0);
        // The state folder is a file.
        const QString blocked = files.filePath(QStringLiteral("state"));
        QVERIFY(writeWhole(blocked, "not a folder"));
        const StateHomeScope stateHome(blocked);
        BufferedLogger log;
        quint32 code = 0;
        try {
            save(path, edits, 4096);
        } catch (const Exception &e) {
            code = e.code;
        }
        QCOMPARE(code, quint32(RollbackJournalUnavailableTextId));
        QCOMPARE(readWhole(path), original);
    }

    // A journal whose file has become another file puts nothing back: the file is left alone,
    // and the journal is kept under a name of its own, which the warning gives.
    void journalOfAnotherFileIsSetAside()
    {
        const QList<Edit> edits{{100, 300, 1000, 'a'}};
        QTemporaryDir files(scratchFolder());
        const QString path = files.filePath(QStringLiteral("song.flac"));
        QVERIFY(writeWhole(path, pattern(20000)));
        const QString second = files.filePath(QStringLiteral("second name.flac"));
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()) == 0);
        QCOMPARE(runKilledAt(3, [&] { save(path, edits, 4096); }), -1);
        // Another file under the name.
        QVERIFY(QFile::remove(path));
        QVERIFY(writeWhole(path, "another file"));
        BufferedLogger log;
        QCOMPARE(recoverRollbackJournals(), 0);
        QCOMPARE(readWhole(path), QByteArray("another file"));
        QVERIFY(journalsIn(m_folder).isEmpty());
        QCOMPARE(setAsideIn(m_folder).size(), 1);
        const LogMessage said = log.lastErrorOrWarning();
        QCOMPARE(said.code, quint32(RollbackSetAsideTextId));
        QCOMPARE(said.arguments.value(1).toString(), textForId(RollbackOtherFileTextId));
        QCOMPARE(said.arguments.value(2).toString(), QDir(m_folder).filePath(setAsideIn(m_folder).first()));
    }

    // A file changed after the stop, by another program or by a later save (the same file, as
    // `cp backup.mp3 song.mp3` leaves it), is left as it is: not a byte of the journal goes
    // over it, and the journal is kept apart under a name the warning gives, never used again.
    void changedSinceStopIsLeftAsItIs_data()
    {
        QTest::addColumn<QList<Edit>>("edits");
        QTest::addColumn<int>("stopAt");
        QTest::addColumn<int>("change");
        // Whether the journal held a write of the file: one that held none has nothing to keep.
        QTest::addColumn<bool>("setAside");
        const QList<Edit> grows{{100, 300, 1000, 'a'}};
        const QList<Edit> inRoom{{100, 300, 300, 'a'}, {23000, 1000, 1000, 'b'}};
        QTest::newRow("stopped before its first change; the backup, then another tagger's title")
            << grows << 1 << int(BackupAndTitle) << false;
        QTest::newRow("stopped at its third change; the backup") << grows << 3 << int(Backup) << true;
        QTest::newRow("stopped at its third change; a longer backup")
            << grows << 3 << int(LongerBackup) << true;
        QTest::newRow("stopped at its third change; a later save") << grows << 3 << int(LaterSave) << true;
        QTest::newRow("in place, stopped at its write; another tagger's title")
            << inRoom << 2 << int(Title) << true;
        QTest::newRow("in place, written, stopped before the end; another tagger's title")
            << inRoom << 3 << int(Title) << true;
    }

    void changedSinceStopIsLeftAsItIs()
    {
        QFETCH(QList<Edit>, edits);
        QFETCH(int, stopAt);
        QFETCH(int, change);
        QFETCH(bool, setAside);
        QTemporaryDir files(scratchFolder());
        const QString path = files.filePath(QStringLiteral("song.mp3"));
        const QByteArray original = pattern(24000);
        QVERIFY(writeWhole(path, original));
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(files.filePath(QStringLiteral("second name.mp3"))).constData())
                == 0);
        struct stat before { };
        QVERIFY(::stat(QFile::encodeName(path).constData(), &before) == 0);
        QCOMPARE(runKilledAt(stopAt, [&] { save(path, edits, 4096); }), -1);

        QByteArray changed = change == Title ? readWhole(path) : original;
        if (change == BackupAndTitle || change == Title)
            changed.replace(150, 20, QByteArray(20, 'T'));
        if (change == LongerBackup)
            changed += QByteArray(500, 'x');
        QVERIFY(writeWhole(path, changed));
        if (change == LaterSave) {
            save(path, {{100, 300, 300, 'z'}}, 4096);
            RollbackJournal::ofThisThread().release();
            changed = edited(original, {{100, 300, 300, 'z'}});
        }
        struct stat after { };
        QVERIFY(::stat(QFile::encodeName(path).constData(), &after) == 0);
        QCOMPARE(after.st_ino, before.st_ino);

        BufferedLogger log;
        QCOMPARE(recoverRollbackJournals(), 0);
        QCOMPARE(readWhole(path), changed);
        QVERIFY(journalsIn(m_folder).isEmpty());
        if (!setAside) {
            QVERIFY(setAsideIn(m_folder).isEmpty());
            QVERIFY(log.messages().isEmpty());
            return;
        }
        QCOMPARE(setAsideIn(m_folder).size(), 1);
        const LogMessage said = log.lastErrorOrWarning();
        QCOMPARE(said.code, quint32(RollbackSetAsideTextId));
        QCOMPARE(said.arguments.value(0).toString(), path);
        QCOMPARE(said.arguments.value(1).toString(), textForId(RollbackFileChangedTextId));
        QCOMPARE(said.arguments.value(2).toString(), QDir(m_folder).filePath(setAsideIn(m_folder).first()));
        // Set aside, it is never read again.
        BufferedLogger again;
        QCOMPARE(recoverRollbackJournals(), 0);
        QVERIFY(again.messages().isEmpty());
        QCOMPARE(readWhole(path), changed);
    }

    // A journal whose file is not there (its disk taken away) stays, and is said once per
    // process; once the file is back, even on another device number with other inode numbers (a
    // disk or a share mounted again), the journal puts it back.
    void fileAwayAndBack()
    {
        TestShare share;
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        const QString path = share.path(QStringLiteral("song.flac"));
        const QByteArray original = pattern(24000);
        QVERIFY(writeWhole(path, original));
        struct stat mounted { };
        QVERIFY(::stat(QFile::encodeName(path).constData(), &mounted) == 0);
        // The file's only name, and bytes that stay where they stood: written in place.
        const QList<Edit> edits{{100, 300, 300, 'a'}, {23000, 1000, 1000, 'b'}};
        QCOMPARE(runKilledAt(3, [&] { save(path, edits, 4096); }), -1);
        const QByteArray left = readWhole(path);
        QVERIFY(left != original);
        QCOMPARE(journalsIn(m_folder).size(), 1);
        const QString journal = QDir(m_folder).filePath(journalsIn(m_folder).first());

        QVERIFY(share.unmount());
        for (int start = 0; start < 2; ++start) {
            BufferedLogger log;
            QCOMPARE(recoverRollbackJournals(), 0);
            QCOMPARE(journalsIn(m_folder), QStringList{QFileInfo(journal).fileName()});
            // Said at the first recovery of the process only.
            QCOMPARE(log.containsCode(RollbackFileAwayTextId), start == 0);
            if (start == 0)
                QCOMPARE(log.lastWarning().arguments, QVariantList({path, journal}));
        }
        QVERIFY(share.remount());
        struct stat back { };
        QVERIFY(::stat(QFile::encodeName(path).constData(), &back) == 0);
        if (::geteuid() == 0)
            QVERIFY(back.st_dev != mounted.st_dev);
        QCOMPARE(readWhole(path), left);
        BufferedLogger log;
        QCOMPARE(recoverRollbackJournals(), 1);
        QCOMPARE(readWhole(path), original);
        QVERIFY(journalsIn(m_folder).isEmpty());
        QVERIFY(log.containsCode(RolledBackTextId));
    }

    // A journal made on another machine (a home shared by two) is read only to be named, once
    // per process: never applied, changed or removed here, whatever the locks of a share say;
    // that machine puts the file back.
    void journalOfAnotherMachine()
    {
        QTemporaryDir files(scratchFolder());
        const QString path = files.filePath(QStringLiteral("song.flac"));
        const QByteArray original = pattern(24000);
        QVERIFY(writeWhole(path, original));
        const QList<Edit> edits{{100, 300, 300, 'a'}, {23000, 1000, 1000, 'b'}};
        const QByteArray other(16, '\x42');
        const auto asOther = [&](const std::function<void()> &work) {
            return [&, work] {
                RollbackJournal::setMachineForTests(other, QStringLiteral("the other machine"));
                work();
            };
        };
        QCOMPARE(runKilledAt(3, asOther([&] { save(path, edits, 4096); })), -1);
        const QByteArray left = readWhole(path);
        QVERIFY(left != original);
        const QStringList journals = journalsIn(m_folder);
        QCOMPARE(journals.size(), 1);
        const QString journal = QDir(m_folder).filePath(journals.first());
        const QByteArray journalBytes = readWhole(journal);

        for (int start = 0; start < 2; ++start) {
            BufferedLogger log;
            QCOMPARE(recoverRollbackJournals(), 0);
            QCOMPARE(readWhole(path), left);
            QCOMPARE(journalsIn(m_folder), journals);
            QCOMPARE(readWhole(journal), journalBytes);
            QCOMPARE(log.containsCode(RollbackOtherMachineTextId), start == 0);
            if (start == 0) {
                QCOMPARE(log.lastWarning().arguments,
                         QVariantList({journal, path, QStringLiteral("the other machine")}));
            }
        }
        QVERIFY(runKilledAt(0, asOther([] { recoverRollbackJournals(); })) > 0);
        QCOMPARE(readWhole(path), original);
        QVERIFY(journalsIn(m_folder).isEmpty());
    }

    // A journal damaged before its whole records (a flipped bit, bytes cut out, a header that
    // does not check) is never applied: the file stays as the stop left it, and the journal is
    // set aside and named. A record torn behind the last whole one, as a stop while appending
    // leaves, is a journal's normal end: it is applied.
    void damagedJournal_data()
    {
        QTest::addColumn<int>("damage");
        QTest::addColumn<bool>("applied");
        QTest::newRow("a bit flipped in the header") << int(HeaderBit) << false;
        QTest::newRow("a bit flipped in the middle") << int(MiddleBit) << false;
        QTest::newRow("bytes cut out of the middle") << int(MiddleCut) << false;
        QTest::newRow("a record torn while it was appended") << int(TornEnd) << true;
        QTest::newRow("zeros behind its last record") << int(Zeros) << true;
        QTest::newRow("the start of a record behind its last") << int(RecordStart) << true;
        // Kept audio that is near silence looks like record heads at every few bytes, each
        // with a length that fits: read whole, each, they took hours.
        QTest::newRow("a torn record of quiet audio behind its last") << int(QuietTail) << true;
        QTest::newRow("a bit flipped in its last record, quiet audio behind") << int(LastBitQuietTail) << false;
    }

    void damagedJournal()
    {
        QFETCH(int, damage);
        QFETCH(bool, applied);
        QTemporaryDir files(scratchFolder());
        const QString path = files.filePath(QStringLiteral("song.flac"));
        const QByteArray original = pattern(40000);
        QVERIFY(writeWhole(path, original));
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(files.filePath(QStringLiteral("second name.flac"))).constData())
                == 0);
        // A shift of several blocks: many small records.
        const QList<Edit> edits{{100, 300, 9000, 'a'}};
        const int changes = runKilledAt(0, [&] { save(path, edits, 4096); });
        QVERIFY(changes > 6);
        QCOMPARE(recoverRollbackJournals(), 0);
        QVERIFY(writeWhole(path, original));
        QCOMPARE(runKilledAt(changes / 2, [&] { save(path, edits, 4096); }), -1);
        const QByteArray left = readWhole(path);
        const QString journal = QDir(m_folder).filePath(journalsIn(m_folder).value(0));
        QByteArray bytes = readWhole(journal);
        QVERIFY(bytes.size() > 600);
        const qsizetype middle = bytes.size() / 2;
        switch (damage) {
        case HeaderBit:
            bytes[13] = char(bytes.at(13) ^ 0x10);
            break;
        case MiddleBit:
            bytes[middle] = char(bytes.at(middle) ^ 0x01);
            break;
        case MiddleCut:
            bytes.remove(middle, 16);
            break;
        case TornEnd:
            // Part of a record being appended when the stop came.
            bytes += bytes.mid(bytes.size() / 2, 30);
            break;
        case Zeros:
            bytes += QByteArray(4096, '\0');
            break;
        case RecordStart:
            RollbackJournal::putU32(bytes, RollbackJournal::Bytes);
            RollbackJournal::putU64(bytes, 4000);
            bytes += "partial";
            break;
        case LastBitQuietTail:
            // In the last record's check: no whole record behind it but the audio's look-alikes.
            bytes[bytes.size() - 3] = char(bytes.at(bytes.size() - 3) ^ 0x01);
            Q_FALLTHROUGH();
        case QuietTail:
            RollbackJournal::putU32(bytes, RollbackJournal::Bytes);
            RollbackJournal::putU64(bytes, 8 * 1024 * 1024);
            while (bytes.size() < 8 * 1024 * 1024) {
                RollbackJournal::putU32(bytes, RollbackJournal::Bytes);
                RollbackJournal::putU64(bytes, 4 * 1024 * 1024);
            }
            break;
        }
        QVERIFY(writeWhole(journal, bytes));

        BufferedLogger log;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(recoverRollbackJournals(), applied ? 1 : 0);
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(journalsIn(m_folder).isEmpty());
        if (applied) {
            QCOMPARE(readWhole(path), original);
            QVERIFY(setAsideIn(m_folder).isEmpty());
            return;
        }
        QCOMPARE(readWhole(path), left);
        QCOMPARE(setAsideIn(m_folder).size(), 1);
        const QString keptAs = QDir(m_folder).filePath(setAsideIn(m_folder).first());
        QCOMPARE(readWhole(keptAs), bytes);
        const LogMessage said = log.lastWarning();
        if (damage == HeaderBit) {
            QCOMPARE(said.code, quint32(RollbackJournalUnreadableTextId));
            QCOMPARE(said.arguments,
                     QVariantList({journal, textForId(RollbackJournalDamagedTextId), keptAs}));
        } else {
            QCOMPARE(said.code, quint32(RollbackSetAsideTextId));
            QCOMPARE(said.arguments, QVariantList({path, textForId(RollbackJournalDamagedTextId), keptAs}));
        }
    }

    // A journal that lost its end after the stop (a disk that kept only its head) lacks records
    // of writes the file may show: it is never applied in part. The file stays as the stop left
    // it and is named, and the journal is set aside. Only a record torn while it was appended
    // may be missing: such a journal still covers every write made and puts the file back whole.
    // A picture put in front of a large file moves every byte behind it, in rounds.
    void cutJournalIsNeverAppliedInPart_data()
    {
        QTest::addColumn<int>("stop"); // 0: in the move's first round, 1: half-way, 2: at the last write
        QTest::addColumn<int>("kept"); // percent of the journal kept; 0: all but its last byte, -1: all
        const QStringList stops{"in the move's first round", "half-way", "at its last write"};
        for (int stop = 0; stop < stops.size(); ++stop) {
            for (const int kept : {5, 25, 50, 0, -1}) {
                const QString cut = kept > 0 ? QStringLiteral("%1 % of the journal kept").arg(kept)
                    : kept == 0              ? QStringLiteral("its last byte lost")
                                             : QStringLiteral("a record torn behind it");
                QTest::newRow(qPrintable(QStringLiteral("stopped %1, %2").arg(stops.at(stop), cut)))
                    << stop << kept;
            }
        }
    }

    void cutJournalIsNeverAppliedInPart()
    {
        QFETCH(int, stop);
        QFETCH(int, kept);
        constexpr qint64 blockSize = 64 * 1024;
        const QList<Edit> edits{{10, 20, 20, 't'}, {100, 300, 1024 * 1024, 'p'}};
        QTemporaryDir files(scratchFolder());
        const QString path = files.filePath(QStringLiteral("song.flac"));
        const QByteArray original = pattern(4 * 1024 * 1024);
        QVERIFY(writeWhole(path, original));
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(files.filePath(QStringLiteral("second name.flac"))).constData())
                == 0);
        const int changes = runKilledAt(0, [&] { save(path, edits, blockSize); });
        QVERIFY(changes > 16);
        QCOMPARE(recoverRollbackJournals(), 0);
        QVERIFY(writeWhole(path, original));
        const int stopAt = stop == 0 ? 3 : stop == 1 ? changes / 2 : changes;
        QCOMPARE(runKilledAt(stopAt, [&] { save(path, edits, blockSize); }), -1);
        const QByteArray left = readWhole(path);
        QVERIFY(left != original);
        QCOMPARE(journalsIn(m_folder).size(), 1);
        const QString journal = QDir(m_folder).filePath(journalsIn(m_folder).first());
        QByteArray bytes = readWhole(journal);
        if (kept > 0)
            bytes.truncate(bytes.size() * kept / 100);
        else if (kept == 0)
            bytes.chop(1);
        else
            bytes += bytes.mid(bytes.size() / 2, 30);
        QVERIFY(writeWhole(journal, bytes));

        BufferedLogger log;
        QCOMPARE(recoverRollbackJournals(), kept < 0 ? 1 : 0);
        QVERIFY(journalsIn(m_folder).isEmpty());
        if (kept < 0) {
            QCOMPARE(readWhole(path), original);
            QVERIFY(setAsideIn(m_folder).isEmpty());
            QVERIFY(log.containsCode(RolledBackTextId));
            return;
        }
        QCOMPARE(readWhole(path), left);
        QVERIFY(!log.containsCode(RolledBackTextId));
        QCOMPARE(setAsideIn(m_folder).size(), 1);
        const QString keptAs = QDir(m_folder).filePath(setAsideIn(m_folder).first());
        QCOMPARE(readWhole(keptAs), bytes);
        // Named, unless the cut took the record that names it too.
        const LogMessage said = log.lastWarning();
        if (said.code == RollbackJournalUnreadableTextId) {
            QCOMPARE(kept, 5);
            QCOMPARE(said.arguments, QVariantList({journal, textForId(RollbackJournalCutTextId), keptAs}));
            return;
        }
        QCOMPARE(said.code, quint32(RollbackSetAsideTextId));
        QCOMPARE(said.arguments, QVariantList({path, textForId(RollbackJournalCutTextId), keptAs}));
    }

    // A journal append that fails in the middle of a save (its disk full) leaves the undo from
    // memory to put the file back. The file reaches the disk before the journal ends; where that
    // flush fails, the journal stays as it was for the next start.
    void failedAppendFlushesTheUndoBeforeTheEnd_data()
    {
        QTest::addColumn<bool>("flushFails");
        QTest::newRow("the file's flush after the undo works") << false;
        QTest::newRow("the file's flush after the undo fails") << true;
    }

    void failedAppendFlushesTheUndoBeforeTheEnd()
    {
        QFETCH(bool, flushFails);
        TestShare share;
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        QVERIFY(QDir().mkpath(share.path(QStringLiteral("state"))));
        const StateHomeScope stateHome(share.path(QStringLiteral("state")));
        const QString folder = RollbackJournal::folder();
        const QString path = share.path(QStringLiteral("song.flac"));
        const QByteArray original = pattern(40000);
        QVERIFY(writeWhole(path, original));
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(share.path(QStringLiteral("second name.flac"))).constData())
                == 0);
        // A shift of several blocks, in many rounds; the journal's disk fills up in the middle.
        int changes = 0;
        RollbackJournal::setBeforeJournalledChange([&] {
            if (++changes != 4)
                return;
            share.fail(QStringLiteral("ENOSPC"), QStringLiteral("write"), QStringLiteral("/state/"), 1);
            // The flush before the next round's record goes through, the one after the undo not.
            if (flushFails)
                share.fail(QStringLiteral("EIO"), QStringLiteral("fsync"), QStringLiteral("/song.flac"), 0,
                           1);
        });
        BufferedLogger log;
        quint32 code = 0;
        try {
            save(path, {{100, 300, 9000, 'a'}}, 4096);
        } catch (const Exception &e) {
            code = e.code;
        }
        RollbackJournal::setBeforeJournalledChange({});
        RollbackJournal::ofThisThread().release();
        QVERIFY(changes > 4);
        QCOMPARE(code, quint32(RollbackJournalUnavailableTextId));
        QCOMPARE(readWhole(path), original);
        share.clearFaults();
        if (!flushFails) {
            QVERIFY(journalsIn(folder).isEmpty());
            return;
        }
        QCOMPARE(journalsIn(folder).size(), 1);
        const QString journal = QDir(folder).filePath(journalsIn(folder).first());
        const FileDescriptor fd(::open(QFile::encodeName(journal).constData(), O_RDONLY | O_CLOEXEC));
        QVERIFY(fd.isValid());
        QCOMPARE(RollbackJournal::read(fd.get(), journal).state, RollbackJournalFile::Active);
        // The next start writes nothing of a file it cannot tell from one changed since: the
        // journal is set aside and says so.
        BufferedLogger recovery;
        QCOMPARE(recoverRollbackJournals(), 0);
        QCOMPARE(readWhole(path), original);
        QVERIFY(journalsIn(folder).isEmpty());
        QCOMPARE(setAsideIn(folder).size(), 1);
        QCOMPARE(recovery.lastWarning().code, quint32(RollbackSetAsideTextId));
        QCOMPARE(recovery.lastWarning().arguments.value(1).toString(), textForId(RollbackFileChangedTextId));
    }

    // A file is saved from its top, never through another user's link: the top of the folder walk
    // that found it, or for one named by its path the root (or, where its own name was another
    // user's link then, the path as named). So is it put back. Where the way to it now leads
    // through such a link (its album folder exchanged for a link to a copy, on this disk or
    // another; the link at its name pointed at a copy), nothing is written, neither the copy nor
    // the file, the journal stays and names the link and its owner, and it puts the file back
    // once the way to it is as it was.
    void linkOnTheWayToAStoppedFile_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<bool>("otherDisk");
        QTest::newRow("found by a walk, a copy on the same disk") << int(Walked) << false;
        QTest::newRow("found by a walk, a copy on another disk") << int(Walked) << true;
        QTest::newRow("named by its path, a copy on the same disk") << int(Named) << false;
        QTest::newRow("named by its path, a copy on another disk") << int(Named) << true;
        QTest::newRow("named by another user's link, a copy on the same disk") << int(NamedLink) << false;
        QTest::newRow("named by another user's link, a copy on another disk") << int(NamedLink) << true;
    }

    void linkOnTheWayToAStoppedFile()
    {
        QFETCH(int, way);
        QFETCH(bool, otherDisk);
        if (::geteuid() != 0)
            MELO_SKIP_TOOL("only the superuser can make a link of another user or mount a disk");
        QTemporaryDir root(scratchFolder());
        const QString shared = root.filePath(QStringLiteral("shared"));
        const QString album = shared + QStringLiteral("/album");
        QVERIFY(QDir().mkpath(album));
        const QString path = album + QStringLiteral("/song.flac");
        // The user's own file: at the path, or where another user's link there leads.
        const QString own = way == NamedLink ? root.filePath(QStringLiteral("song.flac")) : path;
        const auto linkOfAnother = [](const QString &target, const QString &at) {
            const QByteArray link = QFile::encodeName(at);
            return ::symlink(QFile::encodeName(target).constData(), link.constData()) == 0
                && ::lchown(link.constData(), 65534, 65534) == 0;
        };
        const QByteArray original = pattern(40000);
        QVERIFY(writeWhole(own, original));
        if (way == NamedLink)
            QVERIFY(linkOfAnother(own, path));
        QVERIFY(::link(QFile::encodeName(own).constData(),
                       QFile::encodeName(root.filePath(QStringLiteral("second name.flac"))).constData())
                == 0);
        const QList<Edit> edits{{100, 300, 9000, 'a'}};
        const QString top = way == Walked ? shared : QString();
        const int changes = runKilledAt(0, [&] { save(path, edits, 4096, top); });
        QVERIFY(changes > 6);
        QCOMPARE(recoverRollbackJournals(), 0);
        QVERIFY(writeWhole(own, original));
        QCOMPARE(runKilledAt(changes / 2, [&] { save(path, edits, 4096, top); }), -1);
        const QByteArray left = readWhole(own);
        const QString journal = QDir(m_folder).filePath(journalsIn(m_folder).value(0));

        std::unique_ptr<TestMount> disk;
        QString copies = root.filePath(QStringLiteral("copies"));
        if (otherDisk) {
            disk = TestMount::tmpfs(copies, QStringLiteral("4m"));
            if (!disk->mounted())
                MELO_SKIP_TOOL(disk->reason());
        }
        QVERIFY(QDir().mkpath(copies));
        const QString copy = copies + QStringLiteral("/song.flac");
        QVERIFY(copyWithTimes(own, copy));
        const QString away = shared + QStringLiteral("/album, away");
        const QString link = way == NamedLink ? path : album;
        if (way == NamedLink) {
            QVERIFY(QFile::remove(path));
            QVERIFY(linkOfAnother(copy, path));
        } else {
            QVERIFY(QFile::rename(album, away));
            QVERIFY(linkOfAnother(copies, album));
        }
        {
            BufferedLogger log;
            QCOMPARE(recoverRollbackJournals(), 0);
            QCOMPARE(readWhole(copy), left);
            QCOMPARE(readWhole(way == NamedLink ? own : away + QStringLiteral("/song.flac")), left);
            QCOMPARE(journalsIn(m_folder), QStringList{QFileInfo(journal).fileName()});
            QVERIFY(setAsideIn(m_folder).isEmpty());
            QCOMPARE(log.lastWarning().code, quint32(RollbackLinkOnTheWayTextId));
            QCOMPARE(log.lastWarning().arguments, QVariantList({path, link, userName(65534), journal}));
        }
        QVERIFY(QFile::remove(link));
        if (way == NamedLink)
            QVERIFY(linkOfAnother(own, path));
        else
            QVERIFY(QFile::rename(away, album));
        BufferedLogger log;
        QCOMPARE(recoverRollbackJournals(), 1);
        QCOMPARE(readWhole(own), original);
        QCOMPARE(readWhole(copy), left);
        QVERIFY(journalsIn(m_folder).isEmpty());
        QVERIFY(log.containsCode(RolledBackTextId));
    }

    // What the save and the recovery say matches the disk: a file never written is not said to be
    // changed since, and its journal goes without being set aside; a journal folder that cannot
    // be reached is named, and so is a file this program left waiting for a journal there; a
    // save whose last flush fails puts the file back at once, as the failure says.
    void wordsMatchTheDisk_data()
    {
        QTest::addColumn<int>("situation");
        QTest::addColumn<quint32>("said"); // what the recovery says of it, 0: nothing at all
        QTest::newRow("journal folder dropped during a save, before the file was written")
            << int(FolderDroppedBeforeWrite) << 0u;
        QTest::newRow("journal folder away, a stopped save's journal in it")
            << int(FolderAway) << quint32(RollbackFolderUnreachableTextId);
        QTest::newRow("journal folder away, a file this program left waiting for it")
            << int(FolderAwayFileLeft) << quint32(RollbackFileWaitsTextId);
        QTest::newRow("only the last flush fails") << int(LastFlushFails) << 0u;
    }

    void wordsMatchTheDisk()
    {
        QFETCH(int, situation);
        QFETCH(quint32, said);
        TestShare share;
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        QTemporaryDir files(scratchFolder());
        // The journal folder on the share, the file beside; or the other way round.
        const bool fileShared = situation == LastFlushFails;
        const QString state =
            fileShared ? files.filePath(QStringLiteral("state")) : share.path(QStringLiteral("state"));
        QVERIFY(QDir().mkpath(state));
        const StateHomeScope stateHome(state);
        const QString folder = RollbackJournal::folder();
        const QString path = fileShared ? share.path(QStringLiteral("song.flac"))
                                        : files.filePath(QStringLiteral("song.flac"));
        const QByteArray original = pattern(40000);
        QVERIFY(writeWhole(path, original));
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(path + QStringLiteral(".second")).constData())
                == 0);
        const QList<Edit> moves{{100, 300, 9000, 'a'}};
        const QList<Edit> inRoom{{100, 300, 300, 'a'}};

        quint32 failure = 0;
        const auto saveHere = [&](const QList<Edit> &edits) {
            try {
                save(path, edits, 4096);
            } catch (const Exception &e) {
                failure = e.code;
            }
            RollbackJournal::setBeforeJournalledChange({});
            RollbackJournal::ofThisThread().release();
        };
        switch (situation) {
        case FolderDroppedBeforeWrite: {
            // Dropped once the file has grown, before a byte of it is written.
            RollbackJournal::setBeforeJournalledChange([&] { share.drop(); });
            saveHere(moves);
            QCOMPARE(failure, quint32(RollbackJournalUnavailableTextId));
            QCOMPARE(readWhole(path), original);
            share.comeBack();
            break;
        }
        case FolderAway: {
            QCOMPARE(runKilledAt(5, [&] { save(path, moves, 4096); }), -1);
            share.drop();
            break;
        }
        case FolderAwayFileLeft: {
            // The journal cannot be ended: the file holds what the save wrote, and waits.
            int changes = 0;
            RollbackJournal::setBeforeJournalledChange([&] {
                if (++changes == 2)
                    share.fail(QStringLiteral("EIO"), QStringLiteral("write"), QStringLiteral("/state/"));
            });
            saveHere(inRoom);
            QCOMPARE(failure, quint32(RollbackJournalNotEndedWrittenTextId));
            QCOMPARE(readWhole(path), edited(original, inRoom));
            share.drop();
            break;
        }
        case LastFlushFails: {
            // The file's one flush, after its write, fails; the put-back's works.
            share.fail(QStringLiteral("EIO"), QStringLiteral("fsync"), QStringLiteral("/song.flac"), 1);
            saveHere(inRoom);
            QCOMPARE(failure, quint32(FileNotFlushedTextId));
            QCOMPARE(readWhole(path), original);
            QVERIFY(journalsIn(folder).isEmpty());
            break;
        }
        }
        const QByteArray before = readWhole(path);
        {
            BufferedLogger log;
            QCOMPARE(recoverRollbackJournals(), 0);
            QCOMPARE(readWhole(path), before);
            QStringList named;
            for (const LogMessage &message : log.messages()) {
                if (message.code == said)
                    named.append(message.arguments.value(0).toString());
            }
            if (said == 0)
                QVERIFY2(log.messages().isEmpty(), qPrintable(log.messages().value(0).text()));
            else
                QCOMPARE(named, QStringList{said == RollbackFolderUnreachableTextId ? folder : path});
        }
        if (said != 0) {
            // Back again: the file is put back.
            share.comeBack();
            share.clearFaults();
            BufferedLogger log;
            QCOMPARE(recoverRollbackJournals(), 1);
            QVERIFY(log.containsCode(RolledBackTextId));
        }
        QCOMPARE(readWhole(path), original);
        QVERIFY(journalsIn(folder).isEmpty());
        QVERIFY(setAsideIn(folder).isEmpty());
    }

    // A record that claims a write far longer than the digests it holds is damage, found
    // without walking the length it claims: the file it names is not written.
    void writtenRecordLongerThanItsDigests()
    {
        RollbackJournalContents::Target target;
        target.startSize = 10;
        QByteArray payload;
        RollbackJournal::putU32(payload, 0);
        RollbackJournal::putU64(payload, 0);
        RollbackJournal::putU64(payload, quint64(1) << 59);
        payload += QByteArray(8, 'x');
        target.entries.append({quint32(RollbackJournal::Written), payload});
        const RollbackJournalCheck check(target);

        QTemporaryDir files(scratchFolder());
        const QString path = files.filePath(QStringLiteral("song.flac"));
        QVERIFY(writeWhole(path, QByteArray(10, 'a')));
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const auto closeFile = qScopeGuard([fd] { ::close(fd); });
        struct stat info {};
        QVERIFY(::fstat(fd, &info) == 0);
        int matched = 0;
        int error = 0;
        QVERIFY(!check.fits(fd, info, &matched, &error));
    }

    // A journal or a library's move record is made so that a start that lists the folder or
    // takes a file's lock meanwhile never finds it before it is whole: hidden and locked while
    // it is filled, named then, never over another file, and where a step fails, nothing of it
    // is left.
    void fileMadeWholeBeforeItsName_data()
    {
        QTest::addColumn<int>("prepareError");
        QTest::addColumn<bool>("nameTaken");
        QTest::newRow("made") << 0 << false;
        QTest::newRow("filling it fails") << int(ENOSPC) << false;
        QTest::newRow("its name is taken") << 0 << true;
    }
    void fileMadeWholeBeforeItsName()
    {
        QFETCH(int, prepareError);
        QFETCH(bool, nameTaken);
        QTemporaryDir folder(scratchFolder());
        const FileDescriptor folderFd(
            ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY));
        QVERIFY(folderFd.isValid());
        const QString path = folder.filePath(QStringLiteral("a.journal"));
        if (nameTaken)
            QVERIFY(writeWhole(path, "another's"));
        bool prepared = false;
        int error = 0;
        const FileDescriptor made = createLockedFile(
            folderFd.get(), "a.journal",
            [&](int fd) {
                prepared = true;
                const QList<QByteArray> visible = visibleNamesEndingWith(folderFd.get(), ".journal");
                if (visible != (nameTaken ? QList<QByteArray>{"a.journal"} : QList<QByteArray>{}))
                    return EBADE;
                // Another opening, as a start's, finds it locked.
                const FileDescriptor other(::openat(folderFd.get(), ".a.journal", O_RDWR | O_CLOEXEC));
                if (!other.isValid() || tryLockWholeFile(other.get(), true) != WholeFileLock::Held)
                    return EBADE;
                return writeAllAt(fd, "whole", 5, 0) ? prepareError : errno;
            },
            &error);
        QVERIFY(prepared);
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (prepareError == 0 || nameTaken ? QStringList{"a.journal"} : QStringList{}));
        if (prepareError != 0 || nameTaken) {
            QVERIFY(!made.isValid());
            QCOMPARE(error, nameTaken ? EEXIST : prepareError);
            QCOMPARE(readWhole(path), nameTaken ? QByteArray("another's") : QByteArray());
            return;
        }
        QVERIFY(made.isValid());
        QCOMPARE(readWhole(path), QByteArray("whole"));
        const FileDescriptor other(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC));
        QCOMPARE(tryLockWholeFile(other.get(), true), WholeFileLock::Held);
    }

    // What in the journal folder does not read as a journal of this program is never deleted:
    // a user's files, a link, a folder are left and named once; a file of a journal's name that
    // holds no journal is set aside and named.
    void filesThatAreNoJournals()
    {
        QVERIFY(QDir().mkpath(m_folder));
        QTemporaryDir files(scratchFolder());
        const QString target = files.filePath(QStringLiteral("target.txt"));
        QVERIFY(writeWhole(target, "the link's target"));
        const QStringList notes{QStringLiteral("notes.journal"), QStringLiteral("2026-12.journal")};
        for (const QString &name : notes)
            QVERIFY(writeWhole(QDir(m_folder).filePath(name), "a user's notes\n"));
        const QString link = QDir(m_folder).filePath(QStringLiteral("link.journal"));
        QVERIFY(QFile::link(target, link));
        QVERIFY(QDir(m_folder).mkdir(QStringLiteral("folder.journal")));
        const QString lookAlike = QDir(m_folder).filePath(QStringLiteral("123-00000000000000ab.journal"));
        QVERIFY(writeWhole(lookAlike, "not what it looks like"));

        BufferedLogger log;
        QCOMPARE(recoverRollbackJournals(), 0);
        for (const QString &name : notes)
            QCOMPARE(readWhole(QDir(m_folder).filePath(name)), QByteArray("a user's notes\n"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readWhole(target), QByteArray("the link's target"));
        QVERIFY(QFileInfo(QDir(m_folder).filePath(QStringLiteral("folder.journal"))).isDir());
        QStringList named;
        for (const LogMessage &message : log.messages()) {
            if (message.code == RollbackNotJournalTextId)
                named.append(QFileInfo(message.arguments.value(0).toString()).fileName());
        }
        named.sort();
        QCOMPARE(named, QStringList({"2026-12.journal", "folder.journal", "link.journal", "notes.journal"}));
        QVERIFY(!QFileInfo::exists(lookAlike));
        QCOMPARE(setAsideIn(m_folder), QStringList{"123-00000000000000ab.set-aside"});
        QVERIFY(log.containsCode(RollbackJournalUnreadableTextId));
        BufferedLogger again;
        QCOMPARE(recoverRollbackJournals(), 0);
        QVERIFY(again.messages().isEmpty());
    }

    // What a share without hard removal keeps of a journal under a hidden name of its own (a
    // name removed while the file was open) is the journal's: a second name or a copy of a
    // journal goes, a journal under that name alone is taken as any other, and nothing is said
    // of it, then or at a later start. A file of such a name that holds no journal stays.
    void shareHiddenNames_data()
    {
        QTest::addColumn<QString>("hidden"); // what the hidden name holds
        QTest::addColumn<int>("putBack");
        QTest::newRow("a second name of a stopped save's journal") << "link" << 1;
        QTest::newRow("a copy of a stopped save's journal") << "copy" << 1;
        QTest::newRow("the only name of a stopped save's journal") << "rename" << 1;
        QTest::newRow("the only name of a journal that ended") << "ended" << 0;
        QTest::newRow("a file that is no journal") << "other" << 0;
    }

    void shareHiddenNames()
    {
        QFETCH(QString, hidden);
        QFETCH(int, putBack);
        QTemporaryDir files(scratchFolder());
        const QString path = files.filePath(QStringLiteral("song.flac"));
        QVERIFY(writeWhole(path, pattern(20000)));
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(files.filePath(QStringLiteral("second name.flac"))).constData())
                == 0);
        const QByteArray original = readWhole(path);
        const QList<Edit> edits{{100, 300, 1000, 'a'}};
        const QString name = QDir(m_folder).filePath(QString::fromLatin1(ShareHiddenPrefix) + "0000002a00000001");
        if (hidden == u"ended") {
            save(path, edits, 4096);
            const QStringList journals = journalsIn(m_folder);
            QCOMPARE(journals.size(), 1);
            QVERIFY(copyWithTimes(QDir(m_folder).filePath(journals.first()), name));
            RollbackJournal::ofThisThread().release();
        } else if (hidden == u"other") {
            QVERIFY(QDir().mkpath(m_folder));
            QVERIFY(writeWhole(name, "the share's own"));
        } else {
            QCOMPARE(runKilledAt(3, [&] { save(path, edits, 4096); }), -1);
            const QStringList journals = journalsIn(m_folder);
            QCOMPARE(journals.size(), 1);
            const QByteArray journal = QFile::encodeName(QDir(m_folder).filePath(journals.first()));
            const QByteArray named = QFile::encodeName(name);
            if (hidden == u"link")
                QVERIFY(::link(journal.constData(), named.constData()) == 0);
            else if (hidden == u"copy")
                QVERIFY(copyWithTimes(QFile::decodeName(journal), name));
            else
                QVERIFY(::rename(journal.constData(), named.constData()) == 0);
        }
        const QByteArray before = readWhole(path);
        for (int start = 0; start < 2; ++start) {
            BufferedLogger log;
            QCOMPARE(recoverRollbackJournals(), start == 0 ? putBack : 0);
            QStringList said;
            for (const LogMessage &message : log.messages())
                said.append(message.text());
            QCOMPARE(said.size(), start == 0 ? putBack : 0);
            if (!said.isEmpty())
                QVERIFY2(log.containsCode(RolledBackTextId), qPrintable(said.join(u'\n')));
        }
        QCOMPARE(readWhole(path), putBack > 0 ? original : before);
        QCOMPARE(QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 hidden == u"other" ? QStringList{QFileInfo(name).fileName()} : QStringList{});
    }

    // A journal folder on a share that keeps a file removed while it is open under a hidden
    // name until the file is closed, and fails to remove that name: a journal that ended leaves
    // nothing once the next start has run; a save stopped while the share kept the name its
    // journal was made under (the share takes no rename that keeps the target, so the journal
    // got its own name by a link) is put back at the next start. Neither is said, then or later.
    void journalOnShareWithoutHardRemoval_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("the save ends") << false;
        QTest::newRow("the save stops, the share keeping a second name") << true;
    }

    void journalOnShareWithoutHardRemoval()
    {
        QFETCH(bool, stopped);
        TestShare share;
        share.setHideRemoved(true);
        if (!share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        QTemporaryDir files(scratchFolder());
        const QString state = share.path(QStringLiteral("state"));
        QVERIFY(QDir().mkpath(state));
        const StateHomeScope stateHome(state);
        const QString backing = share.backing(QStringLiteral("state/melotaxonic/journal"));
        const auto left = [&backing] {
            return QDir(backing).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        const QString path = files.filePath(QStringLiteral("song.flac"));
        const QByteArray original = pattern(40000);
        QVERIFY(writeWhole(path, original));
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(path + QStringLiteral(".second")).constData())
                == 0);
        const QList<Edit> edits{{100, 300, 9000, 'a'}};
        // What the share removes of its own when the file is closed fails, as on a share that
        // dropped meanwhile.
        share.fail(QStringLiteral("ENOTCONN"), QStringLiteral("unlink"), QString::fromLatin1(ShareHiddenPrefix));
        if (stopped) {
            share.fail(QString::number(EINVAL), QStringLiteral("rename"), QStringLiteral(".journal"), 1);
            QCOMPARE(runKilledAt(2, [&] { save(path, edits, 4096); }), -1);
            // The share tried to remove the hidden name as the stopped program's files closed.
            QVERIFY(QTest::qWaitFor([&] { return share.failedCalls() >= 2; }, 20000));
            QCOMPARE(left().filter(QString::fromLatin1(ShareHiddenPrefix)).size(), 1);
            QCOMPARE(left().filter(QStringLiteral(".journal")).size(), 1);
        } else {
            save(path, edits, 4096);
            RollbackJournal::ofThisThread().release();
            QCOMPARE(readWhole(path), edited(original, edits));
            // At most the share's hidden name of it, where the share had not let go of the file
            // yet when its name was removed.
            QCOMPARE(left().filter(QStringLiteral(".journal")), QStringList());
        }
        share.clearFaults();
        for (int start = 0; start < 2; ++start) {
            BufferedLogger log;
            QCOMPARE(recoverRollbackJournals(), stopped && start == 0 ? 1 : 0);
            QCOMPARE(log.messages().size(), stopped && start == 0 ? 1 : 0);
            if (stopped && start == 0)
                QVERIFY2(log.containsCode(RolledBackTextId), qPrintable(log.messages().first().text()));
        }
        QCOMPARE(readWhole(path), stopped ? original : edited(original, edits));
        QCOMPARE(left(), QStringList());
    }

    // The way to the journal folder follows the user's own links and the superuser's, never
    // another user's: such a link (in a state folder within a folder that user may write) would
    // lead a recovery into the user's other files.
    void linkOnTheWayToTheFolder_data()
    {
        QTest::addColumn<bool>("ownLink");
        QTest::newRow("the user's own link") << true;
        QTest::newRow("another user's link") << false;
    }

    void linkOnTheWayToTheFolder()
    {
        QFETCH(bool, ownLink);
        if (!ownLink && ::geteuid() != 0)
            MELO_SKIP_TOOL("only the superuser can make a link of another user");
        QTemporaryDir root(scratchFolder());
        const QString state = root.filePath(QStringLiteral("state"));
        const QString notes = root.filePath(QStringLiteral("notes"));
        QVERIFY(QDir().mkpath(state) && QDir().mkpath(notes + QStringLiteral("/journal")));
        QVERIFY(::chmod(QFile::encodeName(notes + QStringLiteral("/journal")).constData(), 0700) == 0);
        const QString note = notes + QStringLiteral("/journal/2026-12.journal");
        QVERIFY(writeWhole(note, "December\n"));
        const QByteArray link = QFile::encodeName(state + QStringLiteral("/melotaxonic"));
        QVERIFY(::symlink(QFile::encodeName(notes).constData(), link.constData()) == 0);
        if (!ownLink)
            QVERIFY(::lchown(link.constData(), 65534, 65534) == 0);
        const StateHomeScope stateHome(state);

        BufferedLogger log;
        QCOMPARE(recoverRollbackJournals(), 0);
        QCOMPARE(readWhole(note), QByteArray("December\n"));
        QCOMPARE(log.containsCode(RollbackNotJournalTextId), ownLink);
        // A save in place keeps its journal there, or is refused.
        const QString path = root.filePath(QStringLiteral("song.flac"));
        const QByteArray original = pattern(20000);
        QVERIFY(writeWhole(path, original));
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(root.filePath(QStringLiteral("second name.flac"))).constData())
                == 0);
        const QList<Edit> edits{{100, 300, 1000, 'a'}};
        quint32 code = 0;
        try {
            save(path, edits, 4096);
        } catch (const Exception &e) {
            code = e.code;
        }
        RollbackJournal::ofThisThread().release();
        QCOMPARE(code, ownLink ? 0u : quint32(RollbackJournalUnavailableTextId));
        QCOMPARE(readWhole(path), ownLink ? edited(original, edits) : original);
        QCOMPARE(readWhole(note), QByteArray("December\n"));
    }

    // A full disk of the state folder: a file that may be replaced is written anew, as where
    // no journal can be kept at all; one that may not be is refused, and stays as it was.
    void fullStateDisk()
    {
        if (::geteuid() != 0)
            MELO_SKIP_TOOL("only the superuser can mount a small disk");
        QTemporaryDir root(scratchFolder());
        const std::unique_ptr<TestMount> disk =
            TestMount::tmpfs(root.filePath(QStringLiteral("state")), "256k");
        if (!disk->mounted())
            MELO_SKIP_TOOL(disk->reason());
        QVERIFY(fillUp(root.filePath(QStringLiteral("state/filler"))));
        const StateHomeScope stateHome(root.filePath(QStringLiteral("state")));

        const QByteArray original = pattern(20000);
        const QList<Edit> inRoom{{100, 300, 300, 'a'}};
        const QString only = root.filePath(QStringLiteral("only name.flac"));
        QVERIFY(writeWhole(only, original));
        struct stat before { };
        QVERIFY(::stat(QFile::encodeName(only).constData(), &before) == 0);
        save(only, inRoom, 4096);
        QCOMPARE(readWhole(only), edited(original, inRoom));
        struct stat after { };
        QVERIFY(::stat(QFile::encodeName(only).constData(), &after) == 0);
        QVERIFY(after.st_ino != before.st_ino);

        const QString linked = root.filePath(QStringLiteral("linked.flac"));
        QVERIFY(writeWhole(linked, original));
        QVERIFY(::link(QFile::encodeName(linked).constData(),
                       QFile::encodeName(root.filePath(QStringLiteral("second name.flac"))).constData())
                == 0);
        BufferedLogger log;
        quint32 code = 0;
        try {
            save(linked, inRoom, 4096);
        } catch (const Exception &e) {
            code = e.code;
        }
        RollbackJournal::ofThisThread().release();
        QCOMPARE(code, quint32(RollbackJournalUnavailableTextId));
        QCOMPARE(readWhole(linked), original);
    }

    // Where no journal can be kept, a file that may be replaced and whose edits move nothing is
    // written anew instead.
    void noJournalWritesAnew()
    {
        QTemporaryDir files(scratchFolder());
        const QString blocked = files.filePath(QStringLiteral("state"));
        QVERIFY(writeWhole(blocked, "not a folder"));
        const StateHomeScope stateHome(blocked);
        const QString only = files.filePath(QStringLiteral("only name.flac"));
        const QByteArray original = pattern(20000);
        QVERIFY(writeWhole(only, original));
        const QList<Edit> inRoom{{100, 300, 300, 'a'}};
        save(only, inRoom, 4096);
        QCOMPARE(readWhole(only), edited(original, inRoom));
    }
};

QTEST_GUILESS_MAIN(TestRollbackJournal)
#include "tst_rollbackjournal.moc"
