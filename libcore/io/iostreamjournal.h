#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>

class IoStream;

// The undo journal of an IoStream's transaction. It records what each edit changes on the
// device (bytes written over, a tail moved up or down, the content's size) and plays the
// record backwards on a roll-back. Only bytes written over are kept in memory, never the
// data an edit moves: a step knows how far its move got, so a failure part-way is undone too.
//
// The device never gets shorter within a transaction: the journal keeps the content's size
// apart from the device's own, and the stream cuts the device at the commit.
class IoStreamJournal
{
public:
    explicit IoStreamJournal(IoStream &stream)
        : m_stream(stream)
    {
    }

    void begin(QIODevice::OpenMode mode, qint64 deviceSize);
    void end();
    bool active() const { return m_active; }
    // The mode to open the device again with after a failed write closed it.
    QIODevice::OpenMode mode() const { return m_mode; }
    // The device's size when the transaction began.
    qint64 startSize() const { return m_startSize; }
    // What the stream's size() answers within a transaction.
    qint64 contentSize() const { return m_contentSize; }
    // The device's own size, never less than the content's.
    qint64 deviceSize() const { return m_deviceSize; }
    qint64 savepoint() const { return m_steps.size(); }

    // Sets the content's size; bytes an earlier cut left behind the content read as zeros
    // again when it grows over them.
    void resizeContent(qint64 size);
    // Around a write of n bytes at `at` through the device (data may be null when unknown);
    // the device is put at `at` unless the caller writes beside it. A caller that holds what
    // the device has there gives it as `old`, which spares reading it.
    void beforeWrite(qint64 at, const char *data, qint64 n, bool throughDevice = true,
                     const char *old = nullptr);
    void afterWrite(qint64 end);
    // Grows the device to at least size, reserving its blocks, or leaves it as it was and throws.
    void ensureDeviceSize(qint64 size);
    // The edits: room for n bytes at `at` (before the end), and n bytes removed at `at`
    // with a tail behind them.
    void openGap(qint64 at, qint64 n);
    void closeGap(qint64 at, qint64 n);
    // Undoes every step after the mark, last first.
    void undoTo(qint64 savepoint);

private:
    struct Step {
        enum Kind { Bytes, Gap, Cut, Size };
        Step(Kind kind, qint64 at, qint64 length = 0, qint64 oldSize = 0)
            : kind(kind),
              at(at),
              length(length),
              oldSize(oldSize)
        {
        }
        Kind kind;
        qint64 at = 0;       // Bytes: where they stood; Gap and Cut: the edit's position
        qint64 length = 0;   // Gap and Cut: bytes opened or removed
        qint64 oldSize = 0;  // the content's size before the step
        qint64 moved = 0;    // Gap: the tail from here on has moved; Cut: moved up to here
        QByteArray bytes;    // Bytes: the old bytes; Cut: the bytes removed
        qint64 blockAt = -1; // a block being moved: its source position and bytes
        QByteArray block;
    };

    void recordOverwrite(qint64 at, const char *data, qint64 n, const char *known = nullptr);
    QByteArray deviceBytes(qint64 at, qint64 n);
    void deviceWrite(qint64 at, const QByteArray &bytes);
    void moveDown(qint64 from, qint64 to, qint64 n, Step *step);
    void moveUp(qint64 from, qint64 to, qint64 n, Step *step);
    void undo(const Step &step);

    IoStream &m_stream;
    bool m_active = false;
    bool m_recording = false;
    QIODevice::OpenMode m_mode;
    qint64 m_startSize = 0;
    qint64 m_contentSize = 0;
    qint64 m_deviceSize = 0;
    QList<Step> m_steps;
};
