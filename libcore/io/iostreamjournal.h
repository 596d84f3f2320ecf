#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>

#include <climits>
#include <utility>

class IoStream;
class RollbackJournal;
struct RefusedLink;
struct RollbackJournalContents;

// The undo journal of an IoStream's transaction. It records what each edit changes on the
// device (bytes written over, a tail moved up or down, the content's size) and plays the
// record backwards on a roll-back. Only bytes written over are kept in memory, never the
// data an edit moves: a step knows how far its move got, so a failure part-way is undone too.
//
// The device never gets shorter within a transaction: the journal keeps the content's size
// apart from the device's own, and the stream cuts the device at the commit.
//
// Made durable (a file written in place), each record also goes to a RollbackJournal on disk,
// flushed there before the device changes, and a move goes in rounds: each round's record says
// how far the move got and keeps what the round writes over of the bytes still to move, and the
// device is flushed before the next round counts on it. A roll-back then writes its own
// progress there too, so that the next start finishes a roll-back that was stopped as well.
class IoStreamJournal
{
public:
    explicit IoStreamJournal(IoStream &stream)
        : m_stream(stream)
    {
    }

    void begin(QIODevice::OpenMode mode, qint64 deviceSize);
    // After begin: every change also goes to the journal on disk first. The file must be the
    // stream's device, open for writing; `walkTop` the top folder of the walk that found it, if any.
    void makeDurable(RollbackJournal *journal, int fd, const QString &path, const QString &displayName,
                     const QString &walkTop = {});
    bool durable() const;
    // Ends the transaction; a durable one flushes the device to disk first (also after its
    // journal failed and the undo from memory put the device back), and ends its journal on the
    // disk. Where either fails it throws, and the journal is left for the next start; a journal
    // that goes on while the flush failed stays active, for the caller to roll back or abandon.
    void end();
    // The file of the journal on disk, while it is kept.
    QString durablePath() const;
    // Ends a transaction whose roll-back failed: a journal on disk is left for the next start.
    void abandon();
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
    // the device has there gives it as `old`, which spares reading it; one that recorded the
    // write before (recordWrite) says so with `recorded`.
    void beforeWrite(qint64 at, const char *data, qint64 n, bool throughDevice = true,
                     const char *old = nullptr, bool recorded = false);
    void afterWrite(qint64 end);
    // Records what a write of n bytes at `at` within the device will write over, for the caller
    // to write later: many writes recorded first go to disk with one flush (syncDurable).
    void recordWrite(qint64 at, const char *data, qint64 n, const char *old = nullptr);
    // Puts the records made so far on the disk (a durable journal only).
    void syncDurable();
    // A caller that grows the file beside the journal (a reservation) names its new size first.
    void noteGrowth(qint64 size);
    // Grows the device to at least size, reserving its blocks, or leaves it as it was and throws.
    void ensureDeviceSize(qint64 size);
    // The edits: room for n bytes at `at` (before the end), and n bytes removed at `at`
    // with a tail behind them.
    void openGap(qint64 at, qint64 n);
    void closeGap(qint64 at, qint64 n);
    // Before the device is cut to the content's size at a commit: the content is on the disk and
    // the journal says so, so that a stop from here on keeps the new content.
    void commitDurable();
    // Undoes every step after the mark, last first.
    void undoTo(qint64 savepoint);

    // Puts back a file that writes in place left part-way, from its records in a journal read
    // back (the target at that index), appending the undo's own progress to the journal, once the
    // file is found in a state that the stopped write may have left. Logs what it put back; a
    // failure that keeps the journal for later is Kept, with the system's reason in `keptReason`
    // for the caller to name. A file that is not there now is Away; one whose way from its top
    // now leads through another user's link is ThroughLink (the link in `refused`): the save went
    // through none; so is one of no top where the path now leads through such a link to another
    // file. One in another state, or another file under its name, is SetAside with the reason's
    // text id, and not a byte of it is written. A file whose records show that no write of its bytes began,
    // and that holds as many as before, or that holds every byte as before the save already, is
    // NotWritten: nothing needed putting back (its times go back where the records allow it).
    enum class Recovery { PutBack, Kept, Away, ThroughLink, SetAside, NotWritten };
    static Recovery recover(RollbackJournal &journal, const RollbackJournalContents &contents, int target,
                            quint32 *setAsideReason, RefusedLink *refused, QString *keptReason);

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
        qint64 blockAt = -1; // bytes of a move in flight that go back there on an undo
        QByteArray block;
        int durable = -1; // the step's number in the journal on disk
    };

    void recordOverwrite(qint64 at, const char *data, qint64 n, const char *known = nullptr);
    void addBytesStep(qint64 at, QByteArray bytes);
    QByteArray deviceBytes(qint64 at, qint64 n);
    void deviceWrite(qint64 at, const QByteArray &bytes);
    // `undoing`: the durable number of the step whose undo the move is, or -1.
    void moveDown(qint64 from, qint64 to, qint64 n, Step *step, int undoing = -1);
    void moveUp(qint64 from, qint64 to, qint64 n, Step *step, int undoing = -1);
    void undo(const Step &step);

    // The durable side.
    void appendDurable(quint32 type, const QByteArray &payload);
    // What a write that follows puts at [at, at + n), as digests.
    void appendWritten(qint64 at, const char *data, qint64 n);
    void beforeDeviceChange();
    void flushDeviceToDisk();
    void durableRound(Step *step, int undoing, qint64 moved, qint64 at, const QByteArray &bytes);
    // Ranges whose bytes no undo reads: the room a gap opened, until an edit at or below it.
    void dropHolesFrom(qint64 at);

    IoStream &m_stream;
    bool m_active = false;
    bool m_recording = false;
    QIODevice::OpenMode m_mode;
    qint64 m_startSize = 0;
    qint64 m_contentSize = 0;
    qint64 m_deviceSize = 0;
    QList<Step> m_steps;
    QList<std::pair<qint64, qint64>> m_holes;

    RollbackJournal *m_durable = nullptr;
    // The file's number among the journal's, and the number of its steps so far.
    int m_durableTarget = 0;
    int m_durableSteps = 0;
    // Whether the device was written since it was last flushed to disk.
    bool m_deviceDirty = false;
    bool m_committed = false;
    // The last undo found every byte in place, and nothing was written since.
    bool m_undoWroteNothing = false;
    // Every step was undone: the device holds what it held when the transaction began.
    bool m_undoneWhole = false;
    // Undoing: the steps from this number on are undone already, and where the undo of the one
    // before them got (after a stop, from the journal on disk).
    int m_undoneFrom = INT_MAX;
    struct Resume {
        int step = -1;
        qint64 moved = 0;
        qint64 at = -1;
        QByteArray bytes;
    } m_resume;
};
