/*
 * Declares the shared reader that checks a stream for its TrueAudio marker and turns the header
 * behind it into audio properties.
 */
#pragma once

#include "libtagging/model/icodecio.h"

class IoStream;

// TrueAudio: one fixed header.
class TrueAudioCodecIo : public ICodecIo
{
public:
    enum TrueAudioCodecIoTextId : quint32 {
        NotTrueAudio = 3581399998u, // "not a TrueAudio stream: %1"
    };

    static TrueAudioCodecIo *instance();

    AudioProperties readAudioProperties(IoStream *stream, qint64 audioSize) override;

private:
    TrueAudioCodecIo() = default;
    ~TrueAudioCodecIo() override = default;
};
