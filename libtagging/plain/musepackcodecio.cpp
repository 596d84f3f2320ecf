/*
 * Reads sample rate, channel count and length from a Musepack stream, starting at the current
 * position. The first four bytes choose the path: MPCK leads to a walk over packets until the SH
 * packet turns up, and anything else is read again as the fixed MP+ header. Both paths end in one
 * sample count, which is used to set duration and bitrate.
 */
#include "libtagging/plain/musepackcodecio.h"

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libcore/text/latin1textcodec.h"
#include "libtagging/plain/codecheaderrules.h"

// The position in the table is the index stored in the stream, so the order must not change.
const int MusePackCodecIo::sampleRates[4] = {44100, 48000, 37800, 32000};

namespace {

int rateOfIndex(int index)
{
    // The SH packet stores a 3-bit index, so 4 to 7 can occur; they give 0 instead of reading past
    // the table.
    return index < 4 ? MusePackCodecIo::sampleRates[index] : 0;
}

} // namespace

MusePackCodecIo *MusePackCodecIo::instance()
{
    static MusePackCodecIo *const io = new MusePackCodecIo();
    return io;
}

quint64 MusePackCodecIo::readPacketSize(IoStream *stream, int *length)
{
    const qint64 start = stream->pos();
    quint64 value = 0;
    for (int i = 1; i <= 10; ++i) {
        const uchar byte = stream->readByte();
        // The shift by 7 below would push out the top seven bits, so a value that uses them is
        // refused first. The bytes 0x81 0x00 give 1, then 1 << 7 | 0 = 128, with a length of 2.
        if (value >> 57)
            throw Exception(DamagedPacketSize, {stream->displayName(), start});
        value = value << 7 | (byte & 0x7F);
        if (!(byte & 0x80)) {
            if (length)
                *length = i;
            return value;
        }
    }
    throw Exception(DamagedPacketSize, {stream->displayName(), start});
}

AudioProperties MusePackCodecIo::readAudioProperties(IoStream *stream, qint64 audioSize)
{
    AudioProperties properties = CodecHeaderRules::start(
        stream, audioSize, AudioCodec::Musepack, QStringLiteral("MusePack"), QStringLiteral("MusePack"));
    properties.bitrateType = BitrateType::Variable;
    properties.compression = CompressionType::Lossy;

    const qint64 audioStart = stream->pos();
    const qint64 limit = audioStart + qMax<qint64>(0, audioSize);
    quint64 samples = 0;
    if (stream->readText(Latin1TextCodec::instance(), TextLengthPrefix::None, 4, 4)
        == QLatin1String("MPCK")) {
        while (stream->pos() < limit) {
            const qint64 packetStart = stream->pos();
            const QByteArray key = stream->readBytes(2);
            int sizeLength = 0;
            const quint64 size = readPacketSize(stream, &sizeLength);
            // The size counts the key and itself: anything shorter would never move on.
            if (size < quint64(2 + sizeLength))
                throw Exception(DamagedPacketSize, {stream->displayName(), packetStart});
            if (key == "SH") {
                stream->readBytes(5);
                samples = readPacketSize(stream);
                readPacketSize(stream);
                properties.sampleRate = rateOfIndex(stream->readByte() >> 5);
                properties.channels = (stream->readByte() >> 4) + 1;
                break;
            }
            // Compared unsigned before the cast below, so a huge size cannot become a negative
            // offset. Stopping here without an SH packet leaves samples at 0.
            if (size >= quint64(limit - packetStart))
                break;
            stream->seek(packetStart + qint64(size));
        }
    } else {
        // The test above has consumed four bytes, and this signature is only three long.
        stream->seek(audioStart);
        if (stream->readText(Latin1TextCodec::instance(), TextLengthPrefix::None, 3, 3)
            != QLatin1String("MP+"))
            throw Exception(NotMusePack, {stream->displayName(), -1});
        const QByteArray header = stream->readBytes(20); // bytes 3 to 22
        const int version = uchar(header.at(0)) & 0x0F;
        if (version != 7)
            throw Exception(UnsupportedVersion, {stream->displayName(), version});
        const quint32 frames = uchar(header.at(1)) | quint32(uchar(header.at(2))) << 8
            | quint32(uchar(header.at(3))) << 16 | quint32(uchar(header.at(4))) << 24;
        properties.sampleRate = rateOfIndex(uchar(header.at(7)) & 3);
        const quint32 lastFrameSamples =
            (uchar(header.at(18)) >> 4) | (quint32(uchar(header.at(19)) & 0x7F) << 4);
        properties.channels = 2;
        // With no frames, frames - 1 would wrap around. Ten frames with 1000 samples in the last
        // give 9 * 1152 + 1000 = 11368, less 481 is 10887; totals below 481 become 0 for the same
        // reason.
        if (frames != 0) {
            const quint64 n = quint64(frames - 1) * 1152 + lastFrameSamples;
            samples = n < 481 ? 0 : n - 481;
        }
    }
    CodecHeaderRules::setDurationAndBitrate(properties, samples);
    return properties;
}
