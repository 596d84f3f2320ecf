/*
 * Computes two unrelated checksums without shared state: a bit-by-bit CRC, and a 64-bit digest
 * that mixes 32-byte steps in four lanes, folds the lanes together and then takes in the remaining
 * bytes in smaller pieces. Words are read as little-endian, so the digest does not depend on the
 * byte order of the machine.
 */
#include "libcore/util/checksum.h"

#include <QtEndian>

#include <cstring>

// The bare register is returned, so a result passed as initial continues the checksum over the
// next piece; empty input gives initial back.
quint32 crc32(const QByteArray &bytes, quint32 initial, quint32 polynomial)
{
    quint32 crc = initial;
    for (const char c : bytes) {
        const quint8 byte = quint8(c);
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = (crc & 0x80000000u) != 0;
            crc <<= 1;
            // The polynomial goes in when the incoming bit differs from the bit shifted out: from
            // 0, the single byte 0x01 gives the polynomial itself.
            if ((((byte >> bit) & 1) != 0) != top)
                crc ^= polynomial;
        }
    }
    return crc;
}

namespace {
constexpr quint64 Prime1 = 0x9E3779B185EBCA87ull;
constexpr quint64 Prime2 = 0xC2B2AE3D27D4EB4Full;
constexpr quint64 Prime3 = 0x165667B19E3779F9ull;
constexpr quint64 Prime4 = 0x85EBCA77C2B2AE63ull;
constexpr quint64 Prime5 = 0x27D4EB2F165667C5ull;

// bits must lie between 1 and 63, since a shift by 64 is undefined.
inline quint64 rotateLeft(quint64 value, int bits)
{
    return (value << bits) | (value >> (64 - bits));
}

inline quint64 load64(const char *p)
{
    quint64 value;
    std::memcpy(&value, p, sizeof value);
    return qFromLittleEndian(value);
}

inline quint32 load32(const char *p)
{
    quint32 value;
    std::memcpy(&value, p, sizeof value);
    return qFromLittleEndian(value);
}

inline quint64 mixRound(quint64 accumulator, quint64 input)
{
    return rotateLeft(accumulator + input * Prime2, 31) * Prime1;
}

inline quint64 mergeRound(quint64 hash, quint64 lane)
{
    return (hash ^ mixRound(0, lane)) * Prime1 + Prime4;
}
} // namespace

quint64 fastDigest(const char *data, qsizetype size)
{
    const char *p = data;
    const char *const end = data + size;
    quint64 hash;
    if (size >= 32) {
        // Four lanes of 8 bytes each step, independent of one another.
        quint64 a = Prime1 + Prime2;
        quint64 b = Prime2;
        quint64 c = 0;
        quint64 d = 0 - Prime1;
        const char *const last = end - 32;
        // At least one step fits here. With 70 bytes two run and 6 remain, taken below as one
        // group of 4 and 2 single bytes.
        do {
            a = mixRound(a, load64(p));
            b = mixRound(b, load64(p + 8));
            c = mixRound(c, load64(p + 16));
            d = mixRound(d, load64(p + 24));
            p += 32;
        } while (p <= last);
        hash = rotateLeft(a, 1) + rotateLeft(b, 7) + rotateLeft(c, 12) + rotateLeft(d, 18);
        hash = mergeRound(mergeRound(mergeRound(mergeRound(hash, a), b), c), d);
    } else {
        hash = Prime5;
    }
    hash += quint64(size);
    // Counted by what is left, never by a pointer past the end: empty data may have none.
    for (; end - p >= 8; p += 8)
        hash = rotateLeft(hash ^ mixRound(0, load64(p)), 27) * Prime1 + Prime4;
    if (end - p >= 4) {
        hash = rotateLeft(hash ^ (quint64(load32(p)) * Prime1), 23) * Prime2 + Prime3;
        p += 4;
    }
    for (; p < end; ++p)
        hash = rotateLeft(hash ^ (quint64(uchar(*p)) * Prime5), 11) * Prime1;
    // The shifts carry high bits down and the multiplications carry low bits up, so the last bytes
    // also reach the whole result.
    hash ^= hash >> 33;
    hash *= Prime2;
    hash ^= hash >> 29;
    hash *= Prime3;
    hash ^= hash >> 32;
    return hash;
}
