#include <QtTest>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <csignal>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "libcore/io/filereplacement.h"
#include "libcore/io/iostream.h"
#include "libcore/io/iostreamjournal.h"
#include "libcore/io/rollbackjournal.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/text/texttable.h"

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
    return writeWhole(path, bytes) && ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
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
// commit; the file has a second name, so it is written in place.
void save(const QString &path, const QList<Edit> &edits, qint64 blockSize)
{
    IoStream stream(path, QIODevice::ReadWrite);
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
            BufferedLogger log;
            QCOMPARE(recoverRollbackJournals(), 1);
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
            BufferedLogger log;
            QCOMPARE(recoverRollbackJournals(), int(edits.size()));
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
        const QByteArray home = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(blocked));
        const auto restore = qScopeGuard([&] { qputenv("XDG_STATE_HOME", home); });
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

    // Where no journal can be kept, a file that may be replaced and whose edits move nothing is
    // written anew instead.
    void noJournalWritesAnew()
    {
        QTemporaryDir files(scratchFolder());
        const QString blocked = files.filePath(QStringLiteral("state"));
        QVERIFY(writeWhole(blocked, "not a folder"));
        const QByteArray home = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(blocked));
        const auto restore = qScopeGuard([&] { qputenv("XDG_STATE_HOME", home); });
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
