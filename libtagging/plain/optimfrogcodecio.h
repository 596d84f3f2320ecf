#pragma once

#include "libtagging/model/icodecio.h"

class IoStream;

// OptimFROG: one fixed header; a file named ".ofs" is the lossy DualStream mode.
class OptimFrogCodecIo : public ICodecIo
{
public:
    enum OptimFrogCodecIoTextId : quint32 {
        NotOptimFrog = 1338046636u,   // "not an OptimFROG stream: %1"
        HeaderTooSmall = 3378430235u, // "OptimFROG header of %2 bytes is too small: %1"
    };

    static OptimFrogCodecIo *instance();

    AudioProperties readAudioProperties(IoStream *stream, qint64 audioSize) override;

private:
    OptimFrogCodecIo() = default;
    ~OptimFrogCodecIo() override = default;
};
