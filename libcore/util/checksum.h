#pragma once

#include <QByteArray>

// Bitwise CRC-32, most significant bit first, no reflection and no final XOR. With the
// defaults this is the Ogg page checksum; the web-service keys use the same routine.
quint32 crc32(const QByteArray &bytes, quint32 initial = 0, quint32 polynomial = 0x04C11DB7u);

// A 64-bit digest of the bytes, at the speed of reading them (XXH64's rounds): tells
// pictures apart without comparing their bytes and finds a changed copy. Not cryptographic.
quint64 fastDigest(const char *data, qsizetype size);
inline quint64 fastDigest(QByteArrayView bytes)
{
    return fastDigest(bytes.data(), bytes.size());
}
