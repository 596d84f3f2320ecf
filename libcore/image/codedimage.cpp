#include "libcore/image/codedimage.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <zlib.h>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "libcore/image/filepicture.h"
#include "libcore/io/iostream.h"
#include "libcore/io/wholefile.h"
#include "libcore/log/exception.h"
#include "libcore/util/checksum.h"
#include "libcore/util/variants.h"

namespace {

// The pool in shards by the bytes' hash, each with its own lock: reader threads that share
// pictures at once rarely wait for one another, and no hash of a picture is taken under a lock.
struct DataPool {
    struct Shard {
        std::mutex mutex;
        std::unordered_multimap<size_t, QByteArray> arrays;
    };
    static constexpr size_t shardCount = 16;
    Shard shards[shardCount];

    Shard &shardOf(size_t hash) { return shards[hash % shardCount]; }
};

// The pool's key: the size and the bytes at both ends; a hit is still compared whole. A hash
// of every byte of a picture took as long as the rest of reading it.
size_t poolHash(const QByteArray &data)
{
    constexpr qsizetype edge = 4096;
    if (data.size() <= 2 * edge)
        return qHash(data);
    return qHashMulti(0, data.size(), qHash(QByteArrayView(data.constData(), edge)),
                      qHash(QByteArrayView(data.constData() + data.size() - edge, edge)));
}

DataPool &pool()
{
    static DataPool instance;
    return instance;
}

bool equalCodedImages(const void *a, const void *b)
{
    return *static_cast<const CodedImage *>(a) == *static_cast<const CodedImage *>(b);
}

[[maybe_unused]] const bool codedImageRegistered = [] {
    registerVariantComparator(qRegisterMetaType<CodedImage>("CodedImage"), equalCodedImages);
    return true;
}();

// Format names come as bytes that may carry a terminating zero.
QString formatName(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.constData(), qstrnlen(bytes.constData(), size_t(bytes.size())));
}

QStringList formatNames(const QList<QByteArray> &formats)
{
    QStringList names;
    names.reserve(formats.size());
    for (const QByteArray &format : formats)
        names.append(formatName(format));
    return names;
}

struct FormatNames {
    const char *format;
    const char *suffix;
    const char *mimeType;
    const char *code;
};

const FormatNames formatTable[] = {
    {"BMP", "bmp", "image/bmp", "BMP"},    {"GIF", "gif", "image/gif", "GIF"},
    {"ICO", "ico", "image/x-icon", "ICO"}, {"JPG", "jpg", "image/jpeg", "JPG"},
    {"JPEG", "jpg", "image/jpeg", "JPG"},  {"PNG", "png", "image/png", "PNG"},
    {"TIFF", "tif", "image/tiff", "TIF"},  {"WEBP", "webp", "image/webp", "WEBP"},
};

// The format that the first bytes of an image name, whether or not the rest decodes: a
// damaged picture keeps its type. Null for bytes of no format known here.
QString formatOfSignature(const QByteArray &data)
{
    const auto starts = [&data](const char *bytes, qsizetype size, qsizetype at = 0) {
        return data.size() >= at + size && std::memcmp(data.constData() + at, bytes, size_t(size)) == 0;
    };
    if (starts("\xFF\xD8\xFF", 3))
        return QStringLiteral("JPEG");
    if (starts("\x89PNG\r\n\x1A\n", 8))
        return QStringLiteral("PNG");
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return QStringLiteral("GIF");
    if (starts("RIFF", 4) && starts("WEBP", 4, 8))
        return QStringLiteral("WEBP");
    if (starts("II*\0", 4) || starts("MM\0*", 4))
        return QStringLiteral("TIFF");
    // BMP's two letters and ICO's four bytes say little: a file header must follow.
    if (starts("BM", 2) && data.size() >= 26)
        return QStringLiteral("BMP");
    if (starts("\0\0\1\0", 4) && data.size() >= 22 && data.at(4) | data.at(5))
        return QStringLiteral("ICO");
    return QString();
}

quint32 bigEndian(const uchar *p, int n)
{
    quint32 value = 0;
    for (int i = 0; i < n; ++i)
        value = value << 8 | p[i];
    return value;
}

// The pixel size a JPEG's frame header gives, read without a decoder: the markers are walked
// up to the first scan, and the frame must be one the decoder reads (baseline, extended or
// progressive, 8 bits, 1 to 10 components with sampling factors of 1 to 4). Invalid for any
// other layout, which the image reader then judges. `componentCount` gets the frame's count.
QSize jpegHeaderSize(const QByteArray &data, int *componentCount = nullptr)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype size = data.size();
    QSize frame;
    qsizetype at = 2;
    while (at < size) {
        if (bytes[at] != 0xFF)
            return QSize();
        while (at < size && bytes[at] == 0xFF)
            ++at;
        if (at >= size)
            return QSize();
        const uchar marker = bytes[at++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (marker == 0xD8 || marker == 0xD9 || at + 2 > size)
            return QSize();
        const qsizetype length = bigEndian(bytes + at, 2);
        if (length < 2 || at + length > size)
            return QSize();
        if (marker == 0xDA)
            return frame;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xCC) {
            const bool readable =
                marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
            if (!readable || frame.isValid() || length < 8)
                return QSize();
            const uchar *header = bytes + at + 2;
            const int height = int(bigEndian(header + 1, 2));
            const int width = int(bigEndian(header + 3, 2));
            const int components = header[5];
            if (header[0] != 8 || components < 1 || components > 10 || length != 8 + 3 * components
                || width < 1 || height < 1 || width > 65500 || height > 65500)
                return QSize();
            for (int c = 0; c < components; ++c) {
                const int h = header[6 + 3 * c + 1] >> 4;
                const int v = header[6 + 3 * c + 1] & 0x0F;
                if (h < 1 || h > 4 || v < 1 || v > 4)
                    return QSize();
            }
            frame = QSize(width, height);
            if (componentCount)
                *componentCount = components;
        }
        at += length;
    }
    return QSize();
}

// The pixel size of a PNG's header chunk, whose checksum must hold; invalid otherwise.
QSize pngHeaderSize(const QByteArray &data)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    if (data.size() < 8 + 25 || bigEndian(bytes + 8, 4) != 13 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return QSize();
    const uchar *header = bytes + 16;
    const quint32 width = bigEndian(header, 4);
    const quint32 height = bigEndian(header + 4, 4);
    const int depth = header[8];
    const int colour = header[9];
    const bool combination =
        (colour == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16))
        || (colour == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8))
        || ((colour == 2 || colour == 4 || colour == 6) && (depth == 8 || depth == 16));
    // The decoder refuses more than a million pixels a side by default.
    if (width < 1 || height < 1 || width > 1000000 || height > 1000000 || !combination || header[10] != 0
        || header[11] != 0 || header[12] > 1)
        return QSize();
    if (::crc32(0, bytes + 12, 17) != bigEndian(bytes + 29, 4))
        return QSize();
    return QSize(int(width), int(height));
}

QImage decodedBytes(const QByteArray &data)
{
    if (data.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.read();
}

const FormatNames *namesOf(const QString &format)
{
    for (const FormatNames &names : formatTable) {
        if (format == QLatin1String(names.format))
            return &names;
    }
    return nullptr;
}

} // namespace

CodedImage::CodedImage(const QString &path)
{
    try {
        m_data = readFile(path);
    } catch (const Exception &) {
        m_data.clear();
    }
    dataChanged();
}

CodedImage::CodedImage(const QByteArray &bytes)
    : m_data(bytes)
{
    dataChanged();
}

CodedImage::CodedImage(const QImage &image, const QString &newFormat, int newQuality)
    : format(newFormat),
      quality(newQuality)
{
    encode(image);
}

CodedImage::CodedImage(std::shared_ptr<FilePicture> picture)
    : m_file(std::move(picture))
{
    if (!m_file)
        return;
    const FilePicture::Properties &properties = m_file->properties();
    width = properties.width;
    height = properties.height;
    format = properties.format;
    quality = properties.quality;
    m_headDigest = properties.headDigest;
}

qsizetype CodedImage::size() const
{
    return m_file ? qsizetype(m_file->size()) : m_data.size();
}

quint64 CodedImage::digest() const
{
    return m_file ? m_file->digest() : m_digest;
}

QByteArray CodedImage::bytes() const
{
    return m_file ? m_file->bytes() : m_data;
}

bool CodedImage::operator==(const CodedImage &other) const
{
    if (m_file || other.m_file) {
        if (m_file == other.m_file)
            return true;
        if (size() != other.size() || m_headDigest != other.m_headDigest)
            return false;
        // Equal heads of equal size: the digests tell, made now of bytes not read before.
        const std::optional<quint64> mine = m_file ? m_file->digestIfReadable() : m_digest;
        const std::optional<quint64> others =
            other.m_file ? other.m_file->digestIfReadable() : other.m_digest;
        return mine && others && *mine == *others;
    }
    return m_digest == other.m_digest && sameBytes(m_data, other.m_data);
}

void CodedImage::setData(const QByteArray &bytes)
{
    m_data = bytes;
    dataChanged();
}

void CodedImage::setImage(const QImage &image, const QString &newFormat, int newQuality)
{
    format = newFormat;
    quality = newQuality;
    encode(image);
}

void CodedImage::setFormat(const QString &newFormat)
{
    const QImage pixels = decoded();
    format = newFormat;
    encode(pixels);
}

void CodedImage::setQuality(int newQuality)
{
    const QImage pixels = decoded();
    quality = newQuality;
    encode(pixels);
}

void CodedImage::convert(const QString &newFormat, int newQuality)
{
    const QImage pixels = decoded();
    format = newFormat;
    quality = newQuality;
    encode(pixels);
}

void CodedImage::encode(const QImage &image)
{
    m_data.clear();
    if (!image.isNull()) {
        try {
            IoStream stream(QIODevice::WriteOnly);
            const QByteArray name = format.isEmpty() ? QByteArray("JPEG") : format.toLatin1();
            if (image.save(stream.device(), name.constData(), quality))
                m_data = stream.data();
        } catch (const Exception &) {
            m_data.clear();
        }
    }
    dataChanged();
}

CodedImage::Depth CodedImage::depth() const
{
    // The decoder gives a JPEG of one component grey bytes and one of three or four (CMYK
    // converted) 32-bit pixels. Only whole bytes are judged by their header: a cut one is left
    // to the decoder, which may refuse it.
    static const bool jpegReadable =
        supportedImageReaderFormats().contains(QLatin1String("jpeg"), Qt::CaseInsensitive);
    const QByteArray data = bytes();
    if (jpegReadable && data.endsWith(QByteArrayView("\xFF\xD9", 2))
        && formatOfSignature(data) == QLatin1String("JPEG")) {
        int components = 0;
        if (jpegHeaderSize(data, &components).isValid()) {
            if (components == 1)
                return {8, 0};
            if (components == 3 || components == 4)
                return {24, 0};
        }
    }
    const QImage pixels = decodedBytes(data);
    return {pixels.bitPlaneCount(), pixels.colorCount()};
}

QImage CodedImage::image() const
{
    try {
        return decoded();
    } catch (const Exception &) {
        return QImage(); // logged where it was thrown
    }
}

QImage CodedImage::decoded() const
{
    return decodedBytes(bytes());
}

QString CodedImage::suffix() const
{
    const FormatNames *names = namesOf(format);
    return names ? QString::fromLatin1(names->suffix) : QString();
}

QString CodedImage::mimeType() const
{
    const FormatNames *names = namesOf(format);
    return QString::fromLatin1(names ? names->mimeType : "image");
}

QString CodedImage::formatCode() const
{
    const FormatNames *names = namesOf(format);
    return names ? QString::fromLatin1(names->code) : QString();
}

void CodedImage::dataChanged()
{
    m_file.reset();
    // A save's read-back of a picture it holds already takes the digests made of those bytes.
    if (const auto held = FilePictureCapture::heldDigests(m_data)) {
        std::tie(m_digest, m_headDigest) = *held;
    } else {
        m_digest = fastDigest(m_data);
        m_headDigest =
            m_data.size() <= HeadSize ? m_digest : fastDigest(QByteArrayView(m_data).first(HeadSize));
    }
    // Pictures read from a file for a reference to it, or to be found there again, are not
    // kept: the pool would only compare them.
    if (!FilePictureCapture::active() && !FilePictureCapture::suspended())
        shareData(m_data);
    readProperties();
}

std::optional<CodedImage::HeadProperties> CodedImage::propertiesOfHead(QByteArrayView head, qint64 size)
{
    if (size <= 0 || head.size() > size || head.size() < std::min<qint64>(size, HeadSize))
        return std::nullopt;
    head = head.first(std::min<qsizetype>(head.size(), HeadSize));
    const QByteArray bytes = QByteArray::fromRawData(head.data(), head.size());
    // As readProperties judges the whole picture: its header decides where it is whole, so
    // that the same picture read whole later is described alike.
    static const bool jpegReadable =
        supportedImageReaderFormats().contains(QLatin1String("jpeg"), Qt::CaseInsensitive);
    static const bool pngReadable =
        supportedImageReaderFormats().contains(QLatin1String("png"), Qt::CaseInsensitive);
    const QString signature = formatOfSignature(bytes);
    QSize pixels;
    if (signature == QLatin1String("JPEG") && jpegReadable)
        pixels = jpegHeaderSize(bytes);
    else if (signature == QLatin1String("PNG") && pngReadable)
        pixels = pngHeaderSize(bytes);
    if (!pixels.isValid())
        return std::nullopt;
    HeadProperties properties;
    properties.width = pixels.width();
    properties.height = pixels.height();
    properties.format = signature;
    properties.headDigest = fastDigest(head);
    return properties;
}

void CodedImage::readProperties()
{
    const QByteArray &data = m_data;
    if (data.isEmpty()) {
        width = -1;
        height = -1;
        format = QString();
        quality = -1;
        return;
    }
    // The signature names the format even where the reader gives up on damaged bytes.
    const QString signature = formatOfSignature(data);
    // A JPEG's or PNG's size comes from its header, sparing every picture read from a tag
    // the image reader's set-up; both formats have a quality option, so the quality stays.
    static const bool jpegReadable =
        supportedImageReaderFormats().contains(QLatin1String("jpeg"), Qt::CaseInsensitive);
    static const bool pngReadable =
        supportedImageReaderFormats().contains(QLatin1String("png"), Qt::CaseInsensitive);
    QSize size;
    if (signature == QLatin1String("JPEG") && jpegReadable)
        size = jpegHeaderSize(data);
    else if (signature == QLatin1String("PNG") && pngReadable)
        size = pngHeaderSize(data);
    if (size.isValid()) {
        width = size.width();
        height = size.height();
        format = signature;
        return;
    }
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    size = reader.size();
    width = size.isValid() ? size.width() : -1;
    height = size.isValid() ? size.height() : -1;
    const QString name = signature.isEmpty() ? formatName(reader.format()) : signature;
    if (!name.isEmpty())
        format = name.toUpper();
    // The reader rarely knows the quality the bytes were made with; keep the one we encoded
    // with while the format has such an option at all.
    const int readQuality = reader.quality();
    if (readQuality != -1)
        quality = readQuality;
    else if (!reader.supportsOption(QImageIOHandler::Quality))
        quality = -1;
}

void CodedImage::shareData(QByteArray &data)
{
    if (data.isEmpty())
        return;
    const size_t hash = poolHash(data);
    DataPool::Shard &shard = pool().shardOf(hash);
    // The candidates are compared outside the lock: the reader threads of one album's files
    // come with the same cover at once, and a whole picture's compare under the lock made
    // them wait for one another.
    QVarLengthArray<QByteArray, 2> candidates;
    {
        std::lock_guard lock(shard.mutex);
        const auto [first, last] = shard.arrays.equal_range(hash);
        for (auto it = first; it != last; ++it)
            candidates.append(it->second);
    }
    for (const QByteArray &candidate : std::as_const(candidates)) {
        if (sameBytes(candidate, data)) {
            data = candidate;
            return;
        }
    }
    // Bytes that merely point at someone else's buffer must not outlive it in the pool.
    if (!data.data_ptr().isMutable())
        data.detach();
    std::lock_guard lock(shard.mutex);
    // Another thread may have added the same bytes meanwhile; only those are compared here.
    const auto [first, last] = shard.arrays.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        const bool seen = std::any_of(candidates.cbegin(), candidates.cend(), [&](const QByteArray &c) {
            return c.constData() == it->second.constData();
        });
        if (!seen && it->second == data) {
            data = it->second;
            return;
        }
    }
    shard.arrays.emplace(hash, data);
}

void CodedImage::releaseUnusedData()
{
    FilePictures::trimCache();
    DataPool &p = pool();
    std::vector<std::unique_lock<std::mutex>> locks;
    locks.reserve(DataPool::shardCount);
    for (DataPool::Shard &shard : p.shards)
        locks.emplace_back(shard.mutex);
    // Pictures read from one tag may be slices of one buffer, which they hold together: the
    // buffer is unused when the pool alone holds it, once for each of its slices here.
    std::unordered_map<const void *, int> held;
    for (DataPool::Shard &shard : p.shards) {
        for (auto &entry : shard.arrays)
            ++held[entry.second.data_ptr().d];
    }
    // Decided before anything goes: dropping one slice lowers its buffer's count.
    std::unordered_map<const void *, bool> unused;
    for (const auto &[header, count] : held)
        unused[header] = !header || static_cast<const QArrayData *>(header)->ref_.loadRelaxed() == count;
    for (DataPool::Shard &shard : p.shards) {
        for (auto it = shard.arrays.begin(); it != shard.arrays.end();) {
            if (unused[it->second.data_ptr().d])
                it = shard.arrays.erase(it);
            else
                ++it;
        }
    }
}

qsizetype CodedImage::pooledDataCount()
{
    qsizetype count = 0;
    for (DataPool::Shard &shard : pool().shards) {
        std::lock_guard lock(shard.mutex);
        count += qsizetype(shard.arrays.size());
    }
    return count;
}

size_t qHash(const CodedImage &image, size_t seed)
{
    return qHashMulti(seed, image.size(), image.headDigest());
}

const QStringList &supportedImageReaderFormats()
{
    static const QStringList formats = formatNames(QImageReader::supportedImageFormats());
    return formats;
}

const QStringList &supportedImageWriterFormats()
{
    static const QStringList formats = formatNames(QImageWriter::supportedImageFormats());
    return formats;
}

const QStringList &preferredImageWriterFormats()
{
    static const QStringList formats = [] {
        QStringList preferred;
        for (const char *name : {"JPEG", "PNG", "TIFF", "GIF", "BMP"}) {
            if (supportedImageWriterFormats().contains(QLatin1String(name), Qt::CaseInsensitive))
                preferred.append(QLatin1String(name));
        }
        return preferred;
    }();
    return formats;
}
