#include <algorithm>
#include <atomic>
#include <QtTest>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include <csignal>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "libcore/io/editoverlay.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/filereplacement.h"
#include "libcore/io/iostream.h"
#include "libcore/io/savelock.h"
#include "libcore/io/wholefile.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/log/logmessage.h"
#include "libcore/text/texttable.h"
#include "libcore/text/textcodec.h"
#include "shared/support_heldsave.h"
#include "shared/support_pipewatchdog.h"
#include "shared/support_skip.h"
#include "shared/support_testshare.h"

namespace {

// The exception thrown by f, or one with code 0 when nothing was thrown.
Exception thrownBy(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e;
    }
    return Exception(0, {}, false);
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// How many bytes of the overlay's content it holds as written, not as the file's.
qint64 newBytesHeld(const EditOverlay &overlay)
{
    qint64 n = 0;
    for (const EditOverlay::Piece &piece : overlay.pieces())
        n += piece.source == EditOverlay::NewBytes ? piece.length : 0;
    return n;
}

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
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A memory device that refuses any write reaching beyond its capacity, like a full disk.
class CappedBuffer : public QBuffer
{
public:
    explicit CappedBuffer(qint64 capacity)
        : capacity(capacity)
    {
    }
    qint64 capacity;

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        if (pos() + len > capacity) {
            setErrorString(QStringLiteral("no space left"));
            return -1;
        }
        return QBuffer::writeData(data, len);
    }
};

// A memory device whose write number failAt (counted from 1) writes half of its bytes and
// fails, as a disk does that fills up part-way; every other write goes through.
class FlakyBuffer : public QBuffer
{
public:
    explicit FlakyBuffer(int failAt)
        : failAt(failAt)
    {
    }
    int failAt;
    int writes = 0;
    bool failed = false;

protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        if (++writes == failAt) {
            failed = true;
            QBuffer::writeData(data, len / 2);
            setErrorString(QStringLiteral("no space left"));
            return -1;
        }
        return QBuffer::writeData(data, len);
    }
};

// Applies a script of edits to a stream and to a byte array alike. Each edit is one word:
// "i5+10" inserts 10 bytes at 5, "r5-10" removes 10 at 5, "p5:3=10" replaces 3 at 5 by 10,
// "w5=10" writes 10 at 5 (past the end too), "s50" resizes to 50, "R100" reserves 100
// bytes (the array ignores it). Each edit writes bytes of its own letter.
struct EditScript {
    QStringList words;

    static QList<qint64> numbers(const QString &word)
    {
        QList<qint64> result;
        static const QRegularExpression digits(QStringLiteral("\\d+"));
        for (auto it = digits.globalMatch(word); it.hasNext();)
            result.append(it.next().captured().toLongLong());
        return result;
    }

    void apply(IoStream *stream, QByteArray *model) const
    {
        for (qsizetype k = 0; k < words.size(); ++k) {
            const QString &word = words[k];
            const QList<qint64> n = numbers(word);
            const QChar op = word.at(0);
            const QByteArray bytes(n.value(op == u'p' ? 2 : 1), char('A' + k));
            if (op == u'i') {
                if (stream) {
                    stream->seek(n[0]);
                    stream->insert(bytes);
                }
                if (model)
                    model->insert(n[0], bytes);
            } else if (op == u'r') {
                if (stream) {
                    stream->seek(n[0]);
                    stream->remove(n[1]);
                }
                if (model)
                    model->remove(n[0], n[1]);
            } else if (op == u'p') {
                if (stream) {
                    stream->seek(n[0]);
                    stream->replace(n[1], bytes);
                }
                if (model)
                    model->replace(n[0], n[1], bytes);
            } else if (op == u'P') {
                // The old bytes again, as read, between n new bytes on either side, in parts.
                const QByteArray side(n[2], char('A' + k));
                if (stream) {
                    const QByteArray old = stream->readBytesAt(n[0], n[1]);
                    stream->seek(n[0]);
                    stream->replace(n[1], QList<QByteArray>{side, old, QByteArray(), side});
                }
                if (model)
                    model->replace(n[0], n[1], side + model->mid(n[0], n[1]) + side);
            } else if (op == u'w') {
                if (stream) {
                    stream->seek(n[0]);
                    stream->writeBytes(bytes);
                }
                if (model) {
                    if (model->size() < n[0] + bytes.size())
                        model->resize(n[0] + bytes.size(), '\0');
                    model->replace(n[0], bytes.size(), bytes);
                }
            } else if (op == u's') {
                if (stream)
                    stream->resize(n[0]);
                if (model)
                    model->resize(n[0], '\0');
            } else if (op == u'R') {
                if (stream)
                    stream->reserve(n[0]);
            }
        }
    }
};

// A device that reads and writes like a pipe: no position, no size.
class PipeDevice : public QIODevice
{
public:
    explicit PipeDevice(const QByteArray &bytes = {})
        : m_bytes(bytes)
    {
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_bytes.size() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin<qint64>(maxSize, m_bytes.size());
        std::memcpy(data, m_bytes.constData(), size_t(n));
        m_bytes.remove(0, n);
        return n;
    }
    qint64 writeData(const char *data, qint64 size) override
    {
        m_bytes.append(data, size);
        return size;
    }

private:
    QByteArray m_bytes;
};

// Lowers the process's file size limit for the life of the object; writes past it fail
// with EFBIG instead of killing the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

// An insert that moves the bytes behind it, so that the file is replaced by a new one.
void insertThroughReplacement(const QString &path)
{
    IoStream stream(path, QIODevice::ReadWrite);
    stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
    stream.seek(5);
    stream.insert("new");
    stream.commit();
}

// The names of the save temporaries in the folder.
QStringList saveTemporariesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.removeIf([](const QString &name) { return !isSaveTemporaryName(name); });
    return names;
}
} // namespace

// Where a transaction's edits go: into a file as they come, into memory, or beside a file
// until the commit.
enum Where { OnFile, InMemory, BesideFile };

IoStream::Commit commitOf(Where where)
{
    return where == BesideFile ? IoStream::Commit::ReplaceIfMoved : IoStream::Commit::InPlace;
}

struct stat statOf(const QString &path)
{
    struct stat info { };
    lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

class TestIoStream : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_fileCount = 0;

    // A stream over a temporary file or over a memory buffer holding the bytes.
    std::unique_ptr<IoStream> streamOver(bool onFile, const QByteArray &bytes, QIODevice::OpenMode mode)
    {
        if (onFile)
            return std::make_unique<IoStream>(newFile(bytes), mode);
        return std::make_unique<IoStream>(bytes, mode);
    }

    QString newFile(const QByteArray &bytes)
    {
        const QString path = m_dir.path() + QStringLiteral("/f%1.bin").arg(++m_fileCount);
        writeWhole(path, bytes);
        return path;
    }

private Q_SLOTS:
    // Opening, naming and probing

    void openFailure()
    {
        const QString missing = m_dir.path() + "/missing.mp3";
        IoStream stream(missing);
        const Exception e = thrownBy([&] { stream.open(QIODevice::ReadOnly); });
        QCOMPARE(e.code, quint32(IoStreamOpenFailedTextId));
        QCOMPARE(e.arguments.value(0).toString(), QDir::toNativeSeparators(missing));
        QCOMPARE(e.arguments.value(1).toString(), QString("read"));
        QVERIFY(!e.arguments.value(2).toString().isEmpty());

        const Exception e2 = thrownBy([&] {
            IoStream s(m_dir.path() + "/no/such/folder/x", QIODevice::ReadWrite | QIODevice::Truncate);
        });
        QCOMPARE(e2.code, quint32(IoStreamOpenFailedTextId));
        QCOMPARE(e2.arguments.value(1).toString(), QString("read write truncate"));
    }

    void canOpenDoesNotCreate()
    {
        const QString path = m_dir.path() + "/vanished.mp3";
        IoStream stream(path);
        QVERIFY(!stream.canOpen(QIODevice::ReadWrite));
        QVERIFY(!QFile::exists(path));
        QVERIFY(!stream.canOpen(QIODevice::ReadOnly));
        // A write-only probe answers whether the file could be made, and makes none.
        QVERIFY(stream.canOpen(QIODevice::WriteOnly));
        QVERIFY(!QFile::exists(path));

        IoStream existing(newFile("abc"));
        QVERIFY(existing.canOpen(QIODevice::ReadWrite));
        QVERIFY(!existing.device()->isOpen());
        existing.open(QIODevice::ReadOnly);
        QVERIFY(!existing.canOpen(QIODevice::ReadOnly));
    }

    // What stands at the path is looked at only through the opening itself: a pipe there is
    // refused at once for reading and for writing, never waited on.
    void pipesAreNeverWaitedOn()
    {
        const QString path = m_dir.path() + "/pipe.mp3";
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        const auto removePipe = qScopeGuard([&] { QFile::remove(path); });
        PipeWatchdog watchdog(path, 20000);
        for (const QIODevice::OpenMode mode : {QIODevice::ReadOnly, QIODevice::ReadWrite}) {
            IoStream stream(path);
            const Exception e = thrownBy([&] { stream.open(mode); });
            QCOMPARE(e.code, quint32(FileNotRegularTextId));
            QCOMPARE(e.arguments, QVariantList{QDir::toNativeSeparators(path)});
            QVERIFY(!stream.canOpen(mode));
        }
        QCOMPARE(thrownBy([&] { readFile(path); }).code, quint32(FileNotRegularTextId));
        QVERIFY2(!watchdog.stop(), "an opening waited for the pipe");
    }

    // Once a commit put the new file in the old one's place, the stream goes on with that new
    // file, not with whatever its path names by then.
    void replacedFileStaysOpen()
    {
        const QString path = m_dir.path() + "/replaced.mp3";
        const QString placed = m_dir.path() + "/placed.mp3";
        const QString other = m_dir.path() + "/other.mp3";
        QVERIFY(writeWhole(path, pattern(100)));
        QVERIFY(writeWhole(other, "another file"));
        ReplacementBatch::setAfterRename([&](const QString &) {
            QVERIFY(QFile::rename(path, placed));
            QVERIFY(QFile::rename(other, path));
        });
        const auto noHook = qScopeGuard([] { ReplacementBatch::setAfterRename({}); });
        QByteArray expected = pattern(100);
        expected.insert(5, "new");
        {
            IoStream stream(path, QIODevice::ReadWrite);
            stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
            stream.seek(5);
            stream.insert("new");
            stream.commit();
            QCOMPARE(stream.data(), expected);
            stream.seek(0);
            stream.writeBytes("Z");
            expected[0] = 'Z';
        }
        QCOMPARE(readWhole(placed), expected);
        QCOMPARE(readWhole(path), QByteArray("another file"));
    }

    void openingIds()
    {
        IoStream file(newFile("abc"));
        QCOMPARE(file.openingId(), quint64(0));
        file.open(QIODevice::ReadOnly);
        const quint64 first = file.openingId();
        QVERIFY(first != 0);
        file.close();
        QCOMPARE(file.openingId(), quint64(0));
        file.open(QIODevice::ReadOnly);
        QVERIFY(file.openingId() != 0 && file.openingId() != first);
        file.close();
        // What a writable opening learns may be changed through it: no id.
        file.open(QIODevice::ReadWrite);
        QCOMPARE(file.openingId(), quint64(0));
        file.close();
        IoStream buffer(QByteArray("abc"), QIODevice::ReadOnly);
        QCOMPARE(buffer.openingId(), quint64(0));
    }

    void names()
    {
        IoStream buffer(QByteArray(10, 'x'));
        QCOMPARE(buffer.name(), QString());
        QCOMPARE(buffer.displayName(), QString("[QBuffer, size = 10]"));
        buffer.setName("/music/a.mp3");
        QCOMPARE(buffer.displayName(), QString("/music/a.mp3"));

        QDir::setCurrent(m_dir.path());
        IoStream relative(QString("sub//./x.mp3/"));
        QCOMPARE(relative.name(), QDir::cleanPath(m_dir.path()) + "/sub/x.mp3");

        // The name follows the file's, however often it is asked.
        IoStream file(QString("/music//a.mp3"));
        QCOMPARE(file.name(), QString("/music/a.mp3"));
        QCOMPARE(file.name(), QString("/music/a.mp3"));
        static_cast<QFile *>(file.device())->setFileName("/other/./b.mp3");
        QCOMPARE(file.name(), QString("/other/b.mp3"));
    }

    // Exact reads

    void integers_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("byteCount");
        QTest::addColumn<bool>("bigEndian");
        QTest::addColumn<quint32>("expected");
        QTest::newRow("24-bit big-endian") << hex("010203") << 32 << 3 << true << 0x10203u;
        QTest::newRow("24-bit little-endian") << hex("010203") << 32 << 3 << false << 0x30201u;
        QTest::newRow("32-bit default count") << hex("fffefdfc") << 32 << -1 << true << 0xfffefdfcu;
        QTest::newRow("32-bit little-endian") << hex("fffefdfc") << 32 << -1 << false << 0xfcfdfeffu;
        QTest::newRow("zero count reads nothing") << QByteArray() << 32 << 0 << true << 0u;
        QTest::newRow("16-bit little-endian") << hex("3412") << 16 << -1 << false << 0x1234u;
        QTest::newRow("16-bit one byte") << hex("ab") << 16 << 1 << true << 0xabu;
    }
    void integers()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, width);
        QFETCH(int, byteCount);
        QFETCH(bool, bigEndian);
        QFETCH(quint32, expected);

        IoStream in(bytes, QIODevice::ReadOnly);
        const quint32 value =
            width == 32 ? in.readUInt32(bigEndian, byteCount) : in.readUInt16(bigEndian, byteCount);
        QCOMPARE(value, expected);
        QCOMPARE(in.pos(), qint64(bytes.size()));

        IoStream out(QIODevice::WriteOnly);
        if (width == 32)
            out.writeUInt32(expected, bigEndian, byteCount);
        else
            out.writeUInt16(quint16(expected), bigEndian, byteCount);
        QCOMPARE(out.data(), bytes);
    }

    void badCounts()
    {
        IoStream s(QByteArray(16, '\0'), QIODevice::ReadWrite);
        Exception e = thrownBy([&] { s.readUInt32(true, 5); });
        QCOMPARE(e.code, quint32(IoStreamBadByteCountTextId));
        QCOMPARE(e.arguments, QVariantList{5});
        QCOMPARE(thrownBy([&] { s.readUInt16(true, 3); }).code, quint32(IoStreamBadByteCountTextId));
        QCOMPARE(thrownBy([&] { s.readUInt32(true, -2); }).code, quint32(IoStreamBadByteCountTextId));
        QCOMPARE(thrownBy([&] { s.writeUInt16(1, true, 3); }).code, quint32(IoStreamBadByteCountTextId));
        qint64 bit = 0;
        QCOMPARE(thrownBy([&] { s.readBits(bit, 65, true); }).code, quint32(IoStreamBadBitCountTextId));
        QCOMPARE(thrownBy([&] { s.readBits(bit, -1, true); }).code, quint32(IoStreamBadBitCountTextId));
        QCOMPARE(thrownBy([&] { s.fill('x', -1); }).code, quint32(IoStreamNegativeFillCountTextId));
        QCOMPARE(s.pos(), 0);
    }

    void shortReads_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<quint32>("code");
        QTest::newRow("read") << 0 << quint32(IoStreamReadShortTextId);
        QTest::newRow("readUInt32") << 1 << quint32(IoStreamReadShortTextId);
        QTest::newRow("readDouble") << 2 << quint32(IoStreamReadShortTextId);
        QTest::newRow("readBytes") << 3 << quint32(IoStreamReadBytesShortTextId);
        QTest::newRow("readByte at the end") << 4 << quint32(IoStreamReadByteFailedTextId);
        QTest::newRow("readUuid") << 5 << quint32(IoStreamReadShortTextId);
        QTest::newRow("readExtended") << 6 << quint32(IoStreamReadShortTextId);
    }
    void shortReads()
    {
        QFETCH(int, operation);
        QFETCH(quint32, code);
        for (bool onFile : {false, true}) {
            const auto stream = streamOver(onFile, pattern(10), QIODevice::ReadOnly);
            IoStream &s = *stream;
            const qint64 start = operation == 4 ? 10 : 8;
            s.seek(start);
            char buffer[4];
            const Exception e = thrownBy([&] {
                switch (operation) {
                case 0:
                    s.read(buffer, 4);
                    break;
                case 1:
                    s.readUInt32(true);
                    break;
                case 2:
                    s.readDouble(false);
                    break;
                case 3:
                    s.readBytes(4);
                    break;
                case 4:
                    s.readByte();
                    break;
                case 5:
                    s.readUuid(false);
                    break;
                case 6:
                    s.readExtended(true);
                    break;
                }
            });
            QCOMPARE(e.code, code);
            const qint64 positionArgument = operation == 4 ? 0 : 1;
            QCOMPARE(e.arguments.value(positionArgument).toLongLong(), start);
            QCOMPARE(e.arguments.value(positionArgument + 1).toString(), s.displayName());
        }
    }

    void hostileLengthFailsAtOnce()
    {
        // A claimed length of 4 GiB in a 1 KiB file is refused before anything is allocated
        // or read, on files and on buffers.
        const qint64 huge = qint64(4) << 30;
        IoStream file(newFile(pattern(1024)), QIODevice::ReadOnly);
        Exception e = thrownBy([&] { file.readBytesAt(100, huge); });
        QCOMPARE(e.code, quint32(IoStreamReadBytesShortTextId));
        QCOMPARE(e.arguments.value(0).toLongLong(), huge);
        QCOMPARE(e.arguments.value(1).toLongLong(), 100);
        QCOMPARE(file.pos(), 100);
        QCOMPARE(thrownBy([&] { file.readBytes(-1); }).code, quint32(IoStreamReadBytesShortTextId));

        IoStream buffer(pattern(1024), QIODevice::ReadOnly);
        QCOMPARE(thrownBy([&] { buffer.readBytes(huge); }).code, quint32(IoStreamReadBytesShortTextId));

        // A pipe has no size to check against: only what arrives is held.
        PipeDevice pipe(pattern(1024));
        pipe.open(QIODevice::ReadOnly);
        IoStream piped(&pipe);
        QCOMPARE(thrownBy([&] { piped.readBytes(huge); }).code, quint32(IoStreamReadBytesShortTextId));
        QVERIFY(pipe.atEnd());
    }

    void floats()
    {
        IoStream in(hex("3fc00000"
                        "0000c03f"
                        "400921fb54442d18"
                        "182d4454fb210940"),
                    QIODevice::ReadOnly);
        QCOMPARE(in.readFloat(true), 1.5f);
        QCOMPARE(in.readFloat(false), 1.5f);
        QCOMPARE(in.readDouble(true), M_PI);
        QCOMPARE(in.readDouble(false), M_PI);

        IoStream out(QIODevice::WriteOnly);
        out.writeFloat(1.5f, true);
        out.writeFloat(1.5f, false);
        out.writeDouble(M_PI, true);
        out.writeDouble(M_PI, false);
        QCOMPARE(out.data(), in.data());
    }

    void extended_data()
    {
        QTest::addColumn<QByteArray>("bigEndianBytes");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("writesBack");
        const double inf = std::numeric_limits<double>::infinity();
        const double denormMin = std::numeric_limits<double>::denorm_min();
        QTest::newRow("44100") << hex("400eac44000000000000") << 44100.0 << true;
        QTest::newRow("one") << hex("3fff8000000000000000") << 1.0 << true;
        QTest::newRow("minus 2.5") << hex("c000a000000000000000") << -2.5 << true;
        QTest::newRow("zero") << hex("00000000000000000000") << 0.0 << true;
        QTest::newRow("infinity") << hex("7fff8000000000000000") << inf << true;
        QTest::newRow("minus infinity") << hex("ffff8000000000000000") << -inf << true;
        QTest::newRow("largest double")
            << hex("43fefffffffffffff800") << std::numeric_limits<double>::max() << true;
        QTest::newRow("smallest normal")
            << hex("3c018000000000000000") << std::numeric_limits<double>::min() << true;
        QTest::newRow("smallest subnormal") << hex("3bcd8000000000000000") << denormMin << true;
        QTest::newRow("subnormal three quarters")
            << hex("3c00c000000000000000") << std::numeric_limits<double>::min() * 0.75 << true;
        QTest::newRow("unnormalised mantissa")
            << hex("40000000000000000001") << std::ldexp(1.0, -62) << false;
        QTest::newRow("too large") << hex("43ff8000000000000000") << inf << false;
        QTest::newRow("too small") << hex("3bcc8000000000000000") << 0.0 << false;
        QTest::newRow("low bits dropped") << hex("3fff80000000000007ff") << 1.0 << false;
    }
    void extended()
    {
        QFETCH(QByteArray, bigEndianBytes);
        QFETCH(double, value);
        QFETCH(bool, writesBack);

        QByteArray little = bigEndianBytes;
        std::reverse(little.begin(), little.end());
        IoStream in(bigEndianBytes + little, QIODevice::ReadOnly);
        const double big = in.readExtended(true);
        const double small = in.readExtended(false);
        QCOMPARE(big, value);
        QCOMPARE(small, value);
        QCOMPARE(std::signbit(big), std::signbit(value));

        if (writesBack) {
            IoStream out(QIODevice::WriteOnly);
            out.writeExtended(value, true);
            out.writeExtended(value, false);
            QCOMPARE(out.data().toHex(), (bigEndianBytes + little).toHex());
        }
    }

    void extendedNan()
    {
        IoStream in(hex("7fffc000000000000000"
                        "7fff0000000000000001"),
                    QIODevice::ReadOnly);
        QVERIFY(std::isnan(in.readExtended(true)));
        QVERIFY(std::isnan(in.readExtended(true)));
        IoStream out(QIODevice::WriteOnly);
        out.writeExtended(std::numeric_limits<double>::quiet_NaN(), true);
        QCOMPARE(out.data().toHex(), QByteArray("7fffc000000000000000"));
    }

    void uuid()
    {
        // How ASF stores its header object's GUID.
        const QUuid header("{75B22630-668E-11CF-A6D9-00AA0062CE6C}");
        const QByteArray little = hex("3026b2758e66cf11a6d900aa0062ce6c");
        const QByteArray big = hex("75b22630668e11cfa6d900aa0062ce6c");
        IoStream in(little + big, QIODevice::ReadOnly);
        QCOMPARE(in.readUuid(false), header);
        QCOMPARE(in.readUuid(true), header);
        IoStream out(QIODevice::WriteOnly);
        out.writeUuid(header, false);
        out.writeUuid(header, true);
        QCOMPARE(out.data(), little + big);
    }

    void bits_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("bitPosition");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("msbFirst");
        QTest::addColumn<quint64>("expected");
        QTest::addColumn<qint64>("streamPos");
        QTest::newRow("across two bytes, msb first") << hex("abcd") << 4ll << 8 << true << 0xbcull << 2ll;
        QTest::newRow("across two bytes, lsb first") << hex("abcd") << 4ll << 8 << false << 0xdaull << 2ll;
        QTest::newRow("inside one byte") << hex("00f0") << 9ll << 3 << true << 0x7ull << 2ll;
        QTest::newRow("count zero reads nothing") << hex("ff") << 3ll << 0 << true << 0ull << 0ll;
        QTest::newRow("all 64 bits, unaligned")
            << hex("7fffffffffffffff80") << 1ll << 64 << true << 0xffffffffffffffffull << 9ll;
    }
    void bits()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, bitPosition);
        QFETCH(int, count);
        QFETCH(bool, msbFirst);
        QFETCH(quint64, expected);
        QFETCH(qint64, streamPos);
        IoStream s(bytes, QIODevice::ReadOnly);
        qint64 position = bitPosition;
        QCOMPARE(s.readBits(position, count, msbFirst), expected);
        QCOMPARE(position, bitPosition + count);
        QCOMPARE(s.pos(), streamPos);
    }

    void bitsPastTheEnd()
    {
        IoStream s(hex("abcd"), QIODevice::ReadOnly);
        qint64 position = 12;
        QCOMPARE(thrownBy([&] { s.readBits(position, 8, true); }).code,
                 quint32(IoStreamReadByteFailedTextId));
    }

    // Exact writes, sizes and whole content

    void shortWrites()
    {
        IoStream readOnly(QByteArray("abcd"), QIODevice::ReadOnly);
        readOnly.seek(2);
        Exception e = thrownBy([&] { readOnly.write("xy", 2); });
        QCOMPARE(e.code, quint32(IoStreamWriteShortTextId));
        QCOMPARE(e.arguments.mid(0, 3), (QVariantList{2, 2, readOnly.displayName()}));
        QCOMPARE(thrownBy([&] { readOnly.writeBytes("xy"); }).code, quint32(IoStreamWriteBytesShortTextId));
        QCOMPARE(thrownBy([&] { readOnly.writeByte('x'); }).code, quint32(IoStreamWriteByteFailedTextId));
        QCOMPARE(thrownBy([&] { readOnly.writeDouble(1.0, true); }).code, quint32(IoStreamWriteShortTextId));
        QCOMPARE(thrownBy([&] { readOnly.writeUuid(QUuid(), true); }).code,
                 quint32(IoStreamWriteShortTextId));
        QCOMPARE(readOnly.data(), QByteArray("abcd"));
    }

    void smallWritePastFileLimitFailsAtOnce()
    {
        // A file device buffers small writes; the failure must show at the write, not get
        // lost when the file is closed.
        const QString path = newFile(pattern(4096));
        {
            IoStream s(path, QIODevice::ReadWrite);
            s.seek(4096);
            FileSizeLimit limit(4096);
            QVERIFY(limit.ok());
            QCOMPARE(thrownBy([&] { s.write("abc", 3); }).code, quint32(IoStreamWriteShortTextId));
            QCOMPARE(thrownBy([&] { s.writeByte('a'); }).code, quint32(IoStreamWriteByteFailedTextId));
        }
        QCOMPARE(readWhole(path), pattern(4096));
    }

    void fill()
    {
        IoStream s(QIODevice::ReadWrite);
        s.setBlockSize(3);
        s.fill('x', 0);
        QCOMPARE(s.size(), 0);
        s.fill('a', 8);
        s.fillAt(2, 'b', 3);
        QCOMPARE(s.data(), QByteArray("aabbbaaa"));
        QCOMPARE(s.pos(), 5);
    }

    void resizeBuffer()
    {
        IoStream s(QByteArray("abcdef"), QIODevice::ReadWrite);
        s.seek(5);
        s.resize(8);
        QCOMPARE(s.data(), QByteArray("abcdef\0\0", 8));
        QCOMPARE(s.pos(), 5);
        s.resize(3);
        QCOMPARE(s.data(), QByteArray("abc"));
        QCOMPARE(s.pos(), 3);
        Exception e = thrownBy([&] { s.resize(-1); });
        QCOMPARE(e.code, quint32(IoStreamBufferResizeRefusedTextId));
        QCOMPARE(e.arguments.value(1).toLongLong(), -1);
        QCOMPARE(thrownBy([&] { s.resize(qint64(INT_MAX) + 1); }).code,
                 quint32(IoStreamBufferResizeRefusedTextId));

        PipeDevice pipe;
        IoStream piped(&pipe);
        QCOMPARE(thrownBy([&] { piped.resize(1); }).code, quint32(IoStreamResizeUnsupportedTextId));
    }

    void resizeFile()
    {
        const QString path = newFile("abcdef");
        IoStream s(path, QIODevice::ReadWrite);
        s.seek(6);
        s.resize(2);
        QCOMPARE(s.pos(), 2);
        QCOMPARE(readWhole(path), QByteArray("ab"));
        QCOMPARE(thrownBy([&] { s.resize(-5); }).code, quint32(IoStreamFileResizeFailedTextId));
    }

    void wholeContent()
    {
        IoStream closed(QByteArray("abc"));
        QCOMPARE(closed.data(), QByteArray("abc"));
        closed.setData("xyz");
        QCOMPARE(closed.data(), QByteArray("xyz"));

        IoStream buffer(QByteArray("abc"), QIODevice::ReadOnly);
        buffer.seek(2);
        buffer.setData("wxyz");
        QVERIFY(buffer.device()->isOpen());
        QVERIFY(buffer.device()->isReadable() && !buffer.device()->isWritable());
        QCOMPARE(buffer.pos(), 0);
        QCOMPARE(buffer.readAll(), QByteArray("wxyz"));

        const QString path = newFile("0123456789");
        IoStream file(path, QIODevice::ReadWrite);
        file.seek(4);
        QCOMPARE(file.data(), QByteArray("0123456789"));
        QCOMPARE(file.pos(), 4);
        file.setData("abc");
        QCOMPARE(file.pos(), 0);
        QCOMPARE(readWhole(path), QByteArray("abc"));

        IoStream writeOnly(path, QIODevice::WriteOnly);
        QCOMPARE(thrownBy([&] { writeOnly.data(); }).code, quint32(IoStreamDataUnavailableTextId));
        IoStream readOnly(path, QIODevice::ReadOnly);
        QCOMPARE(thrownBy([&] { readOnly.setData("x"); }).code, quint32(IoStreamSetDataUnavailableTextId));
        IoStream unopened(path);
        QCOMPARE(thrownBy([&] { unopened.readAll(); }).code, quint32(IoStreamReadAllShortTextId));
    }

    void seekFailure()
    {
        IoStream s(QByteArray("abc"), QIODevice::ReadOnly);
        const Exception e = thrownBy([&] { s.seek(-1); });
        QCOMPARE(e.code, quint32(IoStreamSeekFailedTextId));
        QCOMPARE(e.arguments.value(0).toLongLong(), -1);
        QCOMPARE(thrownBy([&] { s.seek(4); }).code, quint32(IoStreamSeekFailedTextId));
    }

    // Text

    void readText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("mib"); // 0: detect
        QTest::addColumn<int>("prefix");
        QTest::addColumn<int>("minBytes");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<bool>("stopAtTerminator");
        QTest::addColumn<bool>("stopAtLineEnd");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<qint64>("endPos");
        using P = TextLengthPrefix::Kind;

        QTest::newRow("UTF-16LE terminator only on a unit boundary")
            << hex("410000010000") << 1014 << int(P::None) << -1 << -1 << true << false
            << QStringLiteral(u"A\u0100") << 6ll;
        QTest::newRow("terminated read stops at max")
            << hex("4142434445") << 4 << int(P::None) << -1 << 4 << true << false << "ABCD" << 4ll;
        QTest::newRow("terminator consumed")
            << hex("410042") << 4 << int(P::None) << -1 << 4 << true << false << "A" << 2ll;
        QTest::newRow("no terminator before the end")
            << hex("414243") << 4 << int(P::None) << -1 << -1 << true << false << "ABC" << 3ll;
        QTest::newRow("terminator inside the minimum")
            << hex("61006263") << 4 << int(P::None) << 3 << -1 << true << false << "a" << 2ll;
        QTest::newRow("null codec stops at one zero byte")
            << hex("610062") << 0 << int(P::None) << -1 << -1 << true << false << "a" << 2ll;
        QTest::newRow("null codec detects a marked UTF-8 text")
            << hex("efbbbf61c3a9") << 0 << int(P::None) << -1 << -1 << false << false
            << QStringLiteral(u"a\u00e9") << 6ll;
        QTest::newRow("fixed field keeps NUL padding")
            << hex("410000") << 4 << int(P::None) << 3 << 3 << false << false
            << QString::fromLatin1("A\0\0", 3) << 3ll;
        QTest::newRow("line endings become line feeds") << QByteArray("a\r\nb\rc\nd") << 4 << int(P::None)
                                                        << -1 << -1 << false << false << "a\nb\nc\nd" << 8ll;
        QTest::newRow("stops at CR LF")
            << QByteArray("ab\r\ncd") << 4 << int(P::None) << -1 << -1 << false << true << "ab" << 4ll;
        QTest::newRow("stops at lone CR")
            << QByteArray("ab\rcd") << 4 << int(P::None) << -1 << -1 << false << true << "ab" << 3ll;
        QTest::newRow("stops at LF") << QByteArray("ab\ncd") << 4 << int(P::None) << -1 << -1 << false << true
                                     << "ab" << 3ll;
        QTest::newRow("UTF-16LE line end")
            << hex("61000d000a006200") << 1014 << int(P::None) << -1 << -1 << false << true << "a" << 6ll;
        QTest::newRow("UInt8 prefix beyond the data")
            << hex("05414243") << 4 << int(P::UInt8) << -1 << -1 << false << false << "ABC" << 4ll;
        QTest::newRow("UInt16Be prefix")
            << hex("00026162ff") << 4 << int(P::UInt16Be) << -1 << -1 << false << false << "ab" << 4ll;
        QTest::newRow("UInt16Le prefix")
            << hex("02006162ff") << 4 << int(P::UInt16Le) << -1 << -1 << false << false << "ab" << 4ll;
        QTest::newRow("UInt32Le prefix")
            << hex("0300000061626364") << 4 << int(P::UInt32Le) << -1 << -1 << false << false << "abc" << 7ll;
        QTest::newRow("UInt64Be prefix") << hex("00000000000000026162") << 4 << int(P::UInt64Be) << -1 << -1
                                         << false << false << "ab" << 10ll;
        QTest::newRow("smaller max wins over prefix")
            << hex("0461626364") << 4 << int(P::UInt8) << -1 << 2 << false << false << "ab" << 3ll;
        QTest::newRow("minimum wins over smaller prefix")
            << hex("0161626364") << 4 << int(P::UInt8) << 3 << -1 << false << false << "abc" << 4ll;
        QTest::newRow("terminated text inside prefix")
            << hex("0461006263") << 4 << int(P::UInt8) << -1 << -1 << true << false << "a" << 3ll;
    }
    void readText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, mib);
        QFETCH(int, prefix);
        QFETCH(int, minBytes);
        QFETCH(int, maxBytes);
        QFETCH(bool, stopAtTerminator);
        QFETCH(bool, stopAtLineEnd);
        QFETCH(QString, expected);
        QFETCH(qint64, endPos);
        TextCodec *codec = mib ? TextCodec::codecForMib(mib) : nullptr;
        QVERIFY(!mib || codec);
        for (bool onFile : {false, true}) {
            const auto stream = streamOver(onFile, bytes, QIODevice::ReadOnly);
            QCOMPARE(stream->readText(codec, prefix, minBytes, maxBytes, stopAtTerminator, stopAtLineEnd),
                     expected);
            QCOMPARE(stream->pos(), endPos);
        }
    }

    // Texts longer than a file's read-ahead window, and texts that begin in one window and
    // end in the next, read as the short ones do.
    void readTextAcrossWindows()
    {
        const int window = 64 * 1024;
        const QByteArray bytes =
            QByteArray(window - 2, 'a') + QByteArray("bc\0de\0", 6) + QByteArray(window, 'f');
        TextCodec *latin1 = TextCodec::codecForMib(4);
        for (bool onFile : {false, true}) {
            const auto stream = streamOver(onFile, bytes, QIODevice::ReadOnly);
            QCOMPARE(stream->readText(latin1, 0, -1, -1, true), QString(window - 2, 'a') + "bc");
            QCOMPARE(stream->pos(), window + 1);
            QCOMPARE(stream->readText(latin1, 0, -1, -1, true), QString("de"));
            stream->seek(window - 4);
            QCOMPARE(stream->readText(latin1, 0, -1, 8, true), QString("aabc"));
            QCOMPARE(stream->pos(), window + 1);
            // No terminator up to the end: the whole rest, past one window.
            stream->seek(window + 4);
            QCOMPARE(stream->readText(latin1, 0, -1, -1, true), QString(window, 'f'));
            QCOMPARE(stream->pos(), bytes.size());
        }
    }

    void readTextFailures()
    {
        TextCodec *latin1 = TextCodec::codecForMib(4);
        IoStream s(QByteArray(20, 'a'), QIODevice::ReadOnly);
        QCOMPARE(thrownBy([&] { s.readText(latin1, 0, -2, -1); }).code, quint32(IoStreamBadTextBoundsTextId));
        QCOMPARE(thrownBy([&] { s.readText(latin1, 0, 5, 4); }).code, quint32(IoStreamBadTextBoundsTextId));
        QCOMPARE(thrownBy([&] { s.readText(latin1, 8); }).code, quint32(IoStreamBadReadPrefixTextId));
        QCOMPARE(thrownBy([&] { s.readText(latin1, -1); }).code, quint32(IoStreamBadReadPrefixTextId));

        Exception e = thrownBy([&] { s.readText(latin1, 0, 30, 30); });
        QCOMPARE(e.code, quint32(IoStreamTextTooShortTextId));
        QCOMPARE(e.arguments, (QVariantList{30, 0ll, s.displayName(), 20ll}));

        IoStream prefixed(hex("800000006162"), QIODevice::ReadOnly);
        e = thrownBy([&] { prefixed.readText(latin1, TextLengthPrefix::UInt32Be); });
        QCOMPARE(e.code, quint32(IoStreamTextPrefixTooLargeTextId));
        QCOMPARE(e.arguments.value(0).toULongLong(), 2147483648ull);
        QCOMPARE(e.arguments.value(1).toLongLong(), 0);

        // A length claimed far beyond the data reads what is there, nothing more.
        IoStream hostile(hex("7fffffff6162"), QIODevice::ReadOnly);
        QCOMPARE(hostile.readText(latin1, TextLengthPrefix::UInt32Be), QString("ab"));

        PipeDevice pipe(QByteArray("abc"));
        pipe.open(QIODevice::ReadOnly);
        IoStream piped(&pipe);
        QCOMPARE(thrownBy([&] { piped.readText(latin1); }).code, quint32(IoStreamUnboundedTextTextId));
        QCOMPARE(thrownBy([&] { piped.readText(latin1, 0, -1, -1, true); }).code,
                 quint32(IoStreamReadByteFailedTextId));
    }

    void readTextFromPipe()
    {
        // A pipe cannot look ahead for the LF of a CR LF pair: it takes the LF when it is
        // there and nothing else.
        TextCodec *latin1 = TextCodec::codecForMib(4);
        PipeDevice pipe(QByteArray("ab\r\ncd\ref\n\0gh", 14));
        pipe.open(QIODevice::ReadOnly);
        IoStream s(&pipe);
        QCOMPARE(s.readText(latin1, 0, -1, -1, false, true), QString("ab"));
        QCOMPARE(s.readText(latin1, 0, -1, -1, false, true), QString("cd"));
        QCOMPARE(s.readText(latin1, 0, -1, -1, true, true), QString("ef"));
        QCOMPARE(s.readText(latin1, 0, -1, -1, true, false), QString(""));
        QCOMPARE(s.readText(latin1, 0, -1, 2, false, false), QString("gh"));
    }

    void writeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mib");
        QTest::addColumn<int>("prefix");
        QTest::addColumn<int>("minBytes");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<bool>("withBom");
        QTest::addColumn<bool>("withTerminator");
        QTest::addColumn<QByteArray>("expected");
        using P = TextLengthPrefix::Kind;
        const QString eAcute(QChar(0xE9));

        QTest::newRow("UInt8 prefix cuts to 255") << QString(300, 'a') << 106 << int(P::UInt8) << -1 << -1
                                                  << false << false << hex("ff") + QByteArray(255, 'a');
        QTest::newRow("UInt8 cut keeps whole characters")
            << eAcute.repeated(200) << 106 << int(P::UInt8) << -1 << -1 << false << false
            << hex("fe") + QByteArray("\xc3\xa9").repeated(127);
        QTest::newRow("UInt8 cut keeps the terminator")
            << QString(300, 'a') << 106 << int(P::UInt8) << -1 << -1 << false << true
            << hex("ff") + QByteArray(254, 'a') + hex("00");
        QTest::newRow("max cuts before a character")
            << "a" + eAcute << 106 << int(P::None) << 2 << 2 << false << false << hex("6100");
        QTest::newRow("fixed field padded")
            << "a" << 4 << int(P::None) << 3 << 3 << false << false << hex("610000");
        QTest::newRow("fixed field cut")
            << "abcdef" << 4 << int(P::None) << 3 << 3 << false << false << QByteArray("abc");
        QTest::newRow("max below mark and terminator")
            << "abc" << 1014 << int(P::None) << -1 << 3 << true << true << hex("000000");
        QTest::newRow("native line endings")
            << "a\nb\r\nc\rd" << 4 << int(P::None) << -1 << -1 << false << false << QByteArray("a\nb\nc\nd");
        QTest::newRow("UInt16Be prefix counts mark and terminator")
            << "ab" << 1014 << int(P::UInt16Be) << -1 << -1 << true << true
            << hex("0008"
                   "fffe"
                   "61006200"
                   "0000");
        QTest::newRow("UInt32Le prefix") << "ab" << 4 << int(P::UInt32Le) << -1 << -1 << false << false
                                         << hex("02000000"
                                                "6162");
        QTest::newRow("UInt64Be prefix") << "ab" << 4 << int(P::UInt64Be) << -1 << -1 << false << false
                                         << hex("0000000000000002"
                                                "6162");
    }
    void writeText()
    {
        QFETCH(QString, text);
        QFETCH(int, mib);
        QFETCH(int, prefix);
        QFETCH(int, minBytes);
        QFETCH(int, maxBytes);
        QFETCH(bool, withBom);
        QFETCH(bool, withTerminator);
        QFETCH(QByteArray, expected);
        TextCodec *codec = TextCodec::codecForMib(mib);
        QVERIFY(codec);
        IoStream out(QIODevice::ReadWrite);
        out.writeText(text, codec, prefix, minBytes, maxBytes, withBom, withTerminator);
        QCOMPARE(out.data().toHex(), expected.toHex());
        QCOMPARE(out.pos(), qint64(expected.size()));
    }

    void writeTextLineEndingAndPrefixKind()
    {
        TextCodec *latin1 = TextCodec::codecForMib(4);
        IoStream out(QIODevice::ReadWrite);
        QCOMPARE(out.writeLineEnding(), LineEnding::Native);
        out.setWriteLineEnding(LineEnding::CrLf);
        out.writeText("a\nb", latin1);
        QCOMPARE(out.data(), QByteArray("a\r\nb"));
        QCOMPARE(thrownBy([&] { out.writeText("x", latin1, 8); }).code,
                 quint32(IoStreamBadWritePrefixTextId));
        QCOMPARE(out.data(), QByteArray("a\r\nb"));
    }

    // Whole files

    void wholeFiles()
    {
        const QString missing = m_dir.path() + "/missing.xml";
        Exception e = thrownBy([&] { readFile(missing); });
        QCOMPARE(e.code, quint32(IoStreamOpenFailedTextId));
        QCOMPARE(e.arguments.value(0).toString(), QDir::toNativeSeparators(missing));
        QCOMPARE(e.arguments.value(1).toString(), QString("read"));

        QCOMPARE(readFile(newFile(QByteArray())), QByteArray());
        QCOMPARE(readFile(newFile("abc")), QByteArray("abc"));

        const QString marked = newFile(hex("efbbbf") + "one\r\ntwo\rthree\n");
        QCOMPARE(readTextFile(marked, nullptr), QString("one\ntwo\nthree\n"));

        const QString path = m_dir.path() + "/out.txt";
        writeTextFile(path, "one\r\ntwo\rthree", TextCodec::codecForMib(106));
        QCOMPARE(readWhole(path), hex("efbbbf") + "one\ntwo\nthree");
        writeTextFile(path, "x", TextCodec::codecForMib(4));
        QCOMPARE(readWhole(path), QByteArray("x"));

        // A link stays a link; the file behind it gets the bytes.
        const QString link = m_dir.path() + "/link.txt";
        QVERIFY(QFile::link(path, link));
        writeFile(link, "via link");
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readWhole(path), QByteArray("via link"));

        writeFile(path, QByteArray());
        QVERIFY(QFile::exists(path));
        QCOMPARE(readWhole(path), QByteArray());

        e = thrownBy([&] { writeFile(m_dir.path() + "/no/folder/x", "x"); });
        QCOMPARE(e.code, quint32(IoStreamOpenFailedTextId));
        QCOMPARE(e.arguments.value(1).toString(), QString("write"));
        QVERIFY(!QFile::exists(m_dir.path() + "/no"));
    }

    void failedWholeFileWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/settings.xml";
        QVERIFY(writeWhole(path, "old settings"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        {
            FileSizeLimit limit(16 * 1024);
            QVERIFY(limit.ok());
            QCOMPARE(thrownBy([&] { writeFile(path, pattern(64 * 1024)); }).code,
                     quint32(IoStreamWriteBytesShortTextId));
        }
        QCOMPARE(readWhole(path), QByteArray("old settings"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.xml"});

        writeFile(path, "new settings");
        QCOMPARE(readWhole(path), QByteArray("new settings"));
        QCOMPARE(QFile::permissions(path),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                     | QFile::ReadGroup);
    }

    // A file without its owner's write permission stays as it is and keeps its mode, also
    // for a process that the system would let write it.
    void readOnlyFileIsNotReplaced()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/cover.jpg";
        QVERIFY(writeWhole(path, "the user's picture"));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
        const Exception e = thrownBy([&] { writeFile(path, "another picture"); });
        QCOMPARE(e.code, quint32(WholeFileReadOnlyTextId));
        QCOMPARE(e.arguments.value(0).toString(), QDir::toNativeSeparators(path));
        QCOMPARE(readWhole(path), QByteArray("the user's picture"));
        QCOMPARE(statOf(path).st_mode & 07777, mode_t(0444));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"cover.jpg"});
    }

    // A new file written in an old one's place reports how far it is, block by block, and a
    // report that answers false stops it: the old file stays and no new file is left.
    void replacementReportsAndStops()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.bin"));
        const QByteArray original = pattern(64 * 1024);
        QVERIFY(writeWhole(path, original));
        QList<qint64> reports;
        {
            const ReplacementProgress progress([&](qint64 written, qint64 size) {
                reports.append(written);
                return size == original.size() + 3 && reports.size() < 3;
            });
            IoStream stream(path, QIODevice::ReadWrite);
            stream.setBlockSize(4096);
            stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
            stream.seek(5);
            stream.insert("new");
            const Exception e = thrownBy([&] { stream.commit(); });
            QCOMPARE(e.code, quint32(FileReplacementCanceledTextId));
            if (stream.inTransaction())
                stream.rollBack();
        }
        QCOMPARE(reports.size(), 3);
        QVERIFY(std::is_sorted(reports.cbegin(), reports.cend()) && reports.last() <= original.size() + 3);
        QCOMPARE(readWhole(path), original);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"long.bin"});
        // Without a report the same edit goes through.
        insertThroughReplacement(path);
        QCOMPARE(readWhole(path), original.left(5) + "new" + original.mid(5));
    }

    // Creating never replaces: neither a file nor a link (not even a dangling one) at the path.
    void newFileNeverReplaces()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/restored.mp3";
        writeNewFile(path, "audio");
        QCOMPARE(readWhole(path), QByteArray("audio"));
        QCOMPARE(thrownBy([&] { writeNewFile(path, "other"); }).code, quint32(WholeFileCreateFailedTextId));
        QCOMPARE(readWhole(path), QByteArray("audio"));

        const QString victim = dir.path() + "/victim";
        const QString link = dir.path() + "/link.mp3";
        QVERIFY(QFile::link(victim, link));
        QCOMPARE(thrownBy([&] { writeNewFile(link, "planted"); }).code, quint32(WholeFileCreateFailedTextId));
        QVERIFY(!QFile::exists(victim));

        writeNewFile(dir.path() + "/empty", QByteArray());
        QCOMPARE(QFileInfo(dir.path() + "/empty").size(), 0);
        QVERIFY(QFileInfo(dir.path() + "/empty").isFile());
    }

    // In-place editing

    void edit_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("oldLength");
        QTest::addColumn<int>("newLength");
        QTest::addColumn<int>("blockSize");

        // Insertion: oldLength 0.
        QTest::newRow("insert 10 at start of 1 KiB") << "insert" << 1024 << 0 << 0 << 10 << 4096;
        QTest::newRow("insert at start, small blocks") << "insert" << 1024 << 0 << 0 << 10 << 7;
        QTest::newRow("insert in middle, gap above block") << "insert" << 100 << 37 << 0 << 25 << 7;
        QTest::newRow("insert in middle, tail a block multiple") << "insert" << 100 << 30 << 0 << 3 << 7;
        QTest::newRow("insert one before the end") << "insert" << 100 << 99 << 0 << 4 << 7;
        QTest::newRow("insert at the end appends") << "insert" << 100 << 100 << 0 << 9 << 7;
        QTest::newRow("insert nothing") << "insert" << 100 << 50 << 0 << 0 << 7;

        // Removal: newLength 0.
        QTest::newRow("remove 10 at start") << "remove" << 1024 << 0 << 10 << 0 << 4096;
        QTest::newRow("remove at start, small blocks") << "remove" << 1024 << 0 << 10 << 0 << 7;
        QTest::newRow("remove in middle") << "remove" << 100 << 37 << 25 << 0 << 7;
        QTest::newRow("remove up to the end truncates") << "remove" << 1024 << 1020 << 4 << 0 << 7;
        QTest::newRow("remove past the end truncates") << "remove" << 1024 << 1020 << 10 << 0 << 7;
        QTest::newRow("remove nothing") << "remove" << 100 << 10 << 0 << 0 << 7;

        QTest::newRow("replace 4 by 4") << "replace" << 100 << 10 << 4 << 4 << 7;
        QTest::newRow("replace 4 by 6") << "replace" << 100 << 10 << 4 << 6 << 7;
        QTest::newRow("replace 6 by 4") << "replace" << 100 << 10 << 6 << 4 << 7;
        QTest::newRow("replace header by a larger one") << "replace" << 1000 << 0 << 40 << 300 << 64;
        QTest::newRow("replace header by a smaller one") << "replace" << 1000 << 0 << 300 << 40 << 64;
        QTest::newRow("replace reaching the end, shorter") << "replace" << 100 << 90 << 10 << 4 << 7;
        QTest::newRow("replace past the end, shorter") << "replace" << 100 << 98 << 10 << 1 << 7;
        QTest::newRow("replace reaching the end, longer") << "replace" << 100 << 95 << 5 << 20 << 7;
    }
    void edit()
    {
        QFETCH(QString, operation);
        QFETCH(int, size);
        QFETCH(int, position);
        QFETCH(int, oldLength);
        QFETCH(int, newLength);
        QFETCH(int, blockSize);

        const QByteArray original = pattern(size);
        const QByteArray bytes(newLength, '#');
        QByteArray expected = original;
        expected.replace(position, oldLength, bytes);
        const qint64 endPos = operation == "remove" ? position : position + newLength;

        // On real files and on memory buffers alike.
        for (bool onFile : {true, false}) {
            const auto stream = streamOver(onFile, original, QIODevice::ReadWrite);
            IoStream &s = *stream;
            s.setBlockSize(blockSize);
            s.seek(position);
            if (operation == "insert")
                s.insert(bytes);
            else if (operation == "remove")
                s.remove(oldLength);
            else
                s.replace(oldLength, bytes);
            QCOMPARE(s.pos(), endPos);
            QCOMPARE(s.size(), qint64(expected.size()));
            QCOMPARE(s.data(), expected);
            if (onFile)
                QCOMPARE(readWhole(s.name()), expected);
        }
    }

    void editRefusals()
    {
        PipeDevice pipe;
        pipe.open(QIODevice::ReadWrite);
        IoStream piped(&pipe);
        QCOMPARE(thrownBy([&] { piped.insert("x"); }).code, quint32(IoStreamInsertSequentialTextId));
        QCOMPARE(thrownBy([&] { piped.remove(1); }).code, quint32(IoStreamRemoveSequentialTextId));
        QCOMPARE(thrownBy([&] { piped.replace(1, "x"); }).code, quint32(IoStreamReplaceSequentialTextId));

        IoStream s(QByteArray("abcdef"), QIODevice::ReadWrite);
        s.seek(2);
        QCOMPARE(thrownBy([&] { s.remove(-1); }).code, quint32(IoStreamNegativeEditCountTextId));
        QCOMPARE(thrownBy([&] { s.replace(-1, "x"); }).code, quint32(IoStreamNegativeEditCountTextId));
        QCOMPARE(s.data(), QByteArray("abcdef"));
    }

    void growthFailureKeepsFile_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<int>("position");
        QTest::newRow("insert at the start") << false << 0;
        QTest::newRow("insert in the middle") << false << 100;
        QTest::newRow("replace by a larger header") << true << 0;
        QTest::newRow("replace the last bytes by more") << true << 16 * 1024 - 10;
    }
    void growthFailureKeepsFile()
    {
        // The file cannot grow past its size limit: the edit fails before any byte moves and
        // the audio data stays as it was.
        QFETCH(bool, replace);
        QFETCH(int, position);
        const QByteArray original = pattern(16 * 1024);
        const QString path = newFile(original);
        {
            IoStream s(path, QIODevice::ReadWrite);
            s.setBlockSize(1000);
            s.seek(position);
            FileSizeLimit limit(20 * 1024);
            QVERIFY(limit.ok());
            const QByteArray header(8 * 1024, '#');
            const Exception e = thrownBy([&] {
                if (replace)
                    s.replace(10, header);
                else
                    s.insert(header);
            });
            QCOMPARE(e.code, quint32(IoStreamFileResizeFailedTextId));
            QCOMPARE(e.arguments.value(1).toLongLong(),
                     qint64(original.size() + header.size() - (replace ? 10 : 0)));
            QCOMPARE(s.size(), qint64(original.size()));
        }
        QCOMPARE(readWhole(path), original);
    }

    void refusingDeviceKeepsBytes()
    {
        const QByteArray original = pattern(300);
        CappedBuffer device(310);
        device.setData(original);
        device.open(QIODevice::ReadWrite);
        IoStream s(&device);
        s.setBlockSize(16);
        s.seek(5);
        QCOMPARE(thrownBy([&] { s.insert(QByteArray(20, '#')); }).code,
                 quint32(IoStreamWriteBytesShortTextId));
        QCOMPARE(device.data(), original);
        s.seek(5);
        QCOMPARE(thrownBy([&] { s.replace(2, QByteArray(30, '#')); }).code,
                 quint32(IoStreamWriteBytesShortTextId));
        QCOMPARE(device.data(), original);
        // Within the capacity the same device edits fine.
        s.seek(5);
        s.insert(QByteArray(10, '#'));
        QCOMPARE(device.data(), QByteArray(original).insert(5, QByteArray(10, '#')));
    }

    // All-or-nothing edits

    void transaction_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("fails");

        // Edits on a 100-byte stream moved in blocks of 7; without a limit they succeed.
        QTest::newRow("insert then remove") << "i5+10 r0-3" << 0 << false;
        QTest::newRow("cut in front, then insert more") << "r10-20 i0+50" << 0 << false;
        QTest::newRow("replace larger, then smaller") << "p10:4=30 p0:50=5" << 0 << false;
        QTest::newRow("overwrite, then append") << "w20=5 w95=10 w110=3" << 0 << false;
        QTest::newRow("shrink, then write behind a hole") << "s50 w60=10" << 0 << false;
        QTest::newRow("shrink, then grow with zeros") << "s40 s80" << 0 << false;
        QTest::newRow("cut at the end, then insert before it") << "r90-10 i0+25 w0=1" << 0 << false;
        QTest::newRow("everything removed and written anew") << "r0-100 w0=3" << 0 << false;
        QTest::newRow("gaps smaller than a block") << "i5+2 r50-1 w0=1" << 0 << false;
        QTest::newRow("reserve, then grow within it") << "R60 p0:2=40 w135=20" << 0 << false;
        QTest::newRow("in parts: bytes written back where they were read") << "P10:80=0 w0=2" << 0 << false;
        QTest::newRow("in parts: grown around what was read, then at the end")
            << "P10:40=5 P60:50=3" << 0 << false;
        QTest::newRow("in parts after a cut") << "r0-20 P5:60=0 P0:10=4" << 0 << false;

        // On a file that cannot grow past `limit` bytes: a later step fails.
        QTest::newRow("append fits, insert does not") << "w100=28 i0+500" << 400 << true;
        QTest::newRow("cut and insert fit, a write past the limit fails part-way")
            << "r0-30 i10+60 w120=200" << 300 << true;
        QTest::newRow("replace at the end past the limit") << "p10:4=30 p90:10=400" << 300 << true;
        QTest::newRow("replace in parts past the limit") << "P0:100=150" << 300 << true;
        // The limit holds for the journal of the write in place too, a few hundred bytes.
        QTest::newRow("reserve past the limit fails first") << "R500 w0=5" << 450 << true;
        QTest::newRow("shrink, then grow past the limit") << "s10 s400" << 300 << true;
    }
    void transaction()
    {
        QFETCH(QString, script);
        QFETCH(int, limit);
        QFETCH(bool, fails);
        const EditScript edits{script.split(u' ')};
        const QByteArray original = pattern(100);
        QByteArray expected = original;
        edits.apply(nullptr, &expected);

        if (!fails) {
            // Committed, the edits give what they give outside a transaction; rolled back, nothing.
            // A file whose edits are kept beside it is not touched before the commit.
            for (const Where where : {OnFile, InMemory, BesideFile}) {
                for (bool keep : {true, false}) {
                    const auto stream = streamOver(where != InMemory, original, QIODevice::ReadWrite);
                    stream->setBlockSize(7);
                    stream->beginTransaction(commitOf(where));
                    edits.apply(stream.get(), nullptr);
                    QCOMPARE(stream->size(), qint64(expected.size()));
                    QCOMPARE(stream->data(), expected);
                    if (where == BesideFile)
                        QCOMPARE(readWhole(stream->name()), original);
                    keep ? stream->commit() : stream->rollBack();
                    QVERIFY(!stream->inTransaction());
                    QCOMPARE(stream->data(), keep ? expected : original);
                    if (where != InMemory)
                        QCOMPARE(readWhole(stream->name()), keep ? expected : original);
                }
            }
            // A write that fails part-way, at every write in turn, is undone by the roll-back.
            for (int failAt = 1;; ++failAt) {
                FlakyBuffer device(failAt);
                device.setData(original);
                device.open(QIODevice::ReadWrite);
                IoStream stream(&device);
                stream.setBlockSize(7);
                stream.beginTransaction();
                const Exception e = thrownBy([&] { edits.apply(&stream, nullptr); });
                if (!device.failed) {
                    QCOMPARE(e.code, 0u);
                    break;
                }
                QVERIFY2(e.code != 0, qPrintable(QStringLiteral("write %1").arg(failAt)));
                stream.rollBack();
                QVERIFY2(device.data() == original, qPrintable(QStringLiteral("write %1").arg(failAt)));
            }
            return;
        }

        const QString path = newFile(original);
        {
            IoStream stream(path, QIODevice::ReadWrite);
            stream.setBlockSize(7);
            FileSizeLimit fileLimit(limit);
            QVERIFY(fileLimit.ok());
            stream.beginTransaction();
            QVERIFY(thrownBy([&] { edits.apply(&stream, nullptr); }).code != 0);
            stream.rollBack();
            QCOMPARE(stream.size(), qint64(original.size()));
        }
        QCOMPARE(readWhole(path), original);

        // Kept beside the file, the edits fail at the commit when the new file outgrows the
        // limit; the file stays as it was and no new file is left behind.
        QTemporaryDir folder;
        const QString beside = folder.filePath(QStringLiteral("f.bin"));
        QVERIFY(writeWhole(beside, original));
        {
            IoStream stream(beside, QIODevice::ReadWrite);
            stream.setBlockSize(7);
            FileSizeLimit fileLimit(limit);
            QVERIFY(fileLimit.ok());
            stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
            edits.apply(&stream, nullptr);
            const quint32 code = thrownBy([&] { stream.commit(); }).code;
            QCOMPARE(code != 0, expected.size() > limit);
            if (stream.inTransaction())
                stream.rollBack();
        }
        QCOMPARE(readWhole(beside), expected.size() > limit ? original : expected);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"f.bin"});
    }

    void savepoints()
    {
        const QByteArray original = pattern(100);
        for (const Where where : {OnFile, InMemory, BesideFile}) {
            const bool onFile = where != InMemory;
            const auto stream = streamOver(onFile, original, QIODevice::ReadWrite);
            stream->setBlockSize(7);
            stream->beginTransaction(commitOf(where));
            const EditScript first{{"r0-10", "w95=10"}};
            const EditScript second{{"i5+40", "s20"}};
            QByteArray expected = original;
            first.apply(stream.get(), &expected);
            const qint64 mark = stream->savepoint();
            second.apply(stream.get(), nullptr);
            stream->rollBackTo(mark);
            QVERIFY(stream->inTransaction());
            QCOMPARE(stream->data(), expected);
            stream->commit();
            QCOMPARE(stream->data(), expected);
            if (onFile)
                QCOMPARE(readWhole(stream->name()), expected);
        }
        // Closed before the end, a transaction is undone: no stale bytes stay behind the content.
        const QString path = newFile(original);
        {
            IoStream stream(path, QIODevice::ReadWrite);
            stream.beginTransaction();
            EditScript{{"r0-50", "w0=10"}}.apply(&stream, nullptr);
            stream.close();
            QVERIFY(!stream.inTransaction());
        }
        QCOMPARE(readWhole(path), original);
        {
            IoStream stream(path, QIODevice::ReadWrite);
            stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
            EditScript{{"r0-50", "w0=10"}}.apply(&stream, nullptr);
            stream.close();
            QVERIFY(!stream.inTransaction());
        }
        QCOMPARE(readWhole(path), original);
        // Opened again, the same stream edits as before, whatever its transaction before did:
        // what a transaction keeps is made anew for each one.
        for (const IoStream::Commit commit : {IoStream::Commit::InPlace, IoStream::Commit::ReplaceIfMoved}) {
            const QString again = newFile(original);
            IoStream stream(again, QIODevice::ReadWrite);
            stream.beginTransaction(commit);
            EditScript{{"w0=10"}}.apply(&stream, nullptr);
            stream.close();
            QByteArray expected = original;
            for (const EditScript &script : {EditScript{{"r0-50", "w0=10"}}, EditScript{{"i5+40", "w90=20"}}}) {
                stream.open(QIODevice::ReadWrite);
                stream.beginTransaction(commit);
                const qint64 mark = stream.savepoint();
                EditScript{{"w0=10"}}.apply(&stream, nullptr);
                stream.rollBackTo(mark);
                script.apply(&stream, &expected);
                stream.commit();
                stream.close();
                QCOMPARE(readWhole(again), expected);
            }
        }

        IoStream readOnly(QByteArray("abc"), QIODevice::ReadOnly);
        QCOMPARE(thrownBy([&] { readOnly.beginTransaction(); }).code,
                 quint32(IoStreamTransactionUnavailableTextId));
    }

    // Edits kept beside a file reach it as a new file in its place unless they fit the old
    // space or only cut its end; the new file has the old one's permissions.
    void replacedWhenBytesMove_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("overwrite within") << "w5=3 w90=10" << false;
        QTest::newRow("insert") << "i5+10" << true;
        QTest::newRow("remove") << "r0-10" << true;
        // A loose tag added behind the end, and one grown there.
        QTest::newRow("grow at the end") << "w100=10" << false;
        QTest::newRow("overwrite within, grow at the end") << "w5=3 w100=10" << false;
        QTest::newRow("grow over the old end") << "w95=10" << true;
        // A loose tag dropped from the end: the file keeps its bytes before the cut.
        QTest::newRow("cut at the end") << "s50" << false;
        QTest::newRow("overwrite within, cut at the end") << "w5=3 s50" << false;
        QTest::newRow("cut behind new bytes") << "w45=10 s50" << true;
        QTest::newRow("cut behind moved bytes") << "r0-10 s50" << true;
        QTest::newRow("insert, then remove it again") << "i5+10 r5-10 w0=1" << false;
        QTest::newRow("nothing") << "" << false;
    }
    void replacedWhenBytesMove()
    {
        QFETCH(QString, script);
        QFETCH(bool, replaced);
        const EditScript edits{script.split(u' ', Qt::SkipEmptyParts)};
        const QByteArray original = pattern(100);
        QByteArray expected = original;
        edits.apply(nullptr, &expected);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("song.mp3"));
        QVERIFY(writeWhole(path, original));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        const struct stat before = statOf(path);
        {
            IoStream stream(path, QIODevice::ReadWrite);
            stream.setBlockSize(7);
            stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
            edits.apply(&stream, nullptr);
            stream.commit();
            // The stream goes on with the file at the path, for reading and for writing.
            QCOMPARE(stream.data(), expected);
            stream.seek(1);
            QCOMPARE(stream.readByte(), uchar(expected.at(1)));
            stream.writeBytes("Z");
            expected[2] = 'Z';
            QCOMPARE(stream.readByte(), uchar(expected.at(3)));
        }
        const struct stat after = statOf(path);
        QCOMPARE(readWhole(path), expected);
        QCOMPARE(after.st_ino != before.st_ino, replaced);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"song.mp3"});
    }

    // While a replacement batch lives, a file whose bytes move keeps its old content at the
    // path until the batch commits, and the stream reads the new content meanwhile. A batch
    // that goes without committing, or whose new file is gone at the commit, leaves the old
    // file and no temporary file; a commit that failed names the file.
    void replacedInBatch_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("committed") << "committed";
        QTest::newRow("dropped") << "dropped";
        QTest::newRow("new file gone") << "gone";
    }
    void replacedInBatch()
    {
        QFETCH(QString, end);
        const QByteArray original = pattern(100);
        QByteArray expected = original;
        const EditScript edits{{"i5+10", "w0=3"}};
        edits.apply(nullptr, &expected);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("song.ogg"));
        QVERIFY(writeWhole(path, original));
        const ino_t before = statOf(path).st_ino;
        QList<std::pair<QString, Exception>> failures;
        {
            ReplacementBatch batch;
            {
                IoStream stream(path, QIODevice::ReadWrite);
                stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
                edits.apply(&stream, nullptr);
                stream.commit();
                QCOMPARE(stream.data(), expected);
                QCOMPARE(readWhole(path), original);
            }
            QCOMPARE(batch.size(), 1);
            const QStringList temporary = QDir(folder.path())
                                              .entryList(QDir::Files | QDir::Hidden)
                                              .filter(QStringLiteral(".song.ogg."));
            QCOMPARE(temporary.size(), 1);
            if (end == u"gone")
                QVERIFY(QFile::remove(folder.filePath(temporary.first())));
            if (end != u"dropped") {
                failures = batch.commit();
                QCOMPARE(batch.size(), 0);
            }
        }
        const bool replaced = end == u"committed";
        QCOMPARE(readWhole(path), replaced ? expected : original);
        QCOMPARE(statOf(path).st_ino != before, replaced);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"song.ogg"});
        QCOMPARE(failures.size(), end == u"gone" ? 1 : 0);
        if (!failures.isEmpty()) {
            QCOMPARE(failures.first().first, QDir::cleanPath(path));
            QCOMPARE(failures.first().second.code, quint32(FileReplacementRenameFailedTextId));
        }
    }

    // A batch tells of each file the moment it holds its new content for good, each once: a new
    // file as it is renamed into place, writes in place that waited for the batch once their
    // journal ended; a file written in place on its own (a second name links to it) is known
    // by its path as soon as it is written. A file that keeps its old content is never told of.
    void batchTellsEachFilePlaced_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("replaced") << "replaced";
        QTest::newRow("written in place with the batch") << "waiting";
        QTest::newRow("written in place alone") << "alone";
        QTest::newRow("new file gone") << "gone";
    }
    void batchTellsEachFilePlaced()
    {
        QFETCH(QString, how);
        const QByteArray original = pattern(100);
        const EditScript edits{how == u"waiting" ? QStringList{"w0=3"} : QStringList{"i5+10", "w0=3"}};
        QByteArray expected = original;
        edits.apply(nullptr, &expected);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("song.ogg"));
        QVERIFY(writeWhole(path, original));
        if (how == u"alone") {
            const QByteArray second = QFile::encodeName(folder.filePath(QStringLiteral("second.ogg")));
            QVERIFY(::link(QFile::encodeName(path).constData(), second.constData()) == 0);
        }
        QStringList told;
        QList<QByteArray> held;
        {
            ReplacementBatch batch;
            batch.setPlaced([&](const QString &at) {
                told.append(at);
                held.append(readWhole(at));
            });
            {
                IoStream stream(path, QIODevice::ReadWrite);
                stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
                edits.apply(&stream, nullptr);
                stream.commit();
            }
            QCOMPARE(batch.writtenInPlace(ReplacementBatch::pathOf(path)), how == u"alone");
            QCOMPARE(readWhole(path), how == u"alone" ? expected : original);
            QVERIFY(told.isEmpty());
            if (how == u"gone") {
                const QStringList temporary = QDir(folder.path())
                                                  .entryList(QDir::Files | QDir::Hidden)
                                                  .filter(QStringLiteral(".song.ogg."));
                QCOMPARE(temporary.size(), 1);
                QVERIFY(QFile::remove(folder.filePath(temporary.first())));
            }
            batch.commit();
            QCOMPARE(batch.writtenInPlace(ReplacementBatch::pathOf(path)), false);
        }
        QCOMPARE(readWhole(path), how == u"gone" ? original : expected);
        if (how == u"gone" || how == u"alone") {
            QVERIFY(told.isEmpty());
            return;
        }
        QCOMPARE(told, QStringList{ReplacementBatch::pathOf(path)});
        QCOMPARE(held, QList<QByteArray>{expected});
    }

    // A file with a second link, a large file grown at its end and a device handed in are
    // edited in place: the links stay one file, the large file is not copied, and the owner of
    // the device keeps a device on the file.
    // A file that may not be replaced (a second name links to it) and whose bytes a commit
    // moves in place reads as its new content afterwards through the stream, whether the
    // transaction held it whole or read it from the file.
    void readsTheNewContentAfterAMoveInPlace_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("small, held whole") << 100 * 1024;
        QTest::newRow("large, read from the file") << 400 * 1024;
    }
    void readsTheNewContentAfterAMoveInPlace()
    {
        QFETCH(int, size);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("a.flac"));
        const QByteArray original = pattern(size);
        QVERIFY(writeWhole(path, original));
        const QString second = folder.filePath(QStringLiteral("second.flac"));
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()) == 0);
        QByteArray expected = original;
        expected.insert(5, QByteArray(1000, 'x'));
        IoStream stream(path, QIODevice::ReadWrite);
        stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
        stream.seek(5);
        stream.insert(QByteArray(1000, 'x'));
        stream.commit();
        QCOMPARE(readWhole(second), expected);
        stream.seek(0);
        QVERIFY(stream.readBytes(stream.size()) == expected);
        QCOMPARE(stream.readBytesAt(expected.size() - 100, 100), expected.right(100));
    }

    void editedInPlaceWhenNotReplaceable()
    {
        const QByteArray original = pattern(100);
        QByteArray expected = original;
        const EditScript edits{{"i5+10", "r50-3"}};
        edits.apply(nullptr, &expected);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("a.flac"));
        const auto edit = [&](const QString &at) {
            IoStream stream(at, QIODevice::ReadWrite);
            stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
            edits.apply(&stream, nullptr);
            stream.commit();
        };

        QVERIFY(writeWhole(path, original));
        const QString second = folder.filePath(QStringLiteral("second.flac"));
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()) == 0);
        const ino_t linked = statOf(path).st_ino;
        edit(path);
        QCOMPARE(statOf(path).st_ino, linked);
        QCOMPARE(readWhole(second), expected);
        QVERIFY(QFile::remove(second));

        QVERIFY(writeWhole(path, original));
        {
            QFile device(path);
            QVERIFY(device.open(QIODevice::ReadWrite));
            const ino_t handedIn = statOf(path).st_ino;
            IoStream stream(&device);
            stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
            edits.apply(&stream, nullptr);
            stream.commit();
            QCOMPARE(statOf(path).st_ino, handedIn);
        }
        QCOMPARE(readWhole(path), expected);

        // Sparse, so that it costs no disk space.
        const QString large = folder.filePath(QStringLiteral("large.wav"));
        {
            QFile file(large);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(IoStream::replacedGrowthLimit + 1));
        }
        const ino_t largeFile = statOf(large).st_ino;
        {
            IoStream stream(large, QIODevice::ReadWrite);
            stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
            stream.seek(4);
            stream.writeBytes("size");
            stream.seek(stream.size());
            stream.writeBytes("tags at the end");
            stream.commit();
        }
        QCOMPARE(statOf(large).st_ino, largeFile);
        QCOMPARE(QFileInfo(large).size(), IoStream::replacedGrowthLimit + 16);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"a.flac", "large.wav"}));
    }

    // A file reached through symbolic links (beside it, in another folder, absolute, a chain
    // of them) is replaced in the folder of the file at the end of the chain: every link stays
    // and shows the new file, and nothing is left beside either. Where that folder forbids a
    // replacement (a sticky folder of another user's, whose file is not ours), it is written in
    // place and the save says so, though the link's own folder is ours.
    void replacedThroughLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("inBatch");
        for (const bool inBatch : {false, true}) {
            const char *how = inBatch ? "batch" : "alone";
            QTest::addRow("beside, %s", how) << "links/shown.flac"
                                             << "song.flac" << inBatch;
            QTest::addRow("other folder, %s", how) << "links/shown.flac"
                                                   << "../music/song.flac" << inBatch;
            QTest::addRow("absolute, %s", how) << "links/shown.flac"
                                               << "<root>/music/song.flac" << inBatch;
            QTest::addRow("chain, %s", how) << "links/shown.flac"
                                            << "chain" << inBatch;
            QTest::addRow("through a linked folder, %s", how) << "links/shown.flac"
                                                              << "../alias/song.flac" << inBatch;
        }
    }
    void replacedThroughLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(bool, inBatch);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("links"))
                && QDir(root.path()).mkpath(QStringLiteral("music")));
        QVERIFY(QFile::link(root.filePath(QStringLiteral("music")), root.filePath(QStringLiteral("alias"))));
        const QString linkPath = root.filePath(link);
        const QString real = target == u"song.flac" ? root.filePath(QStringLiteral("links/song.flac"))
                                                    : root.filePath(QStringLiteral("music/song.flac"));
        QVERIFY(writeWhole(real, pattern(100)));
        QStringList links{linkPath};
        if (target == u"chain") {
            // shown.flac -> ../music/middle.flac -> song.flac
            const QString middle = root.filePath(QStringLiteral("music/middle.flac"));
            QVERIFY(::symlink("song.flac", QFile::encodeName(middle).constData()) == 0);
            QVERIFY(::symlink("../music/middle.flac", QFile::encodeName(linkPath).constData()) == 0);
            links.append(middle);
        } else {
            const QString text = QString(target).replace(QStringLiteral("<root>"), root.path());
            QVERIFY(::symlink(QFile::encodeName(text).constData(), QFile::encodeName(linkPath).constData())
                    == 0);
        }
        const ino_t before = statOf(real).st_ino;
        QByteArray expected = pattern(100);
        EditScript{{"i5+10"}}.apply(nullptr, &expected);
        BufferedLogger log;
        {
            std::optional<ReplacementBatch> batch;
            if (inBatch)
                batch.emplace();
            {
                IoStream stream(linkPath, QIODevice::ReadWrite);
                stream.beginTransaction(IoStream::Commit::ReplaceIfMoved, fileState(linkPath));
                EditScript{{"i5+10"}}.apply(&stream, nullptr);
                stream.commit();
                QCOMPARE(stream.awaitsReplacement(), inBatch);
            }
            if (batch) {
                QHash<QString, FileState> placed;
                QVERIFY(batch->commit(&placed).isEmpty());
                // Under the path saved, as the path shows it now.
                QVERIFY(placed.value(QDir::cleanPath(linkPath)) == fileState(linkPath));
            }
        }
        for (const QString &each : std::as_const(links))
            QVERIFY(S_ISLNK(statOf(each).st_mode));
        QVERIFY(statOf(real).st_ino != before);
        QCOMPARE(readWhole(linkPath), expected);
        QCOMPARE(readWhole(real), expected);
        for (const char *name : {"links", "music"}) {
            for (const QString &entry : QDir(root.filePath(QLatin1String(name)))
                                            .entryList(QDir::Files | QDir::Hidden | QDir::System))
                QVERIFY2(!isSaveTemporaryName(entry), qPrintable(entry));
        }
        for (const LogMessage &message : log.messages())
            QVERIFY2(message.code != FileMovedInPlaceTextId
                         && message.code != FileMovedInPlaceJournalledTextId,
                     qPrintable(message.text()));
    }

    // A link of the user's, in a folder of the user's, to a file of the user's in a folder the
    // user may not write: the file is written in place, the link stays, and the save names the
    // target's folder as the reason.
    void linkIntoFolderNotWritable()
    {
        if (geteuid() != 0)
            MELO_SKIP_TOOL(QStringLiteral("only the superuser can give a file to another user"));
        QTemporaryDir root;
        QVERIFY(::chmod(QFile::encodeName(root.path()).constData(), 0755) == 0);
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("links"))
                && QDir(root.path()).mkpath(QStringLiteral("shared")));
        const QString real = root.filePath(QStringLiteral("shared/song.flac"));
        const QString linkPath = root.filePath(QStringLiteral("links/shown.flac"));
        QVERIFY(writeWhole(real, pattern(100)));
        QVERIFY(::symlink("../shared/song.flac", QFile::encodeName(linkPath).constData()) == 0);
        constexpr uid_t saver = 1234;
        QVERIFY(::chown(QFile::encodeName(root.filePath(QStringLiteral("links"))).constData(), saver, saver)
                == 0);
        QVERIFY(::lchown(QFile::encodeName(linkPath).constData(), saver, saver) == 0);
        QVERIFY(::chown(QFile::encodeName(real).constData(), saver, saver) == 0);
        QVERIFY(::chmod(QFile::encodeName(root.filePath(QStringLiteral("shared"))).constData(), 0755) == 0);
        const ino_t before = statOf(real).st_ino;
        QByteArray expected = pattern(100);
        EditScript{{"i5+10"}}.apply(nullptr, &expected);
        // The saver's own state folder, where the write in place keeps its roll-back journal.
        const QString state = root.filePath(QStringLiteral("state"));
        QVERIFY(QDir().mkpath(state) && ::chown(QFile::encodeName(state).constData(), saver, saver) == 0);
        const pid_t child = fork();
        if (child == 0) {
            const gid_t group = saver;
            if (::setgroups(1, &group) != 0 || setresgid(saver, saver, saver) != 0
                || setresuid(saver, saver, saver) != 0)
                _exit(2);
            qputenv("XDG_STATE_HOME", QFile::encodeName(state));
            BufferedLogger log;
            try {
                IoStream stream(linkPath, QIODevice::ReadWrite);
                stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
                EditScript{{"i5+10"}}.apply(&stream, nullptr);
                stream.commit();
            } catch (...) {
                _exit(3);
            }
            const QList<LogMessage> messages = log.messages();
            const bool warned =
                std::any_of(messages.cbegin(), messages.cend(), [](const LogMessage &message) {
                    return message.code == FileMovedInPlaceJournalledTextId
                        && message.arguments.value(1).toString() == textForId(InPlaceFolderTextId);
                });
            _exit(warned ? 0 : 4);
        }
        int status = -1;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QVERIFY(S_ISLNK(statOf(linkPath).st_mode));
        QCOMPARE(statOf(real).st_ino, before);
        QCOMPARE(readWhole(real), expected);
    }

    // Within a batch the folder is looked at once, each file by itself: a file that became a
    // symbolic link after a file beside it was replaced in the same batch is replaced at the
    // link's target, one that got a second link is edited in place. The batch tells the state
    // of each file it put or wrote in place as the path shows it then.
    void batchLooksAtEachFile()
    {
        const QByteArray original = pattern(100);
        QByteArray expected = original;
        const EditScript edits{{"i5+10"}};
        edits.apply(nullptr, &expected);
        QTemporaryDir folder;
        const auto at = [&](const char *name) { return folder.filePath(QLatin1String(name)); };
        for (const char *name : {"1.ogg", "2.ogg", "3.ogg", "target.ogg"})
            QVERIFY(writeWhole(at(name), original));
        const auto edit = [&](const QString &path) {
            IoStream stream(path, QIODevice::ReadWrite);
            stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
            edits.apply(&stream, nullptr);
            stream.commit();
        };
        QHash<QString, FileState> placed;
        {
            ReplacementBatch batch;
            edit(at("1.ogg"));
            QVERIFY(QFile::remove(at("2.ogg")));
            QVERIFY(QFile::link(at("target.ogg"), at("2.ogg")));
            QVERIFY(::link(QFile::encodeName(at("3.ogg")).constData(),
                           QFile::encodeName(at("second.ogg")).constData())
                    == 0);
            edit(at("2.ogg"));
            edit(at("3.ogg"));
            // Two new files, and one written in place whose place is looked at again.
            QCOMPARE(batch.size(), 3);
            QVERIFY(batch.commit(&placed).isEmpty());
        }
        QVERIFY(S_ISLNK(statOf(at("2.ogg")).st_mode));
        QCOMPARE(statOf(at("3.ogg")).st_ino, statOf(at("second.ogg")).st_ino);
        for (const char *name : {"1.ogg", "target.ogg", "second.ogg"})
            QCOMPARE(readWhole(at(name)), expected);
        QCOMPARE(placed.size(), 3);
        for (const char *name : {"1.ogg", "2.ogg", "3.ogg"})
            QVERIFY(placed.value(at(name)) == fileState(at(name)));
    }

    // Another program that appends to the file, renames its own version into place, removes the
    // file or cuts it after the save opened it: its version stays, and the file is reported as
    // changed, whether the new file waits for a batch or goes in place at once; a file written
    // in place while a batch waits is reported as saved, then changed.
    void otherProgramsVersionStays_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("how");
        for (const char *change : {"append", "rename over", "delete", "truncate"}) {
            for (const char *how : {"batch", "alone", "in place"})
                QTest::addRow("%s, %s", change, how) << QString(change) << QString(how);
        }
    }
    void otherProgramsVersionStays()
    {
        QFETCH(QString, change);
        QFETCH(QString, how);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("song.mp3"));
        QVERIFY(writeWhole(path, pattern(100)));
        QByteArray theirs;
        bool acted = false;
        ReplacementBatch::setBeforePlaceCheck([&](const QString &at) {
            if (at != path || std::exchange(acted, true))
                return;
            if (change == u"append") {
                QFile file(path);
                QVERIFY(file.open(QIODevice::Append) && file.write("their tag") == 9);
            } else if (change == u"rename over") {
                const QString their = folder.filePath(QStringLiteral("their.mp3"));
                QVERIFY(writeWhole(their, "their version"));
                QVERIFY(::rename(QFile::encodeName(their).constData(), QFile::encodeName(path).constData())
                        == 0);
            } else if (change == u"delete") {
                QVERIFY(QFile::remove(path));
            } else {
                QVERIFY(QFile::resize(path, 40));
            }
            theirs = readWhole(path);
        });
        const auto noHook = qScopeGuard([] { ReplacementBatch::setBeforePlaceCheck({}); });
        const EditScript edits{{how == u"in place" ? QStringLiteral("w0=3") : QStringLiteral("i5+10")}};
        quint32 code = 0;
        {
            std::optional<ReplacementBatch> batch;
            if (how != u"alone")
                batch.emplace();
            code = thrownBy([&] {
                       IoStream stream(path, QIODevice::ReadWrite);
                       stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
                       edits.apply(&stream, nullptr);
                       stream.commit();
                   }).code;
            if (batch) {
                QCOMPARE(code, 0u);
                QHash<QString, FileState> placed;
                const auto failures = batch->commit(&placed);
                QCOMPARE(failures.size(), 1);
                QCOMPARE(failures.first().first, path);
                QVERIFY(!failures.first().second.logged);
                code = failures.first().second.code;
                // Written in place, the file was saved before the other program changed it.
                QCOMPARE(placed.contains(path), how == u"in place");
            }
        }
        QVERIFY(acted);
        QCOMPARE(code,
                 quint32(how == u"in place" ? FileChangedAfterWriteTextId : FileReplacementChangedTextId));
        QCOMPARE(QFileInfo::exists(path), change != u"delete");
        QCOMPARE(readWhole(path), theirs);
        QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("song.mp3"));
        QCOMPARE(left, QStringList());
    }

    // A hard link made to the file while it is saved, just before the save looks at its place
    // for the last time: the new file is not put in the place of one of the names, which would
    // split them; both keep the old file, and the save says why.
    void linkMadeDuringSaveIsNotSplit_data()
    {
        QTest::addColumn<bool>("inBatch");
        QTest::newRow("batch") << true;
        QTest::newRow("alone") << false;
    }
    void linkMadeDuringSaveIsNotSplit()
    {
        QFETCH(bool, inBatch);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("song.mp3"));
        const QString second = folder.filePath(QStringLiteral("second.mp3"));
        QVERIFY(writeWhole(path, pattern(100)));
        ReplacementBatch::setBeforePlaceCheck([&](const QString &) {
            QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()) == 0);
        });
        const auto noHook = qScopeGuard([] { ReplacementBatch::setBeforePlaceCheck({}); });
        quint32 code = 0;
        {
            std::optional<ReplacementBatch> batch;
            if (inBatch)
                batch.emplace();
            code = thrownBy([&] {
                       IoStream stream(path, QIODevice::ReadWrite);
                       stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
                       EditScript{{"i5+10"}}.apply(&stream, nullptr);
                       stream.commit();
                   }).code;
            if (batch) {
                const auto failures = batch->commit();
                QCOMPARE(failures.size(), 1);
                code = failures.first().second.code;
            }
        }
        QCOMPARE(code, quint32(FileReplacementLinkedTextId));
        QCOMPARE(statOf(path).st_ino, statOf(second).st_ino);
        QCOMPARE(readWhole(path), pattern(100));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"second.mp3", "song.mp3"}));
    }

    // A file whose share goes away while it is saved, or whose folder is removed, is not written
    // and is named with the system's error: that is no change of the file, which another
    // program's version of it would be (see otherProgramsVersionStays).
    void placeOutOfReachIsNoChange_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("gone");
        QTest::addColumn<int>("error");
        QTest::newRow("new file in a batch, share dropped at the place check")
            << "batch" << "share" << ENOTCONN;
        QTest::newRow("new file alone, folder removed at the place check") << "alone" << "folder" << ENOENT;
        QTest::newRow("in place with the batch, share dropped before its commit")
            << "in place" << "share" << ENOTCONN;
        QTest::newRow("in place with the batch, folder removed before its commit")
            << "in place" << "folder" << ENOENT;
        QTest::newRow("in place alone, share dropped before its commit")
            << "in place alone" << "share" << ENOTCONN;
    }
    void placeOutOfReachIsNoChange()
    {
        QFETCH(QString, how);
        QFETCH(QString, gone);
        QFETCH(int, error);
        TestShare share;
        QTemporaryDir local;
        if (gone == u"share" && !share.mount())
            MELO_SKIP_TOOL(share.whyNot());
        const QString folder =
            gone == u"share" ? share.path(QStringLiteral("album")) : local.filePath(QStringLiteral("album"));
        const QString path = folder + QStringLiteral("/song.mp3");
        QVERIFY(QDir().mkpath(folder) && writeWhole(path, pattern(100)));
        bool wentAway = false;
        const auto goAway = [&] {
            if (std::exchange(wentAway, true))
                return;
            if (gone == u"share")
                share.drop();
            else
                QVERIFY(QDir(folder).removeRecursively());
        };
        const bool inPlace = how.startsWith(u"in place");
        if (!inPlace)
            ReplacementBatch::setBeforePlaceCheck([&](const QString &) { goAway(); });
        const auto noHook = qScopeGuard([] { ReplacementBatch::setBeforePlaceCheck({}); });
        Exception failure(0, {}, false);
        {
            std::optional<ReplacementBatch> batch;
            if (how != u"alone" && how != u"in place alone")
                batch.emplace();
            failure = thrownBy([&] {
                IoStream stream(path, QIODevice::ReadWrite);
                stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
                const EditScript edits{{inPlace ? QStringLiteral("w0=3") : QStringLiteral("i5+10")}};
                edits.apply(&stream, nullptr);
                if (!batch && inPlace)
                    goAway();
                stream.commit();
            });
            if (batch) {
                QCOMPARE(failure.code, 0u);
                if (inPlace)
                    goAway();
                const auto failures = batch->commit();
                QCOMPARE(failures.size(), 1);
                failure = failures.first().second;
            }
        }
        QVERIFY(wentAway);
        QCOMPARE(failure.code, quint32(FileStatusFailedTextId));
        QVERIFY(failure.logged);
        QCOMPARE(failure.arguments.value(1).toString(), qt_error_string(error));
        share.clearFaults();
        if (gone == u"share")
            QCOMPARE(readWhole(share.backing(QStringLiteral("album/song.mp3"))), pattern(100));
    }

    // A file mounted at another path (a bind mount of the file) is one file under two names:
    // saved through either, its bytes move where they stand, so that both names keep showing
    // it, and the save says why it was not written as a new file. In a mount namespace of a
    // child's own, so that nothing of it outlives the test.
    void mountedFileIsWrittenInPlace_data()
    {
        QTest::addColumn<bool>("throughMount");
        QTest::newRow("through its own name") << false;
        QTest::newRow("through the mount") << true;
    }
    void mountedFileIsWrittenInPlace()
    {
        QFETCH(bool, throughMount);
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("source"))
                && QDir(folder.path()).mkpath(QStringLiteral("shown")));
        const QString source = folder.filePath(QStringLiteral("source/a.mp3"));
        const QString shown = folder.filePath(QStringLiteral("shown/a.mp3"));
        QVERIFY(writeWhole(source, pattern(100)));
        QVERIFY(writeWhole(shown, QByteArray()));
        const ino_t before = statOf(source).st_ino;
        QByteArray expected = pattern(100);
        EditScript{{"i5+10"}}.apply(nullptr, &expected);
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        const pid_t child = fork();
        if (child == 0) {
            ::close(ready[0]);
            const auto report = [&](char verdict) {
                if (::write(ready[1], &verdict, 1) != 1)
                    _exit(1);
                _exit(0);
            };
            if (::unshare(CLONE_NEWNS) != 0
                || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount(QFile::encodeName(source).constData(), QFile::encodeName(shown).constData(),
                           nullptr, MS_BIND, nullptr)
                    != 0)
                report('m');
            BufferedLogger log;
            try {
                ReplacementBatch batch;
                {
                    IoStream stream(throughMount ? shown : source, QIODevice::ReadWrite);
                    stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
                    EditScript{{"i5+10"}}.apply(&stream, nullptr);
                    stream.commit();
                }
                if (!batch.commit().isEmpty())
                    report('c');
            } catch (...) {
                report('e');
            }
            if (readWhole(shown) != expected || readWhole(source) != expected)
                report('b');
            const QList<LogMessage> messages = log.messages();
            const bool warned =
                std::any_of(messages.cbegin(), messages.cend(), [](const LogMessage &message) {
                    return message.code == FileMovedInPlaceJournalledTextId
                        && message.arguments.value(1).toString() == textForId(InPlaceMountedTextId);
                });
            report(warned ? 'y' : 'w');
        }
        ::close(ready[1]);
        char verdict = 0;
        const bool answered = ::read(ready[0], &verdict, 1) == 1;
        ::close(ready[0]);
        QCOMPARE(waitpid(child, nullptr, 0), child);
        QVERIFY(answered);
        if (verdict == 'm')
            MELO_SKIP_TOOL(QStringLiteral("this process may not mount: no bind mount can be made"));
        QCOMPARE(verdict, 'y');
        QCOMPARE(statOf(source).st_ino, before);
        QCOMPARE(readWhole(source), expected);
    }

    // A file written by another program after it was loaded is not written at all: the file
    // opened is compared with the state noted at the load, also where the other program put
    // the modification time back.
    void fileChangedSinceLoadedIsNotWritten_data()
    {
        QTest::addColumn<bool>("timePutBack");
        QTest::newRow("later modification time") << false;
        QTest::newRow("modification time put back") << true;
    }
    void fileChangedSinceLoadedIsNotWritten()
    {
        QFETCH(bool, timePutBack);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("song.flac"));
        QVERIFY(writeWhole(path, pattern(100)));
        const std::optional<FileState> loaded = fileState(path);
        QByteArray theirs = pattern(100);
        theirs[0] = 'T';
        QVERIFY(writeWhole(path, theirs));
        // The same size; the time the loaded file had, or a later one.
        const qint64 modified = loaded->modifiedNs;
        const timespec times[2] = {{0, UTIME_OMIT},
                                   timePutBack ? timespec{modified / 1000000000, modified % 1000000000}
                                               : timespec{modified / 1000000000 + 5, 0}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
        QCOMPARE(fileState(path)->modifiedNs == loaded->modifiedNs, timePutBack);
        for (const auto commit : {IoStream::Commit::ReplaceIfMoved, IoStream::Commit::InPlace}) {
            IoStream stream(path, QIODevice::ReadWrite);
            const Exception e = thrownBy([&] { stream.beginTransaction(commit, loaded); });
            QCOMPARE(e.code, quint32(FileReplacementChangedTextId));
            QVERIFY(!stream.inTransaction());
            stream.beginTransaction(commit, fileState(path));
            stream.rollBack();
        }
        QCOMPARE(readWhole(path), theirs);
    }

    // Two saves of one file, in one process or two, by one name or two, never write it at once:
    // the second waits for the first's lock a bounded time and is refused past it, and one that
    // gets the lock after the other wrote or replaced the file finds it changed on disk.
    void saveWaitsForAnotherSave_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("secondName");
        QTest::addColumn<quint32>("refused");
        QTest::newRow("held past the wait") << "holds" << false << quint32(FileBeingSavedTextId);
        QTest::newRow("let go unchanged") << "lets go" << false << quint32(0);
        QTest::newRow("written, then let go") << "writes" << false << quint32(FileReplacementChangedTextId);
        QTest::newRow("replaced, then let go") << "replaces" << false << quint32(FileReplacementChangedTextId);
        QTest::newRow("held by another name") << "holds" << true << quint32(FileBeingSavedTextId);
        QTest::newRow("written by another name") << "writes" << true << quint32(FileReplacementChangedTextId);
    }
    void saveWaitsForAnotherSave()
    {
        QFETCH(QString, other);
        QFETCH(bool, secondName);
        QFETCH(quint32, refused);
        SaveLock::setWaitMs(300);
        const auto defaultWait = qScopeGuard([] { SaveLock::setWaitMs(-1); });
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("song.flac"));
        const QByteArray original = pattern(100);
        QVERIFY(writeWhole(path, original));
        QString otherPath = path;
        if (secondName) {
            otherPath = folder.filePath(QStringLiteral("other name.flac"));
            QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(otherPath).constData()) == 0);
        }
        const std::optional<FileState> loaded = fileState(path);
        QByteArray theirs = original;
        theirs.replace(10, 3, "xyz");
        // The other save: its own opening of the file, locked, as another program's would be.
        const int otherFd = ::open(QFile::encodeName(otherPath).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(otherFd >= 0);
        QCOMPARE(tryLockWholeFile(otherFd, true), WholeFileLock::Taken);
        IoStream stream(path, QIODevice::ReadWrite);
        std::thread otherSave([&] {
            QThread::msleep(other == u"holds" ? 1000 : 100);
            if (other == u"writes") {
                ::pwrite(otherFd, "xyz", 3, 10);
            } else if (other == u"replaces") {
                const QString beside = folder.filePath(QStringLiteral(".new"));
                writeWhole(beside, theirs);
                ::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData());
            }
            ::close(otherFd);
        });
        QElapsedTimer waited;
        waited.start();
        const Exception e = thrownBy([&] {
            stream.beginTransaction(IoStream::Commit::ReplaceIfMoved, loaded);
            stream.seek(50);
            stream.writeBytes("ours");
            stream.commit();
        });
        const qint64 elapsed = waited.elapsed();
        otherSave.join();
        stream.close();
        QCOMPARE(e.code, refused);
        QVERIFY2(elapsed < 900, QByteArray::number(elapsed));
        QByteArray ours = original;
        ours.replace(50, 4, "ours");
        QCOMPARE(readWhole(path), refused == 0 ? ours : other == u"holds" ? original : theirs);
    }

    // The old file of a save whose new content waits for its batch stays locked until the batch
    // is done with it, though the stream closed it: another save waits meanwhile, and then finds
    // the file as the batch left it.
    void batchHoldsTheLockUntilItEnds_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("written anew") << "i5+10";
        QTest::newRow("written in place") << "w20=4";
    }
    void batchHoldsTheLockUntilItEnds()
    {
        QFETCH(QString, edit);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("song.ogg"));
        QVERIFY(writeWhole(path, pattern(100)));
        const EditScript edits{{edit}};
        const int otherFd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(otherFd >= 0);
        const auto closeOther = qScopeGuard([otherFd] { ::close(otherFd); });
        {
            ReplacementBatch batch;
            {
                IoStream stream(path, QIODevice::ReadWrite);
                stream.beginTransaction(IoStream::Commit::ReplaceIfMoved, fileState(path));
                edits.apply(&stream, nullptr);
                stream.commit();
            }
            QCOMPARE(batch.size(), 1);
            QCOMPARE(tryLockWholeFile(otherFd, true), WholeFileLock::Held);
            QVERIFY(batch.commit().isEmpty());
            QCOMPARE(tryLockWholeFile(otherFd, true), WholeFileLock::Taken);
        }
    }

    // A save of a file that a walk found writes only into the file it loaded, reached as the
    // walk reached it: a folder exchanged for another user's link before the save opens the file
    // refuses the save, one exchanged after it leads neither the new file nor a byte of the
    // write out of the folder walked.
    void saveOfAFileFoundByAWalkStaysInItsFolder_data()
    {
        QTest::addColumn<bool>("afterOpen");
        QTest::newRow("exchanged before the open") << false;
        QTest::newRow("exchanged after the open") << true;
    }
    void saveOfAFileFoundByAWalkStaysInItsFolder()
    {
        QFETCH(bool, afterOpen);
        if (geteuid() != 0)
            MELO_SKIP_TOOL(QStringLiteral("giving a link another owner needs root"));
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("shared/sub"))
                && QDir(root.path()).mkpath(QStringLiteral("private/sub")));
        const QString shared = root.filePath(QStringLiteral("shared"));
        const QString path = shared + QStringLiteral("/sub/song.flac");
        const QString secret = root.filePath(QStringLiteral("private/sub/song.flac"));
        QVERIFY(writeWhole(path, pattern(100)) && writeWhole(secret, QByteArray(100, 's')));
        const std::optional<FileState> loaded = fileState(path);
        const auto exchange = [&] {
            QVERIFY(QFile::rename(shared + QStringLiteral("/sub"), root.filePath(QStringLiteral("away"))));
            QVERIFY(QFile::link(root.filePath(QStringLiteral("private/sub")), shared + QStringLiteral("/sub")));
            QVERIFY(::lchown(QFile::encodeName(shared + QStringLiteral("/sub")).constData(), 65534, 65534) == 0);
        };
        const EditScript edits{{"i5+10"}};
        QByteArray expected = pattern(100);
        edits.apply(nullptr, &expected);
        IoStream stream(path);
        stream.setWalkTop(shared);
        if (!afterOpen)
            exchange();
        const Exception e = thrownBy([&] {
            stream.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
            if (afterOpen)
                exchange();
            stream.beginTransaction(IoStream::Commit::ReplaceIfMoved, loaded);
            edits.apply(&stream, nullptr);
            stream.commit();
        });
        stream.close();
        QCOMPARE(e.code, afterOpen ? quint32(0) : quint32(IoStreamOpenFailedTextId));
        QCOMPARE(readWhole(root.filePath(QStringLiteral("away/song.flac"))), afterOpen ? expected : pattern(100));
        QCOMPARE(readWhole(secret), QByteArray(100, 's'));
        QCOMPARE(QDir(root.filePath(QStringLiteral("private/sub"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"song.flac"});
    }

    // Through a link, "link/../x" names the file beside the link's target, not the one beside
    // the link: that file is saved, and nothing else is touched.
    void pathThroughLinkSavesTheRealFile_data()
    {
        QTest::addColumn<bool>("inBatch");
        QTest::newRow("alone") << false;
        QTest::newRow("batch") << true;
    }
    void pathThroughLinkSavesTheRealFile()
    {
        QFETCH(bool, inBatch);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("real/sub")));
        QVERIFY(
            QFile::link(root.filePath(QStringLiteral("real/sub")), root.filePath(QStringLiteral("link"))));
        const QByteArray real = pattern(100);
        const QByteArray other(100, 'o');
        QVERIFY(writeWhole(root.filePath(QStringLiteral("real/x.mp3")), real));
        QVERIFY(writeWhole(root.filePath(QStringLiteral("x.mp3")), other));
        const EditScript edits{{"i5+10"}};
        QByteArray expected = real;
        edits.apply(nullptr, &expected);
        const QString path = root.path() + QStringLiteral("/link/../x.mp3");
        {
            std::optional<ReplacementBatch> batch;
            if (inBatch)
                batch.emplace();
            IoStream stream(path, QIODevice::ReadWrite);
            QCOMPARE(stream.name(), path);
            stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
            edits.apply(&stream, nullptr);
            stream.commit();
            stream.close();
            if (batch)
                QVERIFY(batch->commit().isEmpty());
        }
        QCOMPARE(readWhole(root.filePath(QStringLiteral("real/x.mp3"))), expected);
        QCOMPARE(readWhole(root.filePath(QStringLiteral("x.mp3"))), other);
        QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"x.mp3"});
        QCOMPARE(QDir(root.filePath(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"x.mp3"});
    }

    // With room for few open files, a save of many files on several threads, each flushing a
    // batch every 32 files, keeps few files open at once and saves every one.
    void manyFilesUnderLowFileLimit()
    {
        QTemporaryDir folder;
        constexpr int files = 600;
        constexpr int threads = 8;
        const auto at = [&](int i) { return folder.filePath(QStringLiteral("%1.ogg").arg(i)); };
        for (int i = 0; i < files; ++i)
            QVERIFY(writeWhole(at(i), pattern(64)));
        const pid_t child = fork();
        if (child == 0) {
            rlimit limit{64, 64};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
                _exit(254);
            std::atomic<int> failed{0};
            std::vector<std::thread> workers;
            for (int t = 0; t < threads; ++t) {
                workers.emplace_back([&, t] {
                    ReplacementBatch batch;
                    for (int i = t; i < files; i += threads) {
                        try {
                            IoStream stream(at(i), QIODevice::ReadWrite);
                            stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
                            stream.seek(5);
                            stream.insert("0123456789");
                            stream.commit();
                        } catch (const Exception &) {
                            ++failed;
                        }
                        if (batch.size() >= 32)
                            failed += int(batch.commit().size());
                    }
                    failed += int(batch.commit().size());
                });
            }
            for (std::thread &worker : workers)
                worker.join();
            _exit(qMin(failed.load(), 253));
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QByteArray expected = pattern(64);
        expected.insert(5, "0123456789");
        for (int i = 0; i < files; ++i)
            QCOMPARE(readWhole(at(i)), expected);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), files);
    }

    // Batches that go without a commit give back the open files they counted, those written in
    // place included: later batches keep their new files waiting as many as before.
    void droppedBatchesGiveBackTheirFiles()
    {
        QTemporaryDir folder;
        const auto at = [&](int i) { return folder.filePath(QStringLiteral("%1.ogg").arg(i)); };
        for (int i = 0; i < 10; ++i)
            QVERIFY(writeWhole(at(i), pattern(64)));
        const pid_t child = fork();
        if (child == 0) {
            // Room for 64 files: the batches may keep about 28 open.
            rlimit limit{64, 64};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
                _exit(254);
            const auto edit = [&](int i, const char *script) {
                IoStream stream(at(i), QIODevice::ReadWrite);
                stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
                EditScript{{script}}.apply(&stream, nullptr);
                stream.commit();
            };
            try {
                for (int round = 0; round < 40; ++round) {
                    ReplacementBatch dropped;
                    edit(0, "w0=3");
                }
                ReplacementBatch batch;
                for (int i = 1; i < 10; ++i)
                    edit(i, "i5+10");
                _exit(batch.size() == 9 && batch.commit().isEmpty() ? 0 : 1);
            } catch (...) {
                _exit(2);
            }
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // What a killed save left behind goes when the folder is next saved; what a running save
    // holds, in another process or in this one, stays.
    void leftoversOfStoppedSavesGo()
    {
        QTemporaryDir folder;
        const QString a = folder.filePath(QStringLiteral("a.ogg"));
        const QString b = folder.filePath(QStringLiteral("b.ogg"));
        QVERIFY(writeWhole(a, pattern(64)));
        QVERIFY(writeWhole(b, pattern(64)));
        const auto edit = insertThroughReplacement;
        const auto leftovers = [&] { return saveTemporariesIn(folder.path()); };
        const pid_t child = startHeldSave([&] { edit(a); });
        QVERIFY(child > 0);
        QCOMPARE(leftovers().size(), 1);
        QCOMPARE(removeSaveLeftovers(folder.path()), 0);
        QCOMPARE(leftovers().size(), 1);
        ::kill(child, SIGKILL);
        QCOMPARE(waitpid(child, nullptr, 0), child);
        {
            ReplacementBatch batch;
            edit(b);
            // The killed save's file went when the batch met the folder; this one's stays.
            QCOMPARE(leftovers().size(), 1);
            QCOMPARE(removeSaveLeftovers(folder.path()), 0);
            QVERIFY(batch.commit().isEmpty());
        }
        QCOMPARE(leftovers(), QStringList());
        QCOMPARE(readWhole(a), pattern(64));
        QCOMPARE(readWhole(b), pattern(64).insert(5, "new"));
    }

    // A clean-up that runs while saves of this process write in the same folder (a batch's
    // writers share folders) meets their new files at every step: just created and not yet
    // locked, just renamed into place, just removed after a failure. None of them is removed or
    // named as left over.
    void cleanUpBesideRunningSaves()
    {
        QTemporaryDir folder;
        constexpr int writers = 4;
        QStringList paths;
        for (int i = 0; i < writers; ++i) {
            paths.append(folder.filePath(QStringLiteral("%1.ogg").arg(i)));
            QVERIFY(writeWhole(paths.last(), pattern(64)));
        }
        std::atomic<bool> stop = false;
        std::atomic<int> failures = 0;
        std::vector<std::thread> threads;
        for (int i = 0; i < writers; ++i) {
            threads.emplace_back([&, path = paths.at(i)] {
                while (!stop) {
                    try {
                        insertThroughReplacement(path);
                    } catch (...) {
                        ++failures;
                    }
                }
            });
        }
        BufferedLogger log;
        int removed = 0;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 1500)
            removed += removeSaveLeftovers(folder.path());
        stop = true;
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(removed, 0);
        QCOMPARE(failures.load(), 0);
        for (const LogMessage &message : log.messages())
            QVERIFY2(message.code != SaveLeftoversKeptTextId, qPrintable(message.arguments.value(0).toString()));
        QCOMPARE(saveTemporariesIn(folder.path()), QStringList());
    }

    // Where the file system keeps no extended attributes (ramfs), the new file of a save killed
    // before its rename carries no mark and stays; each clean-up of the folder, by itself or
    // a batch's first save there, names it in one warning, and a save running meanwhile is not
    // named. In a mount namespace of a child's own, so that nothing of it outlives the test.
    void leftoversWithoutMarkAreNamed()
    {
        QTemporaryDir folder;
        const QString mounted = folder.filePath(QStringLiteral("ramfs"));
        QVERIFY(QDir().mkpath(mounted));
        const QString a = mounted + QStringLiteral("/a.ogg");
        const QString b = mounted + QStringLiteral("/b.ogg");
        const auto edit = insertThroughReplacement;
        const auto leftovers = [&] { return saveTemporariesIn(mounted); };
        fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            if (::unshare(CLONE_NEWNS) != 0
                || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount("none", QFile::encodeName(mounted).constData(), "ramfs", 0, nullptr) != 0)
                _exit(10);
            const QString c = mounted + QStringLiteral("/c.ogg");
            if (!writeWhole(a, pattern(64)) || !writeWhole(b, pattern(64)) || !writeWhole(c, pattern(64)))
                _exit(11);
            const pid_t saver = fork();
            if (saver == 0) {
                ReplacementBatch::setBeforePlaceCheck([](const QString &) { ::kill(::getpid(), SIGKILL); });
                edit(a);
                _exit(0);
            }
            int status = 0;
            if (waitpid(saver, &status, 0) != saver || !WIFSIGNALED(status))
                _exit(12);
            const QStringList left = leftovers();
            if (left.size() != 1)
                _exit(13);
            BufferedLogger log;
            const auto warnings = [&] {
                QList<QVariantList> found;
                for (const LogMessage &message : log.messages()) {
                    if (message.code == SaveLeftoversKeptTextId)
                        found.append(message.arguments);
                }
                return found;
            };
            const QVariantList named{left.first(), QDir::toNativeSeparators(mounted)};
            if (removeSaveLeftovers(mounted) != 0 || warnings() != QList<QVariantList>{named})
                _exit(14);
            try {
                // A running save's new file, unmarked too, and the batch's own clean-up.
                const pid_t running = startHeldSave([&] { edit(c); });
                if (running < 0)
                    _exit(15);
                const auto stop = qScopeGuard([running] {
                    ::kill(running, SIGKILL);
                    waitpid(running, nullptr, 0);
                });
                ReplacementBatch batch;
                edit(b);
                if (!batch.commit().isEmpty())
                    _exit(16);
            } catch (...) {
                _exit(17);
            }
            if (warnings() != QList<QVariantList>{named, named} || leftovers().size() < 1
                || !leftovers().contains(left.first()) || readWhole(a) != pattern(64)
                || readWhole(b) != pattern(64).insert(5, "new"))
                _exit(18);
            _exit(0);
        }
        int status = -1;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        if (WEXITSTATUS(status) == 10)
            MELO_SKIP_TOOL(QStringLiteral("this process may not mount: no ramfs can be made"));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // However its pieces lie (more of them than one write of the system takes, a run of zeros
    // longer than the block they are written from, a file too large to be held whole), the new
    // file holds the content.
    void replacementWritesEveryPiece_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("script");
        QString many = QStringLiteral("r0-1");
        for (int at = 2; at < 3000; at += 2)
            many += QStringLiteral(" w%1=1").arg(at);
        QTest::newRow("pieces past a write's limit") << 3100 << many;
        QTest::newRow("long run of zeros") << 100 << "r0-10 s200000";
        QTest::newRow("file not held whole") << 300 * 1024 << "i5+10 w200000=3";
    }
    void replacementWritesEveryPiece()
    {
        QFETCH(int, size);
        QFETCH(QString, script);
        const EditScript edits{script.split(u' ', Qt::SkipEmptyParts)};
        const QByteArray original = pattern(size);
        QByteArray expected = original;
        edits.apply(nullptr, &expected);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("song.wv"));
        QVERIFY(writeWhole(path, original));
        const ino_t before = statOf(path).st_ino;
        {
            IoStream stream(path, QIODevice::ReadWrite);
            stream.setBlockSize(4096);
            stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
            edits.apply(&stream, nullptr);
            stream.commit();
        }
        QVERIFY(statOf(path).st_ino != before);
        QCOMPARE(readWhole(path), expected);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"song.wv"});
    }

    // A write over the content keeps only its bytes from the first to the last that differ
    // from what stands there, whatever the content's pieces are there: bytes of the file (held
    // whole or read from it), earlier writes split by a later one, zeros.
    void rewriteKeepsOnlyWhatDiffers_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("changed"); // offsets within the rewritten range
        QTest::addColumn<qint64>("kept");
        const QList<int> none;
        for (const int size : {4000, 300 * 1024}) {
            const QByteArray held = size < 10000 ? "held" : "read";
            QTest::newRow(held + ", nothing differs") << size << none << qint64(0);
            QTest::newRow(held + ", first byte") << size << QList<int>{0} << qint64(1);
            QTest::newRow(held + ", last byte") << size << QList<int>{1999} << qint64(1);
            QTest::newRow(held + ", in the zeros") << size << QList<int>{1150} << qint64(1);
            QTest::newRow(held + ", across pieces") << size << QList<int>{120, 1700} << qint64(1581);
            QTest::newRow(held + ", next to a block's edge")
                << size << QList<int>{255, 256, 767} << qint64(513);
        }
    }
    void rewriteKeepsOnlyWhatDiffers()
    {
        QFETCH(int, size);
        QFETCH(QList<int>, changed);
        QFETCH(qint64, kept);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("song.flac"));
        QVERIFY(writeWhole(path, pattern(size)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        EditOverlay overlay(&file);
        QVERIFY(overlay.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
        // From 1000: new bytes that a later write splits, zeros, new bytes again.
        QVERIFY(overlay.seek(1000));
        QCOMPARE(overlay.write(QByteArray(100, 'a')), qint64(100));
        QVERIFY(overlay.seek(1040));
        QCOMPARE(overlay.write(QByteArray(20, 'b')), qint64(20));
        overlay.openGap(1100, 300);
        QVERIFY(overlay.seek(1400));
        QCOMPARE(overlay.write(QByteArray(50, 'c')), qint64(50));
        const qint64 before = newBytesHeld(overlay);
        QVERIFY(overlay.seek(0));
        QByteArray content = overlay.readAll();
        QCOMPARE(content.size(), qint64(size) + 300);

        // The range rewritten: from 100 to 2100 of the content.
        QByteArray rewrite = content.mid(100, 2000);
        for (const int at : changed)
            rewrite[at] = char(rewrite.at(at) ^ 0x5A);
        content.replace(100, rewrite.size(), rewrite);
        QVERIFY(overlay.seek(100));
        QCOMPARE(overlay.write(rewrite), qint64(rewrite.size()));
        QVERIFY(overlay.seek(0));
        QCOMPARE(overlay.readAll(), content);
        // Bytes that were new before and are written over count once.
        qint64 replaced = 0;
        if (!changed.isEmpty()) {
            const qint64 from = 100 + changed.first();
            const qint64 to = 100 + changed.last() + 1;
            for (const auto &[start, end] : {std::pair<qint64, qint64>{1000, 1100}, {1400, 1450}})
                replaced += qMax<qint64>(0, qMin(to, end) - qMax(from, start));
        }
        QCOMPARE(newBytesHeld(overlay) - before + replaced, kept);
    }

    // A long write within the content keeps the long equal stretches between its changes as
    // they stand (a tag rendered whole around an unchanged picture); shorter ones are written.
    void rewriteKeepsLongEqualStretches_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("changed"); // offsets within the 50,000 bytes rewritten
        QTest::addColumn<qint64>("kept");
        for (const int size : {64 * 1024, 600 * 1024}) {
            const QByteArray held = size < 256 * 1024 ? "held" : "read";
            QTest::newRow(held + ", both ends") << size << QList<int>{0, 49999} << qint64(2);
            QTest::newRow(held + ", three parts")
                << size << QList<int>{100, 200, 30000, 30001, 49000} << qint64(101 + 2 + 1);
            QTest::newRow(held + ", stretch under two blocks")
                << size << QList<int>{10, 11, 5000} << qint64(4991);
            QTest::newRow(held + ", stretch of two blocks") << size << QList<int>{10, 8203} << qint64(2);
            QList<int> every;
            for (int at = 0; at < 50000; at += 1000)
                every.append(at);
            QTest::newRow(held + ", short stretches") << size << every << qint64(49001);
        }
    }
    void rewriteKeepsLongEqualStretches()
    {
        QFETCH(int, size);
        QFETCH(QList<int>, changed);
        QFETCH(qint64, kept);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("song.mp3"));
        QVERIFY(writeWhole(path, pattern(size)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        EditOverlay overlay(&file);
        QVERIFY(overlay.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
        QByteArray content = pattern(size);
        QByteArray rewrite = content.mid(1000, 50000);
        for (const int at : changed)
            rewrite[at] = char(rewrite.at(at) ^ 0x5A);
        content.replace(1000, rewrite.size(), rewrite);
        QVERIFY(overlay.seek(1000));
        QCOMPARE(overlay.write(rewrite), qint64(rewrite.size()));
        QVERIFY(overlay.seek(0));
        QCOMPARE(overlay.readAll(), content);
        QCOMPARE(newBytesHeld(overlay), kept);
    }

    // Large reads during and after a transaction over a small file (or of most of a larger one)
    // share the memory that holds the bytes; they stay what was read whatever is written later,
    // and reads across an edit, of a large file, or of a small part of the memory are copied.
    void largeReadsInTransactionKeepTheirBytes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("shared");
        // After the commit, a file held whole is held as its new content; the bytes written
        // last by the test are a piece of their own in a file that is not.
        QTest::addColumn<bool>("sharedAfter");
        QTest::newRow("source bytes") << 60000 << 1000 << 35000 << true << true;
        QTest::newRow("a small part") << 200000 << 1000 << 20000 << false << false;
        QTest::newRow("new bytes") << 60000 << 40000 << 17000 << true << false;
        QTest::newRow("across the edit") << 60000 << 30000 << 20000 << false << false;
        QTest::newRow("most of the file, across the edit") << 60000 << 20000 << 35000 << false << true;
        QTest::newRow("a small part of a larger file") << 300 * 1024 << 1000 << 30000 << false << true;
        QTest::newRow("most of a larger file") << 300 * 1024 << 100000 << 160000 << true << true;
        QTest::newRow("most of a large file") << 5 * 1024 * 1024 << 100000 << 4000000 << false << true;
    }
    void largeReadsInTransactionKeepTheirBytes()
    {
        QFETCH(int, size);
        QFETCH(int, at);
        QFETCH(int, length);
        QFETCH(bool, shared);
        QFETCH(bool, sharedAfter);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("song.m4a"));
        QByteArray expected = pattern(size);
        QVERIFY(writeWhole(path, expected));
        IoStream stream(path, QIODevice::ReadWrite);
        stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
        // New bytes from 40000 on.
        const QByteArray written(20000, 'n');
        stream.seek(40000);
        stream.writeBytes(written);
        expected.replace(40000, written.size(), written);
        const QByteArray during = stream.readBytesAt(at, length);
        QCOMPARE(during, expected.mid(at, length));
        QCOMPARE(!during.isDetached(), shared);
        QCOMPARE(stream.pos(), qint64(at + length));
        stream.seek(at);
        stream.writeBytes(QByteArray(length, 'x'));
        QCOMPARE(during, expected.mid(at, length));
        expected.replace(at, length, QByteArray(length, 'x'));
        stream.commit();
        QCOMPARE(readWhole(path), expected);
        const QByteArray after = stream.readBytesAt(at, length);
        QCOMPARE(after, expected.mid(at, length));
        QCOMPARE(!after.isDetached(), sharedAfter);
        QCOMPARE(stream.data(), expected);
        stream.seek(at);
        stream.writeBytes(QByteArray(length, 'y'));
        QCOMPARE(after, expected.mid(at, length));
    }

    // A large array written in a transaction is kept by sharing it where most of it differs
    // from what stands there; a change of the caller's array after the write changes nothing.
    void largeWritesShareTheirArray_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("equalFront"); // leading bytes equal to what stands there
        QTest::addColumn<bool>("shared");
        QTest::newRow("all differs") << 1000 << 40000 << 0 << true;
        QTest::newRow("past the end") << 50000 << 40000 << 0 << true;
        QTest::newRow("most is equal") << 1000 << 40000 << 30000 << false;
        QTest::newRow("small") << 1000 << 4000 << 0 << false;
    }
    void largeWritesShareTheirArray()
    {
        QFETCH(int, at);
        QFETCH(int, length);
        QFETCH(int, equalFront);
        QFETCH(bool, shared);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("song.ogg"));
        QByteArray expected = pattern(60000);
        QVERIFY(writeWhole(path, expected));
        IoStream stream(path, QIODevice::ReadWrite);
        stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
        QByteArray bytes(length, 'w');
        bytes.replace(0, equalFront, expected.mid(at, equalFront));
        stream.seek(at);
        stream.writeBytes(bytes);
        QCOMPARE(stream.pos(), qint64(at + length));
        QCOMPARE(!bytes.isDetached(), shared);
        expected.resize(qMax<qsizetype>(expected.size(), at + length));
        expected.replace(at, length, bytes);
        bytes.fill('z');
        QCOMPARE(stream.data(), expected);
        stream.commit();
        QCOMPARE(readWhole(path), expected);
    }

    // A write compared with most of a larger file reads the file once, whole: after the commit
    // the content is held as one array, and a read across the change shares it.
    void largeCompareHoldsTheFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("song.mp3"));
        QByteArray expected = pattern(300 * 1024);
        QVERIFY(writeWhole(path, expected));
        IoStream stream(path, QIODevice::ReadWrite);
        stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
        QByteArray written = expected.mid(1000, 200000);
        written[100000] = char(written[100000] ^ 1);
        stream.seek(1000);
        stream.writeBytes(written);
        expected.replace(1000, written.size(), written);
        stream.commit();
        QCOMPARE(readWhole(path), expected);
        const QByteArray after = stream.readBytesAt(0, 250000);
        QCOMPARE(after, expected.left(250000));
        QVERIFY(!after.isDetached());
    }

    // Edits that fit are written to the file beside the device: what the device held from a
    // read before the edits is not read again after them.
    void inPlaceCommitLeavesNoStaleBytes()
    {
        const QByteArray original = pattern(100);
        QByteArray expected = original;
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("song.mp3"));
        QVERIFY(writeWhole(path, original));
        IoStream stream(path, QIODevice::ReadWrite);
        QCOMPARE(stream.readBytes(10), original.left(10));
        stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
        stream.seek(50);
        stream.writeBytes("new");
        stream.commit();
        expected.replace(50, 3, "new");
        stream.seek(20);
        stream.writeBytes("Z");
        expected[20] = 'Z';
        QCOMPARE(stream.readBytes(40), expected.mid(21, 40));
        QCOMPARE(readWhole(path), expected);
    }

    // Random edits with marks to roll back to, kept beside a file, read and end as the same
    // edits on an array; the new file gets the longest name the system allows.
    void randomEditsBesideTheFile()
    {
        QRandomGenerator random(66);
        QTemporaryDir folder;
        const QString path = folder.filePath(QString(251, u'n') + QStringLiteral(".ogg"));
        for (int round = 0; round < 150; ++round) {
            QByteArray model = pattern(int(random.bounded(1, 300)));
            QVERIFY(writeWhole(path, model));
            IoStream stream(path, QIODevice::ReadWrite);
            stream.setBlockSize(int(random.bounded(1, 64)));
            stream.beginTransaction(IoStream::Commit::ReplaceIfMoved);
            qint64 mark = -1;
            QByteArray marked;
            for (int step = 0; step < 8; ++step) {
                const qint64 size = model.size();
                const qint64 at = random.bounded(size + 1);
                const qint64 n = random.bounded(1, 40);
                QString word;
                switch (random.bounded(6)) {
                case 0:
                    word = QStringLiteral("i%1+%2").arg(qMin(at, qMax<qint64>(0, size - 1))).arg(n);
                    break;
                case 1:
                    word = QStringLiteral("r%1-%2").arg(at).arg(qMin(n, size - at));
                    break;
                case 2:
                    word =
                        QStringLiteral("p%1:%2=%3").arg(at).arg(qMin(n, size - at)).arg(random.bounded(40));
                    break;
                case 3:
                    word = QStringLiteral("w%1=%2").arg(at + random.bounded(3)).arg(n);
                    break;
                case 4:
                    word = QStringLiteral("s%1").arg(random.bounded(size + 40));
                    break;
                default:
                    if (mark < 0 || random.bounded(2)) {
                        mark = stream.savepoint();
                        marked = model;
                    } else {
                        stream.rollBackTo(mark);
                        model = marked;
                    }
                    continue;
                }
                // The stream's edits write bytes of the word's letter; so does the model.
                EditScript{{word}}.apply(&stream, &model);
                QCOMPARE(stream.data(), model);
            }
            stream.commit();
            QCOMPARE(stream.data(), model);
            QCOMPARE(readWhole(path), model);
        }
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // Reading a file

    // A read-only file is served from a read-ahead window; every kind of read sees the
    // file's own bytes wherever the window lies, and the device is where the stream is.
    void readOnlyFileReads()
    {
        const QByteArray bytes = pattern(200 * 1024);
        IoStream s(newFile(bytes), QIODevice::ReadOnly);
        QCOMPARE(s.size(), qint64(bytes.size()));
        for (qint64 at : {qint64(0), qint64(70000), qint64(65530), qint64(bytes.size() - 128), qint64(3)}) {
            s.seek(at);
            QCOMPARE(s.readBytes(16), bytes.mid(at, 16));
            QCOMPARE(s.pos(), at + 16);
            QCOMPARE(s.readByte(), uchar(bytes.at(at + 16)));
        }
        // Larger than the window, and across its edge.
        QCOMPARE(s.readBytesAt(10, 100000), bytes.mid(10, 100000));
        QCOMPARE(s.readBytesAt(65536 - 4, 8), bytes.mid(65536 - 4, 8));
        s.seek(bytes.size() - 4);
        QCOMPARE(s.readUInt32(false), qFromLittleEndian<quint32>(bytes.constData() + bytes.size() - 4));
        QCOMPARE(thrownBy([&] { s.readBytesAt(bytes.size() - 2, 4); }).code,
                 quint32(IoStreamReadBytesShortTextId));
        QCOMPARE(thrownBy([&] { s.readAt(bytes.size() + 10, nullptr, 1); }).code,
                 quint32(IoStreamReadShortTextId));

        s.seek(1000);
        QCOMPARE(s.device()->read(4), bytes.mid(1000, 4));
        QCOMPARE(s.pos(), qint64(1004));
        QCOMPARE(s.readBytes(2), bytes.mid(1004, 2));
        QCOMPARE(s.readAllAt(bytes.size() - 5), bytes.right(5));
    }

    // A stream going back to a window it read before is served only its own bytes of its own
    // opening: not those of another stream read in between on the same thread, nor those of
    // an earlier opening of the same file.
    void earlierWindowsStayWithTheirOpening()
    {
        QByteArray first = pattern(200 * 1024);
        QByteArray second = first;
        std::reverse(second.begin(), second.end());
        const QString firstPath = newFile(first);
        IoStream a(firstPath, QIODevice::ReadOnly);
        IoStream b(newFile(second), QIODevice::ReadOnly);
        const qint64 tail = first.size() - 128;
        QCOMPARE(a.readBytesAt(0, 64), first.left(64));
        QCOMPARE(a.readBytesAt(tail, 128), first.right(128));
        QCOMPARE(b.readBytesAt(0, 64), second.left(64));
        QCOMPARE(b.readBytesAt(tail, 128), second.right(128));
        QCOMPARE(a.readBytesAt(16, 64), first.mid(16, 64));
        QCOMPARE(b.readBytesAt(16, 64), second.mid(16, 64));
        QCOMPARE(a.readBytesAt(tail, 128), first.right(128));
        QCOMPARE(a.readBytesAt(100000, 32), first.mid(100000, 32));
        QCOMPARE(a.readBytesAt(8, 8), first.mid(8, 8));

        a.close();
        first.fill('x');
        QFile file(firstPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(first), qint64(first.size()));
        file.close();
        a.open(QIODevice::ReadOnly);
        QCOMPARE(a.readBytesAt(tail, 128), first.right(128));
        QCOMPARE(a.readBytesAt(0, 64), first.left(64));
    }

    // Readers look at a file's head, then at its audio and its end, come back to the head, read
    // on in the middle and come back to the end: head and end come back from memory. (The file
    // is changed behind the stream to tell a read.)
    void headAndEndComeBackFromMemory()
    {
        const QByteArray bytes = pattern(200 * 1024);
        const QString path = newFile(bytes);
        IoStream s(path, QIODevice::ReadOnly);
        QCOMPARE(s.readBytesAt(0, 10), bytes.left(10));
        QCOMPARE(s.readBytesAt(100000, 16), bytes.mid(100000, 16));
        QCOMPARE(s.readBytesAt(bytes.size() - 128, 128), bytes.right(128));
        QFile other(path);
        QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::ExistingOnly));
        QCOMPARE(other.write(QByteArray(bytes.size(), 'x')), qint64(bytes.size()));
        other.close();
        QCOMPARE(s.readBytesAt(10, 64), bytes.mid(10, 64));
        QCOMPARE(s.readBytesAt(bytes.size() - 64, 64), bytes.right(64));
        // Past the head and in the middle: read from the file as it is now.
        QCOMPARE(s.readBytesAt(16 * 1024, 400), QByteArray(400, 'x'));
        QCOMPARE(s.readBytesAt(60000, 16), QByteArray(16, 'x'));
        QCOMPARE(s.readBytesAt(bytes.size() - 40, 40), bytes.right(40));
        QCOMPARE(s.readBytesAt(0, 8), bytes.left(8));
    }

    // A read as wide as a window, where a jump lands, comes whole: the bytes a window takes
    // before the place never crowd out those asked for.
    void wideReadWhereAJumpLands_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("a small read") << 100;
        QTest::newRow("a window less the look behind") << 60 * 1024;
        QTest::newRow("a window less a byte") << 64 * 1024 - 1;
        QTest::newRow("a window") << 64 * 1024;
    }
    void wideReadWhereAJumpLands()
    {
        QFETCH(int, length);
        const QByteArray bytes = pattern(400 * 1024);
        const QString path = newFile(bytes);
        IoStream s(path, QIODevice::ReadOnly);
        QCOMPARE(s.readBytesAt(0, 10), bytes.left(10));
        QCOMPARE(s.readBytesAt(200000, length), bytes.mid(200000, length));
        QCOMPARE(s.readBytesAt(199000, 64), bytes.mid(199000, 64));
    }

    // What was read before is never served after the file changed: neither within a
    // read-write session nor in a read-only one opened after it.
    void readsAfterEditSeeNewBytes_data()
    {
        QTest::addColumn<int>("edit");
        QTest::newRow("write") << 0;
        QTest::newRow("truncate") << 1;
        QTest::newRow("insert") << 2;
        QTest::newRow("remove") << 3;
        QTest::newRow("grow") << 4;
    }
    void readsAfterEditSeeNewBytes()
    {
        QFETCH(int, edit);
        QByteArray expected = pattern(100 * 1024);
        IoStream s(newFile(expected));
        s.open(QIODevice::ReadOnly);
        QCOMPARE(s.readBytesAt(0, 32), expected.left(32));
        QCOMPARE(s.readBytesAt(expected.size() - 32, 32), expected.right(32));
        s.device()->close();

        s.open(QIODevice::ReadWrite);
        QCOMPARE(s.readBytesAt(0, 32), expected.left(32));
        const QByteArray marks(40, '#');
        s.seek(20);
        switch (edit) {
        case 0:
            s.writeBytes(marks);
            expected.replace(20, marks.size(), marks);
            break;
        case 1:
            s.resize(30);
            expected.truncate(30);
            break;
        case 2:
            s.insert(marks);
            expected.insert(20, marks);
            break;
        case 3:
            s.remove(50);
            expected.remove(20, 50);
            break;
        case 4:
            s.resize(expected.size() + 10);
            expected.append(QByteArray(10, '\0'));
            break;
        }
        QCOMPARE(s.size(), qint64(expected.size()));
        QCOMPARE(s.readBytesAt(0, 30), expected.left(30));
        s.close();

        s.open(QIODevice::ReadOnly);
        QCOMPARE(s.size(), qint64(expected.size()));
        QCOMPARE(s.readBytesAt(0, 30), expected.left(30));
        QCOMPARE(s.readBytesAt(expected.size() - 20, 20), expected.right(20));
        QCOMPARE(s.data(), expected);
    }
};

QTEST_GUILESS_MAIN(TestIoStream)
#include "tst_iostream.moc"
