/*
 * Reads the fixed header of a True Audio stream, starting at the stream's current position, into
 * audio properties. CodecHeaderRules makes the initial record and, once the sample count is known,
 * fills in duration and bitrate. The little-endian fields in between have no offsets of their own,
 * so they must be read in this order.
 */
#include "libtagging/plain/trueaudiocodecio.h"

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libcore/text/latin1textcodec.h"
#include "libtagging/plain/codecheaderrules.h"

TrueAudioCodecIo *TrueAudioCodecIo::instance()
{
    static TrueAudioCodecIo *const io = new TrueAudioCodecIo();
    return io;
}

AudioProperties TrueAudioCodecIo::readAudioProperties(IoStream *stream, qint64 audioSize)
{
    AudioProperties properties = CodecHeaderRules::start(
        stream, audioSize, AudioCodec::TrueAudio, QStringLiteral("True Audio"), QStringLiteral("True Audio"));
    properties.bitrateType = BitrateType::Variable;
    properties.compression = CompressionType::Lossless;

    if (stream->readText(Latin1TextCodec::instance(), TextLengthPrefix::None, 4, 4) != QLatin1String("TTA1"))
        throw Exception(NotTrueAudio, {stream->displayName()});
    // Read only to move on to the channel count.
    stream->readUInt16(false);
    properties.channels = stream->readUInt16(false);
    properties.bitsPerSample = stream->readUInt16(false);
    const quint32 rate = stream->readUInt32(false);
    // A rate above INT_MAX does not fit the int field, so it is stored as 0.
    properties.sampleRate = rate > quint32(INT_MAX) ? 0 : int(rate);
    const quint32 samples = stream->readUInt32(false);
    CodecHeaderRules::setDurationAndBitrate(properties, samples);
    return properties;
}
