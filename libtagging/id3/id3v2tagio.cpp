#include "libtagging/id3/id3v2tagio.h"

#include "libcore/image/filepicture.h"
#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/asciitextcodec.h"
#include "libcore/text/latin1textcodec.h"
#include "libcore/text/stringutils.h"
#include "libcore/text/textmatching.h"
#include "libcore/util/byteview.h"
#include "libcore/util/partialdatetime.h"
#include "libcore/util/scratchowner.h"
#include "libtagging/id3/id3v1genretable.h"
#include "libtagging/id3/id3v2framecursor.h"
#include "libtagging/id3/id3v2frameitem.h"
#include "libtagging/id3/id3v2framereader.h"
#include "libtagging/id3/id3v2framewriter.h"
#include "libtagging/id3/id3v2readstate.h"
#include "libtagging/id3/id3v2unknownframetagitem.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/datetimetagitem.h"
#include "libtagging/model/lossytextlog.h"
#include "libtagging/model/padding.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/readdamage.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/model/unchangedfields.h"
#include "libtagging/model/unknownid3v2datatagitem.h"
#include "libtagging/model/volumeadjustmenttagitem.h"
#include "libcore/text/utf16betextcodec.h"
#include "libcore/text/utf16letextcodec.h"
#include "libcore/text/utf16textcodec.h"
#include "libcore/text/utf8textcodec.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <zlib.h>

namespace {
constexpr quint32 maxSynchsafe = 0x0FFFFFFF;
constexpr int maxFrameSize22 = 0xFFFFFF;

void appendUInt32(QByteArray &bytes, quint32 value)
{
    char buffer[4];
    qToBigEndian(value, buffer);
    bytes.append(buffer, 4);
}
} // namespace

int Id3v2TagIo::decodeSynchsafe(quint32 value)
{
    return int((value & 0x7F000000u) >> 3 | (value & 0x007F0000u) >> 2 | (value & 0x00007F00u) >> 1
               | (value & 0x0000007Fu));
}

quint32 Id3v2TagIo::encodeSynchsafe(int value)
{
    if (value < 0 || quint32(value) > maxSynchsafe)
        throw Exception(SizeTooLarge, {value});
    const quint32 v = quint32(value);
    return (v & 0x0FE00000u) << 3 | (v & 0x001FC000u) << 2 | (v & 0x00003F80u) << 1 | (v & 0x0000007Fu);
}

int Id3v2TagIo::decodeSizeField(quint32 value)
{
    return (value & 0x80808080u) ? int(value) : decodeSynchsafe(value);
}

void Id3v2TagIo::removeUnsynchronisation(QByteArray &data)
{
    const qsizetype n = data.size();
    qsizetype out = 0;
    char *bytes = data.data();
    for (qsizetype i = 0; i < n; ++i) {
        bytes[out++] = bytes[i];
        if (uchar(bytes[i]) == 0xFF && i + 1 < n && bytes[i + 1] == 0)
            ++i;
    }
    data.truncate(out);
}

bool Id3v2TagIo::applyUnsynchronisation(QByteArray &data)
{
    // A 0xFF needs a zero after it when the next byte could be read as a sync pattern, when
    // it is the last byte (the next frame or the audio could begin with one), and when a
    // zero already follows (so that removal restores it).
    const qsizetype n = data.size();
    auto needsZero = [&](qsizetype i) {
        return uchar(data[i]) == 0xFF && (i + 1 == n || data[i + 1] == 0 || uchar(data[i + 1]) >= 0xE0);
    };
    bool falseSync = false;
    for (qsizetype i = 0; i < n && !falseSync; ++i)
        falseSync = uchar(data[i]) == 0xFF && (i + 1 == n || uchar(data[i + 1]) >= 0xE0);
    if (!falseSync)
        return false;
    QByteArray result;
    result.reserve(n + n / 8 + 1);
    for (qsizetype i = 0; i < n; ++i) {
        result.append(data[i]);
        if (needsZero(i))
            result.append('\0');
    }
    const bool changed = result.size() != n;
    data = result;
    return changed;
}

QByteArray Id3v2TagIo::frameBytes(const QString &frameId, const QByteArray &data,
                                  const Id3v2Settings *settings, const Id3v2FrameFlags *flags)
{
    QByteArray frame;
    appendFrame(frame, frameId, data, {}, settings, flags);
    return frame;
}

bool Id3v2TagIo::appendFrame(QByteArray &frames, const QString &frameId, QByteArrayView head,
                             QByteArrayView tail, const Id3v2Settings *settings, const Id3v2FrameFlags *flags,
                             bool withTail)
{
    const int version = settings->version;
    if (version < 2 || version > 4)
        throw Exception(InvalidVersion, {version});
    const QString id = convertFrameId(frameId, version);
    if (id.isEmpty())
        return false;
    const Id3v2FrameFlags f = flags ? *flags : Id3v2FrameFlags();
    const qsizetype dataSize = head.size() + tail.size();
    // Everything that can fail is known before the first byte goes in: a frame refused leaves
    // the frames before it as they were. The body is copied once, straight behind its header.
    const auto appendId = [&id, &frames] {
        for (const QChar c : id)
            frames.append(c.unicode() > 0xFF ? '?' : char(c.unicode()));
    };
    const auto reserveFor = [&frames](qsizetype frameSize) {
        if (frames.capacity() - frames.size() < frameSize)
            frames.reserve(qMax(frames.size() + frameSize, frames.capacity() + frames.capacity() / 2));
    };
    if (version == 2) {
        if (dataSize > maxFrameSize22)
            return false;
        reserveFor(6 + dataSize - (withTail ? 0 : tail.size()));
        appendId();
        const quint32 size = quint32(dataSize);
        frames.append(char(size >> 16)).append(char(size >> 8)).append(char(size));
        frames.append(head);
        if (withTail)
            frames.append(tail);
        return true;
    }
    char extra[6];
    int extraSize = 0;
    const auto appendExtra32 = [&extra, &extraSize](quint32 value) {
        qToBigEndian(value, extra + extraSize);
        extraSize += 4;
    };
    char status = 0;
    char format = 0;
    if (version == 3) {
        status = char((f.tagAlterPreservation ? 0x80 : 0) | (f.fileAlterPreservation ? 0x40 : 0)
                      | (f.readOnly ? 0x20 : 0));
        if (f.compression) {
            appendExtra32(quint32(f.dataLength));
            format |= char(0x80);
        }
        if (f.encryption) {
            extra[extraSize++] = char(f.encryptionMethod);
            format |= 0x40;
        }
        if (f.grouping) {
            extra[extraSize++] = char(f.groupId);
            format |= 0x20;
        }
    } else {
        status = char((f.tagAlterPreservation ? 0x40 : 0) | (f.fileAlterPreservation ? 0x20 : 0)
                      | (f.readOnly ? 0x10 : 0));
        if (f.grouping) {
            extra[extraSize++] = char(f.groupId);
            format = 0x40;
        }
        if (f.compression)
            format |= 0x08;
        if (f.encryption) {
            extra[extraSize++] = char(f.encryptionMethod);
            format |= 0x04;
        }
        if (f.dataLengthIndicator) {
            appendExtra32(encodeSynchsafe(f.dataLength));
            format |= 0x01;
        }
    }
    // Unsynchronisation needs the whole body in one array; every other frame is written from
    // its parts as they are.
    QByteArray unsynchronised;
    qsizetype bodySize = extraSize + dataSize;
    Q_ASSERT(withTail || !(version == 4 && settings->useUnsync));
    if (version == 4 && settings->useUnsync) {
        unsynchronised.reserve(bodySize);
        unsynchronised.append(extra, extraSize).append(head).append(tail);
        if (applyUnsynchronisation(unsynchronised))
            format |= 0x02;
        bodySize = unsynchronised.size();
    }
    quint32 sizeField = 0;
    if (version == 3) {
        // Sizes of 2.3 are plain 32-bit numbers; a QByteArray cannot exceed them.
        sizeField = quint32(bodySize);
    } else {
        if (bodySize > qsizetype(maxSynchsafe))
            throw Exception(SizeTooLarge, {qint64(bodySize)});
        sizeField = encodeSynchsafe(int(bodySize));
    }
    reserveFor(HeaderSize + bodySize - (withTail ? 0 : tail.size()));
    appendId();
    appendUInt32(frames, sizeField);
    frames.append(status).append(format);
    if (version == 4 && settings->useUnsync)
        frames.append(unsynchronised);
    else
        frames.append(extra, extraSize).append(head);
    if (withTail && !(version == 4 && settings->useUnsync))
        frames.append(tail);
    return true;
}

TextCodec *Id3v2TagIo::codecForEncodingByte(quint8 byte)
{
    switch (byte) {
    case 1:
        return Utf16TextCodec::instance();
    case 2:
        return Utf16BeTextCodec::instance();
    case 3:
        return Utf8TextCodec::instance();
    default:
        return Latin1TextCodec::instance();
    }
}

TextCodec *Id3v2TagIo::codecForTexts(const QStringList &texts, bool *withBom, const Id3v2Settings *settings)
{
    *withBom = false;
    const int option = settings->textEncoding;
    switch (option) {
    case 0:
        // The one encoding a setting can choose that cannot hold every text.
        LossyTextLog::note(TaggingSettings::id3v2VersionName(settings->version), Latin1TextCodec::instance(),
                           texts);
        return Latin1TextCodec::instance();
    case 1:
        return Utf8TextCodec::instance();
    case 2:
        *withBom = true;
        return Utf16LeTextCodec::instance();
    case 3:
        *withBom = true;
        return Utf16BeTextCodec::instance();
    case 4:
    case 5:
    case 6:
        for (const QString &text : texts) {
            if (!Latin1TextCodec::instance()->canEncode(text)) {
                if (option == 4)
                    return Utf8TextCodec::instance();
                *withBom = true;
                if (option == 5)
                    return Utf16LeTextCodec::instance();
                return Utf16BeTextCodec::instance();
            }
        }
        return Latin1TextCodec::instance();
    default:
        throw Exception(InvalidTextEncoding, {option});
    }
}

TextCodec *Id3v2TagIo::codecForText(const QString &text, bool *withBom, const Id3v2Settings *settings)
{
    return codecForTexts(QStringList{text}, withBom, settings);
}

TextCodec *Id3v2TagIo::latin1OrUtf8Codec(const QStringList &texts)
{
    for (const QString &text : texts) {
        if (!Latin1TextCodec::instance()->canEncode(text))
            return Utf8TextCodec::instance();
    }
    return Latin1TextCodec::instance();
}

TextCodec *Id3v2TagIo::linkCodec(const QStringList &texts)
{
    TextCodec *const latin1 = Latin1TextCodec::instance();
    TextCodec *const utf8 = Utf8TextCodec::instance();
    if (latin1OrUtf8Codec(texts) == utf8)
        return utf8;
    for (const QString &text : texts) {
        const bool high =
            std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x80; });
        if (high && utf8->canDecode(latin1->encode(text, -1, -1, false, false, CodecErrorMode::Skip)))
            return utf8;
    }
    return latin1;
}

namespace {

struct CodeText {
    const char *code;
    const char *text;
};

const CodeText fileTypes[] = {{"MPG", "MPEG"},         {"MPG/1", "MP1"}, {"MPG/2", "MP2"},  {"MPG/3", "MP3"},
                              {"MPG/2.5", "MPEG-2.5"}, {"AAC", "AAC"},   {"MPG/AAC", "AAC"}};

const CodeText mediaTypes[] = {{"DIG", "Digital media"},
                               {"ANA", "Analog media"},
                               {"CD", "CD"},
                               {"LD", "Laserdisc"},
                               {"TT", "Vinyl"},
                               {"MD", "MiniDisc"},
                               {"DAT", "Digital Audio Tape"},
                               {"DCC", "Digital Compact Cassette"},
                               {"DVD", "DVD"},
                               {"TV", "Television"},
                               {"VID", "Video"},
                               {"RAD", "Radio"},
                               {"TEL", "Telephone"},
                               {"MC", "Cassette"},
                               {"REE", "Reel"}};

// The code a display text came from (the first of a text's codes), or the text itself.
template<size_t N>
QString codeOfText(const CodeText (&table)[N], const QString &text)
{
    for (const CodeText &row : table) {
        if (text == QLatin1String(row.text))
            return QString::fromLatin1(row.code);
    }
    return text;
}

} // namespace

QString Id3v2TagIo::fileTypeFromCode(const QString &code)
{
    for (const auto &type : fileTypes) {
        if (code == QLatin1String(type.code))
            return QString::fromLatin1(type.text);
    }
    return code;
}

QString Id3v2TagIo::fileTypeCode(const QString &text)
{
    return codeOfText(fileTypes, text);
}

QString Id3v2TagIo::mediaTypeFromCode(const QString &code)
{
    // The refinement after the slash (CD/A, TT/33) is dropped.
    for (const auto &type : mediaTypes) {
        const QLatin1String c(type.code);
        if (code == c || (code.startsWith(c) && code.size() > c.size() && code.at(c.size()) == u'/'))
            return QString::fromLatin1(type.text);
    }
    return code;
}

QString Id3v2TagIo::mediaTypeCode(const QString &text)
{
    return codeOfText(mediaTypes, text);
}

Id3v2TagIo *Id3v2TagIo::instance()
{
    static Id3v2TagIo io;
    return &io;
}

int Id3v2TagIo::tagType() const
{
    return TagType::Id3v2;
}

bool Id3v2TagIo::isPrepended() const
{
    return true;
}

QList<int> Id3v2TagIo::supportedItemTypes() const
{
    static const QList<int> types = [] {
        using namespace TagItemType;
        const QList<int> excluded{
            EncoderSettings, ExplicitContent,  GaplessPlayback,  RecordingDate,        RecordingLocation,
            UnknownApeData,  UnknownAsfData,   UnknownAsfString, UnknownLyrics3String, UnknownMatroskaData,
            UnknownMp4Data,  UnknownMp4String, UnknownRiffData,  UnknownRiffString};
        QList<int> result;
        for (int type = 0; type < Count; ++type) {
            if (!excluded.contains(type))
                result.append(type);
        }
        return result;
    }();
    return types;
}

// Settings

Id3v2Settings Id3v2TagIo::loadSettings(const QString &group)
{
    const Id3v2Settings defaults;
    Id3v2Settings s;
    s.version = SettingsStore::option<int>(group, QStringLiteral("version"), defaults.version);
    s.textEncoding = SettingsStore::option<int>(group, QStringLiteral("textEncoding"), defaults.textEncoding);
    s.useUnsync = SettingsStore::option<bool>(group, QStringLiteral("useUnsync"));
    s.iTunesTags = SettingsStore::option<bool>(group, QStringLiteral("iTunesTags"));
    s.preferredPaddingSize = SettingsStore::option<int>(group, QStringLiteral("preferredPaddingSize"),
                                                        defaults.preferredPaddingSize);
    s.maximumPaddingSize =
        SettingsStore::option<int>(group, QStringLiteral("maximumPaddingSize"), defaults.maximumPaddingSize);
    // A value that cannot be written would otherwise give tags without text frames.
    if (!s.isValidVersion())
        s.version = defaults.version;
    if (!s.isValidTextEncoding())
        s.textEncoding = defaults.textEncoding;
    if (s.preferredPaddingSize < 0)
        s.preferredPaddingSize = defaults.preferredPaddingSize;
    if (s.maximumPaddingSize < 0)
        s.maximumPaddingSize = defaults.maximumPaddingSize;
    return s;
}

void Id3v2TagIo::saveSettings(const Id3v2Settings &settings, const QString &group)
{
    SettingsStore::setOption(group, QStringLiteral("version"), settings.version);
    SettingsStore::setOption(group, QStringLiteral("textEncoding"), settings.textEncoding);
    SettingsStore::setOption(group, QStringLiteral("useUnsync"), settings.useUnsync);
    SettingsStore::setOption(group, QStringLiteral("iTunesTags"), settings.iTunesTags);
    SettingsStore::setOption(group, QStringLiteral("preferredPaddingSize"), settings.preferredPaddingSize);
    SettingsStore::setOption(group, QStringLiteral("maximumPaddingSize"), settings.maximumPaddingSize);
}

// Detection

TagInfo *Id3v2TagIo::detect(IoStream *stream, bool atStart, QObject *parent)
{
    return detectTag(stream, atStart, true, parent);
}

TagInfo *Id3v2TagIo::detectHeader(IoStream *stream, bool atStart, QObject *parent)
{
    return detectTag(stream, atStart, false, parent);
}

TagInfo *Id3v2TagIo::detectTag(IoStream *stream, bool atStart, bool withBytes, QObject *parent,
                               qint64 streamSize)
{
    const qint64 start = stream->pos();
    const qint64 size = streamSize >= 0 ? streamSize : stream->size();
    // Every scan of a file's ends asks at each end: the header is read without an array.
    char header[HeaderSize];
    if (atStart) {
        if (start + HeaderSize > size)
            return nullptr;
        stream->read(header, HeaderSize);
    } else {
        if (start < HeaderSize || start > size)
            return nullptr;
        stream->seek(start - HeaderSize);
        stream->read(header, HeaderSize);
    }
    if (std::memcmp(header, atStart ? "ID3" : "3DI", 3) != 0)
        return nullptr;
    const int version = uchar(header[3]);
    const int revision = uchar(header[4]);
    const int flags = uchar(header[5]);
    const int dataSize = decodeSizeField(qFromBigEndian<quint32>(header + 6));
    // A plain size of 2 GiB or more cannot be a tag.
    if (version < 2 || version > 4 || dataSize < 0)
        return nullptr;
    const bool hasFooter = version == 4 && (flags & 0x10);
    const qint64 total = HeaderSize + qint64(dataSize) + (hasFooter ? HeaderSize : 0);
    if (size < total || total > INT_MAX)
        return nullptr;

    QByteArray rawData;
    qint64 offset = start;
    if (atStart) {
        stream->seek(start);
        if (withBytes)
            rawData = stream->readBytes(total);
    } else {
        if (start < total)
            return nullptr;
        offset = start - total;
        stream->seek(offset);
        const std::unique_ptr<TagInfo> front(detectTag(stream, true, withBytes, nullptr));
        if (!front)
            return nullptr;
        rawData = front->values.value(TagInfo::RawDataKey).toByteArray();
    }

    // Keys in ascending order, each placed at the end without a search.
    auto info = std::make_unique<TagInfo>();
    TagInfoValues &values = info->values;
    values.reserve(ExperimentalKey + 1);
    const auto add = [&values](int key, const QVariant &value) { values.insert(values.cend(), key, value); };
    add(TagInfo::TagTypeKey, int(TagType::Id3v2));
    if (withBytes)
        add(TagInfo::RawDataKey, rawData);
    add(TagInfo::OffsetKey, offset);
    add(TagInfo::SizeKey, int(total));
    add(TagInfo::DataOffsetKey, offset + HeaderSize);
    add(TagInfo::DataSizeKey, dataSize);
    add(TagInfo::PrependedKey, atStart);
    add(VersionKey, version);
    add(RevisionKey, revision);
    add(HasHeaderKey, true);
    add(HasExtendedHeaderKey, version != 2 && (flags & 0x40));
    add(HasFooterKey, hasFooter);
    add(UnsynchronisedKey, bool(flags & 0x80));
    add(CompressedKey, version == 2 && (flags & 0x40));
    add(ExperimentalKey, version != 2 && (flags & 0x20));
    info->setParent(parent);
    return info.release();
}

namespace {
// The frame-chain check over the frames from start in the data of that size; bytesAt(position,
// n) gives n bytes of it.
template<typename BytesAt>
bool chainsWithSynchsafeSizes(BytesAt bytesAt, qsizetype size, qsizetype start)
{
    auto onlyZerosFrom = [&](qsizetype position) {
        const QByteArrayView rest = bytesAt(position, size - position);
        return std::all_of(rest.cbegin(), rest.cend(), [](char c) { return c == 0; });
    };
    qsizetype position = start;
    while (position + Id3v2TagIo::HeaderSize <= size) {
        const char *header = bytesAt(position, Id3v2TagIo::HeaderSize).data();
        const quint32 sizeField = qFromBigEndian<quint32>(header + 4);
        if (sizeField & 0x80808080u)
            return false;
        if (!std::all_of(header, header + 4, Id3v2FrameHeader::isIdByte))
            return onlyZerosFrom(position);
        const qint64 next = position + Id3v2TagIo::HeaderSize + Id3v2TagIo::decodeSynchsafe(sizeField);
        // A last frame that runs past the end says nothing against synchsafe sizes; the
        // reader cuts it to what is there.
        if (next > size)
            return true;
        position = next;
    }
    return onlyZerosFrom(qMin(position, size));
}

bool chainsWithSynchsafeSizes(const QByteArray &data, qsizetype start)
{
    return chainsWithSynchsafeSizes(
        [&data](qsizetype at, qsizetype n) { return QByteArrayView(data.constData() + at, n); }, data.size(),
        start);
}
} // namespace

bool Id3v2TagIo::hasSynchsafeFrameSizes(IoStream *frames)
{
    const qint64 start = frames->pos();
    const QByteArray rest = frames->readAll();
    frames->seek(start);
    return chainsWithSynchsafeSizes(rest, 0);
}

// Reading

namespace {
// A frame the loop gives up on: the frames read before it are kept.
struct EndOfFrames { };

// The id in its version 2.3 spelling, or trimmed as read when it has none. Every frame asks:
// the ids of the table are looked up by their bytes.
QString normalizedFrameId(const char *bytes, int size)
{
    const auto normalized = [](const QString &read) {
        const QString id = read.trimmed();
        const QString converted = Id3v2TagIo::convertFrameId(id, 3);
        return converted.isEmpty() ? id : converted;
    };
    static const FrameKeyMap<QString> known = [&normalized] {
        FrameKeyMap<QString> result;
        for (const Id3v2FrameIdRow &row : Id3v2FrameIdTable::rows()) {
            for (const QString *cell : {&row.id22, &row.id23, &row.id24}) {
                if (!cell->isEmpty())
                    result.insert(frameKey(*cell), normalized(*cell));
            }
        }
        result.finish();
        return result;
    }();
    const QString *found = known.find(frameKey(std::string_view(bytes, size_t(size))));
    return found ? *found : normalized(QString::fromLatin1(bytes, size));
}

// The bytes an extended header takes behind its size field: the field counts them in 2.3, and
// itself as well in 2.4, where it is synchsafe unless a writer ignored that. Negative for a 2.4
// size below the field's own four bytes.
qint64 extendedHeaderRest(quint32 field, int version)
{
    if (version == 3)
        return field;
    return ((field & 0x80808080u) ? qint64(field) : Id3v2TagIo::decodeSynchsafe(field)) - 4;
}

quint32 readUInt(const QByteArray &data, qsizetype &position, int bytes)
{
    if (position + bytes > data.size())
        throw EndOfFrames();
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | uchar(data.at(position++));
    return value;
}

// A picture frame whose image the tag's read left in the file.
struct UnreadPicture {
    qsizetype frameAt = 0; // where the frame's data begins in the tag's data
    qsizetype imageAt = 0; // where its image begins in the frame's data
    CodedImage image;
};

// The tag's data read from the file front to back, but for the images of large pictures: a
// capture of the file takes those as pictures in the file, their bytes unread. Their place in
// the data is left unset; only the handler of their frame looks into it, told where.
class TagDataReader
{
public:
    TagDataReader(IoStream *stream, qint64 size)
        : data(qsizetype(size), Qt::Uninitialized),
          m_stream(stream),
          m_start(stream->pos())
    {
    }

    // Reads up to `to` (at most the end) what is not read yet.
    void fill(qsizetype to)
    {
        to = std::min(to, data.size());
        if (to <= m_filled)
            return;
        m_stream->seek(m_start + m_filled);
        m_stream->read(data.data() + m_filled, to - m_filled);
        m_filled = to;
    }

    // Whether the frames' sizes are synchsafe (version 2.4), judged as the data whole is, from
    // their headers alone.
    bool synchsafeFrom(qsizetype start)
    {
        QByteArray piece;
        return chainsWithSynchsafeSizes(
            [&](qsizetype at, qsizetype n) {
                if (at + n <= m_filled)
                    return QByteArrayView(data.constData() + at, n);
                piece = m_stream->readBytesAt(m_start + at, n);
                return QByteArrayView(piece);
            },
            data.size(), start);
    }

    // Walks the frames from start as the frame loop does, reading all of them but the images of
    // the large pictures. The data ends behind the last header the loop looks at.
    QList<UnreadPicture> readFrames(qsizetype start, int version, bool synchsafe)
    {
        QList<UnreadPicture> unread;
        const int headerSize = Id3v2FrameHeader::size(version);
        qsizetype position = start;
        Id3v2FrameHeader header;
        while (position + headerSize <= data.size()) {
            fill(position + headerSize);
            if (header.decode(data, position, version, synchsafe) != Id3v2FrameHeader::Read)
                break;
            const qsizetype length = std::min<qsizetype>(header.dataSize, data.size() - position);
            const bool picture = QByteArrayView(header.id, header.idSize) == (version == 2 ? "PIC" : "APIC");
            const Id3v2FrameFlags &flags = header.flags;
            const bool plain = picture && !flags.compression && !flags.encryption && !flags.grouping
                && !flags.unsynchronisation && !flags.dataLengthIndicator;
            FilePictureCapture *capture = plain ? FilePictureCapture::unreadFrom(m_stream, length) : nullptr;
            const bool apart = plain && !capture && length >= IoStreamReadObserver::MinimumSize
                && FilePictureCapture::readsBack(m_stream);
            if ((!capture && !apart) || !leaveImage(capture, position, length, version, &unread))
                fill(position + length);
            position += length;
        }
        data.truncate(m_filled);
        return unread;
    }

    QByteArray data;

private:
    // Reads the picture frame's head and the image's first bytes, and takes the image as a
    // picture in the file; false when it must be read whole. Without a capture, the image is
    // read on its own (a read of what a save wrote: one array shared with the save's).
    bool leaveImage(FilePictureCapture *capture, qsizetype frameAt, qsizetype length, int version,
                    QList<UnreadPicture> *unread)
    {
        // The encoding, format, type and description, as the frame's handler reads them.
        constexpr qsizetype HeadScan = 1024;
        fill(frameAt + std::min(length, HeadScan));
        const qsizetype scanned = m_filled - frameAt;
        Id3v2FrameCursor head(QByteArray::fromRawData(data.constData() + frameAt, scanned), m_stream);
        TextCodec *codec = Id3v2TagIo::codecForEncodingByte(head.readByte());
        const QString format = version == 2 ? head.readFixed(3) : head.readString(AsciiTextCodec::instance());
        if (format == QLatin1String("-->") || head.bytesLeft() < 2)
            return false;
        head.readByte();
        head.readString(codec);
        // A terminator found before the end of what was scanned.
        const qsizetype imageAt = head.pos();
        if (imageAt >= scanned)
            return false;
        const qsizetype imageSize = length - imageAt;
        CodedImage image;
        if (capture) {
            fill(frameAt + imageAt + std::min<qsizetype>(imageSize, CodedImage::HeadSize));
            // Only bytes read make the witness: those of an image left unread before it are not.
            const qsizetype before = std::min<qsizetype>(frameAt + imageAt - m_readFrom, 64);
            image = capture->pictureAt(
                m_start + frameAt + imageAt, imageSize,
                QByteArrayView(data.constData() + frameAt + imageAt, m_filled - frameAt - imageAt),
                QByteArrayView(data.constData() + frameAt + imageAt - before, before));
        } else {
            image = CodedImage(m_stream->readBytesAt(m_start + frameAt + imageAt, imageSize));
        }
        if (image.isEmpty())
            return false;
        unread->append({frameAt, imageAt, image});
        // The rest of the frame is not read; what follows is read from where it begins.
        m_filled = frameAt + length;
        m_readFrom = m_filled;
        return true;
    }

    IoStream *m_stream;
    qint64 m_start;
    qsizetype m_filled = 0;
    // Where the data holds what was read without a gap up to m_filled.
    qsizetype m_readFrom = 0;
};

} // namespace

AudioTag *Id3v2TagIo::read(IoStream *stream, TagInfo *info, const TaggingSettings *settings, QObject *parent)
{
    // No settings: the record's defaults, which the default tagging settings hold.
    return readTag(stream, info, settings ? settings->id3v2 : Id3v2Settings(), parent);
}

namespace {
// The date of the year frames (TYER, TDAT, TIME, or TORY) as the tag's first date of its kind:
// the date read from its 2.4 frame when that agrees with every part they hold (it is the same
// date, with what they cannot hold), else the one they make.
void addYearFramesDate(AudioTag *tag, int type, const PartialDateTime &gathered, TagItem *full)
{
    if (gathered.year() < 0)
        return;
    PartialDateTime date = gathered;
    if (full) {
        const PartialDateTime &own = static_cast<const DateTimeTagItem *>(full)->value;
        const bool agrees = own.year() == gathered.year()
            && (gathered.month() < 0 || (own.month() == gathered.month() && own.day() == gathered.day()))
            && (gathered.hour() < 0 || (own.hour() == gathered.hour() && own.minute() == gathered.minute()));
        if (agrees) {
            date = own;
            tag->removeItem(full);
        }
    }
    auto *item = static_cast<DateTimeTagItem *>(TagItem::create(type));
    item->value = date;
    tag->insertItem(item, 0);
}
} // namespace

AudioTag *Id3v2TagIo::readTag(IoStream *stream, TagInfo *info, const Id3v2Settings &settings, QObject *parent)
{
    ScratchOwner owner;
    if (!info || info->values.value(TagInfo::TagTypeKey).toInt() != TagType::Id3v2)
        throw Exception(NotAnId3v2Tag, {stream->displayName()});
    const int version = info->values.value(VersionKey, -1).toInt();
    if (version < 2 || version > 4)
        throw Exception(UnreadableVersion, {stream->displayName(), info->version()});
    auto *tag = new AudioTag(&owner);
    tag->setTagInfo(info);

    const qint64 dataSize = info->values.value(TagInfo::DataSizeKey, -1).toLongLong();
    const qint64 dataOffset = info->values.value(TagInfo::DataOffsetKey, -1).toLongLong();
    const bool unsynchronised = version < 4 && info->values.value(UnsynchronisedKey).toBool();
    // A stored tag needs its bytes no more: kept with their padding they would cost more than
    // the items read from them.
    QByteArray data = info->values.take(TagInfo::RawDataKey).toByteArray();
    // Where the file's pictures may stay in it, the tag is read frame by frame, its large
    // pictures' images left there. Bytes changed as a whole tag (unsynchronised) are read whole.
    std::optional<TagDataReader> frameReader;
    if (dataSize >= 0 && dataOffset == stream->pos() && data.size() >= HeaderSize + dataSize) {
        data.remove(0, HeaderSize);
        data.truncate(dataSize);
        stream->seek(dataOffset + dataSize);
    } else if (dataSize >= 0 && !unsynchronised
               && (FilePictureCapture::unreadFrom(stream) || FilePictureCapture::readsBack(stream))) {
        frameReader.emplace(stream, dataSize);
        frameReader->fill(HeaderSize);
    } else {
        data = stream->readBytes(dataSize);
    }
    if (unsynchronised)
        removeUnsynchronisation(data);

    qsizetype position = 0;
    if (hasExtendedHeader(info) && version > 2) {
        qint64 skip = 0;
        // The frame reader holds the header's first bytes so far.
        const QByteArray &head = frameReader ? frameReader->data : data;
        try {
            skip = extendedHeaderRest(readUInt(head, position, 4), version);
            if (skip < 0)
                throw Exception(ExtendedHeaderTooSmall, {stream->displayName(), skip + 4});
        } catch (const EndOfFrames &) {
            skip = head.size();
        }
        // An extended header that runs past the data leaves no frame to read.
        if (skip > head.size() - position) {
            ReadDamage::note(ExtendedHeaderPastEnd, {stream->displayName(), skip});
            skip = head.size() - position;
        }
        position += skip;
    }

    Id3v2ReadState state;
    state.tag = tag;
    state.settings = &settings;
    state.version = version;
    state.sourceStream = stream;
    state.parent = &owner;
    state.volumeAdjustment = new VolumeAdjustmentTagItem(&owner);

    const int headerSize = Id3v2FrameHeader::size(version);
    QList<UnreadPicture> unread;
    bool synchsafe = false;
    if (frameReader) {
        synchsafe = version == 4 && frameReader->synchsafeFrom(position);
        unread = frameReader->readFrames(position, version, synchsafe);
        data = std::move(frameReader->data);
        stream->seek(dataOffset + dataSize);
    } else {
        synchsafe = version == 4 && chainsWithSynchsafeSizes(data, position);
    }
    qsizetype nextUnread = 0;

    try {
        Id3v2FrameHeader header;
        while (position + headerSize <= data.size()) {
            const qsizetype headerAt = position;
            const Id3v2FrameHeader::Result result = header.decode(data, position, version, synchsafe);
            if (result == Id3v2FrameHeader::Truncated)
                throw EndOfFrames();
            if (result == Id3v2FrameHeader::NoFrame) {
                // Past an id, the size is one no frame has (2 GiB or more): the frames behind
                // it are lost. Bytes that are no id are padding, or what a writer left there.
                if (position != headerAt)
                    ReadDamage::note(FramePastEnd,
                                     {stream->displayName(),
                                      QString::fromLatin1(data.constData() + headerAt, header.idSize),
                                      qint64(quint32(header.dataSize)), qint64(data.size() - position)});
                break;
            }
            Id3v2FrameFlags &flags = header.flags;
            const char *const idBytes = header.id;
            const int idSize = header.idSize;
            // A frame that runs past the tag is kept as far as it goes; the rest of it is lost.
            if (header.dataSize > data.size() - position)
                ReadDamage::note(FramePastEnd,
                                 {stream->displayName(), QString::fromLatin1(idBytes, idSize),
                                  header.dataSize, qint64(data.size() - position)});
            const qsizetype length = qMin<qsizetype>(header.dataSize, data.size() - position);
            // A slice of the tag's bytes: what a frame's item keeps of it is copied or shared
            // once, by the item's reader.
            QByteArray frameData = sharedBytes(data, position, length);
            // A picture whose image stayed in the file: its frame's handler takes it from there,
            // and a frame kept as it was read is read whole first.
            const UnreadPicture *unreadPicture =
                nextUnread < unread.size() && unread.at(nextUnread).frameAt == position
                ? &unread.at(nextUnread++)
                : nullptr;
            const qint64 frameOffset = dataOffset + position;
            position += length;

            if (version == 4 && flags.unsynchronisation)
                removeUnsynchronisation(frameData);
            const qsizetype extra = flags.readExtraBytes(version, frameData);
            if (extra < 0) {
                ReadDamage::note(FramePastEnd,
                                 {stream->displayName(), QString::fromLatin1(idBytes, idSize),
                                  header.dataSize, qint64(frameData.size())});
                throw EndOfFrames();
            }
            if (extra > 0)
                frameData = sharedBytes(frameData, extra);
            flags.unsynchronisation = false;

            if (flags.encryption) {
                addUnknownFrame(tag, QString::fromLatin1(idBytes, idSize), flags, frameData);
                continue;
            }

            const QString normalized = normalizedFrameId(idBytes, idSize);
            try {
                if (flags.compression) {
                    if (!flags.dataLengthIndicator) {
                        Logger::warning(CompressedWithoutLength, {stream->displayName()});
                        throw Exception::quiet();
                    }
                    if (!frameData.isEmpty()) {
                        const QByteArray inflated = inflate(frameData);
                        if (inflated.isEmpty()) {
                            Logger::warning(InflationFailed, {stream->displayName()});
                            throw Exception::quiet();
                        }
                        frameData = inflated;
                        flags.compression = false;
                    }
                }
                if (frameData.isEmpty())
                    continue;
                // A frame kept as unknown data by its handler keeps its flags too.
                state.flags = flags;
                state.unreadImage = unreadPicture ? unreadPicture->image : CodedImage();
                state.unreadImageAt = unreadPicture ? unreadPicture->imageAt : -1;
                Id3v2FrameCursor frame(frameData, stream);
                readFrameContent(state, normalized, frame);
            } catch (const Exception &) {
                if (unreadPicture)
                    frameData = stream->readBytesAt(frameOffset, length);
                addUnknownFrame(tag, normalized, flags, frameData);
            }
        }
    } catch (const EndOfFrames &) {
        // A frame header or its extra bytes run past the data: keep what was read.
    }

    Id3v2FrameReader::finishFrames(state);
    // The dates of the year frames come first: a 2.3 tag holds further dates in 2.4 frames,
    // and there also the date of the year frames in full when they cannot hold all of it.
    addYearFramesDate(tag, ReleaseDateTagItem::Type, state.releaseDate, state.firstRecordingDate);
    addYearFramesDate(tag, OriginalReleaseDateTagItem::Type, state.originalReleaseDate,
                      state.firstOriginalDate);
    Id3v2FrameReader::noteFieldFrames(tag, state.settings->iTunesTags);
    const VolumeAdjustmentTagItem *volume = state.volumeAdjustment;
    if (volume->trackGain != 0.0 || volume->trackPeak != 0.0 || volume->albumGain != 0.0
        || volume->albumPeak != 0.0)
        tag->addItem(state.volumeAdjustment);
    // Beside kept RVA2 frames, the replay gain texts are kept as read too: a save writes each
    // form again as it stood, and neither adds the other.
    if (state.keptVolumeFrames) {
        for (const auto &[flags, frameData] : std::as_const(state.replayGainFrames))
            addUnknownFrame(tag, QStringLiteral("TXXX"), flags, frameData);
    }
    // A podcast flag without a podcast address stays as it was, a PCST frame alone: a save
    // makes up no address for it.
    if (tag->contains(IsPodcastTagItem::Type) && tag->itemText(PodcastUrlTagItem::Type).trimmed().isEmpty()) {
        const QList<TagItem *> flags = tag->items(IsPodcastTagItem::Type);
        for (int i = 0; i < flags.size(); ++i)
            tag->replaceItem(Id3v2FrameItem::keptIn(flags.at(i), QStringLiteral("PCST")), i);
    }
    removeRepeatedArtists(tag);
    if (!state.storedDescriptions.isEmpty())
        info->values.insert(StoredDescriptionsKey, state.storedDescriptions);
    tag->setParent(parent);
    return tag;
}

bool Id3v2TagIo::hasExtendedHeader(const TagInfo *info)
{
    return info && info->values.value(HasExtendedHeaderKey).toBool();
}

void Id3v2TagIo::removeRepeatedArtists(AudioTag *tag)
{
    QList<TagItem *> kept;
    for (TagItem *artist : tag->items(TagItemType::Artist)) {
        const bool repeated = std::any_of(kept.cbegin(), kept.cend(),
                                          [artist](const TagItem *other) { return artist->equals(other); });
        if (repeated)
            tag->removeItem(artist);
        else
            kept.append(artist);
    }
}

QByteArray Id3v2TagIo::inflate(const QByteArray &data, qint64 limit)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return {};
    QByteArray result;
    char chunk[64 * 1024];
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    int status = Z_OK;
    while (status == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef *>(chunk);
        zs.avail_out = sizeof chunk;
        status = ::inflate(&zs, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        const qsizetype produced = qsizetype(sizeof chunk - zs.avail_out);
        if (result.size() + produced > limit) {
            status = Z_MEM_ERROR;
            break;
        }
        result.append(chunk, produced);
        if (status == Z_OK && produced == 0 && zs.avail_in == 0) {
            status = Z_DATA_ERROR; // truncated stream
            break;
        }
    }
    inflateEnd(&zs);
    return status == Z_STREAM_END ? result : QByteArray();
}

void Id3v2TagIo::addUnknownFrame(AudioTag *tag, const QString &frameId, const Id3v2FrameFlags &flags,
                                 const QByteArray &data)
{
    if (data.isEmpty() || frameId.isEmpty())
        return;
    tag->addItem(new Id3v2UnknownFrameTagItem(frameId, flags, keptBytes(data, 0)));
}

void Id3v2TagIo::readFrameContent(Id3v2ReadState &state, const QString &frameId, Id3v2FrameCursor &frame)
{
    Id3v2FrameReader::readFrameContent(state, frameId, frame);
}

// Writing

void Id3v2TagIo::renderFrame(IoStream *out, const QString &frameId, const QByteArray &data,
                             const Id3v2Settings *settings, const Id3v2FrameFlags *flags)
{
    const QByteArray frame = frameBytes(frameId, data, settings, flags);
    if (!frame.isEmpty())
        out->writeBytes(frame);
}

void Id3v2TagIo::render(IoStream *out, const AudioTag *tag, const TaggingSettings *settings)
{
    if (settings)
        renderTag(out, tag, settings->id3v2, settings->multiArtistsInExtraField);
    else
        renderTag(out, tag, Id3v2Settings());
}

void Id3v2TagIo::renderTag(IoStream *out, const AudioTag *tag, const Id3v2Settings &s,
                           bool multiArtistsInExtraField)
{
    out->writeBytes(tagBytes(out, tag, s, multiArtistsInExtraField));
}

QByteArray Id3v2TagIo::tagBytes(IoStream *named, const AudioTag *tag, const Id3v2Settings &s,
                                bool multiArtistsInExtraField,
                                const QList<QHash<QString, QStringList>> &storedTexts,
                                QHash<QString, QStringList> *ownTexts)
{
    return renderParts(named, tag, s, multiArtistsInExtraField, storedTexts, ownTexts, false).constFirst();
}

QList<QByteArray> Id3v2TagIo::renderParts(IoStream *named, const AudioTag *tag, const Id3v2Settings &s,
                                          bool multiArtistsInExtraField,
                                          const QList<QHash<QString, QStringList>> &storedTexts,
                                          QHash<QString, QStringList> *ownTexts, bool picturesApart)
{
    // Settings no frame could be written with are refused before anything is written, not
    // turned into a tag without its texts.
    if (!s.isValidVersion())
        throw Exception(InvalidVersion, {s.version});
    if (!s.isValidTextEncoding())
        throw Exception(InvalidTextEncoding, {s.textEncoding});

    // A number or date nobody changed keeps the frames this tag held of it.
    QObject local;
    tag = UnchangedFields::withHeldNumbers(tag, TagType::Id3v2, &local);
    // The frames go behind room for the header, in an array large enough for the tag that
    // fills the room available: header, frames and padding end up in it without a copy.
    Id3v2FrameWriter writer(named, tag, &s, multiArtistsInExtraField, storedTexts);
    // An unsynchronised tag is changed as a whole.
    const bool unsynchronised = s.version < 4 && s.useUnsync;
    if (picturesApart && !unsynchronised)
        writer.leavePicturesOut();
    // Left apart, the padding goes behind the last part instead of into the frames' array.
    QByteArray bytes =
        writer.renderFrames(HeaderSize, picturesApart && !unsynchronised ? 0 : s.availableSize);
    const QList<Id3v2FrameWriter::LeftOut> &leftOut = writer.leftOut();
    qint64 leftOutSize = 0;
    for (const Id3v2FrameWriter::LeftOut &image : leftOut)
        leftOutSize += image.bytes.size();
    if (ownTexts)
        *ownTexts = writer.ownTexts();
    char flags = 0;
    if (unsynchronised) {
        QByteArray frames = bytes.sliced(HeaderSize);
        if (applyUnsynchronisation(frames)) {
            flags = char(0x80);
            bytes.truncate(HeaderSize);
            bytes.append(frames);
        }
    }

    const qint64 n = bytes.size() - HeaderSize + leftOutSize;
    const qint64 available = s.availableSize;
    qint64 padding = paddingSize(available - n - HeaderSize, s);
    if (padding < 0)
        throw Exception(IoStreamNegativeFillCountTextId, {padding});
    const qint64 dataSize = n + padding;
    if (dataSize > qint64(0x0FFFFFFF))
        throw Exception(SizeTooLarge, {dataSize});

    // The padding goes behind the frames, or behind the last image left out.
    if (leftOut.isEmpty())
        bytes.reserve(HeaderSize + dataSize);
    char *header = bytes.data();
    std::memcpy(header, "ID3", 3);
    header[3] = char(s.version);
    header[4] = '\0';
    header[5] = flags;
    qToBigEndian(encodeSynchsafe(int(dataSize)), header + 6);
    if (leftOut.isEmpty()) {
        bytes.append(padding, '\0');
        return {bytes};
    }
    // The frames between the images are small: copied out of the frames' array, whose head
    // stays the first part.
    QList<QByteArray> parts;
    parts.reserve(2 * leftOut.size() + 1);
    parts.append(QByteArray());
    for (qsizetype i = 0; i < leftOut.size(); ++i) {
        parts.append(leftOut[i].bytes);
        const qsizetype to = i + 1 < leftOut.size() ? leftOut[i + 1].at : bytes.size();
        parts.append(bytes.sliced(leftOut[i].at, to - leftOut[i].at));
    }
    parts.last().append(padding, '\0');
    bytes.truncate(leftOut.first().at);
    parts.first() = std::move(bytes);
    return parts;
}

TagInfo *Id3v2TagIo::detectParts(const QList<QByteArray> &parts, QObject *parent)
{
    qint64 total = 0;
    for (const QByteArray &part : parts)
        total += part.size();
    if (parts.isEmpty() || parts.first().size() < HeaderSize)
        return nullptr;
    IoStream head(parts.first(), QIODevice::ReadOnly);
    TagInfo *info = detectTag(&head, true, false, parent, total);
    if (info)
        info->values.insert(PartsKey, QVariant::fromValue(parts));
    return info;
}

QHash<QString, QStringList> Id3v2TagIo::storedTexts(IoStream *stream, qint64 offset)
{
    QHash<QString, QStringList> texts;
    const qint64 back = stream->pos();
    try {
        if (offset < 0 || stream->size() - offset < HeaderSize)
            return texts;
        const QByteArray header = stream->readBytesAt(offset, HeaderSize);
        const int version = uchar(header.at(3));
        const int flags = uchar(header.at(5));
        const int dataSize = decodeSizeField(qFromBigEndian<quint32>(header.constData() + 6));
        // A compressed 2.2 tag has no frames to read as they lie.
        if (!header.startsWith("ID3") || version < 2 || version > 4 || dataSize < 0
            || (version == 2 && (flags & 0x40)))
            return texts;
        qint64 end = qMin(offset + HeaderSize + dataSize, stream->size());
        const int headerSize = Id3v2FrameHeader::size(version);
        qint64 position = offset + HeaderSize;
        // The frames come a window at a time: the text frames are short and lie together, and a
        // read of a few bytes costs as much as one of a few KiB. A frame past the window (a
        // picture) is skipped, and the next window begins behind it.
        constexpr qint64 WindowSize = 8192;
        QByteArray window;
        qint64 windowAt = 0;
        // A tag unsynchronised as a whole is read whole: its frames lie where its bytes say only
        // once that is undone. So is one with an extended header, which the frames follow.
        const bool unsynchronised = version < 4 && (flags & 0x80);
        const bool whole = unsynchronised || (flags & 0x40);
        if (whole) {
            windowAt = position;
            window = stream->readBytesAt(position, end - position);
            if (unsynchronised)
                removeUnsynchronisation(window);
            end = windowAt + window.size();
            if (flags & 0x40) {
                if (window.size() < 4)
                    throw Exception::quiet();
                const qint64 rest = extendedHeaderRest(qFromBigEndian<quint32>(window.constData()), version);
                if (rest < 0 || rest > window.size() - 4)
                    throw Exception::quiet();
                position += 4 + rest;
            }
        }
        const auto inWindow = [&](qint64 at, qint64 count) {
            if (!whole && (at < windowAt || at + count > windowAt + window.size())) {
                windowAt = at;
                window = stream->readBytesAt(at, qMin(end - at, qMax(count, WindowSize)));
            }
            return at >= windowAt && at + count <= windowAt + window.size();
        };
        while (position + headerSize <= end) {
            if (!inWindow(position, headerSize))
                break;
            qsizetype at = position - windowAt;
            Id3v2FrameHeader frame;
            if (frame.decode(window, at, version, version == 4) != Id3v2FrameHeader::Read)
                break;
            position += headerSize;
            if (frame.dataSize < 0 || position + frame.dataSize > end)
                break;
            const QString id = normalizedFrameId(frame.id, frame.idSize);
            // Texts are short: a long frame is no text worth reading for this. Of the user texts
            // only those whose values have several text forms (replay gain, artists), under "TXXX:"
            // and their key.
            if (id.startsWith(QLatin1Char('T')) && frame.dataSize <= 4096 && !texts.contains(id)
                && !frame.flags.compression && !frame.flags.encryption) {
                if (!inWindow(position, frame.dataSize))
                    break;
                QByteArray data = window.sliced(position - windowAt, frame.dataSize);
                if (version == 4 && frame.flags.unsynchronisation)
                    removeUnsynchronisation(data);
                const qsizetype extra = frame.flags.readExtraBytes(version, data);
                if (extra >= 0 && data.size() > extra + 1) {
                    Id3v2FrameCursor cursor(data.sliced(extra), stream);
                    TextCodec *codec = codecForEncodingByte(cursor.readByte());
                    QStringList values;
                    while (cursor.bytesLeft() > 0)
                        values.append(cursor.readString(codec));
                    if (id != QLatin1String("TXXX"))
                        texts.insert(id, values);
                    else if (const QString key = QStringLiteral("TXXX:") + alphanumericKey(values.first());
                             values.size() > 1
                             && (key.startsWith(QLatin1String("TXXX:replaygain"))
                                 || key == Id3v2FrameWriter::ArtistsText)
                             && !texts.contains(key))
                        texts.insert(key, values.mid(1));
                }
            }
            position += frame.dataSize;
        }
    } catch (const Exception &) {
        // What was read before the damage serves.
    }
    stream->seek(back);
    return texts;
}

namespace {
void reportReplacedTexts(const QHash<QString, QStringList> &replaced,
                         const QHash<QString, QStringList> &ownTexts, const TaggingSettings *settings)
{
    if (!settings)
        return;
    // One text a frame value, the frames in the order of their ids: the same tag gives the
    // same list. Only frames whose texts have other forms of the same value, and of those only
    // texts a later write would not make again: a later write keeps another text only where it
    // is the text written anyway. The descriptions its user texts were spelt with go along.
    QStringList ids = replaced.keys();
    ids.sort();
    QList<std::pair<QString, QString>> texts;
    for (const QString &id : std::as_const(ids)) {
        const QStringList &held = replaced.value(id);
        if (!Id3v2FrameWriter::hasTextForms(id, &settings->id3v2) || held == ownTexts.value(id))
            continue;
        for (const QString &text : held)
            texts.append({id, text});
    }
    for (const QString &description : settings->id3v2.storedDescriptions)
        texts.append({Id3v2TagIo::DescriptionsText, description});
    settings->reportReplacedTexts(QStringLiteral("ID3v2"), texts);
}
} // namespace

QByteArray Id3v2TagIo::tagBytesReplacing(IoStream *named, const AudioTag *tag, const Id3v2Settings &settings,
                                         bool multiArtistsInExtraField,
                                         const QHash<QString, QStringList> &replaced,
                                         const TaggingSettings *save)
{
    QHash<QString, QStringList> ownTexts;
    QByteArray bytes =
        tagBytes(named, tag, settings, multiArtistsInExtraField, textVersions(replaced, save), &ownTexts);
    reportReplacedTexts(replaced, ownTexts, save);
    return bytes;
}

QList<QByteArray> Id3v2TagIo::tagPartsReplacing(IoStream *named, const AudioTag *tag,
                                                const Id3v2Settings &settings, bool multiArtistsInExtraField,
                                                const QHash<QString, QStringList> &replaced,
                                                const TaggingSettings *save)
{
    QHash<QString, QStringList> ownTexts;
    QList<QByteArray> parts = renderParts(named, tag, settings, multiArtistsInExtraField,
                                          textVersions(replaced, save), &ownTexts, true);
    reportReplacedTexts(replaced, ownTexts, save);
    return parts;
}

QList<QHash<QString, QStringList>> Id3v2TagIo::textVersions(const QHash<QString, QStringList> &replaced,
                                                            const TaggingSettings *settings)
{
    QList<QHash<QString, QStringList>> versions{replaced};
    if (!settings)
        return versions;
    for (const QList<std::pair<QString, QString>> &earlier :
         settings->earlierTextsOf(QStringLiteral("ID3v2"))) {
        QHash<QString, QStringList> stored;
        for (const auto &[id, text] : earlier)
            stored[id].append(text);
        versions.append(stored);
    }
    return versions;
}

quint8 Id3v2TagIo::encodingByteForCodec(IoStream *out, TextCodec *codec)
{
    switch (codec->mib()) {
    case 4:
        return 0;
    case 1013:
    case 1014:
    case 1015:
        return 1;
    case 106:
        return 3;
    default:
        throw Exception(NoEncodingByte, {out->displayName(), codec->mib()});
    }
}

QStringList Id3v2TagIo::parseGenres(const QString &text)
{
    // Most genres are one name without parentheses: nothing to split.
    QStringList parts;
    if (text.contains(u'(') || text.contains(u')') || text.contains(QChar(0))) {
        QString copy = text;
        copy.replace(u'(', QChar(0)).replace(u')', QChar(0));
        parts = copy.split(QChar(0), Qt::SkipEmptyParts);
    } else if (!text.isEmpty()) {
        parts.append(text);
    }
    QStringList genres;
    for (const QString &part : std::as_const(parts)) {
        const QString key = alphanumericKey(part);
        if (isDecimalNumber(key)) {
            bool ok = false;
            const int number = key.toInt(&ok);
            const QString name = ok ? Id3v1GenreTable::genreName(number) : QString();
            if (!name.isEmpty())
                genres.append(name);
        } else if (key == QLatin1String("rx")) {
            genres.append(QStringLiteral("Remix"));
        } else if (key == QLatin1String("cr")) {
            genres.append(QStringLiteral("Cover"));
        } else if (!part.trimmed().isEmpty()) {
            genres.append(part.trimmed());
        }
    }
    return genres;
}
