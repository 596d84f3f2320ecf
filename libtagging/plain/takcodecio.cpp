/*
 * Walks the typed objects behind a tBaK signature, where a type byte is followed by a three-byte
 * size. The stream info object supplies sample rate, sample size, channels and length through
 * bitsAt, and the encoder info object adds a version to the codec name. The walk stops at the end
 * object or at the limit, and a stream without stream info is refused.
 */
#include "libtagging/plain/takcodecio.h"

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libcore/text/latin1textcodec.h"
#include "libtagging/plain/codecheaderrules.h"

namespace {

enum ObjectType { EndOfObjects = 0, StreamInfo = 1, EncoderInfo = 4 };

// count bits from bit position first, bit 0 being the lowest bit of byte 0.
quint64 bitsAt(const QByteArray &data, int first, int count)
{
    quint64 value = 0;
    // The caller must make sure that data reaches bit first + count - 1. With first at 14, the
    // lowest bit of the result comes from bit 6 of byte 1.
    for (int i = 0; i < count; ++i) {
        const int bit = first + i;
        if (uchar(data.at(bit / 8)) & (1u << (bit % 8)))
            value |= quint64(1) << i;
    }
    return value;
}

} // namespace

TakCodecIo *TakCodecIo::instance()
{
    static TakCodecIo *const io = new TakCodecIo();
    return io;
}

AudioProperties TakCodecIo::readAudioProperties(IoStream *stream, qint64 audioSize)
{
    AudioProperties properties =
        CodecHeaderRules::start(stream, audioSize, AudioCodec::Tak, QStringLiteral("TAK"),
                                QStringLiteral("TAK lossless audio compressor"));
    properties.bitrateType = BitrateType::Variable;
    properties.compression = CompressionType::Lossless;

    const qint64 limit = stream->pos() + qMax<qint64>(0, audioSize);
    if (stream->readText(Latin1TextCodec::instance(), TextLengthPrefix::None, 4, 4) != QLatin1String("tBaK"))
        throw Exception(NotTak, {stream->displayName()});

    bool streamInfoSeen = false;
    while (stream->pos() < limit) {
        const int type = stream->readByte() & 0x7F;
        // Tested before the size, which is not read for the end object.
        if (type == EndOfObjects)
            break;
        const int size = int(stream->readUInt32(false, 3));
        if (type == StreamInfo) {
            // The fields below reach up to bit 78, so at least ten bytes are needed.
            if (size <= 9)
                throw Exception(StreamInfoTooSmall, {stream->displayName(), size, 1});
            const QByteArray data = stream->readBytes(size);
            const quint64 samples = bitsAt(data, 14, 35);
            // The rate is stored less 6000: a field of 38100 means 44100 Hz.
            properties.sampleRate = int(bitsAt(data, 52, 18)) + 6000;
            properties.bitsPerSample = int(bitsAt(data, 70, 5)) + 8;
            // Four bits of channels; bit 79 flags an extension with the channel layout.
            properties.channels = int(bitsAt(data, 75, 4)) + 1;
            // The walk goes on after this, since encoder info may still follow.
            CodecHeaderRules::setDurationAndBitrate(properties, samples);
            streamInfoSeen = true;
        } else if (type == EncoderInfo) {
            if (size <= 2)
                throw Exception(EncoderInfoTooSmall, {stream->displayName(), size, 4});
            const QByteArray data = stream->readBytes(size);
            // The version is stored lowest part first: the bytes 0, 3, 2 give 2.3.0.
            properties.codecFullName += QStringLiteral(" %1.%2.%3")
                                            .arg(uchar(data.at(2)))
                                            .arg(uchar(data.at(1)))
                                            .arg(uchar(data.at(0)));
        } else {
            stream->seek(stream->pos() + size);
        }
    }
    if (!streamInfoSeen)
        throw Exception(NoStreamInfo, {stream->displayName()});
    return properties;
}
