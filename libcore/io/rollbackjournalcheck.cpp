#include "libcore/io/rollbackjournalcheck.h"

#include <cerrno>

#include <sys/stat.h>

#include "libcore/util/checksum.h"

namespace {

constexpr qint64 piece = RollbackJournal::writtenPiece;
// No position or length of a file beyond this: anything larger is not of a record of ours.
constexpr quint64 largest = quint64(1) << 60;

qint64 pieceCount(qint64 at, qint64 n)
{
    return n <= 0 ? 0 : (at + n - 1) / piece - at / piece + 1;
}

} // namespace

QByteArray RollbackJournalCheck::pieceDigests(qint64 at, const char *data, qint64 n)
{
    QByteArray digests;
    digests.reserve(qsizetype(pieceCount(at, n) * 8));
    for (qint64 from = at; from < at + n;) {
        const qint64 to = qMin(at + n, (from / piece + 1) * piece);
        RollbackJournal::putU64(digests, fastDigest(data + (from - at), qsizetype(to - from)));
        from = to;
    }
    return digests;
}

RollbackJournalCheck::RollbackJournalCheck(const RollbackJournalContents::Target &target)
    : m_startSize(target.startSize),
      m_flushedSize(target.startSize),
      m_flushedTime(target.modifiedTime)
{
    const auto &entries = target.entries;
    // The undo of this process or of a recovery begins with a flush or a record of its own:
    // what the save wrote is looked at up to there.
    qsizetype undoFrom = entries.size();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const auto &[type, p] = entries.at(i);
        if (type == RollbackJournal::Undoing || type == RollbackJournal::UndoRound
            || type == RollbackJournal::UndoDone
            || (type == RollbackJournal::Flushed && RollbackJournal::u32At(p, 12) != 0)) {
            undoFrom = i;
            break;
        }
    }
    m_undone = undoFrom < entries.size();
    qsizetype lastFlushed = -1;
    for (qsizetype i = 0; i < undoFrom; ++i) {
        if (entries.at(i).first == RollbackJournal::Flushed)
            lastFlushed = i;
    }

    // Every size the write or its undo may have given the file, and those since the last flush.
    qint64 allLow = m_startSize;
    qint64 allHigh = m_startSize;
    QList<qint64> sinceFlush;
    // How far the file was grown since the last flush (zeros up to there).
    qint64 grownTo = -1;
    qint64 movedFrom = -1;
    // Whether the write holds steps that an undo puts back.
    bool undoable = false;
    const auto noteSize = [&](qint64 size, bool inFlight) {
        allLow = qMin(allLow, size);
        allHigh = qMax(allHigh, size);
        if (inFlight && !sinceFlush.contains(size)) {
            sinceFlush.append(size);
            m_showsSinceFlush = m_showsSinceFlush || size != m_flushedSize;
        }
    };
    const auto valid = [](quint64 value) { return value <= largest; };
    for (qsizetype i = 0; i < entries.size() && !m_broken; ++i) {
        const auto &[type, p] = entries.at(i);
        const bool inUndo = i >= undoFrom;
        const bool inFlight = i > lastFlushed && !inUndo;
        switch (type) {
        case RollbackJournal::Bytes:
            undoable = true;
            if (!inUndo && valid(RollbackJournal::u64At(p, 0)))
                m_known.append({qint64(RollbackJournal::u64At(p, 0)), p.mid(8), true});
            break;
        case RollbackJournal::Size: {
            const quint64 size = RollbackJournal::u64At(p, 0);
            if (!valid(size)) {
                m_broken = true;
                break;
            }
            noteSize(qint64(size), inFlight);
            if (inUndo)
                break;
            if (qint64(size) > m_flushedSize && inFlight)
                grownTo = qMax(grownTo, qint64(size));
            if (qint64(size) < m_flushedSize)
                cutAt(qint64(size), inFlight ? m_flushedSize : -1);
            break;
        }
        case RollbackJournal::Gap:
        case RollbackJournal::Cut: {
            const quint64 at = RollbackJournal::u64At(p, 0);
            const quint64 n = RollbackJournal::u64At(p, 8);
            const quint64 oldSize = RollbackJournal::u64At(p, 16);
            if (!valid(at) || !valid(n) || !valid(oldSize)) {
                m_broken = true;
                break;
            }
            undoable = true;
            movedFrom = movedFrom < 0 ? qint64(at) : qMin(movedFrom, qint64(at));
            allHigh = qMax(allHigh, qint64(oldSize + n));
            if (type == RollbackJournal::Cut && !inUndo)
                m_known.append({qint64(at), p.mid(24), false});
            break;
        }
        case RollbackJournal::Round: {
            const quint64 at = RollbackJournal::u64At(p, 8);
            if (!inUndo && valid(at))
                m_known.append({qint64(at), p.mid(16), false});
            break;
        }
        case RollbackJournal::Commit: {
            const quint64 size = RollbackJournal::u64At(p, 0);
            if (!valid(size)) {
                m_broken = true;
                break;
            }
            noteSize(qint64(size), inFlight);
            if (!inUndo) {
                m_committed = qint64(size);
                cutAt(qint64(size), -1);
            }
            break;
        }
        case RollbackJournal::Written: {
            const quint64 at = RollbackJournal::u64At(p, 4);
            const quint64 n = RollbackJournal::u64At(p, 12);
            // The digests' count bounds the pieces walked below by what the journal holds.
            if (!valid(at) || !valid(n) || p.size() != 20 + pieceCount(qint64(at), qint64(n)) * 8) {
                m_broken = true;
                break;
            }
            if (inUndo) {
                allHigh = qMax(allHigh, qint64(at + n));
                break;
            }
            // A write behind the end grows the file a page at a time.
            for (qint64 end = qMax(qint64(at), m_flushedSize); inFlight && end < qint64(at + n);) {
                end = qMin(qint64(at + n), (end / piece + 1) * piece);
                noteSize(end, true);
            }
            written(p, !inFlight, m_flushedSize, grownTo);
            break;
        }
        case RollbackJournal::Flushed: {
            const quint64 size = RollbackJournal::u64At(p, 4);
            if (!valid(size)) {
                m_broken = true;
                break;
            }
            allLow = qMin(allLow, qint64(size));
            allHigh = qMax(allHigh, qint64(size));
            if (i == lastFlushed) {
                m_flushedSize = qint64(size);
                m_flushedTime = {time_t(RollbackJournal::u64At(p, 16)), long(RollbackJournal::u64At(p, 24))};
                sinceFlush.clear();
                m_showsSinceFlush = false;
                grownTo = -1;
            }
            break;
        }
        default:
            break;
        }
    }
    m_sizeLow = qMin(allLow, m_startSize);
    m_sizeHigh = qMax(allHigh, m_startSize);
    if (m_undone) {
        // The undo moves back what a move moved, wherever it stands, and cuts the file back.
        if (movedFrom >= 0) {
            for (auto it = m_expected.begin(); it != m_expected.end();)
                it = it->end > movedFrom ? m_expected.erase(it) : std::next(it);
        }
        cutAt(m_startSize, -1);
        m_committed = -1;
        return;
    }
    m_sizes = sinceFlush;
    m_sizes.append(m_flushedSize);
    if (m_committed < 0 && !undoable) {
        // An undo of the writing process that had nothing to put back may have cut the file
        // back already; one that had notes it first.
        m_sizes.append(m_startSize);
        cutAt(m_startSize, -1);
    }
}

std::optional<quint64> RollbackJournalCheck::knownDigest(qint64 from, qint64 to) const
{
    for (const Known &known : m_known) {
        if (known.at <= from && known.at + known.bytes.size() >= to)
            return fastDigest(known.bytes.constData() + (from - known.at), qsizetype(to - from));
    }
    return std::nullopt;
}

// What a write wrote over is no longer known to stand there.
void RollbackJournalCheck::forgetKnown(qint64 from, qint64 to)
{
    QList<Known> left;
    for (Known &known : m_known) {
        const qint64 end = known.at + known.bytes.size();
        if (end <= from || known.at >= to) {
            left.append(std::move(known));
            continue;
        }
        if (known.at < from)
            left.append({known.at, known.bytes.left(qsizetype(from - known.at)), known.overwritten});
        if (end > to)
            left.append({to, known.bytes.mid(qsizetype(to - known.at)), known.overwritten});
    }
    m_known = std::move(left);
}

void RollbackJournalCheck::eraseOverlapping(qint64 from, qint64 to)
{
    auto it = m_expected.lowerBound(from);
    if (it != m_expected.begin() && std::prev(it)->end > from)
        --it;
    while (it != m_expected.end() && it.key() < to)
        it = m_expected.erase(it);
}

// The parts of a write: on the disk where the journal says so; else each may still hold what
// stood there before, where that is known.
void RollbackJournalCheck::written(const QByteArray &payload, bool flushed, qint64 sizeBefore, qint64 grownTo)
{
    const quint64 rawAt = RollbackJournal::u64At(payload, 4);
    const quint64 rawN = RollbackJournal::u64At(payload, 12);
    if (rawAt > largest || rawN > largest) {
        m_broken = true;
        return;
    }
    const qint64 at = qint64(rawAt);
    const qint64 n = qint64(rawN);
    if (payload.size() != 20 + pieceCount(at, n) * 8) {
        m_broken = true;
        return;
    }
    qsizetype index = 0;
    for (qint64 from = at; from < at + n; ++index) {
        const qint64 to = qMin(at + n, (from / piece + 1) * piece);
        const quint64 digest = RollbackJournal::u64At(payload, 20 + index * 8);
        Expected expected;
        expected.end = to;
        bool before = flushed;
        if (const std::optional<quint64> known = knownDigest(from, to))
            (flushed ? expected.restored : expected.digests).append(*known);
        if (!flushed) {
            expected.sinceFlush = true;
            if (const auto same = m_expected.constFind(from); same != m_expected.cend() && same->end == to) {
                expected.atFlush = same->sinceFlush ? same->atFlush : same->digests;
                expected.digests += same->digests;
                expected.restored += same->restored;
                expected.absent = same->absent;
                before = true;
            } else {
                expected.atFlush = expected.digests;
            }
            if (!expected.digests.isEmpty())
                before = true;
            if (from >= sizeBefore) {
                expected.absent = true;
                if (to <= grownTo)
                    expected.digests.append(fastDigest(QByteArray(to - from, '\0')));
                before = true;
            }
        }
        eraseOverlapping(from, to);
        forgetKnown(from, to);
        // A part that may still hold what nobody knows is not looked at.
        if (before) {
            // Written since the flush, it tells whether the write got there.
            if (expected.sinceFlush && !expected.atFlush.contains(digest))
                m_showsSinceFlush = true;
            expected.digests.append(digest);
            m_expected.insert(from, expected);
        }
        from = to;
    }
}

// The file may end at `size`: every part behind it may be gone. A cut since the last flush up to
// `flushedSize` (-1: none) may also have left what it takes away, where the write's records
// hold it and nothing else says what stands there.
void RollbackJournalCheck::cutAt(qint64 size, qint64 flushedSize)
{
    for (auto it = m_expected.lowerBound(qMax<qint64>(0, size - piece)); it != m_expected.end(); ++it) {
        if (it->end > size)
            it->absent = true;
    }
    for (const Known &known : std::as_const(m_known)) {
        if (!known.overwritten)
            continue;
        const qint64 from = qMax(size, known.at);
        const qint64 to = qMin(flushedSize, known.at + qint64(known.bytes.size()));
        for (qint64 part = from; part < to;) {
            const qint64 end = qMin(to, (part / piece + 1) * piece);
            auto next = m_expected.lowerBound(part);
            const bool covered = (next != m_expected.end() && next.key() < end)
                || (next != m_expected.begin() && std::prev(next)->end > part);
            if (!covered) {
                Expected expected;
                expected.end = end;
                expected.absent = true;
                expected.digests.append(
                    fastDigest(known.bytes.constData() + (part - known.at), qsizetype(end - part)));
                m_expected.insert(part, expected);
            }
            part = end;
        }
    }
}

bool RollbackJournalCheck::fits(int fd, const struct stat &info, int *matched, int *error) const
{
    *matched = 0;
    *error = 0;
    if (m_broken)
        return false;
    const qint64 size = info.st_size;
    const bool sizeFits = m_undone ? size >= m_sizeLow && size <= m_sizeHigh : m_sizes.contains(size);
    if (!sizeFits)
        return false;
    // Once the new content was whole, nothing took it back without a record.
    const bool whole = m_committed >= 0;
    // Whether a write since the last flush shows: in the file's size, or in a part it wrote.
    bool shows = size != m_flushedSize;
    QByteArray bytes;
    for (auto it = m_expected.cbegin(); it != m_expected.cend(); ++it) {
        const qint64 from = it.key();
        if (it->end > size) {
            if (!it->absent)
                return false;
            continue;
        }
        bytes.resize(qsizetype(it->end - from));
        if (!readAllAt(fd, bytes.data(), bytes.size(), from)) {
            *error = errno;
            return false;
        }
        const quint64 digest = fastDigest(bytes.constData(), bytes.size());
        const bool restored = !whole && it->restored.contains(digest);
        if (!it->digests.contains(digest) && !restored)
            return false;
        if ((it->sinceFlush && !it->atFlush.contains(digest)) || (restored && !it->digests.contains(digest)))
            shows = true;
        ++*matched;
    }
    // Written since the flush, and not by the stopped write where its writes would show: by
    // another program. A time told to the second or less may not tell; the contents do then.
    const bool sameTime =
        info.st_mtim.tv_sec == m_flushedTime.tv_sec && info.st_mtim.tv_nsec == m_flushedTime.tv_nsec;
    if (!m_undone && !sameTime && m_showsSinceFlush && !shows)
        return false;
    return true;
}
