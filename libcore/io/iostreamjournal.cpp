#include "libcore/io/iostreamjournal.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "libcore/io/editoverlay.h"
#include "libcore/io/filedescriptor.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/iostream.h"
#include "libcore/io/regularfile.h"
#include "libcore/io/rollbackjournal.h"
#include "libcore/io/rollbackjournalcheck.h"
#include "libcore/io/savelock.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/text/texttable.h"
#include "libcore/util/byteview.h"

namespace {
// Whether this thread is undoing steps of a journal now: a write whose bytes the file holds
// already is skipped then. And the writes that undo made so far.
thread_local bool undoingHere = false;
thread_local int undoWritesHere = 0;

// A position that is none, as the journal on disk spells it.
constexpr quint64 noPosition = ~quint64(0);

quint64 positionOrNone(qint64 at)
{
    return at < 0 ? noPosition : quint64(at);
}

qint64 positionFrom(quint64 value)
{
    return value == noPosition ? -1 : qint64(value);
}

// The blocks of a round of a durable move: as many as the shift leaves room for, so that a round
// writes only over bytes already moved, and no more than a round holds in memory at once.
qint64 roundBlocks(qint64 shift, qint64 blockSize)
{
    constexpr qint64 roundMemory = 64 * 1024 * 1024;
    return qMax<qint64>(1, qMin(shift, qMax(roundMemory, blockSize)) / blockSize);
}

} // namespace

void IoStreamJournal::begin(QIODevice::OpenMode mode, qint64 deviceSize)
{
    m_mode = mode;
    m_startSize = deviceSize;
    m_contentSize = deviceSize;
    m_deviceSize = deviceSize;
    m_steps.clear();
    m_holes.clear();
    m_active = true;
    m_recording = true;
    m_durable = nullptr;
    m_durableSteps = 0;
    m_deviceDirty = false;
    m_committed = false;
    m_undoWroteNothing = false;
    m_undoneWhole = false;
    m_undoneFrom = INT_MAX;
    m_resume = {};
}

void IoStreamJournal::makeDurable(RollbackJournal *journal, int fd, const QString &path,
                                  const QString &displayName, const QString &walkTop)
{
    m_durable = journal;
    m_durableTarget = 0;
    m_durable->begin(displayName);
    m_durable->addTarget(fd, path, displayName, walkTop);
}

bool IoStreamJournal::durable() const
{
    return m_durable && m_durable->active();
}

QString IoStreamJournal::durablePath() const
{
    return m_durable ? m_durable->path() : QString();
}

void IoStreamJournal::end()
{
    if (m_durable) {
        // What the journal held is not needed once the file is on the disk as it is now: as
        // written, or as the undo from memory put it back after the journal failed. A file that
        // could not be flushed keeps its journal; one whose journal goes on is left to the
        // caller, who puts it back under the journal (IoStream::commit) or leaves the journal for
        // the next start (IoStream::rollBack).
        try {
            flushDeviceToDisk();
        } catch (...) {
            // An undo that found every byte in place wrote nothing: the file holds what the
            // system shows, whatever a failed write left to flush (a share that fails every
            // flush as well).
            if (!m_undoWroteNothing) {
                if (!m_durable->active())
                    abandon();
                throw;
            }
        }
        RollbackJournal *journal = std::exchange(m_durable, nullptr);
        const auto cleared = qScopeGuard([this] { end(); });
        journal->end(!m_undoneWhole);
    }
    m_active = false;
    m_recording = false;
    m_steps.clear();
    m_holes.clear();
}

void IoStreamJournal::abandon()
{
    if (m_durable) {
        m_durable->abandon();
        m_durable = nullptr;
    }
    end();
}

void IoStreamJournal::appendDurable(quint32 type, const QByteArray &payload)
{
    if (!durable())
        return;
    // A record counts on every write before it being on the disk. An undo that found every byte
    // in place wrote nothing: the file holds what the system shows, whatever a failed write left
    // to flush (a share that fails every flush as well).
    if (m_deviceDirty && !(undoingHere && undoWritesHere == 0)) {
        flushDeviceToDisk();
        // Where the file stands now: every write before is on the disk.
        auto *file = qobject_cast<QFileDevice *>(m_stream.m_device);
        struct stat info { };
        if (!file || file->handle() < 0 || ::fstat(file->handle(), &info) != 0) {
            info = {};
            info.st_size = m_deviceSize;
        }
        QByteArray flushed;
        RollbackJournal::putU32(flushed, quint32(m_durableTarget));
        RollbackJournal::putU64(flushed, quint64(info.st_size));
        RollbackJournal::putU32(flushed, undoingHere ? 1 : 0);
        RollbackJournal::putU64(flushed, quint64(info.st_mtim.tv_sec));
        RollbackJournal::putU64(flushed, quint64(info.st_mtim.tv_nsec));
        m_durable->append(RollbackJournal::Flushed, flushed);
    }
    m_durable->append(RollbackJournal::Record(type), payload);
}

void IoStreamJournal::appendWritten(qint64 at, const char *data, qint64 n)
{
    if (!durable() || n <= 0)
        return;
    QByteArray payload;
    RollbackJournal::putU32(payload, quint32(m_durableTarget));
    RollbackJournal::putU64(payload, quint64(at));
    RollbackJournal::putU64(payload, quint64(n));
    payload += RollbackJournalCheck::pieceDigests(at, data, n);
    appendDurable(RollbackJournal::Written, payload);
}

void IoStreamJournal::beforeDeviceChange()
{
    if (!durable())
        return;
    if (m_durable->hasPending())
        m_durable->sync();
    RollbackJournal::beforeJournalledChange();
}

void IoStreamJournal::syncDurable()
{
    beforeDeviceChange();
}

void IoStreamJournal::flushDeviceToDisk()
{
    auto *file = qobject_cast<QFileDevice *>(m_stream.m_device);
    if (!file)
        return;
    if (!m_stream.flushFile())
        throw Exception(IoStreamWriteBytesShortTextId,
                        {qint64(0), m_deviceSize, m_stream.displayName(), file->errorString()});
    if (file->handle() >= 0 && ::fdatasync(file->handle()) != 0)
        throw Exception(FileNotFlushedTextId, {m_stream.displayName(), qt_error_string(errno)});
    m_deviceDirty = false;
}

void IoStreamJournal::resizeContent(qint64 size)
{
    if (size > m_contentSize) {
        const qint64 staleEnd = qMin(size, m_deviceSize);
        ensureDeviceSize(size);
        if (staleEnd > m_contentSize) {
            const QByteArray zeros(staleEnd - m_contentSize, '\0');
            recordOverwrite(m_contentSize, zeros.constData(), zeros.size());
            deviceWrite(m_contentSize, zeros);
        }
    }
    if (size != m_contentSize) {
        m_steps.append({Step::Size, 0, 0, m_contentSize});
        m_contentSize = size;
    }
}

void IoStreamJournal::addBytesStep(qint64 at, QByteArray bytes)
{
    Step step{Step::Bytes, at};
    step.bytes = std::move(bytes);
    if (durable()) {
        QByteArray payload;
        RollbackJournal::putU64(payload, quint64(at));
        payload += step.bytes;
        appendDurable(RollbackJournal::Bytes, payload);
        step.durable = m_durableSteps++;
    }
    m_steps.append(std::move(step));
}

// Keeps what [at, at + n) holds on the device before it is written over, without the bytes
// at either end that the new data (when known) leaves as they are, and without the room that a
// gap opened, which no undo reads.
void IoStreamJournal::recordOverwrite(qint64 at, const char *data, qint64 n, const char *known)
{
    if (!m_recording)
        return;
    const qint64 end = qMin(at + n, m_deviceSize);
    // What the write puts behind the device's end: nothing stood there.
    if (data && at + n > qMax(at, end))
        appendWritten(qMax(at, end), data + (qMax(at, end) - at), at + n - qMax(at, end));
    if (at >= end)
        return;
    // The parts outside the holes, in order.
    QList<std::pair<qint64, qint64>> parts{{at, end}};
    for (const auto &[holeStart, holeEnd] : std::as_const(m_holes)) {
        QList<std::pair<qint64, qint64>> left;
        for (const auto &[from, to] : std::as_const(parts)) {
            if (holeEnd <= from || holeStart >= to) {
                left.append({from, to});
                continue;
            }
            if (from < holeStart)
                left.append({from, holeStart});
            if (holeEnd < to)
                left.append({holeEnd, to});
        }
        parts = std::move(left);
    }
    // What the write puts into the room of a gap, where nobody knows what stood.
    if (data) {
        for (const auto &[holeStart, holeEnd] : std::as_const(m_holes)) {
            const qint64 from = qMax(at, holeStart);
            const qint64 to = qMin(end, holeEnd);
            if (from < to)
                appendWritten(from, data + (from - at), to - from);
        }
    }
    for (const auto &[from, to] : std::as_const(parts)) {
        QByteArray read;
        const char *old = known ? known + (from - at) : nullptr;
        if (!old) {
            read = deviceBytes(from, to - from);
            old = read.constData();
        }
        qint64 first = 0;
        qint64 last = to - from;
        if (data) {
            const char *written = data + (from - at);
            first = equalByteRun(old, written, last);
            if (first < last)
                last -= equalByteRun(old + first, written + first, last - first, true);
        }
        if (first < last) {
            addBytesStep(from + first, QByteArray(old + first, last - first));
            if (data)
                appendWritten(from + first, data + (from - at) + first, last - first);
        }
    }
}

void IoStreamJournal::recordWrite(qint64 at, const char *data, qint64 n, const char *old)
{
    recordOverwrite(at, data, n, old);
}

void IoStreamJournal::beforeWrite(qint64 at, const char *data, qint64 n, bool throughDevice, const char *old,
                                  bool recorded)
{
    if (!m_recording)
        return;
    if (at > m_contentSize) {
        // The device writes zeros into a hole; behind the content there may be old bytes.
        const qint64 staleEnd = qMin(at, m_deviceSize);
        if (staleEnd > m_contentSize) {
            const QByteArray zeros(staleEnd - m_contentSize, '\0');
            recordOverwrite(m_contentSize, zeros.constData(), zeros.size());
            deviceWrite(m_contentSize, zeros);
        }
    }
    if (!recorded)
        recordOverwrite(at, data, n, old);
    if (at + n > m_contentSize)
        m_steps.append({Step::Size, 0, 0, m_contentSize});
    // The write follows at once: what it destroys is on the disk first.
    beforeDeviceChange();
    QIODevice *device = m_stream.m_device;
    if (throughDevice && !device->seek(at))
        throw Exception(IoStreamSeekFailedTextId, {at, m_stream.displayName(), device->errorString()});
}

void IoStreamJournal::afterWrite(qint64 end)
{
    m_deviceSize = qMax(m_deviceSize, end);
    m_deviceDirty = true;
    m_undoWroteNothing = false;
    m_undoneWhole = false;
    if (m_recording)
        m_contentSize = qMax(m_contentSize, end);
}

void IoStreamJournal::noteGrowth(qint64 size)
{
    if (!durable())
        return;
    QByteArray payload;
    RollbackJournal::putU64(payload, quint64(size));
    appendDurable(RollbackJournal::Size, payload);
    // The growth changes the file's time: the next record says where the file stands then.
    m_deviceDirty = true;
}

void IoStreamJournal::ensureDeviceSize(qint64 size)
{
    if (size <= m_deviceSize)
        return;
    noteGrowth(size);
    beforeDeviceChange();
    QIODevice *device = m_stream.m_device;
    if (auto *file = qobject_cast<QFileDevice *>(device)) {
        if (!m_stream.flushFile())
            m_stream.throwWriteFailure(IoStreamWriteBytesShortTextId,
                                       {qint64(0), m_deviceSize, m_stream.displayName()});
        bool grown = file->resize(size);
        QString reason = grown ? QString() : file->errorString();
        if (grown && file->handle() >= 0) {
            const int rc = posix_fallocate(file->handle(), m_deviceSize, size - m_deviceSize);
            grown = rc == 0 || rc == EOPNOTSUPP || rc == EINVAL;
            if (!grown)
                reason = qt_error_string(rc);
        }
        if (!grown) {
            file->resize(m_deviceSize);
            throw Exception(IoStreamFileResizeFailedTextId, {m_stream.displayName(), size, reason});
        }
        m_deviceDirty = true;
        m_undoWroteNothing = false;
        m_undoneWhole = false;
    } else {
        const qint64 before = device->pos();
        const QByteArray zeros(qMin(size - m_deviceSize, m_stream.blockSize()), '\0');
        qint64 at = m_deviceSize;
        bool grown = device->seek(at);
        while (grown && at < size) {
            const qint64 length = qMin<qint64>(zeros.size(), size - at);
            grown = writeWhole(device, zeros.constData(), length) == length;
            at += length;
        }
        if (!grown) {
            const QString reason = device->errorString();
            if (auto *buffer = qobject_cast<QBuffer *>(device))
                buffer->buffer().resize(m_deviceSize);
            throw Exception(IoStreamFileResizeFailedTextId, {m_stream.displayName(), size, reason});
        }
        device->seek(before);
    }
    m_deviceSize = size;
}

void IoStreamJournal::dropHolesFrom(qint64 at)
{
    m_holes.removeIf([at](const std::pair<qint64, qint64> &hole) { return hole.second > at; });
}

void IoStreamJournal::openGap(qint64 at, qint64 n)
{
    const qint64 oldSize = m_contentSize;
    dropHolesFrom(at);
    // The tail moves over what an earlier cut left behind the content.
    recordOverwrite(oldSize, nullptr, n);
    Step step{Step::Gap, at, n, oldSize};
    step.moved = oldSize;
    if (durable()) {
        QByteArray payload;
        RollbackJournal::putU64(payload, quint64(at));
        RollbackJournal::putU64(payload, quint64(n));
        RollbackJournal::putU64(payload, quint64(oldSize));
        appendDurable(RollbackJournal::Gap, payload);
        step.durable = m_durableSteps++;
    }
    m_steps.append(step);
    ensureDeviceSize(oldSize + n);
    m_contentSize = oldSize + n;
    moveUp(at, at + n, oldSize - at, &m_steps.last());
    // What stood there moved up: no undo reads the room, whatever is written into it.
    m_holes.append({at, at + n});
}

void IoStreamJournal::closeGap(qint64 at, qint64 n)
{
    const qint64 oldSize = m_contentSize;
    dropHolesFrom(at);
    // The removed bytes are kept for a roll-back; the device keeps its size until the commit.
    Step step{Step::Cut, at, n, oldSize};
    step.bytes = deviceBytes(at, n);
    step.moved = at + n;
    if (durable()) {
        QByteArray payload;
        RollbackJournal::putU64(payload, quint64(at));
        RollbackJournal::putU64(payload, quint64(n));
        RollbackJournal::putU64(payload, quint64(oldSize));
        payload += step.bytes;
        appendDurable(RollbackJournal::Cut, payload);
        step.durable = m_durableSteps++;
    }
    m_steps.append(step);
    moveDown(at + n, at, oldSize - at - n, &m_steps.last());
    m_contentSize = oldSize - n;
}

QByteArray IoStreamJournal::deviceBytes(qint64 at, qint64 n)
{
    QIODevice *device = m_stream.syncedDevice();
    // A file holding no bytes to write is read straight from the system: its own buffer would
    // allocate and fill a block of its size for the few bytes a write replaces. The callers
    // seek before they go on. Where that read fails, the device reads and reports.
    if (auto *file = qobject_cast<QFileDevice *>(device); file && n > 0) {
        QByteArray bytes(n, Qt::Uninitialized);
        if (EditOverlay::readFileAt(file, at, bytes.data(), n))
            return bytes;
    }
    if (!device->seek(at))
        throw Exception(IoStreamSeekFailedTextId, {at, m_stream.displayName(), device->errorString()});
    QByteArray bytes = device->read(n);
    if (bytes.size() != n)
        throw Exception(IoStreamReadShortTextId, {n, at, m_stream.displayName(), device->errorString()});
    return bytes;
}

void IoStreamJournal::deviceWrite(qint64 at, const QByteArray &bytes)
{
    // Nothing to write changes nothing, and cannot fail: a file closed by a failed write is not
    // said to be damaged for it.
    if (bytes.isEmpty())
        return;
    QIODevice *device = m_stream.syncedDevice();
    // An undo after a write that never reached the file (a share failing every write) finds the
    // old bytes in place: the file is as it was, and saying that it could not be put back would
    // be untrue. Where the file cannot be read either, the write tells.
    if (undoingHere) {
        if (auto *file = qobject_cast<QFileDevice *>(device)) {
            QByteArray held(bytes.size(), Qt::Uninitialized);
            if (EditOverlay::readFileAt(file, at, held.data(), held.size()) && held == bytes)
                return;
        }
        ++undoWritesHere;
    }
    beforeDeviceChange();
    if (!device->seek(at))
        throw Exception(IoStreamSeekFailedTextId, {at, m_stream.displayName(), device->errorString()});
    m_deviceDirty = true;
    if (!undoingHere) {
        m_undoWroteNothing = false;
        m_undoneWhole = false;
    }
    if (writeWhole(device, bytes.constData(), bytes.size()) != bytes.size() || !m_stream.flushFile())
        m_stream.throwWriteFailure(IoStreamWriteBytesShortTextId,
                                   {qint64(bytes.size()), at, m_stream.displayName()});
    m_deviceSize = qMax(m_deviceSize, at + bytes.size());
}

// Notes on disk how far a move got and what the next part of it writes over of what is still to
// move, and waits until the device holds everything before it. The step (a move going on) learns
// the same, so that an undo here goes the way an undo after a stop would.
void IoStreamJournal::durableRound(Step *step, int undoing, qint64 moved, qint64 at, const QByteArray &bytes)
{
    if (step) {
        step->moved = moved;
        step->blockAt = at;
        step->block = bytes;
    }
    QByteArray payload;
    if (undoing >= 0) {
        RollbackJournal::putU32(payload, quint32(m_durableTarget));
        RollbackJournal::putU32(payload, quint32(undoing));
    }
    RollbackJournal::putU64(payload, quint64(moved));
    RollbackJournal::putU64(payload, positionOrNone(at));
    payload += bytes;
    appendDurable(undoing >= 0 ? RollbackJournal::UndoRound : RollbackJournal::Round, payload);
}

// Moves [from, from + n) up to `to`, last block first. A step being made learns how far the
// move got and holds the block in flight, so that a failure part-way can be undone. Durable,
// the move goes in rounds: a round writes only over bytes already moved, and over what its
// record keeps of its own source (a shift shorter than a block). A round of the save reads its
// blocks first, so that its record holds digests of what it writes.
void IoStreamJournal::moveUp(qint64 from, qint64 to, qint64 n, Step *step, int undoing)
{
    const bool recording = std::exchange(m_recording, false);
    const auto restore = qScopeGuard([&] { m_recording = recording; });
    const qint64 blockSize = m_stream.blockSize();
    const qint64 shift = to - from;
    const bool rounds = durable() && (step || undoing >= 0) && n > 0;
    const qint64 perRound = rounds ? roundBlocks(shift, blockSize) : 1;
    qint64 end = from + n;
    while (end > from) {
        const qint64 roundEnd = end;
        QList<std::pair<qint64, QByteArray>> blocks;
        for (qint64 k = 0; k < perRound && end > from; ++k) {
            const qint64 length = qMin(blockSize, end - from);
            end -= length;
            blocks.append({end, deviceBytes(end, length)});
        }
        if (rounds) {
            // [source + shift, roundEnd): the part of the first block that its own write covers.
            const auto &[source, block] = blocks.first();
            const qint64 kept = qMax<qint64>(0, block.size() - shift);
            durableRound(step, undoing, roundEnd, kept > 0 ? source + shift : -1, block.right(kept));
            // Each block is a write of its own, which a stop may find done or not.
            if (undoing < 0) {
                for (const auto &[at, written] : std::as_const(blocks))
                    appendWritten(at + shift, written.constData(), written.size());
            }
            m_durable->sync();
        }
        for (const auto &[source, block] : std::as_const(blocks)) {
            if (step && !rounds) {
                step->blockAt = source;
                step->block = block;
            }
            deviceWrite(source + shift, block);
            if (step && !rounds) {
                step->moved = source;
                step->blockAt = -1;
                step->block.clear();
            }
        }
    }
    if (rounds)
        durableRound(step, undoing, from, -1, QByteArray());
}

// Moves [from, from + n) down to `to`, first block first; see moveUp.
void IoStreamJournal::moveDown(qint64 from, qint64 to, qint64 n, Step *step, int undoing)
{
    const bool recording = std::exchange(m_recording, false);
    const auto restore = qScopeGuard([&] { m_recording = recording; });
    const qint64 blockSize = m_stream.blockSize();
    const qint64 shift = from - to;
    const bool rounds = durable() && (step || undoing >= 0) && n > 0;
    const qint64 perRound = rounds ? roundBlocks(shift, blockSize) : 1;
    qint64 source = from;
    while (source < from + n) {
        const qint64 roundStart = source;
        QList<std::pair<qint64, QByteArray>> blocks;
        for (qint64 k = 0; k < perRound && source < from + n; ++k) {
            const qint64 length = qMin(blockSize, from + n - source);
            blocks.append({source, deviceBytes(source, length)});
            source += length;
        }
        if (rounds) {
            // [roundStart, roundStart - shift + length): the part of the first block that its own
            // write covers.
            const QByteArray &block = blocks.first().second;
            const qint64 kept = qMax<qint64>(0, block.size() - shift);
            durableRound(step, undoing, roundStart, kept > 0 ? roundStart : -1, block.left(kept));
            if (undoing < 0) {
                for (const auto &[at, written] : std::as_const(blocks))
                    appendWritten(at - shift, written.constData(), written.size());
            }
            m_durable->sync();
        }
        for (const auto &[at, block] : std::as_const(blocks)) {
            if (step && !rounds) {
                step->blockAt = at;
                step->block = block;
            }
            deviceWrite(at - shift, block);
            if (step && !rounds) {
                step->moved = at + block.size();
                step->blockAt = -1;
                step->block.clear();
            }
        }
    }
    if (rounds)
        durableRound(step, undoing, from + n, -1, QByteArray());
}

void IoStreamJournal::undo(const Step &step)
{
    // After a stop, the undo of this step may have got part-way: it goes on from there.
    const bool resumed = step.durable >= 0 && step.durable == m_resume.step;
    const Resume resume = resumed ? std::exchange(m_resume, {}) : Resume();
    if (resumed && resume.at >= 0)
        deviceWrite(resume.at, resume.bytes);
    switch (step.kind) {
    case Step::Bytes:
        deviceWrite(step.at, step.bytes);
        break;
    case Step::Size:
        m_contentSize = step.oldSize;
        break;
    case Step::Gap:
        // A block in flight goes back first; then the tail from `moved` on, which stands
        // `length` higher, comes down.
        if (resumed) {
            moveDown(resume.moved, resume.moved - step.length, step.oldSize + step.length - resume.moved,
                     nullptr, step.durable);
        } else {
            if (step.blockAt >= 0)
                deviceWrite(step.blockAt, step.block);
            moveDown(step.moved + step.length, step.moved, step.oldSize - step.moved, nullptr, step.durable);
        }
        m_contentSize = step.oldSize;
        break;
    case Step::Cut:
        // The bytes from at + length up to `moved` stand `length` lower.
        if (resumed) {
            moveUp(step.at, step.at + step.length, resume.moved - step.at, nullptr, step.durable);
        } else {
            if (step.blockAt >= 0)
                deviceWrite(step.blockAt, step.block);
            moveUp(step.at, step.at + step.length, step.moved - step.length - step.at, nullptr, step.durable);
        }
        deviceWrite(step.at, step.bytes);
        m_contentSize = step.oldSize;
        break;
    }
}

void IoStreamJournal::commitDurable()
{
    if (!durable())
        return;
    // Everything up to here is on the disk before the journal says the content is whole.
    QByteArray payload;
    RollbackJournal::putU64(payload, quint64(m_contentSize));
    appendDurable(RollbackJournal::Commit, payload);
    m_durable->sync();
    m_committed = true;
    // The cut that follows is a change of the file like any other.
    beforeDeviceChange();
}

void IoStreamJournal::undoTo(qint64 savepoint)
{
    m_deviceSize = qMax(m_deviceSize, m_stream.m_device->size());
    const bool recording = std::exchange(m_recording, false);
    const bool undoing = std::exchange(undoingHere, true);
    const int undoWrites = std::exchange(undoWritesHere, 0);
    const auto restore = qScopeGuard([&] {
        m_recording = recording;
        undoingHere = undoing;
        undoWritesHere = undoWrites;
    });
    // An undo says so before it writes: a recovery then knows the file's bytes go back, and takes
    // a file that shows nothing of the write for one put back part-way.
    if (durable() && m_steps.size() > savepoint) {
        QByteArray payload;
        RollbackJournal::putU32(payload, quint32(m_durableTarget));
        appendDurable(RollbackJournal::Undoing, payload);
        m_durable->sync();
    }
    if (durable() && m_committed) {
        // The journal said the content was whole; from here on it says that it goes back.
        QByteArray payload;
        RollbackJournal::putU32(payload, quint32(m_durableTarget));
        RollbackJournal::putU32(payload, quint32(m_durableSteps));
        appendDurable(RollbackJournal::UndoDone, payload);
        m_durable->sync();
        m_committed = false;
    }
    // The lowest step whose undo is done but not yet noted on disk. Undoing written bytes again
    // does no harm, but not once a move's undo has moved what they stand among.
    int unnoted = -1;
    const auto noteUndone = [&] {
        if (unnoted < 0)
            return;
        QByteArray payload;
        RollbackJournal::putU32(payload, quint32(m_durableTarget));
        RollbackJournal::putU32(payload, quint32(unnoted));
        appendDurable(RollbackJournal::UndoDone, payload);
        unnoted = -1;
    };
    while (m_steps.size() > savepoint) {
        const Step step = m_steps.takeLast();
        if (step.durable >= m_undoneFrom)
            continue;
        const bool move = step.kind == Step::Gap || step.kind == Step::Cut;
        if (move)
            noteUndone();
        undo(step);
        if (step.durable >= 0)
            unnoted = step.durable;
        if (move)
            noteUndone();
    }
    noteUndone();
    m_undoWroteNothing = undoWritesHere == 0;
    m_undoneWhole = savepoint == 0;
}

IoStreamJournal::Recovery IoStreamJournal::recover(RollbackJournal &journal,
                                                   const RollbackJournalContents &contents, int index,
                                                   quint32 *setAsideReason, RefusedLink *refused,
                                                   QString *keptReason)
{
    const RollbackJournalContents::Target &target = contents.targets.at(index);
    const QString shown = QDir::toNativeSeparators(target.filePath);
    const auto setAside = [&](quint32 reason) {
        *setAsideReason = reason;
        return Recovery::SetAside;
    };
    const auto kept = [&](const QString &reason) {
        *keptReason = reason;
        return Recovery::Kept;
    };

    // Where the journal, whole to its noted end, holds no write of the file's bytes, nothing of
    // them changed; a growth of the file alone is cut back below where it is still there.
    const auto isWrite = [](const std::pair<quint32, QByteArray> &entry) {
        return entry.first == RollbackJournal::Written || entry.first == RollbackJournal::Commit
            || entry.first == RollbackJournal::Undoing || entry.first == RollbackJournal::UndoRound
            || entry.first == RollbackJournal::UndoDone;
    };
    const bool writeBegan =
        !contents.notesEnd || std::any_of(target.entries.cbegin(), target.entries.cend(), isWrite);
    const bool grown = std::any_of(target.entries.cbegin(), target.entries.cend(),
                                   [](const auto &entry) { return entry.first == RollbackJournal::Size; });
    if (!writeBegan && !grown)
        return Recovery::NotWritten;

    // Only the very file the journal was made for is written, as opened; never a device or a pipe.
    // It is reached as the save reached it: from its top (the walk's that found it, or the one
    // it took when it was named), never through another user's link.
    int openError = 0;
    const FileDescriptor file(isBelowFolder(target.walkTop, target.filePath)
                                  ? openRegularFileBelow(target.walkTop, target.filePath, O_RDWR, &openError,
                                                         0666, nullptr, refused)
                                  : openRegularFile(target.filePath, O_RDWR, &openError));
    if (!file.isValid()) {
        if (openError == LinkNotFollowedError)
            return Recovery::ThroughLink;
        // A disk taken away, a share not there: the journal waits for the file.
        if (openError == ENOENT || openError == ENOTDIR || openError == ENXIO || openError == ENODEV
            || openError == ENOMEDIUM)
            return Recovery::Away;
        if (openError == NotRegularFileError)
            return setAside(RollbackOtherFileTextId);
        return kept(openFailureText(openError));
    }
    const int fd = file.get();
    // A file the journal gives no top (one named through another user's link at its own name,
    // a journal of an earlier version) was reached as the path names it: where that is not the
    // very file and the way leads through another user's link, the link is the cause, and the
    // journal waits for the way to be right again.
    if (struct stat reached { }; !isBelowFolder(target.walkTop, target.filePath) && ::fstat(fd, &reached) == 0
        && (quint64(reached.st_dev) != target.device || quint64(reached.st_ino) != target.inode)) {
        QByteArray name;
        int wayError = 0;
        const FileDescriptor folder(
            openFolderOfEntryBelow(QStringLiteral("/"), target.filePath, &name, &wayError, refused));
        if (wayError == LinkNotFollowedError)
            return Recovery::ThroughLink;
    }
    // Another copy of the program saving the file now is waited for, as a save waits for it,
    // and what it wrote is then the file's as it is: never both writing it at once.
    if (!SaveLock::wait(fd))
        return kept(textForId(FileBeingSavedReasonTextId));
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return kept(qt_error_string(errno));
    // Another file on the same disk has its name; on another device number (a disk mounted
    // again, a share, which may number its files anew) the file is known by what it holds.
    const bool sameDevice = quint64(info.st_dev) == target.device;
    if (sameDevice && quint64(info.st_ino) != target.inode)
        return setAside(RollbackOtherFileTextId);
    const qint64 size = info.st_size;
    if (!writeBegan && size == target.startSize)
        return Recovery::NotWritten;
    int matched = 0;
    int readError = 0;
    if (!RollbackJournalCheck(target).fits(fd, info, &matched, &readError)) {
        if (readError != 0)
            return kept(qt_error_string(readError));
        return setAside(sameDevice ? RollbackFileChangedTextId : RollbackOtherFileTextId);
    }
    if (!sameDevice && matched == 0)
        return setAside(RollbackOtherFileTextId);

    // What the journal holds, as the steps of a transaction, and how far an undo got.
    QFile device;
    device.setFileName(target.filePath);
    if (!device.open(fd, QIODevice::ReadWrite, QFileDevice::DontCloseHandle))
        return kept(device.errorString());
    IoStream stream(&device);
    IoStreamJournal &self = stream.journal();
    self.begin(QIODevice::ReadWrite, target.startSize);
    self.m_recording = false;
    self.m_durable = &journal;
    self.m_durableTarget = index;
    qint64 committed = -1;
    for (const auto &[type, p] : target.entries) {
        switch (type) {
        case RollbackJournal::Bytes: {
            Step step{Step::Bytes, qint64(RollbackJournal::u64At(p, 0))};
            step.bytes = p.mid(8);
            step.durable = self.m_durableSteps++;
            self.m_steps.append(step);
            break;
        }
        case RollbackJournal::Gap:
        case RollbackJournal::Cut: {
            const bool gap = type == RollbackJournal::Gap;
            Step step{gap ? Step::Gap : Step::Cut, qint64(RollbackJournal::u64At(p, 0)),
                      qint64(RollbackJournal::u64At(p, 8)), qint64(RollbackJournal::u64At(p, 16))};
            if (step.at < 0 || step.length < 0 || step.oldSize < step.at
                || (!gap && step.at + step.length > step.oldSize))
                return setAside(RollbackJournalDamagedTextId);
            step.moved = gap ? step.oldSize : step.at + step.length;
            if (!gap)
                step.bytes = p.mid(24);
            step.durable = self.m_durableSteps++;
            self.m_steps.append(step);
            break;
        }
        case RollbackJournal::Round:
            // Of the last move.
            for (qsizetype i = self.m_steps.size() - 1; i >= 0; --i) {
                Step &step = self.m_steps[i];
                if (step.kind != Step::Gap && step.kind != Step::Cut)
                    continue;
                step.moved = qint64(RollbackJournal::u64At(p, 0));
                step.blockAt = positionFrom(RollbackJournal::u64At(p, 8));
                step.block = p.mid(16);
                break;
            }
            break;
        case RollbackJournal::Commit:
            committed = qint64(RollbackJournal::u64At(p, 0));
            break;
        case RollbackJournal::UndoRound:
            committed = -1;
            self.m_resume = {int(RollbackJournal::u32At(p, 4)), qint64(RollbackJournal::u64At(p, 8)),
                             positionFrom(RollbackJournal::u64At(p, 16)), p.mid(24)};
            break;
        case RollbackJournal::UndoDone:
            committed = -1;
            self.m_undoneFrom = qMin(self.m_undoneFrom, int(RollbackJournal::u32At(p, 4)));
            if (self.m_resume.step >= self.m_undoneFrom)
                self.m_resume = {};
            break;
        default:
            break;
        }
    }
    self.m_contentSize = size;
    self.m_deviceSize = size;
    const auto detach = qScopeGuard([&self] {
        self.m_durable = nullptr;
        self.m_active = false;
    });
    try {
        if (committed >= 0) {
            if (size != committed && !device.resize(committed))
                return kept(device.errorString());
            if (::fdatasync(fd) != 0)
                return kept(qt_error_string(errno));
            Logger::warning(RolledForwardTextId, {shown});
            return Recovery::PutBack;
        }
        self.undoTo(0);
        if (!device.flush() || (size != target.startSize && !device.resize(target.startSize)))
            return kept(device.errorString());
        // The file is as it was, and looks it: its times go back too.
        const timespec times[2] = {target.accessTime, target.modifiedTime};
        ::futimens(fd, times);
        if (::fdatasync(fd) != 0)
            return kept(qt_error_string(errno));
    } catch (const Exception &e) {
        return kept(e.message());
    }
    // Every byte stood as before the save: nothing was put back, and nothing is said. An undo
    // that a stop cut short had put back what it did without a word: it is said now.
    const bool undoBegan = std::any_of(target.entries.cbegin(), target.entries.cend(), [](const auto &entry) {
        return entry.first == RollbackJournal::Undoing || entry.first == RollbackJournal::UndoRound
            || entry.first == RollbackJournal::UndoDone;
    });
    if (self.m_undoWroteNothing && size == target.startSize && !undoBegan)
        return Recovery::NotWritten;
    Logger::warning(RolledBackTextId, {shown});
    return Recovery::PutBack;
}
