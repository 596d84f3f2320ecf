// The tests' own network share does what the tests of a failing share rely on: calls fail with
// the error asked for and only those, a stall holds one call until released, a share that
// comes back or is mounted again numbers its files anew, and one without hard removal keeps a
// removed file that it holds open.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "shared/support_testshare.h"

namespace {

// The error of one call through the share (0 when it worked).
int errorOf(const QString &call, const QString &file)
{
    // Calls go straight to the system rather than through QFile, so the exact errno of the share
    // comes back. The names handled are "stat", "rename" and "write"; anything else is taken for a
    // read.
    const QByteArray path = QFile::encodeName(file);
    errno = 0;
    if (call == QLatin1String("stat")) {
        struct stat status;
        return ::stat(path.constData(), &status) == 0 ? 0 : errno;
    }
    if (call == QLatin1String("rename")) {
        // The file is moved away and straight back, so a rename that works leaves a.mp3 in place
        // for the next call. If the first move fails, nothing has moved and there is nothing to
        // undo.
        const QByteArray to = path + ".moved";
        if (::rename(path.constData(), to.constData()) != 0)
            return errno;
        return ::rename(to.constData(), path.constData()) == 0 ? 0 : errno;
    }
    const bool writing = call == QLatin1String("write");
    // An error of the open itself is returned too, so a result for "read" or "write" can come from
    // either step. There is no O_TRUNC: writing must not empty the file.
    const int fd = ::open(path.constData(), writing ? O_WRONLY : O_RDONLY);
    if (fd < 0)
        return errno;
    char buffer[16] = "changed";
    // Seven bytes are the length of "changed". They replace the start of the file, so one of 21
    // bytes stays 21 bytes long.
    const ssize_t done = writing ? ::pwrite(fd, buffer, 7, 0) : ::pread(fd, buffer, sizeof buffer, 0);
    // Taken before close(), which may set errno itself.
    const int error = done < 0 ? errno : 0;
    ::close(fd);
    return error;
}

} // namespace

// Each test has its own TestShare, puts its files straight into the backing folder, then mounts it
// and works through path().
class TestTestShare : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void callsFailAsTold_data();
    void callsFailAsTold();
    void aStallHoldsOneCallUntilReleased();
    void filesAreNumberedAnew();
    void aRemovedFileStaysHiddenWhileHeld();
};

void TestTestShare::callsFailAsTold_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("ops");
    // With 0 every matching call fails; with 1 a single one does.
    QTest::addColumn<int>("count");
    // How many matching calls are let through before the failing starts.
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("expectedOfTheOther"); // the same call on another file
    QTest::addColumn<int>("expectedNext");       // the same call again

    QTest::newRow("read EIO") << "EIO" << "read" << 0 << 0 << "read" << EIO << 0 << EIO;
    QTest::newRow("write ENOSPC") << "ENOSPC" << "write" << 0 << 0 << "write" << ENOSPC << 0 << ENOSPC;
    // The fault is set for a group of operations, not for a system call: "names" covers rename()
    // here, and "lookup" covers stat() below.
    QTest::newRow("rename ENOTCONN") << "ENOTCONN" << "names" << 0 << 0 << "rename" << ENOTCONN << 0 << ENOTCONN;
    QTest::newRow("a write is not a read") << "EIO" << "read" << 0 << 0 << "write" << 0 << 0 << 0;
    QTest::newRow("the next call only") << "EIO" << "lookup" << 1 << 0 << "stat" << EIO << 0 << 0;
    // One call passes and one then fails: the first read of a.mp3 gives 0, the second EIO.
    QTest::newRow("the second call only") << "EIO" << "read" << 1 << 1 << "read" << 0 << 0 << EIO;
}

void TestTestShare::callsFailAsTold()
{
    QFETCH(QString, error);
    QFETCH(QString, ops);
    QFETCH(int, count);
    QFETCH(int, after);
    QFETCH(QString, call);
    QFETCH(int, expected);
    QFETCH(int, expectedOfTheOther);
    QFETCH(int, expectedNext);

    TestShare share;
    for (const char *name : {"a.mp3", "b.mp3"}) {
        QFile file(share.backing(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the bytes of the file");
    }
    if (!share.mount())
        MELO_SKIP_TOOL(share.whyNot());
    // Direct I/O goes past the kernel's page cache. Otherwise the second read could be answered
    // from memory and never reach the share that should fail it.
    share.setDirectIo(true);
    share.fail(error, ops, QStringLiteral("/a.mp3"), count, after);

    // The other file goes first, while the fault is still unspent: a fault that ignored the path
    // would show here, and one with a count of 1 would be used up before a.mp3 is tried.
    QCOMPARE(errorOf(call, share.path(QStringLiteral("b.mp3"))), expectedOfTheOther);
    QCOMPARE(errorOf(call, share.path(QStringLiteral("a.mp3"))), expected);
    QCOMPARE(errorOf(call, share.path(QStringLiteral("a.mp3"))), expectedNext);
    // Each comparison counts as 0 or 1: "read EIO" makes 2, "the second call only" 1, "a write is
    // not a read" 0. The call on b.mp3 works in every row and adds nothing.
    QCOMPARE(share.failedCalls(), (expected != 0) + (expectedNext != 0));
    share.clearFaults();
    QCOMPARE(errorOf(call, share.path(QStringLiteral("a.mp3"))), 0);
    // A failed write left the server's file as it was.
    if (call == QLatin1String("write") && expected)
        QCOMPARE(QFile(share.backing(QStringLiteral("a.mp3"))).size(), qint64(21));

    share.drop();
    // No fault was ever set for b.mp3, so this error comes from the dropped share alone.
    QCOMPARE(errorOf(QStringLiteral("stat"), share.path(QStringLiteral("b.mp3"))), ENOTCONN);
    share.comeBack();
    QCOMPARE(errorOf(QStringLiteral("stat"), share.path(QStringLiteral("b.mp3"))), 0);
}

void TestTestShare::aStallHoldsOneCallUntilReleased()
{
    TestShare share;
    QFile file(share.backing(QStringLiteral("a.mp3")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("bytes to read") > 0);
    file.close();
    if (!share.mount())
        MELO_SKIP_TOOL(share.whyNot());
    share.setDelay(30);
    QElapsedTimer delayed;
    delayed.start();
    QCOMPARE(errorOf(QStringLiteral("stat"), share.path(QStringLiteral("a.mp3"))), 0);
    // Only a lower bound is checked, since one stat() may cost more than one delayed call and the
    // machine may be slow.
    QVERIFY(delayed.elapsed() >= 30);
    share.setDelay(0);

    share.stall(QStringLiteral("read"), QStringLiteral("/a.mp3"), 600);
    // Atomic because the reader thread sets it while the test's thread looks at it.
    std::atomic<bool> returned = false;
    std::thread reader([&] {
        errorOf(QStringLiteral("read"), share.path(QStringLiteral("a.mp3")));
        returned = true;
    });
    // Without this wait the check below could pass merely because the thread had not yet reached
    // its read.
    QVERIFY(share.waitForStall());
    // Time enough for a read that is not held to come back and be noticed.
    QThread::msleep(200);
    QVERIFY(!returned);
    // Another call goes on meanwhile.
    QCOMPARE(errorOf(QStringLiteral("stat"), share.path(QStringLiteral("a.mp3"))), 0);
    // Released before join(), which would otherwise wait for a read that is still held.
    share.release();
    reader.join();
    QVERIFY(returned);
    QCOMPARE(share.stallsBegun(), 1);
    // Nothing is held any more, so a wait of no length finds no stall.
    QVERIFY(!share.waitForStall(0));
}

void TestTestShare::filesAreNumberedAnew()
{
    TestShare share;
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(share.backing(QStringLiteral("a.mp3"))).open(QIODevice::WriteOnly);
    if (!share.mount())
        MELO_SKIP_TOOL(share.whyNot());
    const auto identity = [&share] {
        struct stat status = {};
        ::stat(QFile::encodeName(share.path(QStringLiteral("a.mp3"))).constData(), &status);
        // Device and inode together tell a file apart; the checks below look at each half
        // separately.
        return qMakePair(quint64(status.st_dev), quint64(status.st_ino));
    };
    const auto first = identity();
    share.setWholeSeconds(true);
    struct stat coarse = {};
    ::stat(QFile::encodeName(share.path(QStringLiteral("a.mp3"))).constData(), &coarse);
    QCOMPARE(coarse.st_mtim.tv_nsec, 0L);
    share.renumber();
    const auto renumbered = identity();
    // Numbering anew changes the inode on the same device, while mounting again changes both, and
    // the inode then matches neither earlier one.
    QCOMPARE(renumbered.first, first.first);
    QVERIFY(renumbered.second != first.second);
    QVERIFY(share.remount());
    const auto remounted = identity();
    QVERIFY(remounted.first != first.first);
    QVERIFY(remounted.second != first.second && remounted.second != renumbered.second);
}

// Removed while open, a file stays in its folder as .fuse_hidden… until the share has closed
// it: after the program closed it, as long as the share's release is held.
void TestTestShare::aRemovedFileStaysHiddenWhileHeld()
{
    TestShare share;
    share.setHideRemoved(true);
    for (const char *name : {"a.mp3", "b.mp3"})
        QFile(share.backing(QLatin1String(name))).open(QIODevice::WriteOnly);
    if (!share.mount())
        MELO_SKIP_TOOL(share.whyNot());
    // The backing folder is listed, not the mounted one. QDir::Hidden is needed because names that
    // begin with a dot are left out otherwise.
    const auto names = [&share] { return QDir(share.backing()).entryList(QDir::Files | QDir::Hidden); };
    const QByteArray a = QFile::encodeName(share.path(QStringLiteral("a.mp3")));
    int fd = ::open(a.constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    QCOMPARE(::unlink(a.constData()), 0);
    QCOMPARE(names().size(), 2);
    // The list is sorted by name, so the one with the leading dot comes before b.mp3.
    QVERIFY(names().first().startsWith(QLatin1String(".fuse_hidden")));
    ::close(fd);
    // Tried repeatedly because close() does not wait for the share to be told of the release.
    QTRY_COMPARE(names(), QStringList{QStringLiteral("b.mp3")});

    share.stall(QStringLiteral("release"), QStringLiteral("/b.mp3"), 600);
    const QByteArray b = QFile::encodeName(share.path(QStringLiteral("b.mp3")));
    fd = ::open(b.constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    ::close(fd);
    // The release must be held before the unlink; had it gone through, the file would be removed
    // at once and no hidden name would appear.
    QVERIFY(share.waitForStall());
    QCOMPARE(::unlink(b.constData()), 0);
    QCOMPARE(names().size(), 1);
    QVERIFY(names().first().startsWith(QLatin1String(".fuse_hidden")));
    share.release();
    QTRY_VERIFY(names().isEmpty());
}

QTEST_GUILESS_MAIN(TestTestShare)
#include "tst_testshare.moc"
