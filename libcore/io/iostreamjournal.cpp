#include "libcore/io/iostreamjournal.h"

#include <QBuffer>
#include <QFileDevice>
#include <QScopeGuard>

#include <cerrno>
#include <utility>

#include <fcntl.h>

#include "libcore/io/editoverlay.h"
#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libcore/util/byteview.h"

void IoStreamJournal::begin(QIODevice::OpenMode mode, qint64 deviceSize)
{
    m_mode = mode;
    m_startSize = deviceSize;
    m_contentSize = deviceSize;
    m_deviceSize = deviceSize;
    m_steps.clear();
    m_active = true;
    m_recording = true;
}

void IoStreamJournal::end()
{
    m_active = false;
    m_recording = false;
    m_steps.clear();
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

// Keeps what [at, at + n) holds on the device before it is written over, without the bytes
// at either end that the new data (when known) leaves as they are.
void IoStreamJournal::recordOverwrite(qint64 at, const char *data, qint64 n, const char *known)
{
    if (!m_recording)
        return;
    const qint64 end = qMin(at + n, m_deviceSize);
    if (at >= end)
        return;
    QByteArray read;
    if (!known) {
        read = deviceBytes(at, end - at);
        known = read.constData();
    }
    qint64 first = 0;
    qint64 last = end - at;
    if (data) {
        first = equalByteRun(known, data, last);
        if (first < last)
            last -= equalByteRun(known + first, data + first, last - first, true);
    }
    if (first < last) {
        Step step{Step::Bytes, at + first};
        step.bytes = QByteArray(known + first, last - first);
        m_steps.append(step);
    }
}

void IoStreamJournal::beforeWrite(qint64 at, const char *data, qint64 n, bool throughDevice, const char *old)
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
    recordOverwrite(at, data, n, old);
    if (at + n > m_contentSize)
        m_steps.append({Step::Size, 0, 0, m_contentSize});
    QIODevice *device = m_stream.m_device;
    if (throughDevice && !device->seek(at))
        throw Exception(IoStreamSeekFailedTextId, {at, m_stream.displayName(), device->errorString()});
}

void IoStreamJournal::afterWrite(qint64 end)
{
    m_deviceSize = qMax(m_deviceSize, end);
    if (m_recording)
        m_contentSize = qMax(m_contentSize, end);
}

void IoStreamJournal::ensureDeviceSize(qint64 size)
{
    if (size <= m_deviceSize)
        return;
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
    } else {
        const qint64 before = device->pos();
        const QByteArray zeros(qMin(size - m_deviceSize, m_stream.blockSize()), '\0');
        qint64 at = m_deviceSize;
        bool grown = device->seek(at);
        while (grown && at < size) {
            const qint64 length = qMin<qint64>(zeros.size(), size - at);
            grown = device->write(zeros.constData(), length) == length;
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

void IoStreamJournal::openGap(qint64 at, qint64 n)
{
    const qint64 oldSize = m_contentSize;
    // The tail moves over what an earlier cut left behind the content.
    recordOverwrite(oldSize, nullptr, n);
    ensureDeviceSize(oldSize + n);
    Step step{Step::Gap, at, n, oldSize};
    step.moved = oldSize;
    m_steps.append(step);
    m_contentSize = oldSize + n;
    moveUp(at, at + n, oldSize - at, &m_steps.last());
}

void IoStreamJournal::closeGap(qint64 at, qint64 n)
{
    const qint64 oldSize = m_contentSize;
    // The removed bytes are kept for a roll-back; the device keeps its size until the commit.
    Step step{Step::Cut, at, n, oldSize};
    step.bytes = deviceBytes(at, n);
    step.moved = at + n;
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
    QIODevice *device = m_stream.syncedDevice();
    if (!device->seek(at))
        throw Exception(IoStreamSeekFailedTextId, {at, m_stream.displayName(), device->errorString()});
    if (device->write(bytes) != bytes.size() || !m_stream.flushFile())
        m_stream.throwWriteFailure(IoStreamWriteBytesShortTextId,
                                   {qint64(bytes.size()), at, m_stream.displayName()});
    m_deviceSize = qMax(m_deviceSize, at + bytes.size());
}

// Moves [from, from + n) up to `to`, last block first. A step being made learns how far the
// move got and holds the block in flight, so that a failure part-way can be undone.
void IoStreamJournal::moveUp(qint64 from, qint64 to, qint64 n, Step *step)
{
    const bool recording = std::exchange(m_recording, false);
    const auto restore = qScopeGuard([&] { m_recording = recording; });
    const qint64 blockSize = m_stream.blockSize();
    qint64 end = from + n;
    while (end > from) {
        const qint64 length = qMin(blockSize, end - from);
        const qint64 source = end - length;
        const QByteArray block = deviceBytes(source, length);
        if (step) {
            step->blockAt = source;
            step->block = block;
        }
        deviceWrite(source + (to - from), block);
        end = source;
        if (step) {
            step->moved = source;
            step->blockAt = -1;
            step->block.clear();
        }
    }
}

// Moves [from, from + n) down to `to`, first block first; see moveUp.
void IoStreamJournal::moveDown(qint64 from, qint64 to, qint64 n, Step *step)
{
    const bool recording = std::exchange(m_recording, false);
    const auto restore = qScopeGuard([&] { m_recording = recording; });
    const qint64 blockSize = m_stream.blockSize();
    qint64 source = from;
    while (source < from + n) {
        const qint64 length = qMin(blockSize, from + n - source);
        const QByteArray block = deviceBytes(source, length);
        if (step) {
            step->blockAt = source;
            step->block = block;
        }
        deviceWrite(source - (from - to), block);
        source += length;
        if (step) {
            step->moved = source;
            step->blockAt = -1;
            step->block.clear();
        }
    }
}

void IoStreamJournal::undo(const Step &step)
{
    switch (step.kind) {
    case Step::Bytes:
        deviceWrite(step.at, step.bytes);
        break;
    case Step::Size:
        m_contentSize = step.oldSize;
        break;
    case Step::Gap:
        // The tail from `moved` on stands `length` higher; a block in flight is whole here.
        moveDown(step.moved + step.length, step.moved, step.oldSize - step.moved, nullptr);
        if (step.blockAt >= 0)
            deviceWrite(step.blockAt, step.block);
        m_contentSize = step.oldSize;
        break;
    case Step::Cut:
        // The bytes from at + length up to `moved` stand `length` lower.
        if (step.blockAt >= 0)
            deviceWrite(step.blockAt, step.block);
        moveUp(step.at, step.at + step.length, step.moved - step.length - step.at, nullptr);
        deviceWrite(step.at, step.bytes);
        m_contentSize = step.oldSize;
        break;
    }
}

void IoStreamJournal::undoTo(qint64 savepoint)
{
    m_deviceSize = qMax(m_deviceSize, m_stream.m_device->size());
    const bool recording = std::exchange(m_recording, false);
    while (m_steps.size() > savepoint)
        undo(m_steps.takeLast());
    m_recording = recording;
}
