#pragma once

#include "libtagging/model/icodecio.h"

class IoStream;

// Musepack: the stream header packet of stream version 8, or the fixed header of version 7.
class MusePackCodecIo : public ICodecIo
{
public:
    enum MusePackCodecIoTextId : quint32 {
        NotMusePack = 438460671u,         // "not a Musepack stream: %1"
        UnsupportedVersion = 1588291669u, // "Musepack stream version %2 is not supported: %1"
        // A packet size shorter than its own header, or one that does not fit 64 bits.
        DamagedPacketSize = 2579855835u, // "damaged Musepack packet size at byte %2: %1"
    };

    static const int sampleRates[4];

    static MusePackCodecIo *instance();

    AudioProperties readAudioProperties(IoStream *stream, qint64 audioSize) override;

    // A variable-length number: 7 bits a byte, most significant first, bit 7 set when
    // another byte follows; at most 10 bytes. *length gets the byte count. Throws
    // DamagedPacketSize for more bytes or a value beyond 64 bits.
    static quint64 readPacketSize(IoStream *stream, int *length = nullptr);

private:
    MusePackCodecIo() = default;
    ~MusePackCodecIo() override = default;
};
