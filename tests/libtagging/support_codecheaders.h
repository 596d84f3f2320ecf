#pragma once

#include "support_bytebuilder.h"

// The headers of codecs that Debian has no encoder for, built from their fields.

// Monkey's Audio 3.98 and later: descriptor, then header.
inline QByteArray monkeysNew(quint16 version, quint32 descriptorSize, quint16 level, quint32 blocksPerFrame,
                             quint32 finalBlocks, quint32 totalFrames)
{
    ByteBuilder b;
    b.ascii("MAC ").le16(version).le16(0).le32(descriptorSize);
    b.padTo(descriptorSize < 52 ? 52 : descriptorSize);
    b.le16(level)
        .le16(0)
        .le32(blocksPerFrame)
        .le32(finalBlocks)
        .le32(totalFrames)
        .le16(16)
        .le16(2)
        .le32(44100);
    return b;
}

// A TAK stream information object from its fields.
inline QByteArray takStreamInfo(quint64 samples, int rateMinus6000, int bitsMinus8, int channelsMinus1,
                                bool extension)
{
    QByteArray data(10, '\0');
    auto put = [&](int first, int count, quint64 value) {
        for (int i = 0; i < count; ++i)
            if (value >> i & 1)
                data[(first + i) / 8] = char(uchar(data[(first + i) / 8]) | (1u << ((first + i) % 8)));
    };
    put(14, 35, samples);
    put(52, 18, quint64(rateMinus6000));
    put(70, 5, quint64(bitsMinus8));
    put(75, 4, quint64(channelsMinus1));
    put(79, 1, extension ? 1 : 0);
    return ByteBuilder().u8(1).le24(data.size()).raw(data);
}

// An OptimFROG header: 88200 samples, 16 bits, two channels, 44100 Hz.
inline QByteArray optimFrogHeader(quint16 encoderId = 0x0140)
{
    return ByteBuilder()
        .ascii("OFR ")
        .le32(15)
        .le32(88200)
        .le16(0)
        .u8(2)
        .u8(1)
        .le32(44100)
        .le16(encoderId)
        .padTo(40);
}
