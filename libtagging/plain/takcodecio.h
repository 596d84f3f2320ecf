#pragma once

#include "libtagging/model/icodecio.h"

class IoStream;

// TAK: the metadata objects behind the magic, for the stream and encoder information.
class TakCodecIo : public ICodecIo
{
public:
    enum TakCodecIoTextId : quint32 {
        NotTak = 1763609592u,             // "not a TAK stream: %1"
        StreamInfoTooSmall = 3421168813u, // "TAK stream information of %2 bytes is too small: %1"
        EncoderInfoTooSmall = 656268156u, // "TAK encoder information of %2 bytes is too small: %1"
        NoStreamInfo = 1971260106u,       // "TAK stream without stream information: %1"
    };

    static TakCodecIo *instance();

    AudioProperties readAudioProperties(IoStream *stream, qint64 audioSize) override;

private:
    TakCodecIo() = default;
    ~TakCodecIo() override = default;
};
