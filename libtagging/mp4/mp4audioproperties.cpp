// Mp4StreamIo: the audio properties of the first audio track.

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libtagging/mp4/mp4box.h"
#include "libtagging/mp4/mp4streamio.h"

#include <QtEndian>

namespace {

// Reads without a bounds check, so the caller must first make sure that four bytes exist at
// offset, as trackDuration does by testing the payload size.
quint32 bigEndian32(const QByteArray &data, int offset)
{
    return qFromBigEndian<quint32>(data.constData() + offset);
}

// A descriptor length: up to four bytes of seven bits each.
void skipDescriptorLength(IoStream &stream)
{
    // The high bit of each byte says that another one follows, so 0x22 alone and 0x80 0x80 0x80
    // 0x22 give the same length. The value is dropped, as the fields behind it are read one by
    // one.
    for (int i = 0; i < 4; ++i) {
        if (!(stream.readByte() & 0x80))
            break;
    }
}

// Takes the channel count and sample rate from the fixed part of the sample entry. The rate is a
// 16.16 fixed-point number of which only the whole part is read: bytes AC 44 00 00 give 44100.
// That part ends at 65535, so higher rates can only come from the decoder configuration in
// readEsds. A shorter entry leaves both fields as they were.
void readSampleEntry(const Mp4Box *entry, AudioProperties &properties)
{
    if (entry->data.size() >= 26) {
        properties.channels = qFromBigEndian<quint16>(entry->data.constData() + 16);
        properties.sampleRate = qFromBigEndian<quint16>(entry->data.constData() + 24);
    }
}

// Walks the descriptors of an "esds" payload in their stored order. Nothing here is found by
// offset, so each optional field has to be skipped exactly or everything behind it is misread.
// What it finds replaces the values of readSampleEntry.
void readEsds(IoStream &stream, AudioProperties &properties)
{
    // The payload begins with four bytes of version and flags.
    stream.seek(4);
    stream.readByte(); // ES descriptor tag
    skipDescriptorLength(stream);
    stream.readUInt16(true); // ES_ID
    // The three top bits announce optional fields, stored in this order: a two-byte stream ID, a
    // URL behind its length byte, and a two-byte clock stream ID.
    const uchar flags = stream.readByte();
    if (flags & 0x80)
        stream.readBytes(2);
    if (flags & 0x40)
        stream.readBytes(stream.readByte());
    if (flags & 0x20)
        stream.readBytes(2);
    stream.readByte(); // decoder config descriptor tag
    skipDescriptorLength(stream);
    stream.readBytes(5); // object type, stream type, buffer size
    const quint32 maximum = stream.readUInt32(true);
    const quint32 average = stream.readUInt32(true);
    // The field is unsigned; without the limit a value above 2147483647 would turn negative as an
    // int.
    properties.bitrate = int(qMin<quint32>(average, std::numeric_limits<int>::max()));
    // Equal, known rates give 0 and an unknown average gives 1; with a maximum of 256000 and an
    // average of 128000 the type keeps its initial value. An average of 0 also leaves the bitrate
    // at 0, which makes audioPropertiesOf estimate it.
    if (maximum != 0 && maximum == average)
        properties.bitrateType = 0;
    else if (average == 0)
        properties.bitrateType = 1;
    // Tag 5 marks the decoder's own configuration. Without it the channels and rate of the sample
    // entry stand, and no codec name is set.
    if (stream.pos() >= stream.size() || stream.readByte() != 5)
        return;
    skipDescriptorLength(stream);
    // Fields from here on do not end at byte borders, so they are addressed by a bit position that
    // has to move on with each read. Bytes 12 10 split into 00010, 0100 and 0010: object type 2,
    // frequency index 4, channel configuration 2.
    qint64 bit = stream.pos() * 8;
    int objectType = int(stream.readBits(bit, 5));
    // 31 is an escape: six more bits follow and count from 32, so a following 10 means type 42.
    if (objectType == 31)
        objectType = 32 + int(stream.readBits(bit, 6));
    const int frequencyIndex = int(stream.readBits(bit, 4));
    // Index 15 means that the rate itself follows in 24 bits. Indexes 13 and 14 stand for no rate
    // and leave the one of the sample entry.
    if (frequencyIndex == 15)
        properties.sampleRate = int(stream.readBits(bit, 24));
    else if (frequencyIndex <= 12)
        properties.sampleRate = Mp4StreamIo::mpeg4SamplingFrequencies().at(frequencyIndex);
    const int channelConfiguration = int(stream.readBits(bit, 4));
    // Configuration 7 is the one whose number is not its channel count: it means 7.1, eight
    // channels.
    properties.channels = channelConfiguration == 7 ? 8 : channelConfiguration;

    // Both name lists have 46 entries, 0 to 45, while an escaped type can reach 95; at() must not
    // be called beyond the end.
    if (objectType < 46) {
        properties.codecName = Mp4StreamIo::audioObjectTypeShortNames().at(objectType);
        properties.codecFullName = Mp4StreamIo::audioObjectTypeLongNames().at(objectType);
    }
    // These are exactly the types whose short name is "AAC"; a change to one list needs the same
    // change here. Other types get their names but keep the initial codec and compression.
    if ((objectType >= 1 && objectType <= 6) || (objectType >= 17 && objectType <= 20) || objectType == 23
        || objectType == 39) {
        properties.codec = 5;
        properties.compression = 0;
    }
}

// The duration in milliseconds, from the media header if it gives one, else summed from the sample
// time table. Returns 0 when neither yields a value.
qint64 trackDuration(const Mp4Box *mdia, int sampleRate)
{
    qint64 duration = 0;
    const QList<Mp4Box *> headers = Mp4StreamIo::findBoxes(mdia, QStringLiteral("mdhd"));
    if (!headers.isEmpty()) {
        const QByteArray &d = headers.first()->data;
        quint32 timeScale = 0;
        quint64 units = 0;
        // Version 0 has 32-bit times, which puts the time scale at 12 and the duration at 16.
        // Version 1 widens both dates and the duration to 64 bits, which moves them to 20 and 24.
        if (!d.isEmpty() && d.at(0) == 0 && d.size() >= 20) {
            timeScale = bigEndian32(d, 12);
            units = bigEndian32(d, 16);
        } else if (!d.isEmpty() && d.at(0) == 1 && d.size() >= 32) {
            timeScale = bigEndian32(d, 20);
            units = qFromBigEndian<quint64>(d.constData() + 24);
        }
        // 441000 units at a time scale of 44100 give 441000 / 44.1 = 10000 ms. A time scale of 0
        // skips the division and leads to the table below.
        if (timeScale != 0)
            duration = qint64(double(units) / (timeScale / 1000.0));
    }
    if (duration != 0)
        return duration;
    const QList<Mp4Box *> tables = Mp4StreamIo::findBoxes(mdia, QStringLiteral("minf.stbl.stts"));
    if (tables.isEmpty() || sampleRate == 0 || tables.first()->data.size() <= 7)
        return 0;
    const QByteArray &d = tables.first()->data;
    const quint32 count = bigEndian32(d, 4);
    // Computed in 64 bits, since a large count times 8 would wrap in 32 bits and pass the test. It
    // is what keeps the reads in the loop inside the data.
    if (qint64(d.size()) < 8 + qint64(count) * 8)
        return 0;
    quint64 units = 0;
    for (quint32 i = 0; i < count; ++i) {
        const quint64 samples = bigEndian32(d, 8 + i * 8);
        const quint64 delta = bigEndian32(d, 12 + i * 8);
        // An entry of 100 samples with delta 1024 adds 102400 units, 2321 ms at 44100 Hz. A delta
        // of 0 counts one unit per sample.
        units += delta == 0 ? samples : samples * delta;
    }
    return qint64(double(units) / (sampleRate / 1000.0));
}

} // namespace

namespace {

// The properties measured from the tree a read of tags parsed, kept for the measurement that
// follows on the same opening of the file (bytes no one could have changed in between).
struct RememberedProperties {
    // 0 stands for nothing remembered; a stream whose own id is 0 is never matched.
    quint64 openingId = 0;
    qint64 start = -1;
    AudioProperties properties;
};
// One result per thread, so no lock is needed, but a measurement on another thread than the tag
// read parses the file again.
thread_local RememberedProperties lastProperties;

} // namespace

// Hands out the remembered result if the stream has the same opening and stands at the same start,
// else parses the file. The position is taken first because parsing moves it.
AudioProperties Mp4StreamIo::readAudioProperties(IoStream *stream, ICodecIo *)
{
    const qint64 start = stream->pos();
    if (lastProperties.openingId != 0 && lastProperties.openingId == stream->openingId()
        && lastProperties.start == start) {
        const AudioProperties properties = lastProperties.properties;
        // A remembered result serves once. It is copied out before, as this wipes it.
        lastProperties = {};
        return properties;
    }
    QObject local;
    return audioPropertiesOf(stream, parseFile(stream, &local));
}

void Mp4StreamIo::rememberAudioProperties(IoStream *stream, qint64 start, const Mp4Box *root)
{
    // Cleared first, so that neither a stream without an id nor a failed measurement leaves an
    // older result behind.
    lastProperties = {};
    if (stream->openingId() == 0)
        return;
    try {
        lastProperties = {stream->openingId(), start, audioPropertiesOf(stream, root)};
    } catch (const Exception &) {
        // Measured again when asked for, which reports the failure.
    }
}

// Describes the first track that has a known audio sample entry and ignores later ones. A movie
// without such a track still gives valid properties, with sizes but no duration.
AudioProperties Mp4StreamIo::audioPropertiesOf(IoStream *stream, const Mp4Box *root)
{
    // Without the movie box nothing says where the audio lies or how it is coded: no audio.
    if (findBoxes(root, QStringLiteral("moov")).isEmpty())
        throw Exception(NoMovieBoxForAudio, {stream->displayName()});
    AudioProperties properties;
    properties.valid = true;
    properties.container = 2;

    for (const Mp4Box *mdia : findBoxes(root, QStringLiteral("moov.trak.mdia"))) {
        const QList<Mp4Box *> descriptions = findBoxes(mdia, QStringLiteral("minf.stbl.stsd"));
        if (descriptions.isEmpty())
            continue;
        const Mp4Box *entry = nullptr;
        for (const Mp4Box *child : descriptions.first()->children) {
            if (child->type == QLatin1String("mp4a") || child->type == QLatin1String("drms")
                || child->type == QLatin1String("alac")) {
                entry = child;
                break;
            }
        }
        if (!entry)
            continue;
        // Must come before readEsds, which refines these values, and before trackDuration, which
        // may need the sample rate.
        readSampleEntry(entry, properties);
        if (entry->type == QLatin1String("alac")) {
            properties.codecName = QStringLiteral("ALAC");
            properties.codecFullName = QStringLiteral("Apple Lossless Audio Codec");
            properties.codec = 6;
            properties.compression = 1;
        } else if (!entry->children.isEmpty() && entry->children.first()->type == QLatin1String("esds")) {
            // A stream of its own over the payload, so that positions in readEsds count from the
            // start of the box.
            IoStream esds(entry->children.first()->data, QIODevice::ReadOnly);
            esds.setName(stream->name());
            readEsds(esds, properties);
        }
        properties.duration =
            int(qMin<qint64>(trackDuration(mdia, properties.sampleRate), std::numeric_limits<int>::max()));
        break;
    }

    properties.fileSize = stream->size();
    // Whole boxes are added, headers and the data of other tracks included, so the bitrate derived
    // below is an estimate.
    for (const Mp4Box *media : findBoxes(root, QStringLiteral("mdat")))
        properties.audioSize += media->size;
    // Only where the descriptors gave no average: 4000000 bytes in 250000 ms make 32000000 bits /
    // 250 s = 128000 bits per second.
    if (properties.bitrate == 0 && properties.duration != 0)
        properties.bitrate = int(qMin<double>(properties.audioSize * 8.0 / (properties.duration / 1000.0),
                                              std::numeric_limits<int>::max()));
    return properties;
}

QStringList Mp4StreamIo::audioObjectTypeShortNames()
{
    // Indexed by audio object type. Numbers without a name keep an empty entry, as leaving one out
    // would shift all names behind it.
    static const QStringList names = {QString(),
                                      "AAC",
                                      "AAC",
                                      "AAC",
                                      "AAC",
                                      "AAC",
                                      "AAC",
                                      "TwinVQ",
                                      "CELP",
                                      "HVXC",
                                      QString(),
                                      QString(),
                                      "TTSI",
                                      "Main Synthesis",
                                      "Wavetable Synthesis",
                                      "General MIDI",
                                      "Algorithmic Synthesis and Audio Effects",
                                      "AAC",
                                      "AAC",
                                      "AAC",
                                      "AAC",
                                      "TwinVQ",
                                      "BSAC",
                                      "AAC",
                                      "CELP",
                                      "HVXC",
                                      "HILN",
                                      "Parametric",
                                      "SSC",
                                      "PS",
                                      "SAC",
                                      QString(),
                                      "MP1",
                                      "MP2",
                                      "MP3",
                                      "DST",
                                      "ALS",
                                      "SLS",
                                      "SLS",
                                      "AAC",
                                      "SMR",
                                      "SMR",
                                      "USAC",
                                      "SAOC",
                                      QString(),
                                      "USAC"};
    return names;
}

QStringList Mp4StreamIo::audioObjectTypeLongNames()
{
    // Must stay entry for entry in step with the short names: readEsds checks one bound for both
    // lists.
    static const QStringList names = {
        QString(),
        "Advanced Audio Coding Main",
        "Advanced Audio Coding Low Complexity",
        "Advanced Audio Coding Scalable Sample Rate",
        "Advanced Audio Coding Long Term Prediction",
        "Advanced Audio Coding High Efficiency",
        "Advanced Audio Coding Scalable",
        "Transform-domain Weighted Interleaved Vector Quantization",
        "Code Excited Linear Prediction",
        "Harmonic Vector Excitation Coding",
        QString(),
        QString(),
        "Text To Speech Interface",
        "Main Synthesis",
        "Wavetable Synthesis",
        "General Musical Instrument Digital Interface",
        "Algorithmic Synthesis and Audio Effects",
        "Error Resilient Advanced Audio Coding Low Complexity",
        "Error Resilient Advanced Audio Coding Scalable Sample Rate",
        "Error Resilient Advanced Audio Coding Long Term Prediction",
        "Error Resilient Advanced Audio Coding Scalable",
        "Error Resilient Transform-domain Weighted Interleaved Vector Quantization",
        "Error Resilient Bit Sliced Arithmetic Coding",
        "Error Resilient Advanced Audio Coding Low Delay",
        "Error Resilient Code Excited Linear Prediction",
        "Error Resilient Harmonic Vector Excitation Coding",
        "Error Resilient Harmonic and Individual Lines and Noise",
        "Error Resilient Parametric",
        "Sinusoidal Coding",
        "Parametric Stereo",
        "Spatial Audio Coding",
        QString(),
        "MPEG-1 Layer 1",
        "MPEG-1 Layer 2",
        "MPEG-1 Layer 3",
        "Direct Stream Transfer",
        "Audio Lossless Coding",
        "Scalable Lossless Coding",
        "Scalable Lossless Coding non-core",
        "Error Resilient Advanced Audio Coding Enhanced Low Delay",
        "Symbolic Music Representation Simple",
        "Symbolic Music Representation Main",
        "Unified Speech and Audio Coding",
        "Spatial Audio Object Coding",
        QString(),
        "Unified Speech and Audio Coding"};
    return names;
}
