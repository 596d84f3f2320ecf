#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>

#include <vector>

class QFileDevice;

// The edits of a transaction kept beside a file instead of made in it. The file is only read
// while the edits go on; at the end their outcome is either written over the file (when every
// byte of it that stays stands where it stood) or written out as a new file. Bytes that an
// edit moves are never copied: the content is a list of pieces, each a range of the file, new
// bytes or zeros. Only bytes written are held, without the parts that equal what stood there.
class EditOverlay : public QIODevice
{
    Q_OBJECT
public:
    // The source of a piece that holds new bytes, and of one that holds zeros.
    static constexpr qint64 NewBytes = -1;
    static constexpr qint64 Zeros = -2;
    struct Piece {
        qint64 start = 0;  // where it stands in the content
        qint64 length = 0; // never 0
        qint64 source = Zeros;
        // NewBytes only: the piece's bytes start at `offset` in `bytes`, which pieces split
        // from one write share.
        QByteArray bytes;
        qint64 offset = 0;
        const char *data() const { return bytes.constData() + offset; }
    };

    // Reads [at, at + n) of the file straight from the system, beside the device's buffer and
    // without moving its position. False when the device holds bytes still to write, has no
    // handle, or the read fails or comes short: the caller then reads through the device.
    static bool readFileAt(QFileDevice *file, qint64 at, char *data, qint64 n);

    // The source stays with its owner and must stay open for reading.
    explicit EditOverlay(QFileDevice *source, QObject *parent = nullptr);
    // The same over a source whose size the caller has just learnt from the system.
    EditOverlay(QFileDevice *source, qint64 sourceSize, QObject *parent = nullptr);

    QFileDevice *source() const { return m_source; }
    qint64 sourceSize() const { return m_sourceSize; }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

    // Room for n zeros at `at`, and n bytes removed at `at`; the content behind moves.
    void openGap(qint64 at, qint64 n);
    void removeRange(qint64 at, qint64 n);
    // Cuts the content or extends it with zeros.
    void resizeContent(qint64 size);

    // A mark of the content as it is now, to go back to; 0 is the source as it was.
    qint64 savepoint();
    // Puts back the content of the mark; false for a mark that was never given.
    bool rollBackTo(qint64 savepoint);
    // Names the content as it is now, without making a mark: every change gives a new name,
    // and going back to a mark gives back the mark's. 0 is the source as it was.
    qint64 state() const { return m_state; }

    // Whether a byte of the source that the content keeps stands elsewhere in it now, so
    // that the outcome cannot be written over the source in place.
    bool movesSource() const;
    // Whether the content is shorter than the source and ends in source bytes that stay where
    // they stood: cutting the file there drops only bytes of its end, and until the cut the
    // file still ends as it did.
    bool cutsSourceEnd() const;
    // Whether the content is longer than the source and keeps the source's last bytes where
    // they stood: what it adds only follows the old end.
    bool appendsToSource() const;
    // Whether the content differs from the source in any byte or in its size: an overlay
    // that does not leaves nothing to write.
    bool changesSource() const;
    const std::vector<Piece> &pieces() const { return m_pieces; }
    // Whether the content's bytes [at, at + n) are bytes of the source that stand where they
    // stood.
    bool keepsSourceAt(qint64 at, qint64 n) const;
    // Reads the source's bytes [at, at + n) into data; false with the device's error set when
    // that fails.
    bool readSource(qint64 at, char *data, qint64 n);
    // The source's bytes [at, at + n) where memory holds them (a small source is read whole, a
    // larger one once a read asks for most of it), valid while the overlay lives; null otherwise.
    const char *heldSource(qint64 at, qint64 n) const;
    // The content's bytes [at, at + n) as an array sharing the memory that holds them, without
    // a copy: when one piece holds them all in memory and they are a large part of that memory
    // (a picture of a small file held whole), so that keeping them holds little else alive.
    // Null otherwise.
    QByteArray sharedContent(qint64 at, qint64 n);
    // Once the content was written over the source in place: where the source is held whole,
    // the content becomes what is held, one piece over the source as it is now, so that a read
    // across what the edits changed shares the bytes instead of copying them. False (nothing
    // changes) where the source is not held or a byte of it moved.
    bool holdContentAsSource();
    // Writes the bytes at the position as QIODevice::write does; where most of a large array
    // differs from what stands there, the content shares the array instead of copying it.
    qint64 writeShared(const QByteArray &bytes);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    struct Snapshot {
        qint64 id;
        qint64 size;
        std::vector<Piece> pieces;
    };

    // The index of the piece that starts at `at` after splitting the one that holds it; the
    // number of pieces when `at` is the end.
    size_t split(qint64 at);
    size_t pieceAt(qint64 at) const;
    void shiftFrom(size_t index, qint64 by);
    qint64 writeAt(qint64 at, const char *data, qint64 size, const QByteArray *whole);
    // Puts n bytes at `at`: the array shared when one is given (not null), else a copy of data.
    void replaceRange(qint64 at, const char *data, qint64 n, QByteArray shared);
    // Puts [from, to) of a write of data at `at`, sharing the written array where it may.
    void writeRange(qint64 at, const char *data, qint64 from, qint64 to, const QByteArray *whole);
    bool readContent(qint64 at, char *data, qint64 n);
    // How many of the n bytes from `at` on (from their end back, with fromEnd) equal the
    // content's; -1 when the source cannot be read.
    qint64 equalBytes(qint64 at, const char *data, qint64 n, bool fromEnd);
    void changed();

    QFileDevice *m_source;
    // Reads the whole source when a read of n bytes asks for most of it.
    void holdSourceFor(qint64 n);

    // The whole source, when it is small or mostly read; null otherwise.
    QByteArray m_wholeSource;
    bool m_wholeSourceTried = false;
    qint64 m_sourceSize = 0;
    qint64 m_size = 0;
    std::vector<Piece> m_pieces;
    qint64 m_state = 0;
    qint64 m_lastState = 0;
    QList<Snapshot> m_snapshots;
    // What is compared with a write where the source is not held.
    QByteArray m_compared;
};
