#include "libcore/util/byteview.h"

#include <algorithm>
#include <cstring>

namespace {
// The range clipped as midBytesView clips it; false when it is empty.
bool clip(const QByteArray &bytes, qsizetype &position, qsizetype &length)
{
    if (length == 0)
        return false;
    position = std::max<qsizetype>(position, 0);
    if (position >= bytes.size())
        return false;
    const qsizetype available = bytes.size() - position;
    if (length < 0 || length > available)
        length = available;
    return true;
}
} // namespace

QByteArray leftBytesView(const QByteArray &bytes, qsizetype n)
{
    if (n <= 0 || bytes.isEmpty())
        return QByteArray();
    if (n >= bytes.size())
        return bytes;
    return QByteArray::fromRawData(bytes.constData(), n);
}

QByteArray midBytesView(const QByteArray &bytes, qsizetype position, qsizetype length)
{
    if (!clip(bytes, position, length))
        return QByteArray();
    return QByteArray::fromRawData(bytes.constData() + position, length);
}

QByteArray sharedBytes(const QByteArray &bytes, qsizetype position, qsizetype length)
{
    if (!clip(bytes, position, length))
        return QByteArray();
    if (position == 0 && length == bytes.size())
        return bytes;
    // data_ptr() has no const form; asking it changes nothing.
    if (!const_cast<QByteArray &>(bytes).data_ptr().isMutable())
        return bytes.sliced(position, length);
    // A copy of the array holds a reference to its buffer; narrowed, it is the slice.
    QByteArray slice = bytes;
    QByteArray::DataPointer &pointer = slice.data_ptr();
    pointer.ptr += position;
    pointer.size = length;
    return slice;
}

QByteArray keptBytes(const QByteArray &bytes, qsizetype position, qsizetype length, qsizetype minShared)
{
    if (!clip(bytes, position, length))
        return QByteArray();
    return length >= minShared ? sharedBytes(bytes, position, length) : bytes.sliced(position, length);
}

bool isZeroFilled(const QByteArray &bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return c == 0; });
}

qint64 equalByteRun(const char *a, const char *b, qint64 n, bool fromEnd)
{
    // Bytes written back from where they were read (a picture kept as loaded) are theirs.
    if (a == b)
        return n;
    constexpr qint64 block = 256;
    qint64 done = 0;
    while (done < n) {
        const qint64 length = qMin(block, n - done);
        const qint64 at = fromEnd ? n - done - length : done;
        if (std::memcmp(a + at, b + at, size_t(length)) != 0) {
            qint64 i = 0;
            if (fromEnd) {
                while (a[at + length - 1 - i] == b[at + length - 1 - i])
                    ++i;
            } else {
                while (a[at + i] == b[at + i])
                    ++i;
            }
            return done + i;
        }
        done += length;
    }
    return n;
}
