#include "libcore/io/editoverlay.h"

#include <QFileDevice>
#include <QVarLengthArray>

#include "libcore/util/byteview.h"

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
// A larger source up to this size is read whole once a read asks for half of it or more (a
// large picture in a small file): the reads, compares and read-back that follow go to memory.
constexpr qint64 lateWholeSourceLimit = 4 * 1024 * 1024;
// Fewer bytes are copied rather than shared: they would hold their memory alive for little.
constexpr qint64 minSharedContent = 16 * 1024;
// Equal bytes of a write at least twice this long, between bytes that differ, are not written.
constexpr qint64 keptStretch = 4 * 1024;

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

// The same against n zeros.
qint64 zeroRun(const char *a, qint64 n, bool fromEnd)
{
    static const char zeros[256] = {};
    qint64 done = 0;
    while (done < n) {
        const qint64 length = qMin<qint64>(sizeof zeros, n - done);
        const qint64 run = equalByteRun(fromEnd ? a + n - done - length : a + done, zeros, length, fromEnd);
        done += run;
        if (run < length)
            break;
    }
    return done;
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
    if (piece.source >= 0) {
        tail.source = piece.source + offset;
    } else if (piece.source == NewBytes) {
        // Both halves share the bytes.
        tail.bytes = piece.bytes;
        tail.offset = piece.offset + offset;
    }
    piece.length = offset;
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

bool EditOverlay::changesSource() const
{
    return m_size != m_sourceSize || std::any_of(m_pieces.begin(), m_pieces.end(), [](const Piece &piece) {
               return piece.source != piece.start;
           });
}

bool EditOverlay::holdContentAsSource()
{
    if (m_wholeSource.isNull() || movesSource())
        return false;
    // Every byte of the source that stays stands where it stood: only the new bytes and zeros
    // go in, and the held array is copied only where something else still shares it.
    QByteArray content = std::move(m_wholeSource);
    m_wholeSource = QByteArray();
    content.resize(m_size);
    char *out = content.data();
    for (const Piece &piece : m_pieces) {
        if (piece.source == NewBytes)
            std::memcpy(out + piece.start, piece.data(), size_t(piece.length));
        else if (piece.source == Zeros)
            std::memset(out + piece.start, 0, size_t(piece.length));
    }
    m_wholeSource = std::move(content);
    m_sourceSize = m_size;
    m_pieces.clear();
    if (m_size > 0)
        m_pieces.push_back({0, m_size, 0, {}});
    m_snapshots.clear();
    changed();
    return true;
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

bool EditOverlay::keepsSourceAt(qint64 at, qint64 n) const
{
    if (at < 0 || n <= 0 || n > m_size - at)
        return false;
    for (size_t index = pieceAt(at); index < m_pieces.size() && m_pieces[index].start < at + n; ++index) {
        if (m_pieces[index].source != m_pieces[index].start)
            return false;
    }
    return true;
}

void EditOverlay::holdSourceFor(qint64 n)
{
    if (!m_wholeSource.isNull() || m_wholeSourceTried || 2 * n < m_sourceSize || m_sourceSize <= 0
        || m_sourceSize > lateWholeSourceLimit)
        return;
    m_wholeSourceTried = true;
    QByteArray whole(m_sourceSize, Qt::Uninitialized);
    if (readWhole(m_source, whole.data(), m_sourceSize))
        m_wholeSource = std::move(whole);
}

bool EditOverlay::readSource(qint64 at, char *data, qint64 n)
{
    if (n == 0)
        return true;
    holdSourceFor(n);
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

QByteArray EditOverlay::sharedContent(qint64 at, qint64 n)
{
    if (at < 0 || n < minSharedContent || n > m_size - at)
        return QByteArray();
    const Piece &piece = m_pieces[pieceAt(at)];
    if (piece.source >= 0)
        holdSourceFor(n);
    const qint64 offset = at - piece.start;
    if (n > piece.length - offset)
        return QByteArray();
    const QByteArray *memory = nullptr;
    qint64 from = 0;
    if (piece.source >= 0 && !m_wholeSource.isNull()) {
        memory = &m_wholeSource;
        from = piece.source + offset;
    } else if (piece.source == NewBytes) {
        memory = &piece.bytes;
        from = piece.offset + offset;
    }
    if (!memory || 2 * n < memory->size())
        return QByteArray();
    return sharedBytes(*memory, from, n);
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
            std::memcpy(data, piece.data() + offset, size_t(length));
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

qint64 EditOverlay::writeData(const char *data, qint64 size)
{
    return writeAt(pos(), data, size, nullptr);
}

qint64 EditOverlay::writeShared(const QByteArray &bytes)
{
    const qint64 at = pos();
    const qint64 written = writeAt(at, bytes.constData(), bytes.size(), &bytes);
    if (written > 0 && !seek(at + written))
        return -1;
    return written;
}

// Only the part of a write that differs from what stands there is kept: a header rewritten
// with one field changed costs the bytes of that field.
qint64 EditOverlay::writeAt(qint64 at, const char *data, qint64 size, const QByteArray *whole)
{
    if (size <= 0)
        return 0;
    if (at > m_size)
        resizeContent(at);
    const qint64 overlap = qMin(size, m_size - at);
    qint64 first = 0;
    qint64 last = size; // one past the last byte that differs
    if (overlap > 0) {
        // The equal bytes in front.
        first = equalBytes(at, data, overlap, false);
        if (first < 0)
            return -1;
        if (first == size)
            return size;
        // The equal bytes behind, when the write ends within the content.
        if (overlap == size) {
            const qint64 behind = equalBytes(at + first, data + first, size - first, true);
            if (behind < 0)
                return -1;
            last -= behind;
        }
    }
    // A write within the content keeps long equal stretches between its changes where they
    // are: a tag rendered whole for a changed album and a new tagging date keeps the picture
    // between the two on disk, unwritten and out of the journal.
    // The parts are all found before any is put in, so that a source that cannot be read
    // leaves the content as it was.
    if (overlap == size && last - first > 2 * keptStretch) {
        QVarLengthArray<std::pair<qint64, qint64>, 8> parts;
        qint64 from = first;
        for (qint64 block = first + keptStretch; block < last; block += keptStretch) {
            const qint64 length = qMin(keptStretch, last - block);
            const qint64 equal = equalBytes(at + block, data + block, length, false);
            if (equal < 0)
                return -1;
            if (equal < length)
                continue;
            // The differing bytes end within the blocks before this one.
            const qint64 behind = equalBytes(at + from, data + from, block - from, true);
            if (behind < 0)
                return -1;
            parts.append({from, block - behind});
            // The next differing byte starts the next part.
            qint64 next = block + length;
            if (next < last) {
                const qint64 ahead = equalBytes(at + next, data + next, last - next, false);
                if (ahead < 0)
                    return -1;
                next += ahead;
            }
            from = next;
            block = from;
        }
        if (from < last)
            parts.append({from, last});
        for (const auto &[partFrom, partTo] : parts)
            writeRange(at, data, partFrom, partTo, whole);
        return size;
    }
    writeRange(at, data, first, last, whole);
    return size;
}

void EditOverlay::writeRange(qint64 at, const char *data, qint64 from, qint64 to, const QByteArray *whole)
{
    const qint64 n = to - from;
    // Most of a large array written shares it; otherwise the bytes that differ are copied.
    if (whole && n >= minSharedContent && 2 * n >= whole->size())
        replaceRange(at + from, data + from, n, sharedBytes(*whole, from, n));
    else
        replaceRange(at + from, data + from, n, QByteArray());
}

qint64 EditOverlay::equalBytes(qint64 at, const char *data, qint64 n, bool fromEnd)
{
    // The content's pieces over [at, at + n), walked from the front or from the back; each
    // part is compared where its bytes are, a source not held in reads of at most a block.
    qint64 equal = 0;
    size_t index = pieceAt(fromEnd ? at + n - 1 : at);
    while (equal < n) {
        const Piece &piece = m_pieces[index];
        // The part of the write that this piece holds: [from, to) of the content.
        const qint64 from = qMax(at, piece.start);
        const qint64 to = qMin(at + n, piece.start + piece.length);
        const qint64 length = to - from;
        const char *written = data + (from - at);
        const qint64 offset = from - piece.start;
        qint64 run = 0;
        // A compare of most of a source is a read of most of it: it holds the source whole.
        if (piece.source >= 0)
            holdSourceFor(length);
        if (piece.source == NewBytes) {
            run = equalByteRun(written, piece.data() + offset, length, fromEnd);
        } else if (piece.source == Zeros) {
            run = zeroRun(written, length, fromEnd);
        } else if (const char *held = heldSource(piece.source + offset, length)) {
            run = equalByteRun(written, held, length, fromEnd);
        } else {
            if (m_compared.size() < qMin(length, compareBlock))
                m_compared.resize(qMin(length, compareBlock));
            while (run < length) {
                const qint64 part = qMin<qint64>(m_compared.size(), length - run);
                const qint64 partAt = fromEnd ? length - run - part : run;
                if (!readSource(piece.source + offset + partAt, m_compared.data(), part))
                    return -1;
                const qint64 same = equalByteRun(written + partAt, m_compared.constData(), part, fromEnd);
                run += same;
                if (same < part)
                    break;
            }
        }
        equal += run;
        if (run < length)
            break;
        if (fromEnd) {
            if (index == 0)
                break;
            --index;
        } else {
            ++index;
        }
    }
    return equal;
}

void EditOverlay::replaceRange(qint64 at, const char *data, qint64 n, QByteArray shared)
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
    // Writes one after the other make one piece, unless this one shares its bytes.
    if (first > 0 && shared.isNull()) {
        Piece &before = m_pieces[first - 1];
        // Only where its bytes end (a piece split from a write shares them with its tail) and
        // nothing else holds them: a snapshot's or a shared write's array would be copied whole.
        if (before.source == NewBytes && before.start + before.length == at
            && before.offset + before.length == before.bytes.size() && before.bytes.isDetached()) {
            before.bytes.append(data, n);
            before.length += n;
            changed();
            return;
        }
    }
    if (shared.isNull())
        shared = QByteArray(data, n);
    m_pieces.insert(m_pieces.begin() + qsizetype(first), Piece{at, n, NewBytes, std::move(shared)});
    changed();
}
