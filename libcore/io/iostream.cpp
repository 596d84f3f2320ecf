#include "libcore/io/iostream.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QSaveFile>

#include <QScopeGuard>

#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "libcore/io/editoverlay.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/filereplacement.h"
#include "libcore/io/rollbackjournal.h"
#include "libcore/io/paths.h"
#include "libcore/io/regularfile.h"
#include "libcore/io/savelock.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/text/asciitextcodec.h"
#include "libcore/text/textcodec.h"
#include "libcore/text/texttable.h"
#include "libcore/text/utf8textcodec.h"
#include "libcore/util/byteview.h"

namespace {

// The read-ahead window of the last stream closed on this thread: the next stream read here
// takes it over, so that reading many small files does not allocate and free a window each.
thread_local QByteArray spareWindow;

// The width of an opening's first read-ahead window away from the file's head.
constexpr qint64 firstWindowSize = 4 * 1024;
// The width of the first window at the head: the tags' header, their text and the first
// bytes of a picture that follows them come in one read.
constexpr qint64 headWindowSize = 16 * 1024;
// How far a window that a jump lands in starts before the place asked for: a reader that jumps
// to the audio behind a tag comes back for the tag's last frames (those behind a picture left
// in the file), which then come with the same read.
constexpr qint64 jumpLookBehind = 4 * 1024;

// Windows a stream read before its current one, by the opening they belong to: a reader that
// looks at the end of a file and comes back to its start reads each part from the file once.
// The file's head has a place of its own: the type check, the tag scan and the readers each
// look at it first, with looks at the audio and at the file's end in between.
struct HeldWindow {
    quint64 openingId = 0;
    qint64 start = 0;
    QByteArray bytes;

    bool holds(quint64 opening, qint64 pos, qint64 n) const
    {
        return openingId == opening && pos >= start && pos + n <= start + bytes.size();
    }
};
thread_local HeldWindow previousWindow;
thread_local HeldWindow headWindow;
thread_local HeldWindow tailWindow;

// What a file open only to be read was at its opening, asked of the system then: the stream
// changes nothing of it, so its size need not be asked again. Null for another device, or a
// file open to be written.
const std::optional<FileState> *openedReadOnly(const QIODevice *device)
{
    const auto *file = qobject_cast<const RegularFile *>(device);
    if (!file || !file->isOpen() || (file->openMode() & (QIODevice::WriteOnly | QIODevice::Append))
        || !file->openedState())
        return nullptr;
    return &file->openedState();
}

// Width in bytes and byte order of each length prefix kind.
struct PrefixLayout {
    int width;
    bool bigEndian;
};
constexpr PrefixLayout prefixLayouts[8] = {
    {0, false}, {1, false}, {2, false}, {2, true}, {4, false}, {4, true}, {8, false}, {8, true},
};

// Text is scanned for its end in reads of at most this many bytes.
constexpr int textChunk = 512;

// Sequential devices give no size to check a count against; their reads grow in chunks of
// this size so that a hostile count costs only the bytes that really arrive.
constexpr qint64 sequentialChunk = 64 * 1024;

QString modeWords(QIODevice::OpenMode mode)
{
    static const struct {
        QIODevice::OpenModeFlag flag;
        const char *word;
    } words[] = {
        {QIODevice::ReadOnly, "read "}, {QIODevice::WriteOnly, "write "},
        {QIODevice::Append, "append "}, {QIODevice::Truncate, "truncate "},
        {QIODevice::Text, "text "},     {QIODevice::Unbuffered, "unbuffered "},
    };
    QString result;
    for (const auto &w : words) {
        if (mode.testFlag(w.flag))
            result += QLatin1String(w.word);
    }
    return result.trimmed();
}

void reverseIf(bool reverse, uchar *bytes, int n)
{
    if (reverse)
        std::reverse(bytes, bytes + n);
}

} // namespace

IoStream::IoStream(QObject *parent)
    : QObject(parent),
      m_device(new QBuffer(this))
{
}

IoStream::IoStream(const QByteArray &bytes, QObject *parent)
    : QObject(parent)
{
    auto *buffer = new QBuffer(this);
    buffer->setData(bytes);
    m_device = buffer;
}

IoStream::IoStream(const QString &path, QObject *parent)
    : QObject(parent),
      m_device(new RegularFile(path, this)),
      m_isFile(true),
      m_ownsFile(true)
{
    // The file is this stream's own and dies with it.
    static_cast<RegularFile *>(m_device)->setClosingCallback([this] { deviceClosing(); });
}

IoStream::IoStream(QIODevice *device, QObject *parent)
    : QObject(parent),
      m_device(device)
{
    if (m_device && qobject_cast<QFile *>(m_device) && !qobject_cast<QSaveFile *>(m_device)) {
        m_isFile = true;
        connect(m_device, &QIODevice::aboutToClose, this, &IoStream::deviceClosing, Qt::DirectConnection);
        m_cached = m_device->isOpen() && !(m_device->openMode() & QIODevice::WriteOnly);
    }
}

IoStream::IoStream(QIODevice::OpenMode mode, QObject *parent)
    : IoStream(parent)
{
    open(mode);
}

IoStream::IoStream(const QByteArray &bytes, QIODevice::OpenMode mode, QObject *parent)
    : IoStream(bytes, parent)
{
    open(mode);
}

IoStream::IoStream(const QString &path, QIODevice::OpenMode mode, QObject *parent)
    : IoStream(path, parent)
{
    open(mode);
}

IoStream::~IoStream()
{
    if (inTransaction()) {
        try {
            rollBack();
        } catch (const Exception &) {
        }
    }
    m_writtenBesideDevice = false;
    endReadView();
    // A save file is committed or discarded by its owner; closing it is not allowed.
    if (m_device && m_device->isOpen() && !qobject_cast<QSaveFile *>(m_device))
        m_device->close();
}

void IoStream::open(QIODevice::OpenMode mode)
{
    dropCache();
    // A read-only file reads through the read-ahead window; QFile's own buffer would
    // only copy the bytes once more and ask for them in two system calls.
    const bool unbuffered = m_isFile && !(mode & QIODevice::WriteOnly);
    if (!m_device->open(unbuffered ? mode | QIODevice::Unbuffered : mode)) {
        // A pipe, a socket or a device where the file was: never opened to be read or written.
        if (auto *file = qobject_cast<RegularFile *>(m_device);
            file && file->openError() == NotRegularFileError)
            throw Exception(FileNotRegularTextId, {displayName()});
        throw Exception(IoStreamOpenFailedTextId, {displayName(), modeWords(mode), m_device->errorString()});
    }
    m_cached = unbuffered;
    m_readFailure.clear();
    static std::atomic<quint64> openings{0};
    m_openingId = unbuffered ? ++openings : 0;
}

quint64 IoStream::openingId() const
{
    return cached() ? m_openingId : 0;
}

std::optional<FileState> IoStream::openFileState() const
{
    const QFileDevice *file = fileDevice();
    if (!file || file->handle() < 0)
        return std::nullopt;
    return fileStateOf(file->handle());
}

void IoStream::close()
{
    // An edit left unfinished is undone: the device must not keep bytes behind the content.
    if (inTransaction()) {
        try {
            rollBack();
        } catch (const Exception &) {
            // A journal on disk stays for the next start to finish the roll-back.
            journal().abandon();
        }
    }
    // Closing empties the device's buffer anyway.
    m_writtenBesideDevice = false;
    // The file's folder stays open no longer than the file; what only a write uses goes with it.
    m_writeState.reset();
    endReadView();
    if (m_device && m_device->isOpen())
        m_device->close();
    m_cached = false;
    m_openingId = 0;
    dropCache();
}

// Called directly in the thread that closes the device: a worker may use a stream made in
// another thread, and a queued call would clear the cache there later, while the worker reads.
void IoStream::deviceClosing()
{
    m_cached = false;
    m_writtenBesideDevice = false;
    dropCache();
}

void IoStream::dropCache()
{
    m_pos = -1;
    m_size = -1;
    for (HeldWindow *held : {&previousWindow, &headWindow, &tailWindow}) {
        if (m_openingId != 0 && held->openingId == m_openingId)
            held->openingId = 0;
    }
    if (m_ahead.capacity() > spareWindow.capacity())
        m_ahead.swap(spareWindow);
    m_ahead.clear();
    m_aheadStart = 0;
}

QIODevice *IoStream::syncedDevice() const
{
    if (m_pos >= 0 && m_device->isOpen() && m_device->pos() != m_pos)
        m_device->seek(m_pos);
    m_pos = -1;
    return m_device;
}

QIODevice *IoStream::device() const
{
    return m_device ? syncedDevice() : nullptr;
}

qint64 IoStream::pos() const
{
    if (!cached())
        return m_device->pos();
    if (m_pos < 0)
        m_pos = m_device->pos();
    return m_pos;
}

qint64 IoStream::size() const
{
    if (journalActive())
        return m_writeState->journal.contentSize();
    if (!cached())
        return m_device->size();
    if (m_size < 0) {
        const std::optional<FileState> *opened = openedReadOnly(m_device);
        m_size = opened ? (*opened)->size : m_device->size();
    }
    return m_size;
}

// Loads the window holding [pos, pos + n) as far as the file has it. Near the end the
// window ends with the file, so the tags there come in one read.
bool IoStream::fillReadAhead(qint64 pos, qint64 n)
{
    const bool keepsPrevious = m_openingId != 0;
    const qint64 fileSize = size();
    // Where a window is kept while another one is read: the head and the tail, which readers
    // come back to (the tags at either end), each in a place of their own.
    const auto placeOf = [fileSize](qint64 start, qint64 length) -> HeldWindow & {
        return start == 0 ? headWindow : start + length >= fileSize ? tailWindow : previousWindow;
    };
    for (HeldWindow *held : {&previousWindow, &headWindow, &tailWindow}) {
        if (keepsPrevious && held->holds(m_openingId, pos, n)) {
            // The current window goes to its own place.
            m_ahead.swap(held->bytes);
            std::swap(m_aheadStart, held->start);
            if (HeldWindow &place = placeOf(held->start, held->bytes.size()); &place != held)
                std::swap(*held, place);
            return true;
        }
    }
    // A file of at most one window is read whole. In a larger one the first window of an
    // opening is small and each one after it twice the one before: readers that look at a few
    // bytes at either end (tag headers, a footer) read little, and one that walks on soon reads
    // whole windows. A reader that jumps (past a picture it leaves in the file, to the other
    // end) starts small again where it lands, with the bytes just before it.
    const bool walksOn =
        !m_ahead.isEmpty() && pos >= m_aheadStart && pos <= m_aheadStart + m_ahead.size() + firstWindowSize;
    qint64 width = fileSize <= readAheadSize
        ? readAheadSize
        : qBound(qMax(n, pos == 0 ? headWindowSize : firstWindowSize),
                 walksOn ? 2 * qint64(m_ahead.size()) : 0, readAheadSize);
    qint64 behind = 0;
    // Only where the window still holds all that is asked for.
    if (!walksOn && pos > 0 && fileSize > readAheadSize && pos + width + jumpLookBehind < fileSize
        && width + jumpLookBehind <= readAheadSize) {
        behind = qMin(pos, jumpLookBehind);
        width += behind;
    }
    const qint64 start = qMax<qint64>(0, qMin(pos - behind, fileSize - width));
    const qint64 length = qMax<qint64>(0, qMin(width, fileSize - start));
    // A file is read at the place, without moving its position first.
    auto *file = qobject_cast<QFileDevice *>(m_device);
    const int handle = file ? file->handle() : -1;
    if (handle < 0 && m_device->pos() != start && !m_device->seek(start)) {
        m_ahead.clear();
        return false;
    }
    if (keepsPrevious && !m_ahead.isEmpty()) {
        // The current window is kept; its place's buffer takes the new bytes.
        HeldWindow &held = placeOf(m_aheadStart, m_ahead.size());
        m_ahead.swap(held.bytes);
        held.start = m_aheadStart;
        held.openingId = m_openingId;
    }
    if (m_ahead.capacity() < length && spareWindow.capacity() >= length)
        m_ahead.swap(spareWindow);
    m_ahead.resize(length);
    qint64 got = 0;
    bool failed = false;
    if (handle >= 0) {
        while (got < length) {
            const ssize_t read =
                ::pread(handle, m_ahead.data() + got, size_t(length - got), off_t(start + got));
            if (read < 0 && errno == EINTR)
                continue;
            failed = read < 0;
            if (read <= 0)
                break;
            got += read;
        }
    }
    // The device reads what the file would not give, and keeps the system's reason.
    if ((handle < 0 || failed) && got < length && (handle < 0 || m_device->seek(start + got))) {
        const qint64 more = m_device->read(m_ahead.data() + got, length - got);
        got = more < 0 ? (handle < 0 ? -1 : got) : got + more;
    }
    if (got < length)
        noteReadFailure();
    m_ahead.resize(qMax<qint64>(0, got));
    m_aheadStart = start;
    return pos >= m_aheadStart && pos + n <= m_aheadStart + m_ahead.size();
}

bool IoStream::canOpen(QIODevice::OpenMode mode)
{
    if (m_device->isOpen() || qobject_cast<QSaveFile *>(m_device))
        return false;
    auto *file = qobject_cast<QFile *>(m_device);
    bool created = false;
    if (file && !file->fileName().isEmpty() && !file->exists()) {
        // A probe before saving must not bring back a file that vanished as an empty one;
        // a write-only probe may create, but removes what it created.
        if (mode.testFlag(QIODevice::ReadOnly) || mode.testFlag(QIODevice::Append))
            mode |= QIODevice::ExistingOnly;
        else
            created = true;
    }
    if (!m_device->open(mode))
        return false;
    m_device->close();
    if (created)
        file->remove();
    return true;
}

QFileDevice *IoStream::fileDevice() const
{
    if (m_overlay)
        return m_overlay->source();
    if (m_readView)
        return m_readView->source();
    return qobject_cast<QFileDevice *>(m_device);
}

QString IoStream::name() const
{
    if (auto *file = fileDevice()) {
        const QString path = file->fileName();
        if (path.isEmpty())
            return QString();
        // Named in every message about the file: an absolute name is cleaned once for as long
        // as it stays (a relative one follows the working folder).
        if (path == m_cleanedFrom)
            return m_cleanedName;
        const QString cleaned = cleanedPath(withoutTrailingSlash(absolutePath(path)));
        if (isAbsolutePath(path)) {
            m_cleanedFrom = path;
            m_cleanedName = cleaned;
        }
        return cleaned;
    }
    return m_name;
}

void IoStream::setName(const QString &name)
{
    m_name = name;
}

void IoStream::setWalkTop(const QString &top)
{
    if (auto *file = m_ownsFile ? qobject_cast<RegularFile *>(fileDevice()) : nullptr)
        file->setWalkTop(top);
}

QString IoStream::walkTop() const
{
    const auto *file = m_ownsFile ? qobject_cast<const RegularFile *>(fileDevice()) : nullptr;
    return file ? file->walkTop() : QString();
}

QString IoStream::displayName() const
{
    const QString n = name();
    if (!n.isEmpty())
        return QDir::toNativeSeparators(n);
    return QStringLiteral("[%1, size = %2]")
        .arg(QLatin1String(m_device->metaObject()->className()))
        .arg(size());
}

void IoStream::setBlockSize(qint64 bytes)
{
    m_blockSize = qMax<qint64>(1, bytes);
}

void IoStream::seek(qint64 pos)
{
    if (pos >= 0 && cached()) {
        m_pos = pos;
        return;
    }
    syncedDevice();
    if (pos >= 0 && m_device->isOpen() && !m_device->isSequential() && m_device->pos() == pos)
        return;
    if (!m_device->seek(pos))
        throw Exception(IoStreamSeekFailedTextId, {pos, displayName(), m_device->errorString()});
}

void IoStream::resize(qint64 size)
{
    if (journalActive() && size >= 0) {
        const qint64 before = pos();
        journal().resizeContent(size);
        seek(qMin(before, size));
        return;
    }
    resizeDevice(size);
}

void IoStream::resizeDevice(qint64 size)
{
    leaveInPlaceReadView();
    syncedDevice();
    dropCache();
    if (m_overlay) {
        m_overlay->resizeContent(size);
    } else if (auto *file = qobject_cast<QFileDevice *>(m_device)) {
        if (!file->resize(size))
            throw Exception(IoStreamFileResizeFailedTextId, {displayName(), size, file->errorString()});
    } else if (auto *buffer = qobject_cast<QBuffer *>(m_device)) {
        if (size < 0 || size > INT_MAX)
            throw Exception(IoStreamBufferResizeRefusedTextId, {displayName(), size});
        buffer->buffer().resize(size, '\0');
    } else {
        throw Exception(IoStreamResizeUnsupportedTextId, {displayName()});
    }
    dropCache();
    if (m_device->isOpen() && m_device->pos() > size)
        seek(size);
}

// Reads

void IoStream::read(char *data, qint64 n)
{
    if (n >= 0 && n <= readAheadSize && cached()) {
        const qint64 before = pos();
        const bool held = before >= m_aheadStart && before + n <= m_aheadStart + m_ahead.size();
        // What the window holds of a read that runs past it is not read again.
        const qint64 windowEnd = m_aheadStart + m_ahead.size();
        if (!held && before >= m_aheadStart && before < windowEnd && before + n <= size()) {
            const qint64 part = windowEnd - before;
            std::memcpy(data, m_ahead.constData() + (before - m_aheadStart), size_t(part));
            m_pos = windowEnd;
            read(data + part, n - part);
            return;
        }
        if (!held && !fillReadAhead(before, n)) {
            m_pos = qMax(before, qMin(before + n, m_aheadStart + m_ahead.size()));
            throw Exception(IoStreamReadShortTextId, {n, before, displayName(), m_device->errorString()});
        }
        std::memcpy(data, m_ahead.constData() + (before - m_aheadStart), size_t(n));
        m_pos = before + n;
        return;
    }
    syncedDevice();
    const qint64 before = m_device->pos();
    if (journalActive() && n > journal().contentSize() - before)
        throw Exception(IoStreamReadShortTextId, {n, before, displayName(), m_device->errorString()});
    const qint64 got = n < 0 ? -1 : m_device->read(data, n);
    if (got != n) {
        if (n >= 0 && (got < 0 || n <= size() - before))
            noteReadFailure();
        throw Exception(IoStreamReadShortTextId, {n, before, displayName(), m_device->errorString()});
    }
}

void IoStream::noteReadFailure()
{
    if (m_readFailure.isEmpty())
        m_readFailure = m_device->errorString();
}

QByteArray IoStream::readBytes(qint64 n)
{
    const qint64 before = pos();
    auto fail = [&] {
        return Exception(IoStreamReadBytesShortTextId, {n, before, displayName(), m_device->errorString()});
    };
    if (n < 0)
        throw fail();
    if (n == 0)
        return QByteArray();
    if (n <= readAheadSize && cached()) {
        if (n > size() - before)
            throw fail();
        QByteArray bytes(n, Qt::Uninitialized);
        read(bytes.data(), n);
        noteRead(bytes, before);
        return bytes;
    }
    syncedDevice();
    if (!m_device->isSequential()) {
        // Counts come from the data: check them before allocating anything.
        if (!m_device->isReadable() || n > size() - before)
            throw fail();
        // Large reads of memory that is only read share its bytes (a picture in a tag block)
        // instead of copying them; small ones are copied, so as not to hold the memory alive.
        if (auto *buffer = qobject_cast<QBuffer *>(m_device);
            buffer && !(buffer->openMode() & QIODevice::WriteOnly)) {
            QByteArray bytes = keptBytes(buffer->data(), before, n);
            if (bytes.size() != n || !buffer->seek(before + n))
                throw fail();
            return bytes;
        }
        // The same for the bytes of a small file that the edits of a transaction hold whole.
        if (m_device == m_overlay || m_device == m_readView) {
            auto *overlay = static_cast<EditOverlay *>(m_device);
            if (QByteArray bytes = overlay->sharedContent(before, n); !bytes.isNull()) {
                if (!overlay->seek(before + n))
                    throw fail();
                noteRead(bytes, before);
                return bytes;
            }
        }
        // Exactly as large as asked: a device's read(n) leaves room to grow, which the tags
        // that keep these bytes would hold on to.
        QByteArray bytes(n, Qt::Uninitialized);
        if (m_device->read(bytes.data(), n) != n) {
            noteReadFailure();
            throw fail();
        }
        noteRead(bytes, before);
        return bytes;
    }
    QByteArray bytes;
    while (bytes.size() < n) {
        const QByteArray chunk = m_device->read(qMin(n - bytes.size(), sequentialChunk));
        if (chunk.isEmpty())
            throw fail();
        bytes += chunk;
    }
    return bytes;
}

QByteArray IoStream::readAll()
{
    if (journalActive())
        return readBytes(qMax<qint64>(0, size() - pos()));
    syncedDevice();
    const qint64 available = m_device->bytesAvailable();
    const QByteArray bytes = m_device->readAll();
    if (!m_device->isOpen() || !m_device->isReadable() || bytes.size() != available) {
        if (m_device->isOpen() && m_device->isReadable())
            noteReadFailure();
        throw Exception(IoStreamReadAllShortTextId, {displayName(), m_device->errorString()});
    }
    return bytes;
}

uchar IoStream::readByte()
{
    if (cached()) {
        const qint64 before = pos();
        const bool held = before >= m_aheadStart && before < m_aheadStart + m_ahead.size();
        if (!held && !fillReadAhead(before, 1))
            throw Exception(IoStreamReadByteFailedTextId, {before, displayName(), m_device->errorString()});
        m_pos = before + 1;
        return uchar(m_ahead.at(before - m_aheadStart));
    }
    syncedDevice();
    const qint64 before = m_device->pos();
    if (journalActive() && before >= journal().contentSize())
        throw Exception(IoStreamReadByteFailedTextId, {before, displayName(), m_device->errorString()});
    char c = 0;
    if (!m_device->getChar(&c)) {
        if (before < size())
            noteReadFailure();
        throw Exception(IoStreamReadByteFailedTextId, {before, displayName(), m_device->errorString()});
    }
    return uchar(c);
}

quint64 IoStream::readUInt(bool bigEndian, int byteCount, int width)
{
    if (byteCount == -1)
        byteCount = width;
    if (byteCount < 0 || byteCount > width)
        throw Exception(IoStreamBadByteCountTextId, {byteCount});
    if (byteCount == 0)
        return 0;
    uchar buffer[8];
    const uchar *bytes = buffer;
    // Header fields are read one by one: straight from the window when it holds them.
    if (m_cached && m_pos >= m_aheadStart && m_pos + byteCount <= m_aheadStart + m_ahead.size()) {
        bytes = reinterpret_cast<const uchar *>(m_ahead.constData()) + (m_pos - m_aheadStart);
        m_pos += byteCount;
    } else {
        read(reinterpret_cast<char *>(buffer), byteCount);
    }
    quint64 value = 0;
    for (int i = 0; i < byteCount; ++i) {
        const uchar b = bigEndian ? bytes[i] : bytes[byteCount - 1 - i];
        value = (value << 8) | b;
    }
    return value;
}

quint32 IoStream::readUInt32(bool bigEndian, int byteCount)
{
    return quint32(readUInt(bigEndian, byteCount, 4));
}

quint16 IoStream::readUInt16(bool bigEndian, int byteCount)
{
    return quint16(readUInt(bigEndian, byteCount, 2));
}

float IoStream::readFloat(bool bigEndian)
{
    uchar bytes[4];
    read(reinterpret_cast<char *>(bytes), 4);
    reverseIf(bigEndian, bytes, 4);
    float value;
    std::memcpy(&value, bytes, 4);
    return value;
}

double IoStream::readDouble(bool bigEndian)
{
    uchar bytes[8];
    read(reinterpret_cast<char *>(bytes), 8);
    reverseIf(bigEndian, bytes, 8);
    double value;
    std::memcpy(&value, bytes, 8);
    return value;
}

double IoStream::readExtended(bool bigEndian)
{
    uchar b[10];
    read(reinterpret_cast<char *>(b), 10);
    reverseIf(!bigEndian, b, 10);

    const quint64 sign = quint64(b[0] & 0x80) << 56;
    const int exponent = ((b[0] & 0x7F) << 8) | b[1];
    quint64 mantissa = 0;
    for (int i = 2; i < 10; ++i)
        mantissa = (mantissa << 8) | b[i];

    const quint64 infinity = 0x7FF0000000000000ull;
    quint64 bits;
    if (exponent == 32767) {
        bits = (mantissa & 0x7FFFFFFFFFFFFFFFull) == 0 ? infinity : 0x7FF8000000000000ull;
    } else if (mantissa == 0) {
        bits = 0;
    } else {
        const int shifts = std::countl_zero(mantissa);
        mantissa <<= shifts;
        const int x = exponent - 16383 - shifts;
        if (x > 1023)
            bits = infinity;
        else if (x < -1074)
            bits = 0;
        else if (x < -1022)
            bits = mantissa >> (-x - 1011); // subnormal: value = fraction * 2^-1074
        else
            bits = (quint64(x + 1023) << 52) | ((mantissa >> 11) & 0xFFFFFFFFFFFFFull);
    }
    bits |= sign;
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

QUuid IoStream::readUuid(bool bigEndian)
{
    const uint d1 = readUInt32(bigEndian);
    const ushort d2 = readUInt16(bigEndian);
    const ushort d3 = readUInt16(bigEndian);
    uchar d4[8];
    for (uchar &b : d4)
        b = readByte();
    return QUuid(d1, d2, d3, d4[0], d4[1], d4[2], d4[3], d4[4], d4[5], d4[6], d4[7]);
}

quint64 IoStream::readBits(qint64 &bitPosition, int count, bool msbFirst)
{
    if (count < 0 || count > 64)
        throw Exception(IoStreamBadBitCountTextId, {count});
    quint64 result = 0;
    qint64 lastByteIndex = -1;
    uchar byte = 0;
    for (int k = 0; k < count; ++k) {
        const qint64 offset = bitPosition + k;
        const qint64 byteIndex = offset / 8;
        const int bit = int(offset % 8);
        if (byteIndex != lastByteIndex) {
            if (!m_device->isSequential())
                seek(byteIndex);
            byte = readByte();
            lastByteIndex = byteIndex;
        }
        if (msbFirst)
            result = (result << 1) | ((byte >> (7 - bit)) & 1);
        else
            result |= quint64((byte >> bit) & 1) << k;
    }
    bitPosition += count;
    return result;
}

void IoStream::noteRead(const QByteArray &bytes, qint64 at) const
{
    // Only reads large enough to be sliced, and only while someone listens.
    if (bytes.size() >= IoStreamReadObserver::MinimumSize && !qobject_cast<QBuffer *>(m_device))
        if (IoStreamReadObserver *observer = IoStreamReadObserver::current())
            observer->noteRead(this, bytes, at);
}

bool IoStream::holdsAt(qint64 at, const char *bytes, qint64 n)
{
    if (at < 0 || n < 0 || n > size() - at)
        return false;
    QByteArray held(n, Qt::Uninitialized);
    if (cached()) {
        auto *file = qobject_cast<QFileDevice *>(m_device);
        if (file && file->handle() >= 0) {
            qint64 done = 0;
            while (done < n) {
                const ssize_t got =
                    ::pread(file->handle(), held.data() + done, size_t(n - done), off_t(at + done));
                if (got <= 0)
                    return false;
                done += got;
            }
            return std::memcmp(held.constData(), bytes, size_t(n)) == 0;
        }
    }
    const qint64 back = pos();
    try {
        readAt(at, held.data(), n);
        seek(back);
    } catch (const Exception &) {
        seek(back);
        return false;
    }
    return std::memcmp(held.constData(), bytes, size_t(n)) == 0;
}

void IoStream::readAt(qint64 pos, char *data, qint64 n)
{
    seek(pos);
    read(data, n);
}

QByteArray IoStream::readBytesAt(qint64 pos, qint64 n)
{
    seek(pos);
    return readBytes(n);
}

QByteArray IoStream::readAllAt(qint64 pos)
{
    seek(pos);
    return readAll();
}

// Writes

// A file device buffers small writes and would only report a failure when the stream is
// closed, where nobody hears it: every write is pushed to the system at once.
bool IoStream::flushFile()
{
    auto *file = qobject_cast<QFileDevice *>(m_device);
    return !file || flushWhole(file);
}

// Throws a write failure. A file whose write failed is closed first: the bytes it still
// holds back would otherwise reach the disk when the stream closes, after the failure was
// reported and perhaps after the caller put things right.
void IoStream::throwWriteFailure(quint32 code, QVariantList arguments)
{
    arguments.append(m_device->errorString());
    if (auto *file = qobject_cast<QFile *>(m_device)) {
        struct stat st {};
        if (m_writeState && file->handle() >= 0 && ::fstat(file->handle(), &st) == 0)
            m_writeState->closedFile = std::pair<quint64, quint64>(st.st_dev, st.st_ino);
        m_device->close();
    }
    throw Exception(code, arguments);
}

void IoStream::write(const char *data, qint64 n)
{
    leaveInPlaceReadView();
    syncedDevice();
    const qint64 before = m_device->pos();
    if (journalActive() && n > 0)
        journal().beforeWrite(before, data, n);
    const qint64 written = n < 0 ? -1 : writeWhole(m_device, data, n);
    if (written != n || !flushFile())
        throwWriteFailure(IoStreamWriteShortTextId, {n, before, displayName()});
    if (journalActive())
        journal().afterWrite(before + n);
}

void IoStream::writeBytes(const QByteArray &bytes)
{
    leaveInPlaceReadView();
    syncedDevice();
    const qint64 before = m_device->pos();
    if (journalActive() && !bytes.isEmpty())
        journal().beforeWrite(before, bytes.constData(), bytes.size());
    // The edits of a transaction keep a large array written (a picture) without copying it.
    const qint64 written =
        m_overlay && m_device == m_overlay ? m_overlay->writeShared(bytes)
                                           : writeWhole(m_device, bytes.constData(), bytes.size());
    if (written != bytes.size() || !flushFile())
        throwWriteFailure(IoStreamWriteBytesShortTextId, {qint64(bytes.size()), before, displayName()});
    if (journalActive())
        journal().afterWrite(before + bytes.size());
}

void IoStream::writeByte(char value)
{
    leaveInPlaceReadView();
    syncedDevice();
    const qint64 before = m_device->pos();
    if (journalActive())
        journal().beforeWrite(before, &value, 1);
    if (!m_device->putChar(value) || !flushFile())
        throwWriteFailure(IoStreamWriteByteFailedTextId, {before, displayName()});
    if (journalActive())
        journal().afterWrite(before + 1);
}

void IoStream::fill(char value, qint64 count)
{
    if (count < 0)
        throw Exception(IoStreamNegativeFillCountTextId, {count});
    if (count == 0)
        return;
    const QByteArray block(qMin(count, m_blockSize), value);
    qint64 left = count;
    while (left > 0) {
        if (left >= block.size())
            writeBytes(block);
        else
            writeBytes(block.left(left));
        left -= qMin<qint64>(left, block.size());
    }
}

void IoStream::writeUInt(quint64 value, bool bigEndian, int byteCount, int width)
{
    if (byteCount == -1)
        byteCount = width;
    if (byteCount < 0 || byteCount > width)
        throw Exception(IoStreamBadByteCountTextId, {byteCount});
    if (byteCount == 0)
        return;
    char bytes[8];
    for (int i = 0; i < byteCount; ++i) {
        const char b = char((value >> (8 * i)) & 0xFF);
        bytes[bigEndian ? byteCount - 1 - i : i] = b;
    }
    write(bytes, byteCount);
}

void IoStream::writeUInt32(quint32 value, bool bigEndian, int byteCount)
{
    writeUInt(value, bigEndian, byteCount, 4);
}

void IoStream::writeUInt16(quint16 value, bool bigEndian, int byteCount)
{
    writeUInt(value, bigEndian, byteCount, 2);
}

void IoStream::writeFloat(float value, bool bigEndian)
{
    uchar bytes[4];
    std::memcpy(bytes, &value, 4);
    reverseIf(bigEndian, bytes, 4);
    write(reinterpret_cast<const char *>(bytes), 4);
}

void IoStream::writeDouble(double value, bool bigEndian)
{
    uchar bytes[8];
    std::memcpy(bytes, &value, 8);
    reverseIf(bigEndian, bytes, 8);
    write(reinterpret_cast<const char *>(bytes), 8);
}

void IoStream::writeExtended(double value, bool bigEndian)
{
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    const bool negative = bits >> 63;
    const int biased = int((bits >> 52) & 0x7FF);
    const quint64 fraction = bits & 0xFFFFFFFFFFFFFull;

    int exponent = 0;
    quint64 mantissa = 0;
    if (biased == 0x7FF) {
        exponent = 32767;
        mantissa = fraction == 0 ? 0x8000000000000000ull : 0xC000000000000000ull;
    } else if (biased != 0) {
        exponent = biased + 15360;
        mantissa = 0x8000000000000000ull | (fraction << 11);
    } else if (fraction != 0) {
        // Subnormal: normalise so that the integer bit is set.
        mantissa = fraction << 11;
        exponent = 15361;
        const int shifts = std::countl_zero(mantissa);
        mantissa <<= shifts;
        exponent -= shifts;
    }

    uchar b[10];
    b[0] = uchar((negative ? 0x80 : 0) | ((exponent >> 8) & 0x7F));
    b[1] = uchar(exponent & 0xFF);
    for (int i = 0; i < 8; ++i)
        b[2 + i] = uchar(mantissa >> (56 - 8 * i));
    reverseIf(!bigEndian, b, 10);
    write(reinterpret_cast<const char *>(b), 10);
}

void IoStream::writeUuid(const QUuid &uuid, bool bigEndian)
{
    writeUInt32(uuid.data1, bigEndian);
    writeUInt16(uuid.data2, bigEndian);
    writeUInt16(uuid.data3, bigEndian);
    for (uchar b : uuid.data4)
        writeByte(char(b));
}

void IoStream::writeAt(qint64 pos, const char *data, qint64 n)
{
    seek(pos);
    write(data, n);
}

void IoStream::writeBytesAt(qint64 pos, const QByteArray &bytes)
{
    seek(pos);
    writeBytes(bytes);
}

void IoStream::fillAt(qint64 pos, char value, qint64 count)
{
    seek(pos);
    fill(value, count);
}

// Whole content

QByteArray IoStream::data()
{
    if (auto *buffer = qobject_cast<QBuffer *>(m_device); buffer && !journalActive())
        return buffer->data();
    if (!m_device->isOpen() || !m_device->isReadable() || m_device->isSequential())
        throw Exception(IoStreamDataUnavailableTextId, {displayName()});
    const qint64 before = pos();
    seek(0);
    const QByteArray bytes = readBytes(size());
    seek(before);
    return bytes;
}

void IoStream::setData(const QByteArray &bytes)
{
    leaveInPlaceReadView();
    if (auto *buffer = qobject_cast<QBuffer *>(m_device); buffer && !journalActive()) {
        if (buffer->isOpen()) {
            const QIODevice::OpenMode mode = buffer->openMode();
            buffer->close();
            buffer->setData(bytes);
            open(mode);
        } else {
            buffer->setData(bytes);
        }
        return;
    }
    if (!m_device->isOpen() || !m_device->isWritable() || m_device->isSequential())
        throw Exception(IoStreamSetDataUnavailableTextId, {displayName()});
    seek(0);
    writeBytes(bytes);
    resize(bytes.size());
    seek(0);
}

// Text

// The byte sequences that end a text: its codec's terminator, line ends, or both.
struct IoStream::TextStops {
    TextStops(const TextCodec *encoder, bool atTerminator, bool atLineEnd, bool sequential)
        : unit(qMax(1, encoder->unitSize()))
    {
        if (atTerminator)
            stops[count++] = encoder->terminator();
        if (atLineEnd) {
            lineFeed = count;
            stops[count++] = encoder->encodeText(QStringLiteral("\n"), -1, CodecErrorMode::Skip);
            // A pipe cannot look back: there a CR LF pair is found by peeking after the CR.
            if (!sequential)
                stops[count++] = encoder->encodeText(QStringLiteral("\r\n"), -1, CodecErrorMode::Skip);
            carriageReturn = count;
            stops[count++] = encoder->encodeText(QStringLiteral("\r"), -1, CodecErrorMode::Skip);
        }
    }

    // The first stop that begins at byte i of the text, or null.
    const QByteArray *at(const char *bytes, qsizetype available, qsizetype i) const
    {
        for (int k = 0; k < count; ++k) {
            const QByteArray &stop = stops[k];
            if (!stop.isEmpty() && i + stop.size() <= available
                && std::memcmp(bytes + i, stop.constData(), size_t(stop.size())) == 0)
                return &stop;
        }
        return nullptr;
    }

    qsizetype longest() const
    {
        qsizetype result = 0;
        for (int k = 0; k < count; ++k)
            result = qMax(result, stops[k].size());
        return result;
    }

    bool isCarriageReturn(const QByteArray *stop) const
    {
        return carriageReturn >= 0 && *stop == stops[carriageReturn];
    }

    // Where the text in bytes[0, length) ends, the stop included; `matched` gets the stop's
    // size, or -1 when the bytes ran out first.
    qsizetype scan(const char *bytes, qsizetype length, qsizetype &matched) const
    {
        matched = -1;
        if (count == 1 && stops[0].size() == unit)
            return scanForUnit(bytes, length, matched);
        qsizetype i = 0;
        while (matched < 0 && i < length) {
            const QByteArray *stop = at(bytes, length, i);
            matched = stop ? stop->size() : -1;
            i = stop ? i + matched : qMin<qsizetype>(i + unit, length);
        }
        return i;
    }

    // A terminator of one unit, the usual stop: whole units only are tested.
    qsizetype scanForUnit(const char *bytes, qsizetype length, qsizetype &matched) const
    {
        const char *const stop = stops[0].constData();
        qsizetype i = 0;
        if (unit == 1) {
            const void *found = std::memchr(bytes, stop[0], size_t(length));
            i = found ? static_cast<const char *>(found) - bytes : length;
        } else if (unit == 2) {
            while (i + 2 <= length && (bytes[i] != stop[0] || bytes[i + 1] != stop[1]))
                i += 2;
        } else {
            while (i + unit <= length && std::memcmp(bytes + i, stop, size_t(unit)) != 0)
                i += unit;
        }
        if (i + unit > length)
            return length;
        matched = unit;
        return i + unit;
    }

    QByteArray stops[4];
    int count = 0;
    int unit = 1;
    int lineFeed = -1;
    int carriageReturn = -1;
};

QString IoStream::readText(TextCodec *codec, int lengthPrefix, int minBytes, int maxBytes,
                           bool stopAtTerminator, bool stopAtLineEnd)
{
    if (minBytes < -1 || maxBytes < -1 || (minBytes != -1 && maxBytes != -1 && maxBytes < minBytes))
        throw Exception(IoStreamBadTextBoundsTextId, {minBytes, maxBytes});
    if (lengthPrefix < TextLengthPrefix::None || lengthPrefix > TextLengthPrefix::UInt64Be)
        throw Exception(IoStreamBadReadPrefixTextId, {lengthPrefix});
    if (lengthPrefix != TextLengthPrefix::None)
        maxBytes = readTextLengthPrefix(lengthPrefix, minBytes, maxBytes);

    // Every bound is checked against the bytes really there before anything is read.
    const bool sequential = m_device->isSequential();
    const qint64 start = sequential ? 0 : pos();
    if (!sequential) {
        const qint64 available = qMax<qint64>(0, size() - start);
        if (minBytes != -1 && minBytes > available)
            throw Exception(IoStreamTextTooShortTextId, {minBytes, start, displayName(), available});
        maxBytes = int(qMin<qint64>(maxBytes == -1 ? qint64(INT_MAX) : maxBytes, available));
    }

    QByteArray bytes;
    if (!stopAtTerminator && !stopAtLineEnd) {
        bytes = readTextBetween(start, minBytes, maxBytes);
    } else {
        const TextStops stops(codec ? codec : AsciiTextCodec::instance(), stopAtTerminator, stopAtLineEnd,
                              sequential);
        // The text usually lies in memory already, in a file's read-ahead window or in a
        // buffer: search it there and copy out only the text.
        if (const char *window = sequential ? nullptr : textWindow(start, maxBytes)) {
            qsizetype matched = -1;
            const qsizetype end = stops.scan(window, maxBytes, matched);
            bytes = QByteArray(window, end - qMax<qsizetype>(matched, 0));
            seek(start + end);
        } else {
            bytes = readTextUntilStop(stops, start, minBytes, maxBytes);
        }
    }
    return decodeText(bytes, codec);
}

// Reads a length prefix and answers the largest text it allows within the bounds.
int IoStream::readTextLengthPrefix(int lengthPrefix, int minBytes, int maxBytes)
{
    const qint64 prefixPos = pos();
    const PrefixLayout layout = prefixLayouts[lengthPrefix];
    const quint64 length = readUInt(layout.bigEndian, layout.width, layout.width);
    if (length > quint64(INT_MAX))
        throw Exception(IoStreamTextPrefixTooLargeTextId, {length, prefixPos, displayName()});
    const int l = int(length);
    if (maxBytes == -1 || maxBytes > l)
        maxBytes = minBytes != -1 && l < minBytes ? minBytes : l;
    return maxBytes;
}

// A text without stops: the bytes up to the maximum, which must be known.
QByteArray IoStream::readTextBetween(qint64 start, int minBytes, int maxBytes)
{
    QByteArray bytes;
    if (minBytes > 0)
        bytes = readBytes(minBytes);
    if (maxBytes == -1)
        throw Exception(IoStreamUnboundedTextTextId, {start, displayName()});
    bytes += readBytes(maxBytes - bytes.size());
    return bytes;
}

// The length bytes from start when they are in memory already, else null.
const char *IoStream::textWindow(qint64 start, int length)
{
    if (length <= readAheadSize && cached()) {
        const bool held = start >= m_aheadStart && start + length <= m_aheadStart + m_ahead.size();
        if (held || fillReadAhead(start, length))
            return m_ahead.constData() + (start - m_aheadStart);
    } else if (m_device->isReadable()) {
        if (const auto *memory = qobject_cast<const QBuffer *>(m_device);
            memory && start + length <= memory->data().size())
            return memory->data().constData() + start;
    }
    return nullptr;
}

// Reads in chunks (a byte at a time from a pipe) until a stop or the maximum.
QByteArray IoStream::readTextUntilStop(const TextStops &stops, qint64 start, int minBytes, int maxBytes)
{
    const bool sequential = m_device->isSequential();
    QByteArray buffer;
    if (minBytes > 0)
        buffer = readBytes(minBytes);
    const qsizetype longest = stops.longest();

    qsizetype i = 0;
    qsizetype matched = -1;
    while (matched < 0 && (maxBytes == -1 || i < maxBytes)) {
        while (buffer.size() < i + longest && (maxBytes == -1 || buffer.size() < maxBytes)) {
            if (sequential) {
                buffer += char(readByte());
            } else {
                const qint64 want = qMin<qint64>(maxBytes - buffer.size(), textChunk);
                buffer += readBytes(want);
            }
        }
        if (const QByteArray *stop = stops.at(buffer.constData(), buffer.size(), i)) {
            matched = stop->size();
            i += matched;
            // A lone carriage return on a pipe: take the line feed of a CR LF pair
            // only when it is really there.
            if (sequential && stops.isCarriageReturn(stop) && nativeLineEnding() != LineEnding::Cr
                && (maxBytes == -1 || i < maxBytes)) {
                const QByteArray &lineFeed = stops.stops[stops.lineFeed];
                if (m_device->peek(lineFeed.size()) == lineFeed
                    && (maxBytes == -1 || i + lineFeed.size() <= maxBytes))
                    m_device->skip(lineFeed.size());
            }
        } else {
            i += stops.unit;
            if (maxBytes != -1)
                i = qMin<qsizetype>(i, maxBytes);
        }
    }
    if (!sequential)
        seek(start + i);
    buffer.truncate(i - qMax<qsizetype>(matched, 0));
    return buffer;
}

// Decodes with the codec given or the one the bytes show, in the stream's line endings.
QString IoStream::decodeText(const QByteArray &bytes, TextCodec *codec) const
{
    if (!codec)
        codec = TextCodec::detect(bytes);
    const QString text = codec->decodeOrNull(bytes);
    // Conversion changes nothing in text without a carriage return when reading to line feeds.
    if (m_readLineEnding == LineEnding::Lf && !text.isNull() && !text.contains(u'\r'))
        return text;
    return convertLineEndings(text, m_readLineEnding);
}

void IoStream::writeText(const QString &text, TextCodec *codec, int lengthPrefix, int minBytes, int maxBytes,
                         bool withBom, bool withTerminator)
{
    if (lengthPrefix < TextLengthPrefix::None || lengthPrefix > TextLengthPrefix::UInt64Be)
        throw Exception(IoStreamBadWritePrefixTextId, {lengthPrefix});
    if (!codec)
        codec = Utf8TextCodec::instance();

    // A short prefix limits the encoded size: encoding within that budget keeps whole
    // characters and the terminator, where cutting the bytes afterwards would not.
    const PrefixLayout layout = prefixLayouts[lengthPrefix];
    const int prefixLimit = layout.width == 1 ? 0xFF : layout.width == 2 ? 0xFFFF : INT_MAX;
    const int limit = maxBytes < 0 ? prefixLimit : qMin(maxBytes, prefixLimit);

    const QByteArray bytes = codec->encode(convertLineEndings(text, m_writeLineEnding), minBytes, limit,
                                           withBom, withTerminator, CodecErrorMode::Skip);
    if (layout.width > 0)
        writeUInt(quint64(bytes.size()), layout.bigEndian, layout.width, layout.width);
    writeBytes(bytes);
}

// In-place editing

// Makes room for n bytes at `at` (before the end): grows the device to its final size
// first, so that a full disk or a size limit fails while every original byte is still in
// place, then moves the tail up block by block, last block first.
void IoStream::openGap(qint64 at, qint64 n)
{
    leaveInPlaceReadView();
    const qint64 oldSize = size();
    if (m_overlay) {
        m_overlay->openGap(at, n);
        seek(at);
        return;
    }
    if (journalActive()) {
        journal().openGap(at, n);
        m_movedInPlace = true;
        seek(at);
        return;
    }
    growBy(oldSize, n);
    QByteArray block;
    qint64 end = oldSize;
    while (end > at) {
        const qint64 length = qMin(m_blockSize, end - at);
        const qint64 source = end - length;
        block = readBytesAt(source, length);
        writeBytesAt(source + n, block);
        end = source;
    }
    seek(at);
}

// Extends the device from oldSize by n bytes, or leaves it at oldSize and throws. A file
// gets its blocks reserved as well: a sparse extension would only fail later, in the
// middle of moving the tail, on a full disk.
void IoStream::growBy(qint64 oldSize, qint64 n)
{
    leaveInPlaceReadView();
    if (auto *file = qobject_cast<QFileDevice *>(m_device)) {
        if (!flushFile())
            throwWriteFailure(IoStreamWriteBytesShortTextId, {qint64(0), oldSize, displayName()});
        bool grown = file->resize(oldSize + n);
        QString reason = grown ? QString() : file->errorString();
        if (grown && file->handle() >= 0) {
            const int rc = posix_fallocate(file->handle(), oldSize, n);
            // File systems that cannot reserve keep the plain extension.
            grown = rc == 0 || rc == EOPNOTSUPP || rc == EINVAL;
            if (!grown)
                reason = qt_error_string(rc);
        }
        if (!grown) {
            file->resize(oldSize);
            throw Exception(IoStreamFileResizeFailedTextId, {displayName(), oldSize + n, reason});
        }
        return;
    }
    try {
        seek(oldSize);
        fill('\0', n);
    } catch (const Exception &) {
        try {
            resize(oldSize);
        } catch (const Exception &) {
        }
        throw;
    }
}

// Removes n bytes at `at`: moves the tail down block by block, first block first, then cuts.
void IoStream::closeGap(qint64 at, qint64 n)
{
    leaveInPlaceReadView();
    const qint64 oldSize = size();
    if (at + n >= oldSize) {
        if (at < oldSize)
            resize(at);
        seek(at);
        return;
    }
    if (m_overlay) {
        m_overlay->removeRange(at, n);
        seek(at);
        return;
    }
    if (journalActive()) {
        journal().closeGap(at, n);
        m_movedInPlace = true;
        seek(at);
        return;
    }
    qint64 source = at + n;
    while (source < oldSize) {
        const qint64 length = qMin(m_blockSize, oldSize - source);
        const QByteArray block = readBytesAt(source, length);
        writeBytesAt(source - n, block);
        source += length;
    }
    resize(oldSize - n);
    seek(at);
}

void IoStream::insert(const QByteArray &bytes)
{
    if (m_device->isSequential())
        throw Exception(IoStreamInsertSequentialTextId, {displayName()});
    const qint64 at = pos();
    if (!bytes.isEmpty() && at < size())
        openGap(at, bytes.size());
    writeBytes(bytes);
}

void IoStream::remove(qint64 n)
{
    if (n < 0)
        throw Exception(IoStreamNegativeEditCountTextId, {n, displayName()});
    if (m_device->isSequential())
        throw Exception(IoStreamRemoveSequentialTextId, {displayName()});
    if (n > 0)
        closeGap(pos(), n);
}

void IoStream::replace(qint64 oldLength, const QByteArray &bytes)
{
    replace(oldLength, QList<QByteArray>{bytes});
}

void IoStream::replace(qint64 oldLength, const QList<QByteArray> &parts)
{
    if (oldLength < 0)
        throw Exception(IoStreamNegativeEditCountTextId, {oldLength, displayName()});
    if (m_device->isSequential())
        throw Exception(IoStreamReplaceSequentialTextId, {displayName()});
    const qint64 at = pos();
    qint64 newLength = 0;
    for (const QByteArray &part : parts)
        newLength += part.size();
    const qint64 oldEnd = at + oldLength;
    // The tail moves first and the new bytes are written last, so a failure while making
    // room leaves the old bytes in front of the tail.
    if (oldEnd < size()) {
        if (newLength > oldLength)
            openGap(oldEnd, newLength - oldLength);
        else if (newLength < oldLength)
            closeGap(at + newLength, oldLength - newLength);
    } else if (newLength < oldLength && at + newLength < size()) {
        resize(at + newLength);
    } else if (at + newLength > size() && at <= size()) {
        // Growing at the end: the room is made before the first new byte is written.
        if (journalActive())
            journal().ensureDeviceSize(at + newLength);
        else if (!m_overlay)
            growBy(size(), at + newLength - size());
    }
    seek(at);
    for (const QByteArray &part : parts) {
        if (!part.isEmpty())
            writeBytes(part);
    }
}

// Transactions

void IoStream::beginTransaction(Commit commit, const std::optional<FileState> &loaded)
{
    leaveInPlaceReadView();
    if (inTransaction() || !m_device || !m_device->isOpen() || !m_device->isWritable())
        throw Exception(IoStreamTransactionUnavailableTextId, {displayName()});
    auto *file = qobject_cast<QFileDevice *>(m_device);
    // One save of a file at a time, in this process or another, whatever name each reached it
    // by: the lock comes before the check, so that a save that waited for another finds what
    // that one wrote as a change. It lasts as long as this opening of the file (and a batch's
    // hold on it), past the last write.
    if (file && file->handle() >= 0)
        SaveLock::lock(file->handle(), displayName());
    // What was opened is what was loaded, or nothing is written. The status asked for that
    // serves the checks below.
    struct stat opened { };
    const bool known = file && checkFileUnchanged(file, loaded, displayName(), &opened);
    replaceableFile() = {};
    m_inPlaceReason = InPlaceReason::None;
    m_movedInPlace = false;
    m_journalled = false;
    m_committedNothing = false;
    // A file that may be replaced is a regular one: asking the device whether it is sequential
    // would ask the system again.
    const bool overlaid = commit == Commit::ReplaceIfMoved && m_ownsFile && file && file->isReadable();
    bool replaceable =
        overlaid && canReplaceFile(file, &replaceableFile(), known ? &opened : nullptr, &m_inPlaceReason);
    // A regular file that may not be replaced keeps its edits beside it the same way: the commit
    // writes them in place under a roll-back journal, with no more moves than the edits need.
    if (overlaid && !replaceable) {
        // A file the system cannot tell of (a share gone away) is named by its error, not as
        // a device without random access.
        if (!known && ::fstat(file->handle(), &opened) != 0)
            throw Exception(FileStatusFailedTextId,
                            {displayName(), QString::fromLocal8Bit(std::strerror(errno))});
        if (S_ISREG(opened.st_mode)) {
            replaceableFile().size = qint64(opened.st_size);
            replaceableFile().opened = fileStateFrom(opened);
            replaceable = true;
        }
    }
    if (!replaceable && m_device->isSequential())
        throw Exception(IoStreamTransactionUnavailableTextId, {displayName()});
    syncedDevice();
    dropCache();
    if (replaceable) {
        const qint64 at = file->pos();
        // Without a parent: a writer thread may edit a stream made in another thread.
        m_overlay = new EditOverlay(file, replaceableFile().size);
        m_overlay->open(QIODevice::ReadWrite | QIODevice::Unbuffered);
        m_overlay->seek(at);
        m_device = m_overlay;
        return;
    }
    journal().begin(m_device->openMode() & ~QIODevice::Truncate, m_device->size());
}

bool IoStream::keepsFileBytesAt(qint64 pos, qint64 n) const
{
    return awaitsReplacement() && m_readView->keepsSourceAt(pos, n);
}

qint64 IoStream::savepoint() const
{
    return m_overlay ? m_overlay->savepoint() : m_writeState ? m_writeState->journal.savepoint() : 0;
}

void IoStream::reserve(qint64 bytes)
{
    if (journalActive() && bytes > 0)
        journal().ensureDeviceSize(journal().contentSize() + bytes);
}

void IoStream::rollBackTo(qint64 savepoint)
{
    if (m_overlay) {
        // Nothing was written: the edits after the mark are dropped.
        if (!m_overlay->rollBackTo(savepoint))
            m_overlay->rollBackTo(0);
        seek(0);
        return;
    }
    if (!journalActive())
        return;
    try {
        if (!m_device->isOpen()) {
            // A failed write closed the file, so that nothing it held back reaches the disk later.
            dropCache();
            const QIODevice::OpenMode mode = journal().mode();
            if (!m_device->open(mode))
                throw Exception(IoStreamOpenFailedTextId,
                                {displayName(), modeWords(mode), m_device->errorString()});
            // The name may lead to another file by now, and the save's lock went with the closed
            // opening: the bytes go back only into the file the write left, while no other save
            // holds it. Otherwise the journal stays for the next start, which checks the file
            // before it writes a byte.
            if (auto *file = qobject_cast<QFileDevice *>(m_device); file && file->handle() >= 0) {
                const std::optional<std::pair<quint64, quint64>> closed =
                    std::exchange(writeState().closedFile, std::nullopt);
                struct stat st {};
                if (::fstat(file->handle(), &st) != 0 || (closed && *closed != std::pair<quint64, quint64>(
                                                                               st.st_dev, st.st_ino))) {
                    m_device->close();
                    throw Exception(IoStreamOpenFailedTextId,
                                    {displayName(), modeWords(mode), textForId(RollbackOtherFileTextId)});
                }
                if (tryLockWholeFile(file->handle(), true) == WholeFileLock::Held) {
                    m_device->close();
                    throw Exception(IoStreamOpenFailedTextId,
                                    {displayName(), modeWords(mode), textForId(FileBeingSavedReasonTextId)});
                }
            }
        }
        journal().undoTo(savepoint);
        seek(0);
    } catch (...) {
        // A journal on disk stays for the next start to finish the roll-back.
        journal().abandon();
        throw;
    }
}

void IoStream::rollBack()
{
    if (m_overlay) {
        endOverlay();
        seek(0);
        return;
    }
    if (!journalActive())
        return;
    m_movedInPlace = false;
    rollBackTo(0);
    // Cut back before the journal ends: a journal on disk holds the file until it is as it was,
    // and stays for the next start where the cut or the flush fails.
    try {
        if (m_device->size() != journal().startSize())
            resizeDevice(journal().startSize());
        journal().end();
    } catch (...) {
        journal().abandon();
        throw;
    }
    seek(0);
}

void IoStream::endReadView()
{
    if (!m_readView)
        return;
    m_device = m_readView->source();
    delete std::exchange(m_readView, nullptr);
    m_readViewInPlace = false;
    dropCache();
    dropDeviceBuffer();
}

void IoStream::dropDeviceBuffer()
{
    if (!std::exchange(m_writtenBesideDevice, false) || !m_device->isOpen())
        return;
    // A seek backwards empties it: one of these two goes back.
    const qint64 at = m_device->pos();
    m_device->seek(at > 0 ? 0 : 1);
    m_device->seek(at);
}

void IoStream::leaveInPlaceReadView()
{
    if (!m_readView || !m_readViewInPlace)
        return;
    const qint64 at = pos();
    endReadView();
    seek(at);
}

void IoStream::endOverlay()
{
    m_device = m_overlay->source();
    delete std::exchange(m_overlay, nullptr);
    dropCache();
}

void IoStream::writeFileAt(QFileDevice *file, qint64 at, const char *data, qint64 n, const char *old,
                           bool recorded)
{
    journal().beforeWrite(at, data, n, false, old, recorded);
    for (qint64 done = 0; done < n;) {
        const ssize_t written = ::pwrite(file->handle(), data + done, size_t(n - done), off_t(at + done));
        if (written < 0 && errno == EINTR)
            continue;
        // The journal holds the old bytes of the whole range: a roll-back puts back what
        // was written of it.
        if (written <= 0)
            throw Exception(IoStreamWriteShortTextId,
                            {n, at, displayName(), qt_error_string(written < 0 ? errno : EIO)});
        done += written;
    }
    journal().afterWrite(at + n);
}

void IoStream::commit()
{
    if (m_overlay) {
        commitOverlay();
        return;
    }
    if (!journalActive())
        return;
    if (journal().deviceSize() > journal().contentSize()) {
        const qint64 content = journal().contentSize();
        try {
            journal().commitDurable();
            syncedDevice();
            if (auto *file = qobject_cast<QFileDevice *>(m_device); file && !file->resize(content))
                throw Exception(IoStreamFileResizeFailedTextId,
                                {displayName(), content, file->errorString()});
            if (auto *buffer = qobject_cast<QBuffer *>(m_device))
                buffer->buffer().resize(content);
            else if (!qobject_cast<QFileDevice *>(m_device))
                throw Exception(IoStreamResizeUnsupportedTextId, {displayName()});
        } catch (const Exception &) {
            rollBack();
            throw;
        }
    }
    try {
        journal().end();
    } catch (const Exception &) {
        // The file did not reach the disk as written: a save that fails leaves the file as it
        // was. It goes back at once under its journal; where that fails too, the journal stays
        // and puts it back at the next start, and the failure says so.
        if (!journalActive())
            throw;
        const QString kept = journal().durablePath();
        try {
            rollBack();
        } catch (const Exception &failure) {
            if (kept.isEmpty())
                throw;
            throw Exception(RollbackPutBackFailedTextId,
                            {displayName(), failure.message(), QDir::toNativeSeparators(kept)});
        }
        throw;
    }
    dropCache();
    // The file as written is what a save that is still going on compares its place with.
    if (auto *file = qobject_cast<QFileDevice *>(m_device))
        noteWrittenInPlace(file, replaceableFile().folder ? &replaceableFile() : nullptr, displayName());
    replaceableFile() = {};
    // Moved where it stood: the user learns why. Without a roll-back journal, a stop part-way
    // would have left it damaged.
    if (std::exchange(m_movedInPlace, false)) {
        if (const quint32 reason = inPlaceReasonTextId(std::exchange(m_inPlaceReason, InPlaceReason::None))) {
            Logger::warning(std::exchange(m_journalled, false) ? FileMovedInPlaceJournalledTextId
                                                               : FileMovedInPlaceTextId,
                            {displayName(), textForId(reason)});
        }
    }
    m_journalled = false;
}

// The edits kept beside the file reach it as a new file in its place, unless they fit the
// old space: every byte of the file that stays stands where it stood, and the size stays or
// the file is too large to copy on every save (its audio stays where it is then, only the
// tags at its end grow or shrink).
void IoStream::commitOverlay()
{
    std::unique_ptr<EditOverlay> overlay(m_overlay);
    m_overlay = nullptr;
    m_device = overlay->source();
    dropCache();
    // The edits came out as the file holds it: nothing is written, no journal kept, no new file
    // made, and the file keeps its times.
    if (!overlay->changesSource()) {
        replaceableFile() = {};
        m_inPlaceReason = InPlaceReason::None;
        m_committedNothing = true;
        return;
    }
    // A file cut at its end behind kept bytes (a loose tag dropped) or grown behind its old
    // end (a loose tag added) moves no byte: it is written in place. What is added behind the
    // old end goes first: stopped before the old part is written over, the file holds its old
    // content whole (a container's size field still ends it at its old end).
    const bool appended = overlay->appendsToSource();
    const bool resized = overlay->size() != overlay->sourceSize() && !overlay->cutsSourceEnd() && !appended;
    // A file that may not be replaced (its folder, another name, another owner) is written in
    // place whatever moves. Every write in place goes under a roll-back journal: one that may
    // be replaced is written anew where no journal can be kept.
    const bool mayReplace = m_inPlaceReason == InPlaceReason::None;
    const bool moves = overlay->movesSource();
    if (mayReplace
        && (moves || (resized && overlay->sourceSize() <= replacedGrowthLimit)
            || !RollbackJournal::ofThisThread().canKeep())) {
        const ReplaceableFile place = std::exchange(replaceableFile(), {});
        if (!replaceFileWith(*overlay, m_blockSize, displayName(), place)) {
            // The new file waits for its batch; until the device closes, the stream reads the
            // new content from the edits over the old file, which stays as it was.
            overlay->close();
            overlay->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
            m_readView = overlay.release();
            m_device = m_readView;
        }
        dropCache();
        if (m_device->isOpen())
            seek(0);
        return;
    }
    // Written as an ordinary transaction, which a failure rolls back; it stays open then, for
    // the caller to roll back and report as with any other failed edit; what lies behind the
    // old end goes first (above). The checks before the overlay found a regular file of the
    // overlay's size; the bytes go straight to it, not through the device's buffer.
    auto *file = qobject_cast<QFileDevice *>(m_device);
    const bool direct = file && file->handle() >= 0 && file->bytesToWrite() == 0;
    // Nothing is written over a file that another program wrote since it was opened, nor over
    // one that cannot be looked at.
    if (file && file->handle() >= 0)
        checkStillAsOpened(file->handle(), replaceableFile().opened, replaceableFile().folder.get(),
                           displayName());
    // Unless the read view below takes the device's place, its buffer goes now.
    auto dropBuffer = qScopeGuard([this] {
        if (!m_readView)
            dropDeviceBuffer();
    });
    const qint64 oldEnd = overlay->sourceSize();
    // A file whose bytes all stay where they stood waits for the batch of saves it belongs
    // to: one journal, flushed once, keeps what all their writes destroy. Until then the file is
    // as it was, and the stream reads the new content from the edits.
    if (ReplacementBatch *batch = ReplacementBatch::current(); batch && direct && !moves) {
        QList<InPlaceWrite> writes;
        for (const EditOverlay::Piece &piece : overlay->pieces()) {
            if (piece.source == EditOverlay::NewBytes)
                writes.append({piece.start, sharedBytes(piece.bytes, piece.offset, piece.length)});
            else if (piece.source == EditOverlay::Zeros)
                writes.append({piece.start, QByteArray(piece.length, '\0')});
        }
        const int fd = ::fcntl(file->handle(), F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            throw Exception(IoStreamWriteShortTextId,
                            {overlay->size(), qint64(0), displayName(), qt_error_string(errno)});
        batch->addInPlaceWrites(fd, file->fileName(), replaceableFile().opened, std::move(writes),
                                overlay->size(), displayName(), &replaceableFile(), walkTop());
        replaceableFile() = {};
        m_inPlaceReason = InPlaceReason::None;
        dropBuffer.dismiss();
        overlay->close();
        overlay->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        m_readView = overlay.release();
        m_device = m_readView;
        dropCache();
        seek(0);
        return;
    }
    journal().begin(m_device->openMode() & ~QIODevice::Truncate, direct ? oldEnd : m_device->size());
    // What a write in place destroys goes to disk before the file changes: a
    // stop at any moment leaves what the next start puts back.
    if (direct) {
        journal().makeDurable(&RollbackJournal::ofThisThread(), file->handle(), file->fileName(),
                              displayName(), walkTop());
        m_journalled = true;
    }
    if (moves)
        moveInPlace(*overlay);
    if (direct) {
        // The room is taken before a byte is written, without growing the file: each byte
        // behind the old end is written there in turn, so that a stop leaves no zeros behind the
        // content that was.
        if (overlay->size() > journal().deviceSize()) {
            journal().noteGrowth(overlay->size());
            if (::fallocate(file->handle(), FALLOC_FL_KEEP_SIZE, journal().deviceSize(),
                            overlay->size() - journal().deviceSize())
                    != 0
                && errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL)
                throw Exception(IoStreamFileResizeFailedTextId,
                                {displayName(), overlay->size(), qt_error_string(errno)});
        }
    } else {
        journal().ensureDeviceSize(overlay->size());
    }
    // The new bytes, behind the old end first where nothing moved; recorded all before any is
    // written, so that a journal on disk is flushed once for them.
    struct Write {
        qint64 at;
        const char *data;
        qint64 n;
        const char *old;
    };
    std::vector<Write> writes;
    QByteArray zeros;
    for (int pass = moves ? 1 : 0; pass < 2; ++pass) {
        const bool behindOldEnd = pass == 0;
        for (const EditOverlay::Piece &piece : overlay->pieces()) {
            // Behind the old end first, from the old end on; a piece across it in two parts.
            const qint64 pieceEnd = piece.start + piece.length;
            const qint64 from = behindOldEnd ? qMax(piece.start, oldEnd) : piece.start;
            const qint64 to = behindOldEnd || moves ? pieceEnd : qMin(pieceEnd, oldEnd);
            if (piece.source >= 0 || from >= to)
                continue;
            // What the file holds there, when nothing moved and the overlay holds the old file.
            const auto old = [&](qint64 at, qint64 n) {
                return !moves && at + n <= oldEnd ? overlay->heldSource(at, n) : nullptr;
            };
            if (piece.source == EditOverlay::NewBytes) {
                const qint64 length = to - from;
                writes.push_back({from, piece.data() + (from - piece.start), length, old(from, length)});
                continue;
            }
            if (zeros.isEmpty())
                zeros = QByteArray(m_blockSize, '\0');
            for (qint64 at = from; at < to;) {
                const qint64 n = qMin<qint64>(zeros.size(), to - at);
                writes.push_back({at, zeros.constData(), n, old(at, n)});
                at += n;
            }
        }
    }
    if (direct) {
        for (const Write &write : writes)
            journal().recordWrite(write.at, write.data, write.n, write.old);
        journal().syncDurable();
        if (!writes.empty())
            m_writtenBesideDevice = true;
        for (const Write &write : writes)
            writeFileAt(file, write.at, write.data, write.n, write.old, true);
        journal().resizeContent(overlay->size());
    } else {
        for (const Write &write : writes) {
            seek(write.at);
            this->write(write.data, write.n);
        }
        resize(overlay->size());
    }
    commit();
    // The file holds the content now. Until it is written again or closes, the stream reads it
    // from the edits, which hold a small file whole: what a save reads back costs no reads of
    // the system; where it holds the old file whole, the new content is held as one array.
    overlay->close();
    overlay->holdContentAsSource();
    // Bytes moved in place stand elsewhere in the file now: edits that read the old file's
    // bytes from it, not from memory, would read other bytes. The file itself is read then.
    const bool readsMovedFile = moves && !overlay->heldSource(0, overlay->sourceSize());
    if (!readsMovedFile && overlay->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_readView = overlay.release();
        m_readViewInPlace = true;
        m_device = m_readView;
        dropCache();
    }
    seek(0);
}

// Moves the file's bytes where the edits put them, in place: before each piece of the old file
// that stands elsewhere now, the room opens or closes by the difference. The pieces keep their
// order, so the bytes a cut removes are ones the edits dropped.
void IoStream::moveInPlace(const EditOverlay &overlay)
{
    qint64 shift = 0;
    qint64 sourceEnd = 0;
    for (const EditOverlay::Piece &piece : overlay.pieces()) {
        if (piece.source < 0)
            continue;
        if (piece.source < sourceEnd)
            throw Exception(IoStreamTransactionUnavailableTextId, {displayName()});
        const qint64 displacement = piece.start - piece.source;
        const qint64 at = piece.source + shift;
        if (displacement > shift)
            journal().openGap(at, displacement - shift);
        else if (displacement < shift)
            journal().closeGap(at - (shift - displacement), shift - displacement);
        if (displacement != shift)
            m_movedInPlace = true;
        shift = displacement;
        sourceEnd = piece.source + piece.length;
    }
}

namespace {
thread_local IoStreamReadObserver *currentObserver = nullptr;
} // namespace

IoStreamReadObserver::IoStreamReadObserver()
    : m_outer(std::exchange(currentObserver, this))
{
}

IoStreamReadObserver::~IoStreamReadObserver()
{
    currentObserver = m_outer;
}

IoStreamReadObserver *IoStreamReadObserver::current()
{
    return currentObserver;
}
