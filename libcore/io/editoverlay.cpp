#include "libcore/io/editoverlay.h"

#include <QFileDevice>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

// Writes are compared with what stands there in reads of at most this size.
constexpr qint64 compareBlock = 64 * 1024;
// A source up to this size is read once, whole: the writers read the same headers and tags
// several times, and each read of the file would cost a seek and a read of the system.
constexpr qint64 wholeSourceLimit = 256 * 1024;

// Reads [0, n) of the file without moving its position.
bool readWhole(QFileDevice *source, char *data, qint64 n)
{
    if (EditOverlay::readFileAt(source, 0, data, n))
        return true;
    const qint64 at = source->pos();
    const bool read = source->seek(0) && source->read(data, n) == n;
    source->seek(at);
    return read;
}

} // namespace

bool EditOverlay::readFileAt(QFileDevice *file, qint64 at, char *data, qint64 n)
{
    const int fd = file->handle();
    if (fd < 0 || n <= 0 || file->bytesToWrite() > 0)
        return false;
    for (qint64 done = 0; done < n;) {
        const ssize_t got = ::pread(fd, data + done, size_t(n - done), off_t(at + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

EditOverlay::EditOverlay(QFileDevice *source, QObject *parent)
    : EditOverlay(source, source->size(), parent)
{
}

EditOverlay::EditOverlay(QFileDevice *source, qint64 sourceSize, QObject *parent)
    : QIODevice(parent),
      m_source(source),
      m_sourceSize(qMax<qint64>(0, sourceSize)),
      m_size(m_sourceSize)
{
    if (m_sourceSize > 0)
        m_pieces.push_back({0, m_sourceSize, 0, {}});
    if (m_sourceSize > 0 && m_sourceSize <= wholeSourceLimit) {
        // Where this fails, the reads go to the file and report it there. Read beside the
        // device's buffer, which would allocate its own and copy the bytes once more.
        QByteArray whole(m_sourceSize, Qt::Uninitialized);
        if (readWhole(source, whole.data(), m_sourceSize))
            m_wholeSource = std::move(whole);
    }
}

size_t EditOverlay::pieceAt(qint64 at) const
{
    // The last piece that starts at or before `at`.
    const auto after = std::upper_bound(m_pieces.begin(), m_pieces.end(), at,
                                        [](qint64 value, const Piece &piece) { return value < piece.start; });
    return after == m_pieces.begin() ? 0 : size_t(after - m_pieces.begin()) - 1;
}

size_t EditOverlay::split(qint64 at)
{
    if (m_pieces.empty())
        return 0;
    const size_t index = pieceAt(at);
    Piece &piece = m_pieces[index];
    if (at <= piece.start)
        return index;
    if (at >= piece.start + piece.length)
        return index + 1;
    const qint64 offset = at - piece.start;
    Piece tail{at, piece.length - offset, piece.source, {}};
    if (piece.source >= 0)
        tail.source = piece.source + offset;
    else if (piece.source == NewBytes)
        tail.bytes = piece.bytes.mid(offset);
    piece.length = offset;
    if (piece.source == NewBytes)
        piece.bytes.truncate(offset);
    m_pieces.insert(m_pieces.begin() + qsizetype(index) + 1, std::move(tail));
    return index + 1;
}

void EditOverlay::shiftFrom(size_t index, qint64 by)
{
    for (size_t i = index; i < m_pieces.size(); ++i)
        m_pieces[i].start += by;
}

void EditOverlay::changed()
{
    m_state = ++m_lastState;
}

void EditOverlay::openGap(qint64 at, qint64 n)
{
    if (n <= 0)
        return;
    at = qBound<qint64>(0, at, m_size);
    const size_t index = split(at);
    shiftFrom(index, n);
    m_pieces.insert(m_pieces.begin() + qsizetype(index), Piece{at, n, Zeros, {}});
    m_size += n;
    changed();
}

void EditOverlay::removeRange(qint64 at, qint64 n)
{
    at = qBound<qint64>(0, at, m_size);
    n = qMin(n, m_size - at);
    if (n <= 0)
        return;
    const size_t first = split(at);
    const size_t last = split(at + n);
    m_pieces.erase(m_pieces.begin() + qsizetype(first), m_pieces.begin() + qsizetype(last));
    shiftFrom(first, -n);
    m_size -= n;
    changed();
}

void EditOverlay::resizeContent(qint64 size)
{
    if (size < 0 || size == m_size)
        return;
    if (size < m_size) {
        const size_t cut = split(size);
        m_pieces.erase(m_pieces.begin() + qsizetype(cut), m_pieces.end());
    } else if (!m_pieces.empty() && m_pieces.back().source == Zeros) {
        m_pieces.back().length += size - m_size;
    } else {
        m_pieces.push_back({m_size, size - m_size, Zeros, {}});
    }
    m_size = size;
    changed();
}

qint64 EditOverlay::savepoint()
{
    if (m_state != 0 && (m_snapshots.isEmpty() || m_snapshots.last().id != m_state))
        m_snapshots.append({m_state, m_size, m_pieces});
    return m_state;
}

bool EditOverlay::rollBackTo(qint64 savepoint)
{
    if (savepoint == 0) {
        m_snapshots.clear();
        m_pieces.clear();
        if (m_sourceSize > 0)
            m_pieces.push_back({0, m_sourceSize, 0, {}});
        m_size = m_sourceSize;
        m_state = 0;
        return true;
    }
    while (!m_snapshots.isEmpty() && m_snapshots.last().id != savepoint)
        m_snapshots.removeLast();
    if (m_snapshots.isEmpty())
        return false;
    m_size = m_snapshots.last().size;
    m_pieces = m_snapshots.last().pieces;
    m_state = savepoint;
    return true;
}

bool EditOverlay::movesSource() const
{
    return std::any_of(m_pieces.begin(), m_pieces.end(),
                       [](const Piece &piece) { return piece.source >= 0 && piece.source != piece.start; });
}

bool EditOverlay::cutsSourceEnd() const
{
    if (m_size >= m_sourceSize || m_pieces.empty())
        return false;
    const Piece &last = m_pieces.back();
    return last.source >= 0 && last.source == last.start && last.start + last.length == m_size;
}

bool EditOverlay::appendsToSource() const
{
    if (m_size <= m_sourceSize || m_sourceSize == 0)
        return false;
    const Piece &last = m_pieces[pieceAt(m_sourceSize - 1)];
    return last.source >= 0 && last.source == last.start && last.start + last.length == m_sourceSize;
}

bool EditOverlay::readSource(qint64 at, char *data, qint64 n)
{
    if (n == 0)
        return true;
    if (const char *held = heldSource(at, n)) {
        std::memcpy(data, held, size_t(n));
        return true;
    }
    // Straight from the system: through the device, each read would cost a seek of the
    // system as well, and the device would fill a buffer of its own.
    if (readFileAt(m_source, at, data, n))
        return true;
    if (!m_source->seek(at) || m_source->read(data, n) != n) {
        setErrorString(m_source->errorString());
        return false;
    }
    return true;
}

const char *EditOverlay::heldSource(qint64 at, qint64 n) const
{
    if (m_wholeSource.isNull() || at < 0 || n < 0 || n > m_wholeSource.size() - at)
        return nullptr;
    return m_wholeSource.constData() + at;
}

bool EditOverlay::readContent(qint64 at, char *data, qint64 n)
{
    if (at < 0 || n < 0 || at + n > m_size)
        return false;
    size_t index = pieceAt(at);
    while (n > 0) {
        const Piece &piece = m_pieces[index];
        const qint64 offset = at - piece.start;
        const qint64 length = qMin(n, piece.length - offset);
        if (piece.source >= 0) {
            if (!readSource(piece.source + offset, data, length))
                return false;
        } else if (piece.source == NewBytes) {
            std::memcpy(data, piece.bytes.constData() + offset, size_t(length));
        } else {
            std::memset(data, 0, size_t(length));
        }
        data += length;
        at += length;
        n -= length;
        ++index;
    }
    return true;
}

qint64 EditOverlay::readData(char *data, qint64 maxSize)
{
    const qint64 at = pos();
    const qint64 n = qMin(maxSize, m_size - at);
    if (n <= 0)
        return 0;
    return readContent(at, data, n) ? n : -1;
}

// Only the part of a write that differs from what stands there is kept: a header rewritten
// with one field changed costs the bytes of that field.
qint64 EditOverlay::writeData(const char *data, qint64 size)
{
    const qint64 at = pos();
    if (size <= 0)
        return 0;
    if (at > m_size)
        resizeContent(at);
    const qint64 overlap = qMin(size, m_size - at);
    qint64 first = 0;
    qint64 last = size; // one past the last byte that differs
    if (overlap > 0) {
        QByteArray old(qMin(overlap, compareBlock), Qt::Uninitialized);
        // The equal bytes in front.
        while (first < overlap) {
            const qint64 length = qMin<qint64>(old.size(), overlap - first);
            if (!readContent(at + first, old.data(), length))
                return -1;
            qint64 i = 0;
            while (i < length && old.at(i) == data[first + i])
                ++i;
            first += i;
            if (i < length)
                break;
        }
        if (first == size)
            return size;
        // The equal bytes behind, when the write ends within the content.
        if (overlap == size) {
            while (last > first) {
                const qint64 length = qMin<qint64>(old.size(), last - first);
                if (!readContent(at + last - length, old.data(), length))
                    return -1;
                qint64 i = 0;
                while (i < length && old.at(length - 1 - i) == data[last - 1 - i])
                    ++i;
                last -= i;
                if (i < length)
                    break;
            }
        }
    }
    replaceRange(at + first, data + first, last - first);
    return size;
}

void EditOverlay::replaceRange(qint64 at, const char *data, qint64 n)
{
    const qint64 end = at + n;
    if (end > m_size) {
        if (at < m_size) {
            const size_t cut = split(at);
            m_pieces.erase(m_pieces.begin() + qsizetype(cut), m_pieces.end());
        }
        m_size = end;
    }
    size_t first = split(at);
    const size_t last = split(end);
    m_pieces.erase(m_pieces.begin() + qsizetype(first), m_pieces.begin() + qsizetype(last));
    // Writes one after the other make one piece.
    if (first > 0) {
        Piece &before = m_pieces[first - 1];
        if (before.source == NewBytes && before.start + before.length == at) {
            before.bytes.append(data, n);
            before.length += n;
            changed();
            return;
        }
    }
    m_pieces.insert(m_pieces.begin() + qsizetype(first), Piece{at, n, NewBytes, QByteArray(data, n)});
    changed();
}
