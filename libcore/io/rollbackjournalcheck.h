#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>

#include <ctime>
#include <optional>

#include "libcore/io/rollbackjournal.h"

struct stat;

// What a file may hold where a write in place that stopped left it, from the records of its
// journal: the sizes it may have, and for each part of it that the write wrote, the contents it
// may hold there (as the write found it, as the write left it, or as an undo put it back). A
// recovery writes only over a file that holds one of them everywhere: a file changed since by
// another program, or by a later save, is left as it is.
//
// A write the journal says was flushed is on the disk; of those after the last flush, each part
// may be written or not (a stop cuts a write short at a page). A file whose modification time is
// not the one of that flush was written since: by the stopped write, which then shows in what it
// holds, or by another program. What moved bytes of a step that an undo began to move back are
// not looked at: the undo moves them wherever they stand.
class RollbackJournalCheck
{
public:
    explicit RollbackJournalCheck(const RollbackJournalContents::Target &target);

    // Whether the open file, of that status, is in a state the records allow. `matched` gets
    // how many parts held what the journal knows of them: where the file's device or inode
    // changed, they are what tells it is the file. A read that fails gives false with `error`.
    bool fits(int fd, const struct stat &info, int *matched, int *error) const;

    // The digests of the parts of n bytes written at `at`, as a Written record holds them.
    static QByteArray pieceDigests(qint64 at, const char *data, qint64 n);

private:
    struct Expected {
        qint64 end = 0;
        // What the part may hold; `restored` also, unless the save's new content was whole
        // when it stopped: what an undo of this process put back without a record yet.
        QList<quint64> digests;
        QList<quint64> restored;
        // Written since the last flush: what it held at that flush.
        bool sinceFlush = false;
        QList<quint64> atFlush;
        // The file may end before the part.
        bool absent = false;
    };
    // Bytes known to have stood somewhere before a write: what it wrote over (Bytes), or what a
    // move wrote over of its own source.
    struct Known {
        qint64 at;
        QByteArray bytes;
        bool overwritten;
    };

    void written(const QByteArray &payload, bool flushed, qint64 sizeBefore, qint64 grownTo);
    void cutAt(qint64 size, qint64 flushedSize);
    std::optional<quint64> knownDigest(qint64 from, qint64 to) const;
    void eraseOverlapping(qint64 from, qint64 to);
    void forgetKnown(qint64 from, qint64 to);

    qint64 m_startSize = 0;
    QMap<qint64, Expected> m_expected;
    QList<Known> m_known;
    // The sizes the file may have: these, or (once an undo began) any in the range.
    QList<qint64> m_sizes;
    qint64 m_sizeLow = 0;
    qint64 m_sizeHigh = 0;
    qint64 m_committed = -1;
    // The file at the last flush, and whether the writes since could show in what it holds.
    qint64 m_flushedSize = 0;
    timespec m_flushedTime{};
    bool m_showsSinceFlush = false;
    bool m_undone = false;
    bool m_broken = false;
};
