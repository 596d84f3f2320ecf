// Audio properties of RIFF/WAVE files, from the "fmt " and "data" chunks.

#include "libtagging/riff/riffstreamio.h"

#include <QtEndian>

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libtagging/plain/codecheaderrules.h"
#include "libtagging/plain/mpegcodecio.h"

using CodecHeaderRules::clampToInt;

// Takes the first "fmt " and "data" children of the first top-level chunk, then chooses by format
// code: PCM is computed from the sample layout, MPEG audio goes to its own reader, other codes get
// figures from the byte rate. Missing chunks or a short "fmt " payload raise an exception.
AudioProperties RiffStreamIo::readAudioProperties(IoStream *stream, ICodecIo *)
{
    QObject local;
    const qint64 start = stream->pos();
    const bool littleEndian = checkHeader(stream);
    const bool bigEndian = !littleEndian;
    // checkHeader() has moved past the header, while the chunk parser must start at the
    // container's own id.
    stream->seek(start);
    const QList<RiffChunk *> chunks = parseChunks(stream, stream->size() - start, littleEndian, &local);
    if (chunks.isEmpty() || chunks.first()->children.isEmpty())
        throw Exception(NoChunksForProperties, {stream->displayName()});
    const QList<IffChunk *> &children = chunks.first()->children;

    qint64 audioSize = 0;
    qint64 audioStart = 0;
    bool cutShort = false;
    const IffChunk *format = nullptr;
    for (const IffChunk *chunk : children) {
        // Once a "data" chunk is taken audioStart is at least 8, so 0 means none yet and later
        // ones are passed over.
        if (chunk->id == QLatin1String("data") && audioStart == 0) {
            audioSize = chunk->dataSize;
            audioStart = chunk->offset + 8;
            // A chunk that declares more than the file holds was cut short.
            const QByteArray declared = stream->readBytesAt(chunk->offset + 4, 4);
            if (declared.size() == 4) {
                const quint32 size = bigEndian ? qFromBigEndian<quint32>(declared.constData())
                                               : qFromLittleEndian<quint32>(declared.constData());
                // With the chunk at 36 the payload starts at 44; 1000 declared bytes end at 1044,
                // past the end of an 844-byte file.
                cutShort = audioStart + qint64(size) > stream->size();
            }
        } else if (chunk->id == QLatin1String("fmt ") && !format) {
            format = chunk;
        }
    }
    if (!format)
        throw Exception(NoFormatChunk, {stream->displayName()});
    if (format->data.size() < 16)
        throw Exception(FormatChunkTooShort, {stream->displayName()});

    IoStream fmt(format->data, QIODevice::ReadOnly);
    const quint16 formatCode = fmt.readUInt16(bigEndian);
    AudioProperties properties;
    properties.valid = true;

    if (formatCode == 1) {
        properties.fileSize = stream->size();
        properties.audioSize = audioSize;
        properties.codec = AudioCodec::Pcm;
        properties.codecName = QStringLiteral("PCM");
        properties.codecFullName = QStringLiteral("Pulse Code Modulation");
        properties.bitrateType = BitrateType::Constant;
        properties.compression = CompressionType::Lossless;
        properties.channels = fmt.readUInt16(bigEndian);
        properties.sampleRate = clampToInt(fmt.readUInt32(bigEndian));
        // Skips the byte rate and block alignment; the field read next ends at byte 16, hence the
        // length check above.
        fmt.seek(14);
        properties.bitsPerSample = fmt.readUInt16(bigEndian);
        const qint64 frameBits = qint64(properties.bitsPerSample) * properties.channels;
        // 176400 bytes of 16-bit stereo are 1411200 bits, at 32 bits a frame 44100 frames. A zero
        // sample size or channel count gives 0 frames instead of a division by zero.
        const quint64 frames = frameBits != 0 ? quint64(audioSize) * 8 / quint64(frameBits) : 0;
        CodecHeaderRules::setDurationAndBitrate(properties, frames);
    } else if (formatCode == 0x50 || formatCode == 0x55) {
        stream->seek(audioStart);
        // Replaces the whole object, so container and cutShort must be set after the branches.
        properties = MpegCodecIo::instance()->readAudioProperties(stream, audioSize);
    } else {
        properties.channels = fmt.readUInt16(bigEndian);
        properties.sampleRate = clampToInt(fmt.readUInt32(bigEndian));
        const quint32 bytesPerSecond = fmt.readUInt32(bigEndian);
        properties.fileSize = stream->size();
        properties.audioSize = audioSize;
        if (bytesPerSecond != 0) {
            properties.bitrate = clampToInt(double(bytesPerSecond) * 8);
            // In milliseconds: 1764000 bytes at 176400 bytes per second are 14112000 bits over
            // 1411.2 bits per millisecond, so 10000.
            properties.duration = clampToInt(double(audioSize) * 8 / (double(properties.bitrate) / 1000.0));
        }
    }
    properties.container = AudioContainer::Riff;
    properties.cutShort = cutShort;
    return properties;
}
