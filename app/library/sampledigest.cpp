/*
 * Works out a digest of a file's samples from its container layout, without decoding. The bytes in
 * front of the two audio ranges select the FLAC, WAV or AIFF path. For FLAC the MD5 is copied from
 * the stream information once the frames have been walked and checked; for WAV and AIFF the stored
 * samples are brought to the common layout and hashed. The helpers share one open file and seek
 * before they read, so none relies on the position another left. A failed check on the chosen path
 * ends in no digest.
 */
#include "app/library/sampledigest.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

#include <algorithm>

#include <array>

#include "libcore/io/regularfile.h"

namespace {

using Ranges = QList<std::pair<qint64, qint64>>;

constexpr qint64 BlockSize = 1 << 20;

// Bytes of a file by offset, read a block at a time; -1 past what can be read.
class ByteReader
{
public:
    explicit ByteReader(QFile &file)
        : m_file(file)
    {
    }
    int at(qint64 offset)
    {
        // A block begins at the offset asked for, not at a multiple of the block size. When a
        // header check has read past the block's end, going back to an earlier byte loads a block
        // again from there.
        if (offset < m_start || offset >= m_start + m_block.size()) {
            if (offset < 0 || !m_file.seek(offset))
                return -1;
            m_block = m_file.read(BlockSize);
            m_start = offset;
            if (m_block.isEmpty())
                return -1;
        }
        // The cast keeps bytes from 0x80 up positive, so that they cannot be mistaken for the -1
        // of a failed read.
        return quint8(m_block.at(offset - m_start));
    }
    // Gives the whole count or an empty array, never a part. It bypasses the cached block, which
    // stays valid because at() seeks for itself before it loads.
    QByteArray bytes(qint64 offset, qint64 count)
    {
        QByteArray result;
        if (count < 0 || count > 64 || !m_file.seek(offset))
            return result;
        result = m_file.read(count);
        return result.size() == count ? result : QByteArray();
    }

private:
    QFile &m_file;
    qint64 m_start = 0;
    QByteArray m_block;
};

// Each entry is the checksum of its index as a single byte, highest bit first, starting from zero.
// Index 1 is shifted seven times to 0x80, and the eighth step leaves 0x07.
std::array<quint8, 256> crc8Table()
{
    std::array<quint8, 256> table{};
    for (int i = 0; i < 256; ++i) {
        quint8 crc = quint8(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = quint8((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
        table[size_t(i)] = crc;
    }
    return table;
}

// The index starts in the upper byte, since the checksum is worked from its highest bit: index 1
// starts as 0x0100, reaches 0x8000 and ends as 0x8005.
std::array<quint16, 256> crc16Table()
{
    std::array<quint16, 256> table{};
    for (int i = 0; i < 256; ++i) {
        quint16 crc = quint16(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = quint16((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
        table[size_t(i)] = crc;
    }
    return table;
}

// The length covers the header with its CRC-8 byte. The number counts frames when the block size
// is fixed, and is the first sample's position when it is variable.
struct FrameHeader {
    qint64 length = 0;
    qint64 number = 0;
    qint64 blockSize = 0;
    bool variable = false;
};

// The FLAC frame header at the offset, checked by its CRC-8 and against the stream
// information; nothing when none stands there.
std::optional<FrameHeader> frameHeader(ByteReader &reader, qint64 at, qint64 end, const SampleDigest &info)
{
    static const std::array<quint8, 256> crc8 = crc8Table();
    // Six bytes is the shortest header: four fixed ones, one for the number and the CRC-8.
    if (end - at < 6)
        return std::nullopt;
    const int b0 = reader.at(at);
    const int b1 = reader.at(at + 1);
    const int b2 = reader.at(at + 2);
    const int b3 = reader.at(at + 3);
    if (b0 != 0xFF || b1 < 0 || (b1 & 0xFE) != 0xF8 || b2 < 0 || b3 < 0 || (b3 & 1) != 0)
        return std::nullopt;
    FrameHeader header;
    header.variable = (b1 & 1) != 0;
    const int blockCode = b2 >> 4;
    const int rateCode = b2 & 0x0F;
    const int channelCode = b3 >> 4;
    const int sizeCode = (b3 >> 1) & 7;
    // These codes are reserved or invalid in FLAC; refusing them weeds out sync patterns that turn
    // up by chance inside compressed data.
    if (blockCode == 0 || rateCode == 15 || channelCode > 10 || sizeCode == 3)
        return std::nullopt;
    // Codes 8 to 10 are the stereo modes that store a side channel, so they count as two channels.
    // A size code of 0 refers to the stream information and therefore cannot contradict it.
    const int channels = channelCode < 8 ? channelCode + 1 : 2;
    static const int sizes[] = {0, 8, 12, 0, 16, 20, 24, 32};
    if (channels != info.channels || (sizeCode != 0 && sizes[sizeCode] != info.bitsPerSample))
        return std::nullopt;
    // The frame or sample number, coded as UTF-8 is.
    qint64 position = at + 4;
    const int first = reader.at(position++);
    if (first < 0 || (first & 0xC0) == 0x80 || first == 0xFF)
        return std::nullopt;
    int more = 0;
    // The leading one bits count the bytes of the number. For 0xC2 0x80, more is 2, the first byte
    // leaves 2, and (2 << 6) | 0 gives 128.
    while (more < 7 && (first & (0x80 >> more)))
        ++more;
    qint64 number = more == 0 ? first : first & (0x7F >> more);
    for (int i = 1; i < more; ++i) {
        const int next = reader.at(position++);
        if (next < 0 || (next & 0xC0) != 0x80)
            return std::nullopt;
        number = (number << 6) | (next & 0x3F);
    }
    header.number = number;
    if (blockCode == 1)
        header.blockSize = 192;
    else if (blockCode <= 5)
        header.blockSize = qint64(576) << (blockCode - 2);
    else if (blockCode >= 8)
        header.blockSize = qint64(256) << (blockCode - 8);
    // Codes 6 and 7 put the block size minus one after the number, in one or two bytes: 0x0F 0xFF
    // gives 4095 + 1 = 4096.
    if (blockCode == 6 || blockCode == 7) {
        const int high = reader.at(position++);
        const int low = blockCode == 7 ? reader.at(position++) : 0;
        if (high < 0 || low < 0)
            return std::nullopt;
        header.blockSize = (blockCode == 7 ? (high << 8) | low : high) + 1;
    }
    // An explicit sample rate is skipped without being compared, but its bytes must be stepped
    // over to find the CRC-8, which covers them too.
    position += rateCode == 12 ? 1 : (rateCode == 13 || rateCode == 14) ? 2 : 0;
    if (position >= end)
        return std::nullopt;
    quint8 crc = 0;
    for (qint64 i = at; i < position; ++i) {
        const int byte = reader.at(i);
        if (byte < 0)
            return std::nullopt;
        crc = crc8[size_t(crc ^ byte)];
    }
    if (reader.at(position) != crc)
        return std::nullopt;
    header.length = position + 1 - at;
    return header;
}

// Whether the frames from start to end are the whole stream: each frame whole by its CRC-16,
// numbered in order, and their samples as many as the stream information declares.
bool framesComplete(ByteReader &reader, qint64 start, qint64 end, const SampleDigest &info)
{
    static const std::array<quint16, 256> crc16 = crc16Table();
    qint64 frameIndex = 0;
    qint64 samples = 0;
    std::optional<FrameHeader> header = frameHeader(reader, start, end, info);
    if (!header || header->number != 0)
        return false;
    // The first frame settles whether block sizes vary; a later frame that differs fails the
    // stream, since the numbers would change their meaning.
    const bool variable = header->variable;
    qint64 at = start;
    while (true) {
        if (header->blockSize <= 0 || header->variable != variable
            || header->number != (variable ? samples : frameIndex))
            return false;
        // The frame ends where the checksum over it comes out zero and the next frame's header
        // follows; the last one at the end.
        quint16 crc = 0;
        qint64 next = -1;
        for (qint64 i = at; i < end; ++i) {
            const int byte = reader.at(i);
            if (byte < 0)
                return false;
            // A zero checksum can also occur by chance within a frame, so the next header must be
            // valid and carry the expected number as well. The + 3 leaves room for at least one
            // byte of data and the two of the CRC-16.
            if (crc == 0 && byte == 0xFF && i >= at + header->length + 3) {
                const std::optional<FrameHeader> following = frameHeader(reader, i, end, info);
                const qint64 expected = variable ? samples + header->blockSize : frameIndex + 1;
                if (following && following->number == expected) {
                    next = i;
                    samples += header->blockSize;
                    ++frameIndex;
                    header = following;
                    break;
                }
            }
            // The byte is added after the test, so at offset i the checksum covers the frame up to
            // i - 1.
            crc = quint16((crc << 8) ^ crc16[size_t(((crc >> 8) ^ byte) & 0xFF)]);
        }
        // No successor was found, so this must be the last frame, whose block is not yet in
        // samples: 10000 samples in blocks of 4096 end with 8192 + 1808. The count matters beside
        // the checksum, because intact frames run together also come out zero; after a gap in the
        // numbers it is the total that fails.
        if (next < 0)
            return crc == 0 && samples + header->blockSize == info.frames;
        at = next;
    }
}

std::optional<SampleDigest> flacDigest(QFile &file, const Ranges &audio)
{
    ByteReader reader(file);
    const auto &[infoStart, infoEnd] = audio.at(0);
    const auto &[framesStart, framesEnd] = audio.at(1);
    // The signature and the block header, four bytes each, stand directly before the stream
    // information, hence the 8.
    if (infoEnd - infoStart != 34 || reader.bytes(infoStart - 8, 4) != "fLaC")
        return std::nullopt;
    const QByteArray bytes = reader.bytes(infoStart, 34);
    if (bytes.size() != 34)
        return std::nullopt;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    SampleDigest info;
    // The fields are packed across byte borders. Bytes 0x0A 0xC4 0x42 0xF0 give 0xAC44 = 44100 Hz,
    // then 1 + 1 = 2 channels and 15 + 1 = 16 bits; the low half of the fourth byte begins the
    // 36-bit sample count.
    info.sampleRate = (data[10] << 12) | (data[11] << 4) | (data[12] >> 4);
    info.channels = ((data[12] >> 1) & 7) + 1;
    info.bitsPerSample = (((data[12] & 1) << 4) | (data[13] >> 4)) + 1;
    info.frames = (qint64(data[13] & 0x0F) << 32) | qFromBigEndian<quint32>(data + 14);
    info.md5 = bytes.mid(18, 16);
    // No MD5 (all zeros) or no count: the encoder gave no word on the samples.
    if (info.md5 == QByteArray(16, '\0') || info.frames == 0 || info.sampleRate == 0)
        return std::nullopt;
    if (!framesComplete(reader, framesStart, framesEnd, info))
        return std::nullopt;
    return info;
}

// The MD5 of count bytes of samples from the offset in the common layout: little-endian and
// signed; unsigned 8-bit samples (WAV's) are shifted to signed.
std::optional<QByteArray> samplesMd5(QFile &file, qint64 offset, qint64 count, int bytesPerSample,
                                     bool bigEndian, bool unsigned8)
{
    if (!file.seek(offset))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Rounded down to whole samples so that a byte swap never straddles two blocks: at 3 bytes per
    // sample the chunk is 1048575 bytes.
    const qint64 chunk = BlockSize - BlockSize % bytesPerSample;
    for (qint64 left = count; left > 0;) {
        QByteArray block = file.read(std::min(chunk, left));
        // An empty block means that the file ended before count bytes were read. A hash over fewer
        // samples than declared must not be returned.
        if (block.isEmpty() || block.size() % bytesPerSample != 0)
            return std::nullopt;
        char *bytes = block.data();
        if (unsigned8) {
            // Flipping the top bit moves the midpoint 0x80 to 0x00 and the lowest value 0x00 to
            // 0x80, which is -128 when signed.
            for (qsizetype i = 0; i < block.size(); ++i)
                bytes[i] = char(quint8(bytes[i]) ^ 0x80);
        } else if (bigEndian && bytesPerSample > 1) {
            for (qsizetype i = 0; i < block.size(); i += bytesPerSample)
                std::reverse(bytes + i, bytes + i + bytesPerSample);
        }
        hash.addData(block);
        left -= block.size();
    }
    return hash.result();
}

std::optional<SampleDigest> wavDigest(QFile &file, const Ranges &audio, const QByteArray &firstId)
{
    ByteReader reader(file);
    // The two chunks may come in either order; the id in front of the first range tells which is
    // which.
    const auto &format = firstId == "fmt " ? audio.at(0) : audio.at(1);
    const auto &samples = firstId == "fmt " ? audio.at(1) : audio.at(0);
    const qint64 formatSize = format.second - format.first;
    if (formatSize < 16)
        return std::nullopt;
    // RIFX stores every number, the samples included, big-endian; the format chunk's own size
    // tells which this is.
    const QByteArray sizeBytes = reader.bytes(format.first - 4, 4);
    if (sizeBytes.size() != 4)
        return std::nullopt;
    // A size of 16 is stored as 10 00 00 00 in little-endian order and as 00 00 00 10 in
    // big-endian order. A size that matches the range in neither order is refused.
    const bool bigEndian = qFromLittleEndian<quint32>(sizeBytes.constData()) != quint32(formatSize);
    if (bigEndian && qFromBigEndian<quint32>(sizeBytes.constData()) != quint32(formatSize))
        return std::nullopt;
    const QByteArray fmt = reader.bytes(format.first, std::min<qint64>(formatSize, 40));
    if (fmt.size() < 16)
        return std::nullopt;
    const auto *data = reinterpret_cast<const uchar *>(fmt.constData());
    const auto u16 = [&](int at) { return bigEndian ? qFromBigEndian<quint16>(data + at) : qFromLittleEndian<quint16>(data + at); };
    const auto u32 = [&](int at) { return bigEndian ? qFromBigEndian<quint32>(data + at) : qFromLittleEndian<quint32>(data + at); };
    const int tag = u16(0);
    const int channels = u16(2);
    const qint64 rate = u32(4);
    const int blockAlign = u16(12);
    const int bits = u16(14);
    if (tag == 0xFFFE) {
        // Extensible: integer PCM only, every bit of the container valid.
        static const QByteArray pcmGuidTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
        if (fmt.size() < 40 || u16(18) != bits || u16(24) != 1 || fmt.mid(26, 14) != pcmGuidTail)
            return std::nullopt;
    } else if (tag != 1) {
        return std::nullopt;
    }
    // The rate limit is the largest value that FLAC's 20-bit field holds. The block alignment must
    // leave no padding: 24-bit stereo needs exactly 6 bytes, since the hash takes the samples as
    // contiguous.
    if (channels <= 0 || rate <= 0 || rate > 0xFFFFF || bits % 8 != 0 || bits < 8 || bits > 32
        || blockAlign != channels * bits / 8)
        return std::nullopt;
    const qint64 length = samples.second - samples.first;
    if (length <= 0 || length % blockAlign != 0)
        return std::nullopt;
    const std::optional<QByteArray> md5 = samplesMd5(file, samples.first, length, bits / 8, bigEndian, bits == 8);
    if (!md5)
        return std::nullopt;
    // Frames count one sample for each channel: 176400 bytes of 16-bit stereo are 44100 frames.
    return SampleDigest{int(rate), channels, bits, length / blockAlign, *md5};
}

// An IEEE 754 extended-precision number, as AIFF gives its sample rate; 0 unless a whole
// number.
qint64 extendedToInteger(const uchar *data)
{
    // For 44100 the stored exponent is 16398, which gives 15, and the mantissa begins with 0xAC44.
    // The shift is then 48, and the bits below it would be the fraction, which must be zero.
    const int exponent = ((data[0] & 0x7F) << 8 | data[1]) - 16383;
    const quint64 mantissa = qFromBigEndian<quint64>(data + 2);
    if ((data[0] & 0x80) || exponent < 0 || exponent > 30)
        return 0;
    const int shift = 63 - exponent;
    if (mantissa & ((quint64(1) << shift) - 1))
        return 0;
    return qint64(mantissa >> shift);
}

std::optional<SampleDigest> aiffDigest(QFile &file, const Ranges &audio, const QByteArray &firstId)
{
    ByteReader reader(file);
    const auto &common = firstId == "COMM" ? audio.at(0) : audio.at(1);
    const auto &sound = firstId == "COMM" ? audio.at(1) : audio.at(0);
    const qint64 commonSize = common.second - common.first;
    if (commonSize < 18)
        return std::nullopt;
    const QByteArray comm = reader.bytes(common.first, std::min<qint64>(commonSize, 22));
    if (comm.size() < 18)
        return std::nullopt;
    const auto *data = reinterpret_cast<const uchar *>(comm.constData());
    const int channels = qFromBigEndian<quint16>(data);
    const qint64 frames = qFromBigEndian<quint32>(data + 2);
    const int bits = qFromBigEndian<quint16>(data + 6);
    const qint64 rate = extendedToInteger(data + 8);
    // AIFF-C: uncompressed big-endian ("NONE") or little-endian ("sowt") samples only.
    bool bigEndian = true;
    // A plain AIFF common chunk ends after 18 bytes, has no compression field and keeps the
    // big-endian default.
    if (comm.size() >= 22) {
        const QByteArray compression = comm.mid(18, 4);
        if (compression == "sowt")
            bigEndian = false;
        else if (compression != "NONE")
            return std::nullopt;
    }
    if (channels <= 0 || rate <= 0 || rate > 0xFFFFF || frames <= 0 || bits % 8 != 0 || bits < 8 || bits > 32)
        return std::nullopt;
    const QByteArray header = reader.bytes(sound.first, 8);
    if (header.size() != 8)
        return std::nullopt;
    // The sound chunk opens with eight bytes of its own, the first four giving an offset from
    // their end to the first sample.
    const qint64 offset = qFromBigEndian<quint32>(header.constData());
    // The length comes from the declared frame count, so bytes after the samples are left out of
    // the hash, while a chunk too short for them is refused. The product is formed in 64 bits and
    // cannot overflow with these field sizes.
    const qint64 length = frames * channels * (bits / 8);
    if (sound.first + 8 + offset + length > sound.second)
        return std::nullopt;
    // AIFF's 8-bit samples are already signed, so they are not shifted as WAV's are.
    const std::optional<QByteArray> md5 =
        samplesMd5(file, sound.first + 8 + offset, length, bits / 8, bigEndian, false);
    if (!md5)
        return std::nullopt;
    return SampleDigest{int(rate), channels, bits, frames, *md5};
}

} // namespace

std::optional<SampleDigest> SampleDigest::of(const QString &path, const Ranges &audio)
{
    // Both ranges need eight bytes in front of them, or the reads of the preceding ids would start
    // before the file.
    if (audio.size() != 2 || audio.at(0).first < 8 || audio.at(1).first < 8)
        return std::nullopt;
    for (const auto &[first, second] : audio) {
        if (second <= first)
            return std::nullopt;
    }
    RegularFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // What stands before each range: a chunk's id and size, or FLAC's signature and the
    // stream information's block header.
    ByteReader reader(file);
    const QByteArray before = reader.bytes(audio.at(0).first - 8, 8);
    const QByteArray beforeSecond = reader.bytes(audio.at(1).first - 8, 4);
    if (before.size() != 8 || beforeSecond.size() != 4)
        return std::nullopt;
    const QByteArray firstId = before.left(4);
    const QList<QByteArray> ids{firstId, beforeSecond};
    // The low seven bits are the block type, 0 for stream information; the top bit only marks the
    // last metadata block and is masked out.
    if (firstId == "fLaC" && (quint8(before.at(4)) & 0x7F) == 0)
        return flacDigest(file, audio);
    if (ids.contains("fmt ") && ids.contains("data"))
        return wavDigest(file, audio, firstId);
    if (ids.contains("COMM") && ids.contains("SSND"))
        return aiffDigest(file, audio, firstId);
    return std::nullopt;
}
