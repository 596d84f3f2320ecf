#pragma once

#include "libtagging/model/icodecio.h"

class IoStream;

// WavPack: the first block header, and a walk over the blocks when it does not give the total.
class WavPackCodecIo : public ICodecIo
{
public:
    enum WavPackCodecIoTextId : quint32 {
        NotWavPack = 763160843u,          // "not a WavPack stream: %1"
        BlockMagicMissing = 348983818u,   // "WavPack block without its marker: %1"
        BlockOutOfSequence = 4016188428u, // "WavPack block out of sequence (expected sample %2): %1"
    };

    static const int sampleRates[15];

    static WavPackCodecIo *instance();

    AudioProperties readAudioProperties(IoStream *stream, qint64 audioSize) override;

private:
    WavPackCodecIo() = default;
    ~WavPackCodecIo() override = default;
};
