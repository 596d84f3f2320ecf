#pragma once

#include <QByteArray>

// Views point into the source's memory without copying: they are valid only while the
// source lives unchanged. Writing to a view detaches it (copy on write).

// The first n bytes: null when n <= 0 or the source is empty, the source itself (shared,
// not a view) when n covers it all.
QByteArray leftBytesView(const QByteArray &bytes, qsizetype n);

// The bytes from position on; a negative position counts as 0, a negative length or one
// past the end runs to the end. Always a view (null when nothing is left).
QByteArray midBytesView(const QByteArray &bytes, qsizetype position, qsizetype length = -1);

// The bytes from position on (length as for midBytesView), sharing the source's buffer: no
// copy, and unlike a view valid for as long as it lives, since it holds that buffer (all of
// it) alive. A source without a buffer of its own (raw data) gives a copy. The slice is not
// followed by a terminating zero; writing to it detaches it as to any shared array.
QByteArray sharedBytes(const QByteArray &bytes, qsizetype position, qsizetype length = -1);

// sharedBytes for bytes that are kept: a slice of at least minShared bytes shares the source's
// buffer, a smaller one is copied, so that a few bytes kept do not hold a large buffer alive.
QByteArray keptBytes(const QByteArray &bytes, qsizetype position, qsizetype length = -1,
                     qsizetype minShared = 16 * 1024);

// Whether two arrays hold the same bytes; arrays that share one buffer (a pooled picture and
// its copies) are equal without a compare.
inline bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// True when the array is empty or all its bytes are 0.
bool isZeroFilled(const QByteArray &bytes);

// How many of the n bytes at a equal those at b, counted from the front (from the back with
// fromEnd). Whole blocks are compared by memcmp, only the one that differs byte by byte.
qint64 equalByteRun(const char *a, const char *b, qint64 n, bool fromEnd = false);
