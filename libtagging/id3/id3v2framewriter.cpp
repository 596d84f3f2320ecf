#include "libtagging/id3/id3v2framewriter.h"

#include "libcore/io/iostream.h"
#include "libcore/locale/localetables.h"
#include "libcore/log/exception.h"
#include "libcore/platform/platformidentity.h"
#include "libcore/text/asciitextcodec.h"
#include "libcore/text/latin1textcodec.h"
#include "libcore/text/stringutils.h"
#include "libcore/text/textcodec.h"
#include "libcore/text/utf8textcodec.h"
#include "libcore/util/partialdatetime.h"
#include "libtagging/id3/id3v2framecursor.h"
#include "libtagging/id3/id3v2frameitem.h"
#include "libtagging/id3/id3v2framereader.h"
#include "libtagging/id3/id3v2frametable.h"
#include "libtagging/id3/id3v2unknownframetagitem.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/keptfielditem.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/datetimetagitem.h"
#include "libtagging/model/disctoctagitem.h"
#include "libtagging/model/encapsulatedobjecttagitem.h"
#include "libtagging/model/eventtimingtagitem.h"
#include "libtagging/model/fileidentifiertagitem.h"
#include "libtagging/model/involvedpeoplelisttagitem.h"
#include "libtagging/model/lyricstagitem.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/privatetagitem.h"
#include "libtagging/model/synchronizedlyricstagitem.h"
#include "libtagging/model/unknownid3v2datatagitem.h"
#include "libtagging/model/userdefinedlinktagitem.h"
#include "libtagging/model/userdefinedtexttagitem.h"
#include "libtagging/model/volumeadjustmenttagitem.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {
// Smaller images are copied into the frames: a write of them apart would be copied anyway.
constexpr qsizetype MinimumLeftOut = 16 * 1024;
void appendUInt32(IoStream *body, quint32 value)
{
    body->writeUInt32(value, true);
}

// Replay gain values of 0 are the ones never measured; a value that is no number counts
// as set, as it does on reading.
bool isSetValue(double value)
{
    return value != 0.0 || std::isnan(value);
}

// The owner and counter of a popularimeter kept as read; false for one whose bytes do not
// read as such (packed, or cut short).
// A COMR or OWNE frame kept as a 2.4 tag held it may have its texts in UTF-8 or UTF-16BE,
// which a 2.3 tag has no encoding byte for (readers drop such a frame): its texts go over
// into UTF-16 with a BOM, the rest as it was. Null when the frame needs no change or its
// fields do not parse.
QByteArray withVersion3Texts(const QString &frameId, const QByteArray &data)
{
    const bool commercial = frameId == QLatin1String("COMR");
    if ((!commercial && frameId != QLatin1String("OWNE")) || data.isEmpty() || (data[0] != 2 && data[0] != 3))
        return QByteArray();
    const bool utf8 = data[0] == 3;
    QByteArray out(1, '\x01');
    qsizetype at = 1;
    const auto latin1 = [&] {
        const qsizetype end = data.indexOf('\0', at);
        if (end < 0)
            return false;
        out += data.sliced(at, end + 1 - at);
        at = end + 1;
        return true;
    };
    const auto fixed = [&](qsizetype size) {
        if (data.size() - at < size)
            return false;
        out += data.sliced(at, size);
        at += size;
        return true;
    };
    const auto text = [&](bool terminated) {
        qsizetype end = data.size();
        qsizetype unit = utf8 ? 1 : 2;
        if (terminated) {
            end = at;
            while (end + unit <= data.size() && (data[end] != 0 || (!utf8 && data[end + 1] != 0)))
                end += unit;
            if (end + unit > data.size())
                return false;
        }
        QString value;
        if (utf8) {
            value = QString::fromUtf8(data.sliced(at, end - at));
        } else {
            for (qsizetype i = at; i + 1 < end; i += 2)
                value += QChar(char16_t((uchar(data[i]) << 8) | uchar(data[i + 1])));
        }
        out += "\xFF\xFE";
        for (const QChar c : std::as_const(value)) {
            out += char(c.unicode() & 0xFF);
            out += char(c.unicode() >> 8);
        }
        if (terminated)
            out += QByteArray(2, '\0');
        at = terminated ? end + unit : end;
        return true;
    };
    const bool parsed = commercial ? latin1() && fixed(8) && latin1() && fixed(1) && text(true) && text(true)
                                   : latin1() && fixed(8) && text(false);
    if (!parsed)
        return QByteArray();
    return out + data.sliced(at);
}

bool readPopularimeter(const UnknownId3v2DataTagItem *item, QString *owner, quint64 *counter)
{
    if (item->name != QLatin1String("POPM") || item->flags.compression || item->flags.encryption)
        return false;
    Id3v2FrameCursor frame(item->data, nullptr);
    *owner = frame.readString(nullptr);
    if (frame.bytesLeft() < 1)
        return false;
    frame.readByte();
    *counter = frame.bytesLeft() <= 8 ? frame.readBigEndian(int(frame.bytesLeft())) : 0;
    return true;
}

double volumeField(const VolumeAdjustmentTagItem *volume, int field)
{
    switch (field) {
    case Id3v2FrameReader::TrackGain:
        return volume->trackGain;
    case Id3v2FrameReader::TrackPeak:
        return volume->trackPeak;
    case Id3v2FrameReader::AlbumGain:
        return volume->albumGain;
    default:
        return volume->albumPeak;
    }
}

// A value of the volume adjustment that a frame kept as read holds (an RVA2 frame, a replay
// gain text), and whether reading takes it from there: of several RVA2 frames of the track
// or the album the first value counts, a text replaces it.
struct KeptVolumeValue {
    const TagItem *frame;
    int field;
    double value;
    bool counts;
};

QList<KeptVolumeValue> keptVolumeValues(const AudioTag *tag)
{
    QList<KeptVolumeValue> result;
    bool fromFrame[4] = {};
    for (const TagItem *item : tag->items(TagItemType::UnknownId3v2Data)) {
        const auto *unknown = static_cast<const UnknownId3v2DataTagItem *>(item);
        const Id3v2FrameFlags flags = Id3v2UnknownFrameTagItem::flagsOf(item);
        if (flags.compression || flags.encryption)
            continue;
        if (unknown->name == QLatin1String("RVA2")) {
            bool album = false;
            double gain = 0.0;
            double peak = 0.0;
            if (!Id3v2FrameReader::relativeVolume(unknown->data, &album, &gain, &peak))
                continue;
            const int gainField = album ? Id3v2FrameReader::AlbumGain : Id3v2FrameReader::TrackGain;
            const int peakField = album ? Id3v2FrameReader::AlbumPeak : Id3v2FrameReader::TrackPeak;
            for (const auto &[field, value] : {std::pair(gainField, gain), std::pair(peakField, peak)}) {
                if (value == 0.0)
                    continue;
                result.append({item, field, value, !fromFrame[field]});
                fromFrame[field] = true;
            }
        } else if (unknown->name == QLatin1String("TXXX")) {
            int field = 0;
            double value = 0.0;
            if (Id3v2FrameReader::replayGainText(unknown->data, &field, &value))
                result.append({item, field, value, true});
        }
    }
    return result;
}

// The text the replaced tag's replay gain user text of that description held where it reads
// as the text written now, else that of the newest tag the file held before that held one so:
// an unchanged value keeps the text it was read in ("+1.10 dB", "-1.020000 dB").
QString gainTextAsRead(const QList<QHash<QString, QStringList>> &versions, const QString &description,
                       const QString &text)
{
    const QString key = alphanumericKey(description);
    const bool gain = key.endsWith(QLatin1String("gain"));
    for (const QHash<QString, QStringList> &stored : versions) {
        const auto it = stored.constFind(QStringLiteral("TXXX:") + key);
        if (it == stored.constEnd())
            continue;
        for (const QString &held : *it) {
            const double read = Id3v2FrameReader::replayGainValue(key, held);
            if ((gain ? VolumeAdjustmentTagItem::gainText(read) : VolumeAdjustmentTagItem::peakText(read))
                == text)
                return held;
        }
    }
    return text;
}

// Whether a frame kept as read holds the volume adjustment's value of the field as it stands.
bool keptVolumeHolds(const QList<KeptVolumeValue> &kept, const VolumeAdjustmentTagItem *volume, int field)
{
    return volume && std::any_of(kept.cbegin(), kept.cend(), [&](const KeptVolumeValue &value) {
               return value.field == field && value.counts && value.value == volumeField(volume, field);
           });
}

// A kept volume frame whose values are no longer the tag's (the adjustment was changed or
// removed) is left out: the values the tag holds are written instead.
bool isStaleVolumeFrame(const QList<KeptVolumeValue> &kept, const VolumeAdjustmentTagItem *volume,
                        const TagItem *frame)
{
    return std::any_of(kept.cbegin(), kept.cend(), [&](const KeptVolumeValue &value) {
        return value.frame == frame
            && (!volume
                || (value.counts && value.value != volumeField(volume, value.field)
                    && !keptVolumeHolds(kept, volume, value.field)));
    });
}

// The code a frame of a comment or lyrics is written with: the one read while it still names
// the item's language, else the language's own, else the one for an unknown language.
QString languageCodeOf(const LanguageInfo &language, const QString &read, const QString &unknown)
{
    if (!read.isEmpty() && languageByCode(read).iso639_2T == language.iso639_2T)
        return read;
    return language.iso639_2T.isEmpty() ? unknown : language.iso639_2T;
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString fourDigits(int value)
{
    return QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0'));
}

// The dates in their order, the first with a year moved to the front: that one goes into the
// year frames of versions 2.2 and 2.3.
QList<TagItem *> yearFirst(const QList<TagItem *> &dates)
{
    QList<TagItem *> ordered = dates;
    const auto first = std::find_if(ordered.begin(), ordered.end(), [](const TagItem *item) {
        return static_cast<const DateTimeTagItem *>(item)->value.year() >= 0;
    });
    if (first != ordered.end())
        std::rotate(ordered.begin(), first, first + 1);
    return ordered;
}

// Whether the year frames of versions 2.2 and 2.3 hold the date whole, as their readers
// make it of them: a year, a day of a year, or a whole minute of a day (seconds 0).
bool yearFramesHold(const PartialDateTime &date)
{
    if (date.year() < 0 || date.msec() >= 0)
        return false;
    const bool day = date.month() >= 0 && date.day() >= 0;
    if (date.hour() < 0 && date.minute() < 0 && date.second() < 0)
        return day || (date.month() < 0 && date.day() < 0);
    return day && date.hour() >= 0 && date.minute() >= 0 && date.second() == 0;
}

bool isYearOnly(const PartialDateTime &date)
{
    return date.year() >= 0 && date == PartialDateTime(date.year());
}

QString textFormatFor(const TagItem *item)
{
    switch (item->type()) {
    case TagItemType::Language:
        return QStringLiteral("ISO_639_2_T");
    case TagItemType::ReleaseCountry:
        return QStringLiteral("ISO_3166_1_A2");
    case TagItemType::Script:
        return QStringLiteral("ISO_15924");
    default:
        return QString();
    }
}

// A text with its terminator as a frame body holds it; line breaks are pinned to LF, so the
// bytes do not depend on the platform. Most frames are one or two texts: they are built in one
// array rather than through a stream of their own.
void appendText(QByteArray &body, const QString &text, TextCodec *codec, bool withBom)
{
    body.append(codec->encode(convertLineEndings(text, LineEnding::Lf), -1, INT_MAX, withBom, true,
                              CodecErrorMode::Skip));
}

// How the texts of a text frame read as values (Id3v2FrameTable's kinds), -1 for plain text.
int textFormKind(const QString &frameId, const Id3v2Settings *settings)
{
    const Id3v2FrameTable::FrameRow *row =
        Id3v2FrameTable::frameToRead(Id3v2FrameTable::textFrames(), frameId, settings->iTunesTags);
    static const QStringList dateParts{QStringLiteral("TYER"), QStringLiteral("TORY"), QStringLiteral("TDAT"),
                                       QStringLiteral("TIME")};
    return row ? row->value : (dateParts.contains(frameId) ? int(Id3v2FrameTable::Number) : -1);
}

// Whether two texts of a frame read as the same value: "01/12" as "1/12", "1/" as "1", " 7"
// as "7", "2011-06-27T07:00:00Z" as "2011-06-27T07:00:00", "(17)" as "Rock".
bool readAlike(const QString &frameId, const QString &a, const QString &b, const Id3v2Settings *settings)
{
    const int kind = textFormKind(frameId, settings);
    switch (kind) {
    case Id3v2FrameTable::Number: {
        bool okA = false;
        bool okB = false;
        return a.trimmed().toInt(&okA, 10) == b.trimmed().toInt(&okB, 10) && okA && okB;
    }
    case Id3v2FrameTable::NumberPair: {
        // As reading takes them: a number and a count, either side of the slash may be empty.
        using namespace TagItemType;
        AudioTag x;
        AudioTag y;
        return x.addNumberPair(a, TrackNumber, TrackCount) && y.addNumberPair(b, TrackNumber, TrackCount)
            && x.itemTexts(TrackNumber) == y.itemTexts(TrackNumber)
            && x.itemTexts(TrackCount) == y.itemTexts(TrackCount);
    }
    case Id3v2FrameTable::Date: {
        // Each a date whole, as the reader takes it: "1999 and more" is no text for 1999.
        static const QString format = QStringLiteral("yyyy-MM-ddThh:mm:ss:zzz");
        const PartialDateTime x = PartialDateTime::fromWholeText(a, format);
        return x.year() >= 0 && x == PartialDateTime::fromWholeText(b, format);
    }
    case Id3v2FrameTable::Genres: {
        const QStringList genres = Id3v2TagIo::parseGenres(a);
        return !genres.isEmpty() && genres == Id3v2TagIo::parseGenres(b);
    }
    default:
        return false;
    }
}

using TextForms = Id3v2FrameWriter::TextForms;

// The texts as the tag the save replaces held them in the frame of that id where each reads
// as the same value, else as the newest tag the file held before held them so: an unchanged
// value, and one an undo gave back after a save, keeps the text it was read in.
QStringList textsAsRead(const QList<QHash<QString, QStringList>> *versions, const QString &frameId,
                        const QStringList &texts, const Id3v2Settings *settings)
{
    if (!versions)
        return texts;
    for (const QHash<QString, QStringList> &stored : *versions) {
        const auto it = stored.constFind(frameId);
        if (it == stored.constEnd() || it->size() != texts.size())
            continue;
        if (*it == texts)
            return texts;
        bool alike = true;
        for (qsizetype i = 0; alike && i < texts.size(); ++i)
            alike = it->at(i) == texts.at(i) || readAlike(frameId, it->at(i), texts.at(i), settings);
        if (alike)
            return *it;
    }
    return texts;
}

void renderTextFrame(QByteArray &frames, IoStream *out, const QString &frameId, const QStringList &valueTexts,
                     const Id3v2Settings *settings, const TextForms *forms = nullptr)
{
    if (valueTexts.isEmpty())
        return;
    QStringList shownTexts = valueTexts;
    if (forms && forms->kept) {
        if (const auto it = forms->kept->constFind(frameId); it != forms->kept->cend()) {
            shownTexts += *it;
            forms->kept->erase(it);
        }
    }
    if (forms && forms->own) {
        // A frame written twice is no one text list to compare with.
        if (forms->own->contains(frameId))
            forms->repeated->insert(frameId);
        forms->own->insert(frameId, shownTexts);
    }
    const QStringList texts = textsAsRead(forms ? forms->versions : nullptr, frameId, shownTexts, settings);
    bool withBom = false;
    TextCodec *codec = Id3v2TagIo::codecForTexts(texts, &withBom, settings);
    QByteArray body(1, char(Id3v2TagIo::encodingByteForCodec(out, codec)));
    for (const QString &text : texts)
        appendText(body, text, codec, withBom);
    Id3v2TagIo::appendFrame(frames, frameId, body, {}, settings);
}

void renderDateFrame(QByteArray &frames, IoStream *out, const QString &frameId, const QList<TagItem *> &items,
                     const Id3v2Settings *settings, const TextForms *forms = nullptr)
{
    QStringList texts;
    for (const TagItem *item : items) {
        const auto *date = static_cast<const DateTimeTagItem *>(item);
        // An ID3v2 time stamp ends with the seconds; milliseconds are dropped.
        if (date->value.year() >= 0)
            texts.append(date->value.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")));
    }
    renderTextFrame(frames, out, frameId, texts, settings, forms);
}

void renderItemsTextFrame(QByteArray &frames, IoStream *out, const QString &frameId,
                          const QList<TagItem *> &items, const Id3v2Settings *settings,
                          const TextForms *forms = nullptr)
{
    QStringList texts;
    for (const TagItem *item : items)
        texts.append(item->toString(textFormatFor(item)));
    renderTextFrame(frames, out, frameId, texts, settings, forms);
}

void renderUrlFrame(QByteArray &frames, IoStream *out, const QString &frameId, const QString &url,
                    const Id3v2Settings *settings, bool plain = false)
{
    const bool hasEncodingByte = frameId == QLatin1String("WFED") && !plain;
    TextCodec *codec = hasEncodingByte ? Id3v2TagIo::latin1OrUtf8Codec({url}) : Id3v2TagIo::linkCodec({url});
    QByteArray body;
    if (hasEncodingByte)
        body.append(char(Id3v2TagIo::encodingByteForCodec(out, codec)));
    appendText(body, url, codec, false);
    Id3v2TagIo::appendFrame(frames, frameId, body, {}, settings);
}

// A URL frame holds one address: readers take the first of several in one frame, so each
// item gets a frame of its own.
void renderUrlFrames(QByteArray &frames, IoStream *out, const QString &frameId, const QList<TagItem *> &items,
                     const Id3v2Settings *settings)
{
    for (const TagItem *item : items)
        renderUrlFrame(frames, out, frameId, item->toString(), settings);
}

void appendTextValues(QList<StringPair> &out, const QString &description, const QList<TagItem *> &items,
                      bool join)
{
    QStringList texts;
    for (const TagItem *item : items) {
        const QString text = item->toString(textFormatFor(item));
        if (!text.trimmed().isEmpty())
            texts.append(text);
    }
    if (!join) {
        for (const QString &text : std::as_const(texts))
            out.append({description, text});
    } else if (!texts.isEmpty()) {
        out.append({description, texts.join(QChar(0))});
    }
}

void appendInvolvedPeople(QList<InvolvedPerson> &out, char kind, const QString &role,
                          const QList<TagItem *> &items)
{
    for (const TagItem *item : items) {
        const QString name = item->toString();
        if (!name.trimmed().isEmpty())
            out.append(InvolvedPerson(qint8(kind), name, role));
    }
}
} // namespace

bool Id3v2FrameWriter::hasTextForms(const QString &frameId, const Id3v2Settings *settings)
{
    if (frameId.startsWith(QLatin1String("TXXX:")))
        return true;
    switch (textFormKind(frameId, settings)) {
    case Id3v2FrameTable::Number:
    case Id3v2FrameTable::NumberPair:
    case Id3v2FrameTable::Date:
    case Id3v2FrameTable::Genres:
        return true;
    default:
        return false;
    }
}

Id3v2FrameWriter::Id3v2FrameWriter(IoStream *out, const AudioTag *tag, const Id3v2Settings *settings,
                                   bool multiArtistsInExtraField,
                                   const QList<QHash<QString, QStringList>> &storedTexts)
    : m_out(out),
      m_tag(tag),
      m_s(settings),
      m_multiArtistsInExtraField(multiArtistsInExtraField),
      m_storedTexts(storedTexts)
{
}

QHash<QString, QStringList> Id3v2FrameWriter::ownTexts() const
{
    QHash<QString, QStringList> own = m_ownTexts;
    for (const QString &frameId : m_repeatedFrames)
        own.remove(frameId);
    return own;
}

Id3v2FrameWriter::~Id3v2FrameWriter()
{
    delete m_body;
}

IoStream *Id3v2FrameWriter::newBody()
{
    delete m_body;
    m_body = new IoStream(QIODevice::ReadWrite);
    m_body->setName(m_out->name());
    // Line breaks are pinned to LF, so the bytes do not depend on the platform.
    m_body->setWriteLineEnding(LineEnding::Lf);
    return m_body;
}

qint64 Id3v2FrameWriter::estimatedSize() const
{
    // Short texts take a few kilobytes at most; what is large is counted: UTF-16 doubles a
    // text, a frame header and a description are small against a picture.
    qint64 size = 4096;
    for (const TagItem *item : m_tag->items(TagItemType::Artwork)) {
        const qint64 image = static_cast<const ArtworkTagItem *>(item)->image().size();
        size += (m_picturesLeftOut && !m_s->useUnsync && image >= MinimumLeftOut ? 0 : image) + 256;
    }
    for (const TagItem *item : m_tag->items(TagItemType::UnknownId3v2Data))
        size += static_cast<const UnknownId3v2DataTagItem *>(item)->data.size() + 16;
    for (const TagItem *item : m_tag->items(TagItemType::Lyrics))
        size += 2 * qint64(static_cast<const LyricsTagItem *>(item)->value.size()) + 64;
    for (const TagItem *item : m_tag->items(TagItemType::Comment))
        size += 2 * qint64(static_cast<const CommentTagItem *>(item)->value.size()) + 64;
    return size;
}

QByteArray Id3v2FrameWriter::renderFrames(qsizetype offset, qint64 capacity)
{
    // Room for the padding too: the rest of the capacity, unless that would be more padding
    // than a tag keeps, else the preferred padding.
    const qint64 frames = qint64(offset) + estimatedSize();
    m_frames = QByteArray(offset, '\0');
    m_frames.reserve(qMax(frames + qMax(0, m_s->preferredPaddingSize),
                          qMin(capacity, frames + qMax(0, m_s->maximumPaddingSize))));
    // The item types in ascending order, each once, without a map of lists built per render.
    QVarLengthArray<int, 32> types(m_tag->itemTypes().cbegin(), m_tag->itemTypes().cend());
    std::sort(types.begin(), types.end());
    types.erase(std::unique(types.begin(), types.end()), types.end());
    // The values of one text frame go back into one frame, as they were read (a URL frame holds
    // one address); a frame of the same id that a field writes takes them in.
    m_keptTexts.clear();
    for (const TagItem *item : m_tag->items(TagItemType::UnknownId3v2String)) {
        // A frame beside a field the user has given other values would show the old one.
        const QString &id = static_cast<const UnknownId3v2StringTagItem *>(item)->name;
        if (!id.startsWith(u'W') && !KeptFieldItem::isStale(item, m_tag))
            m_keptTexts[id].append(item->toString());
    }
    for (const int type : std::as_const(types)) {
        try {
            writeItemType(type, m_tag->items(type));
        } catch (const Exception &e) {
            // The exception logged itself; the other item types are still written. An unknown
            // frame cannot be made again from other items, nor a picture linked to a file
            // that could not be written: they stop the save instead.
            if (e.code == Id3v2TagIo::UnknownFrameTooLarge || e.code == ArtworkLinkNotWrittenTextId)
                throw;
        }
    }
    writeDeferred();
    return std::exchange(m_frames, QByteArray());
}

void Id3v2FrameWriter::writeUnknownFrame(const QString &frameId, const QByteArray &data,
                                         const Id3v2FrameFlags &flags)
{
    const int version = m_s->version;
    const auto tooLarge = [&] {
        return Exception(Id3v2TagIo::UnknownFrameTooLarge,
                         {m_out->displayName(), frameId, qint64(data.size())});
    };
    // A frame the version cannot name is left out by design; one its size field cannot
    // hold (24 bits in 2.2, 28 in 2.4) would vanish unnoticed.
    const qint64 limit = version == 2 ? 0xFFFFFF : version == 4 ? 0x0FFFFFFF : -1;
    if (limit >= 0 && data.size() > limit && !Id3v2TagIo::convertFrameId(frameId, version).isEmpty())
        throw tooLarge();
    // A data length no synchsafe number holds cannot be written. Of plain data, written
    // whole, it says nothing needed and is left out; a packed frame cannot go without it.
    const bool badDataLength =
        flags.dataLengthIndicator && (flags.dataLength < 0 || flags.dataLength > 0x0FFFFFFF);
    Id3v2FrameFlags written = flags;
    if (badDataLength && !flags.compression && !flags.encryption)
        written.dataLengthIndicator = false;
    try {
        Id3v2TagIo::appendFrame(m_frames, frameId, data, {}, m_s, &written);
    } catch (const Exception &e) {
        // Else the extra bytes or the unsynchronisation took the body past the limit.
        if (e.code != Id3v2TagIo::SizeTooLarge || (written.dataLengthIndicator && badDataLength))
            throw;
        throw tooLarge();
    }
}

void Id3v2FrameWriter::writeItemType(int itemType, const QList<TagItem *> &allItems)
{
    using namespace TagItemType;
    const bool v4 = m_s->version == 4;
    // Items read from another frame than their type's go back into it, one frame per id; the
    // others are written as their type is.
    QList<TagItem *> items;
    QStringList keptIds;
    QHash<QString, QList<TagItem *>> kept;
    for (TagItem *item : allItems) {
        const QString frameId = Id3v2FrameItem::frameOf(item);
        // A mood read from its 2.4 frame goes back there; 2.4 writes every mood there.
        if (frameId.isEmpty() || (v4 && !Id3v2FrameTable::userTextBefore24(frameId).isNull())) {
            items.append(item);
            continue;
        }
        // A user text under its description as read, a comment frame in its language.
        if (frameId == QLatin1String("TXXX")) {
            appendTextValues(m_userTexts, Id3v2FrameItem::qualifierOf(item), {item}, false);
            continue;
        }
        if (frameId == QLatin1String("COMM")) {
            const auto *text = static_cast<const UserDefinedTextTagItem *>(item);
            writeTextWithLanguage(frameId, Id3v2FrameItem::qualifierOf(item), text->description,
                                  {text->value});
            continue;
        }
        if (!kept.contains(frameId))
            keptIds.append(frameId);
        kept[frameId].append(item);
    }
    for (const QString &frameId : std::as_const(keptIds)) {
        const QList<TagItem *> frameItems = kept.value(frameId);
        if (frameItems.first()->dataType() == TagItemDataType::DateTime) {
            renderDateFrame(m_frames, m_out, frameId, frameItems, m_s, &m_forms);
        } else if (itemType == PodcastUrl) {
            for (const TagItem *item : frameItems)
                renderUrlFrame(m_frames, m_out, frameId, item->toString(), m_s, true);
        } else if (itemType == IsPodcast) {
            if (std::any_of(frameItems.cbegin(), frameItems.cend(), [](const TagItem *item) {
                    return static_cast<const BooleanTagItem *>(item)->value;
                }))
                Id3v2TagIo::appendFrame(m_frames, frameId, QByteArray(4, '\0'), {}, m_s);
        } else {
            renderItemsTextFrame(m_frames, m_out, frameId, frameItems, m_s, &m_forms);
        }
    }
    if (items.isEmpty())
        return;
    switch (itemType) {
    case Artist: {
        // The artists user text stays where the tag held one, under its spelling.
        const QString held = storedDescription(QStringLiteral("Artists"));
        const AudioTag::ArtistFields fields =
            m_tag->artistFields(m_multiArtistsInExtraField, !held.isEmpty());
        renderItemsTextFrame(m_frames, m_out, QStringLiteral("TPE1"), fields.artist, m_s, &m_forms);
        m_artistsDescription = held.isEmpty() ? QStringLiteral("Artists") : held;
        for (const TagItem *item : fields.artist)
            m_artistTexts.append(item->toString());
        appendTextValues(m_userTexts, m_artistsDescription, fields.artists, true);
        return;
    }
    case Copyright: {
        QList<TagItem *> texts;
        QList<TagItem *> urls;
        for (TagItem *item : items)
            (isUrlText(item->toString()) ? urls : texts).append(item);
        // The frame of the first value goes first, so that the value shown first, and written
        // to the tags of one value, reads back as it was.
        const bool urlFirst = isUrlText(items.first()->toString());
        if (urlFirst)
            renderUrlFrames(m_frames, m_out, QStringLiteral("WCOP"), urls, m_s);
        renderItemsTextFrame(m_frames, m_out, QStringLiteral("TCOP"), texts, m_s, &m_forms);
        if (!urlFirst)
            renderUrlFrames(m_frames, m_out, QStringLiteral("WCOP"), urls, m_s);
        return;
    }
    case IsPodcast: {
        for (const TagItem *item : items) {
            if (!static_cast<const BooleanTagItem *>(item)->value)
                continue;
            Id3v2TagIo::appendFrame(m_frames, QStringLiteral("PCST"), QByteArray(4, '\0'), {}, m_s);
            if (m_tag->itemText(PodcastUrl).trimmed().isEmpty()) {
                QString album = m_tag->itemText(Album).trimmed();
                if (album.isEmpty())
                    album = QStringLiteral("podcast");
                renderUrlFrame(m_frames, m_out, QStringLiteral("WFED"), album, m_s);
            }
            return;
        }
        return;
    }
    case PartOfCompilation:
        for (const TagItem *item : items) {
            if (static_cast<const BooleanTagItem *>(item)->value) {
                renderTextFrame(m_frames, m_out, QStringLiteral("TCMP"), QStringList{QStringLiteral("1")},
                                m_s, &m_forms);
                return;
            }
        }
        return;
    case IsClassicalMusic:
        for (const TagItem *item : items) {
            if (static_cast<const BooleanTagItem *>(item)->value) {
                m_userTexts.append({writtenDescription(QStringLiteral("SHOWMOVEMENT")), QStringLiteral("1")});
                return;
            }
        }
        return;
    case UserDefinedText:
        for (const TagItem *item : items) {
            const auto *text = static_cast<const UserDefinedTextTagItem *>(item);
            if (text->description.startsWith(QLatin1String("iTun")))
                writeTextWithLanguage(QStringLiteral("COMM"), QStringLiteral("eng"), text->description,
                                      {text->value});
            else
                m_userTexts.append({text->description, text->value});
        }
        return;
    case UserDefinedLink:
        for (const TagItem *item : items) {
            const auto *link = static_cast<const UserDefinedLinkTagItem *>(item);
            m_userLinks.append({link->description, link->value});
        }
        return;
    case VolumeAdjustment: {
        // The values that frames kept as read hold are written there alone: a save adds no
        // replay gain text to a file whose RVA2 frames hold the values.
        const QList<KeptVolumeValue> kept = keptVolumeValues(m_tag);
        for (const TagItem *item : items) {
            const auto *volume = static_cast<const VolumeAdjustmentTagItem *>(item);
            const bool first = item == items.first();
            // A value of 0 stands for none: written, an album gain of 0 dB would stop a player
            // in album mode from falling back to the track gain.
            const auto append = [&](const char *description, int field, bool gain) {
                const double value = volumeField(volume, field);
                if (!isSetValue(value) || (first && keptVolumeHolds(kept, volume, field)))
                    return;
                const QString written = writtenDescription(QString::fromLatin1(description));
                const QString text = gain ? VolumeAdjustmentTagItem::gainText(value)
                                          : VolumeAdjustmentTagItem::peakText(value);
                m_userTexts.append({written, gainTextAsRead(m_storedTexts, written, text)});
            };
            append("REPLAYGAIN_TRACK_GAIN", Id3v2FrameReader::TrackGain, true);
            append("REPLAYGAIN_TRACK_PEAK", Id3v2FrameReader::TrackPeak, false);
            append("REPLAYGAIN_ALBUM_GAIN", Id3v2FrameReader::AlbumGain, true);
            append("REPLAYGAIN_ALBUM_PEAK", Id3v2FrameReader::AlbumPeak, false);
        }
        return;
    }
    case UnknownId3v2Data: {
        const QList<KeptVolumeValue> keptVolume = keptVolumeValues(m_tag);
        const auto *volume = static_cast<const VolumeAdjustmentTagItem *>(m_tag->item(VolumeAdjustment));
        for (const TagItem *item : items) {
            const auto *unknown = static_cast<const UnknownId3v2DataTagItem *>(item);
            if (isStaleVolumeFrame(keptVolume, volume, item))
                continue;
            QString owner;
            quint64 counter = 0;
            if (readPopularimeter(unknown, &owner, &counter) && m_ratingOwners.contains(owner))
                continue;
            const Id3v2FrameFlags flags = Id3v2UnknownFrameTagItem::flagsOf(item);
            QByteArray data = unknown->data;
            if (m_s->version == 3 && !flags.compression && !flags.encryption && !flags.unsynchronisation) {
                if (const QByteArray converted = withVersion3Texts(unknown->name, data); !converted.isNull())
                    data = converted;
            }
            try {
                writeUnknownFrame(unknown->name, data, flags);
            } catch (const Exception &e) {
                // A packed frame whose data length no synchsafe number holds loses itself,
                // logged, and not the unknown frames after it.
                if (e.code == Id3v2TagIo::UnknownFrameTooLarge)
                    throw;
            }
        }
        return;
    }
    case UnknownId3v2String: {
        // The text frames a field's frame did not take in (see renderFrames), in the order of
        // their first values. A URL frame has no encoding byte (written as text, the address
        // would gain one) and holds one address.
        QStringList textIds;
        for (TagItem *item : items) {
            if (KeptFieldItem::isStale(item, m_tag))
                continue;
            const QString id = static_cast<const UnknownId3v2StringTagItem *>(item)->name;
            if (id.startsWith(u'W'))
                renderUrlFrame(m_frames, m_out, id, item->toString(), m_s);
            else if (!textIds.contains(id))
                textIds.append(id);
        }
        for (const QString &id : std::as_const(textIds)) {
            if (m_keptTexts.contains(id))
                renderTextFrame(m_frames, m_out, id, m_keptTexts.take(id), m_s, &m_forms);
        }
        return;
    }
    case EncodingDate:
        renderDateFrame(m_frames, m_out, QStringLiteral("TDEN"), items, m_s, &m_forms);
        return;
    case TaggingDate:
        renderDateFrame(m_frames, m_out, QStringLiteral("TDTG"), items, m_s, &m_forms);
        return;
    case ReleaseDate:
        if (v4)
            renderDateFrame(m_frames, m_out, QStringLiteral("TDRC"), items, m_s, &m_forms);
        else
            writeReleaseDate(items);
        return;
    case OriginalReleaseDate:
        if (v4) {
            renderDateFrame(m_frames, m_out, QStringLiteral("TDOR"), items, m_s, &m_forms);
        } else {
            // The year frame holds one year. A date with more than its year, and further
            // dates, go whole into TDOR as well, which this version keeps like other 2.4
            // frames: its first date is the year frame's, read in its place.
            const QList<TagItem *> dates = yearFirst(items);
            const PartialDateTime &date = static_cast<const DateTimeTagItem *>(dates.first())->value;
            if (date.year() >= 0)
                renderTextFrame(m_frames, m_out, QStringLiteral("TORY"), {fourDigits(date.year())}, m_s,
                                &m_forms);
            if (dates.size() > 1 || !isYearOnly(date))
                renderDateFrame(m_frames, m_out, QStringLiteral("TDOR"), dates, m_s, &m_forms);
        }
        return;
    case Artwork:
        writeArtwork(items);
        return;
    case Comment: {
        // One frame per language and description holds each comment of them, in their order.
        QList<QPair<QString, QString>> keys;
        QHash<QPair<QString, QString>, QStringList> texts;
        for (const TagItem *item : items) {
            const auto *comment = static_cast<const CommentTagItem *>(item);
            // A comment from a format without languages gets the code for an unknown one.
            const QString language =
                languageCodeOf(comment->language, comment->languageCode, QStringLiteral("XXX"));
            const QPair<QString, QString> key(language, comment->description);
            if (!texts.contains(key))
                keys.append(key);
            texts[key].append(comment->value);
        }
        for (const auto &key : std::as_const(keys))
            writeTextWithLanguage(QStringLiteral("COMM"), key.first, key.second, texts.value(key));
        return;
    }
    case Lyrics:
        for (const TagItem *item : items) {
            const auto *lyrics = static_cast<const LyricsTagItem *>(item);
            // The frame needs a language code; "XXX" is the standard's for an unknown one.
            const QString language =
                languageCodeOf(lyrics->language, lyrics->languageCode, QStringLiteral("XXX"));
            writeTextWithLanguage(QStringLiteral("USLT"), language, lyrics->description, {lyrics->value});
        }
        return;
    case SynchronizedLyrics:
        for (const TagItem *item : items) {
            const auto *lyrics = static_cast<const SynchronizedLyricsTagItem *>(item);
            QStringList texts{lyrics->description};
            for (const SynchronizedLyricsLine &line : lyrics->lines)
                texts.append(line.text);
            bool withBom = false;
            TextCodec *codec = Id3v2TagIo::codecForTexts(texts, &withBom, m_s);
            IoStream *body = newBody();
            body->writeByte(char(Id3v2TagIo::encodingByteForCodec(m_out, codec)));
            body->writeText(languageCodeOf(lyrics->language, lyrics->languageCode, QString()),
                            AsciiTextCodec::instance(), 0, 3, 3);
            body->writeByte(char(lyrics->timestampFormat));
            body->writeByte(char(lyrics->contentType));
            body->writeText(lyrics->description, codec, 0, -1, -1, withBom, true);
            for (const SynchronizedLyricsLine &line : lyrics->lines) {
                body->writeText(line.text, codec, 0, -1, -1, withBom, true);
                appendUInt32(body, quint32(line.time));
            }
            Id3v2TagIo::appendFrame(m_frames, QStringLiteral("SYLT"), body->data(), {}, m_s);
        }
        return;
    case EventTiming:
        for (const TagItem *item : items) {
            const auto *timing = static_cast<const EventTimingTagItem *>(item);
            IoStream *body = newBody();
            body->writeByte(char(timing->timestampFormat));
            for (const TimedEvent &event : timing->events) {
                body->writeByte(char(event.type));
                appendUInt32(body, quint32(event.time));
            }
            Id3v2TagIo::appendFrame(m_frames, QStringLiteral("ETCO"), body->data(), {}, m_s);
        }
        return;
    case EncapsulatedObject:
        for (const TagItem *item : items) {
            const auto *object = static_cast<const EncapsulatedObjectTagItem *>(item);
            bool withBom = false;
            TextCodec *codec =
                Id3v2TagIo::codecForTexts({object->fileName, object->description}, &withBom, m_s);
            IoStream *body = newBody();
            body->writeByte(char(Id3v2TagIo::encodingByteForCodec(m_out, codec)));
            body->writeText(object->mimeType, AsciiTextCodec::instance(), 0, -1, -1, false, true);
            body->writeText(object->fileName, codec, 0, -1, -1, withBom, true);
            body->writeText(object->description, codec, 0, -1, -1, withBom, true);
            body->writeBytes(object->data);
            Id3v2TagIo::appendFrame(m_frames, QStringLiteral("GEOB"), body->data(), {}, m_s);
        }
        return;
    case DiscToc:
        for (const TagItem *item : items) {
            const QByteArray toc = static_cast<const DiscTocTagItem *>(item)->toBinary();
            // An empty table would come back as no frame at all.
            if (!toc.isEmpty())
                Id3v2TagIo::appendFrame(m_frames, QStringLiteral("MCDI"), toc, {}, m_s);
        }
        return;
    case FileIdentifier:
        for (const TagItem *item : items) {
            const auto *identifier = static_cast<const FileIdentifierTagItem *>(item);
            IoStream *body = newBody();
            body->writeText(identifier->owner, Latin1TextCodec::instance(), 0, -1, -1, false, true);
            body->writeBytes(identifier->identifier);
            Id3v2TagIo::appendFrame(m_frames, QStringLiteral("UFID"), body->data(), {}, m_s);
        }
        return;
    case RecordingMbid:
        for (const TagItem *item : items) {
            IoStream *body = newBody();
            body->writeText(QString::fromLatin1(Id3v2FrameReader::MusicBrainzOwner),
                            Latin1TextCodec::instance(), 0, -1, -1, false, true);
            body->writeBytes(AsciiTextCodec::instance()->encodeOrEmpty(item->toString()));
            Id3v2TagIo::appendFrame(m_frames, QStringLiteral("UFID"), body->data(), {}, m_s);
        }
        return;
    case PlayCount: {
        // A tag holds one play counter; readers take the last of several.
        IoStream *body = newBody();
        appendUInt32(body, quint32(static_cast<const IntegerTagItem *>(items.first())->value));
        Id3v2TagIo::appendFrame(m_frames, QStringLiteral("PCNT"), body->data(), {}, m_s);
        return;
    }
    case Rating:
        for (const TagItem *item : items) {
            const auto *rating = static_cast<const FloatingPointTagItem *>(item);
            // One frame per owner: a second rating of an owner already written is left out.
            if (m_ratingOwners.contains(rating->owner))
                continue;
            quint64 counter = rating->counter;
            // A new rating for an owner whose unrated frame was kept takes over its count.
            for (const TagItem *kept : m_tag->items(UnknownId3v2Data)) {
                QString owner;
                quint64 keptCounter = 0;
                if (counter == 0
                    && readPopularimeter(static_cast<const UnknownId3v2DataTagItem *>(kept), &owner,
                                         &keptCounter)
                    && owner == rating->owner)
                    counter = keptCounter;
            }
            IoStream *body = newBody();
            // The owner as read: a player finds its own rating by that address.
            body->writeText(rating->owner, Id3v2TagIo::latin1OrUtf8Codec({rating->owner}), 0, -1, -1, false,
                            true);
            body->writeByte(char(FloatingPointTagItem::ratingOnScale(rating->value, 254) + 1));
            // The counter in four bytes, or in as many more as it needs.
            int counterBytes = 4;
            while (counterBytes < 8 && counter >> (8 * counterBytes) != 0)
                ++counterBytes;
            for (int i = counterBytes - 1; i >= 0; --i)
                body->writeByte(char(counter >> (8 * i) & 0xFF));
            Id3v2TagIo::appendFrame(m_frames, QStringLiteral("POPM"), body->data(), {}, m_s);
            m_ratingOwners.insert(rating->owner);
        }
        return;
    case Private:
        for (const TagItem *item : items) {
            const auto *data = static_cast<const PrivateTagItem *>(item);
            IoStream *body = newBody();
            body->writeText(data->owner, Id3v2TagIo::latin1OrUtf8Codec({data->owner}), 0, -1, -1, false,
                            true);
            body->writeBytes(data->data);
            Id3v2TagIo::appendFrame(m_frames, QStringLiteral("PRIV"), body->data(), {}, m_s);
        }
        return;
    case License:
        for (const TagItem *item : items) {
            const QString text = item->toString();
            bool withBom = false;
            TextCodec *codec = Id3v2TagIo::codecForText(text, &withBom, m_s);
            IoStream *body = newBody();
            body->writeByte(char(Id3v2TagIo::encodingByteForCodec(m_out, codec)));
            body->writeText(QStringLiteral("eng"), AsciiTextCodec::instance(), 0, 3, 3);
            body->writeText(text, codec, 0, -1, -1, withBom, true);
            Id3v2TagIo::appendFrame(m_frames, QStringLiteral("USER"), body->data(), {}, m_s);
        }
        return;
    case InvolvedPeopleList:
        for (const TagItem *item : items)
            m_people.append(static_cast<const InvolvedPeopleListTagItem *>(item)->people);
        return;
    default:
        writeTableRows(itemType, items);
    }
}

QStringList Id3v2FrameWriter::artistsTextAsRead(const QStringList &names, const QStringList &texts) const
{
    if (names.size() < 2)
        return texts;
    // As this version's reading takes the text beside the artist frame written.
    const bool slashesSeparate = m_s->version != 4;
    for (const QHash<QString, QStringList> &version : m_storedTexts) {
        const auto it = version.constFind(ArtistsText);
        if (it != version.constEnd() && it->size() == 1
            && Id3v2FrameReader::artistsOfText(it->first(), m_artistTexts, slashesSeparate) == names)
            return *it;
    }
    return texts;
}

QString Id3v2FrameWriter::storedDescription(const QString &description) const
{
    // The replaced tag's spelling, else that of the newest tag the file held before that held
    // a user text of the key: a value an undo gave back after a save that dropped it.
    QList<const QStringList *> spellings{&m_s->storedDescriptions};
    for (const QHash<QString, QStringList> &version : m_storedTexts) {
        const auto it = version.constFind(Id3v2TagIo::DescriptionsText);
        if (it != version.constEnd())
            spellings.append(&*it);
    }
    QString key;
    for (const QStringList *stored : std::as_const(spellings)) {
        for (const QString &spelt : *stored) {
            if (key.isNull())
                key = alphanumericKey(description);
            if (alphanumericKey(spelt) == key)
                return spelt;
        }
    }
    return QString();
}

QString Id3v2FrameWriter::writtenDescription(const QString &description) const
{
    const QString stored = storedDescription(description);
    return stored.isEmpty() ? description : stored;
}

void Id3v2FrameWriter::writeTableRows(int itemType, const QList<TagItem *> &items)
{
    const bool iTunesTags = m_s->iTunesTags;
    for (const Id3v2FrameTable::FrameRow *row :
         Id3v2FrameTable::framesToWrite(Id3v2FrameTable::textFrames(), itemType, iTunesTags)) {
        const QString id = QString::fromLatin1(row->frameId);
        // A 2.4 frame whose field earlier versions hold in a user text, where their readers
        // look for it, is written there.
        if (const QString description = Id3v2FrameTable::userTextBefore24(id);
            !description.isNull() && m_s->version < 4) {
            appendTextValues(m_userTexts, writtenDescription(description), items, false);
        } else if (row->value == Id3v2FrameTable::NumberPair) {
            renderTextFrame(m_frames, m_out, id, m_tag->numberPairTexts(itemType, row->countType), m_s,
                            &m_forms);
        } else if (row->value == Id3v2FrameTable::FileType || row->value == Id3v2FrameTable::MediaType) {
            // The frames hold codes: a display text read from one is written as its code again.
            QStringList codes;
            for (const TagItem *item : items) {
                const QString text = item->toString();
                codes.append(row->value == Id3v2FrameTable::FileType ? Id3v2TagIo::fileTypeCode(text)
                                                                     : Id3v2TagIo::mediaTypeCode(text));
            }
            renderTextFrame(m_frames, m_out, id, codes, m_s, &m_forms);
        } else {
            renderItemsTextFrame(m_frames, m_out, id, items, m_s, &m_forms);
        }
    }
    for (const Id3v2FrameTable::FrameRow *row :
         Id3v2FrameTable::framesToWrite(Id3v2FrameTable::urlFrames(), itemType, iTunesTags))
        renderUrlFrames(m_frames, m_out, QString::fromLatin1(row->frameId), items, m_s);
    for (const Id3v2FrameTable::KeyRow *row :
         Id3v2FrameTable::keysToWrite(Id3v2FrameTable::userTexts(), itemType, iTunesTags))
        appendTextValues(m_userTexts, writtenDescription(QString::fromLatin1(row->description)), items,
                         false);
    for (const Id3v2FrameTable::KeyRow *row :
         Id3v2FrameTable::keysToWrite(Id3v2FrameTable::userLinks(), itemType, iTunesTags))
        appendTextValues(m_userLinks, writtenDescription(QString::fromLatin1(row->description)), items,
                         false);
    for (const Id3v2FrameTable::KeyRow *row :
         Id3v2FrameTable::keysToWrite(Id3v2FrameTable::roles(), itemType, iTunesTags))
        appendInvolvedPeople(m_people, InvolvedPerson::Involvement, QString::fromLatin1(row->description),
                             items);
}

void Id3v2FrameWriter::writeReleaseDate(const QList<TagItem *> &items)
{
    // Year, day and time frames hold one value each: the parts of several dates in them would
    // read back as one date made of all. The first date with a year goes into them. What they
    // cannot hold of it (a month without its day, seconds, a time without them) and the other
    // dates go into TDRC, which this version keeps like other 2.4 frames; its first date is then
    // the year frames' one, which reading takes in their place, and the order stays.
    const QList<TagItem *> dates = yearFirst(items);
    const PartialDateTime &date = static_cast<const DateTimeTagItem *>(dates.first())->value;
    if (date.year() >= 0)
        renderTextFrame(m_frames, m_out, QStringLiteral("TYER"), {fourDigits(date.year())}, m_s, &m_forms);
    if (date.month() >= 0 && date.day() >= 0)
        renderTextFrame(m_frames, m_out, QStringLiteral("TDAT"),
                        {twoDigits(date.day()) + twoDigits(date.month())}, m_s, &m_keptOnly);
    if (date.hour() >= 0 && date.minute() >= 0)
        renderTextFrame(m_frames, m_out, QStringLiteral("TIME"),
                        {twoDigits(date.hour()) + twoDigits(date.minute())}, m_s, &m_keptOnly);
    if (dates.size() > 1 || !yearFramesHold(date))
        renderDateFrame(m_frames, m_out, QStringLiteral("TDRC"), date.year() >= 0 ? dates : dates.mid(1), m_s,
                        &m_forms);
}

void Id3v2FrameWriter::writeArtwork(const QList<TagItem *> &items)
{
    for (const TagItem *item : items) {
        const auto *artwork = static_cast<const ArtworkTagItem *>(item);
        const bool linked = !artwork->linkedFile().isEmpty();
        bool withBom = false;
        TextCodec *codec = Id3v2TagIo::codecForText(artwork->description, &withBom, m_s);
        // The fields before the picture are built apart; the picture's bytes go from the item
        // straight into the frame.
        QByteArray head(1, char(Id3v2TagIo::encodingByteForCodec(m_out, codec)));
        if (m_s->version == 2) {
            const QString format = linked ? QStringLiteral("-->") : artwork->image().formatCode();
            head.append(AsciiTextCodec::instance()->encode(convertLineEndings(format, LineEnding::Lf), 3, 3,
                                                           false, false, CodecErrorMode::Skip));
        } else {
            const QString mimeType = linked ? QStringLiteral("-->") : artwork->mimeType();
            appendText(head, mimeType, AsciiTextCodec::instance(), false);
        }
        head.append(char(artwork->pictureType));
        appendText(head, artwork->description, codec, withBom);
        if (linked) {
            // Only a picture the user changed is written to its file, and only inside the
            // audio file's folder (the item refuses anything else); when it cannot be, the
            // save fails rather than link a file without it.
            if (artwork->isModified())
                const_cast<ArtworkTagItem *>(artwork)->saveLinkedFileForTag(m_out->name());
            const QString path = QDir::toNativeSeparators(artwork->linkedFile());
            appendText(head, path, Id3v2TagIo::latin1OrUtf8Codec({path}), false);
            Id3v2TagIo::appendFrame(m_frames, QStringLiteral("APIC"), head, {}, m_s);
        } else {
            const QByteArray image = artwork->image().bytes();
            if (!m_picturesLeftOut || m_s->useUnsync || image.size() < MinimumLeftOut) {
                Id3v2TagIo::appendFrame(m_frames, QStringLiteral("APIC"), head, image, m_s);
            } else if (Id3v2TagIo::appendFrame(m_frames, QStringLiteral("APIC"), head, image, m_s, nullptr,
                                               false)) {
                m_leftOut.append({m_frames.size(), image});
            }
        }
    }
}

void Id3v2FrameWriter::writeTextWithLanguage(const QString &frameId, const QString &language,
                                             const QString &description, const QStringList &texts)
{
    bool withBom = false;
    TextCodec *codec = Id3v2TagIo::codecForTexts(QStringList{description} + texts, &withBom, m_s);
    QByteArray body(1, char(Id3v2TagIo::encodingByteForCodec(m_out, codec)));
    body.append(AsciiTextCodec::instance()->encode(convertLineEndings(language, LineEnding::Lf), 3, 3, false,
                                                   false, CodecErrorMode::Skip));
    appendText(body, description, codec, withBom);
    for (const QString &text : texts)
        appendText(body, text, codec, withBom);
    Id3v2TagIo::appendFrame(m_frames, frameId, body, {}, m_s);
}

void Id3v2FrameWriter::writeDeferred()
{
    auto guarded = [](const auto &write) {
        try {
            write();
        } catch (const Exception &) {
            // Only this frame is lost; the exception logged itself.
        }
    };
    QStringList involvement;
    QStringList musicians;
    QSet<QPair<QString, QString>> seen[2];
    for (const InvolvedPerson &person : std::as_const(m_people)) {
        // Musician credits have a frame of their own, which a 2.3 tag keeps as it keeps other
        // 2.4 frames; 2.2 has none, and holds them with the other people.
        const bool musician = person.kind != 0 && m_s->version >= 3;
        // A pair once per frame: in version 2.2 a musician credit comes back as an
        // involvement, and from an APE tag written beside as a musician credit again.
        if (seen[musician ? 1 : 0].contains({person.role, person.name}))
            continue;
        seen[musician ? 1 : 0].insert({person.role, person.name});
        (musician ? musicians : involvement) << person.role << person.name;
    }
    const auto writePeople = [&](const QString &frameId, const QStringList &strings) {
        if (!strings.isEmpty())
            guarded([&] { renderTextFrame(m_frames, m_out, frameId, strings, m_s, &m_forms); });
    };
    writePeople(QStringLiteral("IPLS"), involvement);
    writePeople(QStringLiteral("TMCL"), musicians);
    // One frame per description, which must be unique: the values of one description, in the
    // order of their first entries, go into it together.
    QStringList descriptions;
    QHash<QString, QStringList> valuesOf;
    for (const StringPair &entry : std::as_const(m_userTexts)) {
        if (!valuesOf.contains(entry.first))
            descriptions.append(entry.first);
        valuesOf[entry.first].append(entry.second.split(QChar(0)));
    }
    for (const QString &description : std::as_const(descriptions)) {
        QStringList values = valuesOf.value(description);
        // Version 2.4 separates values by a terminator, and each part gets its own byte order
        // mark (readers take a UTF-16 text without one for the platform's order). Earlier
        // versions know one value per frame, which their readers split at slashes: values are
        // joined by "/" only where reading splits them so again (codes and identifiers without a
        // slash of their own, artists' names beside the artist frame's); others, free texts and
        // names such as "AC/DC", are separated by terminators, as text frames' values are.
        const QString joint = values.join(u'/');
        const bool artists = !m_artistsDescription.isEmpty() && description == m_artistsDescription;
        const bool joined = values.size() > 1
            && (artists ? Id3v2FrameReader::artistsOfText(joint, m_artistTexts, true) == values
                        : Id3v2FrameReader::userTextSplitsAtSlashes(alphanumericKey(description))
                        && Id3v2FrameReader::slashParts(joint) == values);
        if (artists) {
            const QStringList names = values;
            if (m_s->version != 4 && joined)
                values = QStringList{joint};
            m_ownTexts.insert(ArtistsText, values);
            values = artistsTextAsRead(names, values);
        } else if (m_s->version != 4 && joined) {
            values = QStringList{joint};
        }
        guarded([&] {
            renderTextFrame(m_frames, m_out, QStringLiteral("TXXX"), QStringList{description} + values, m_s,
                            &m_forms);
        });
    }
    for (const StringPair &entry : std::as_const(m_userLinks)) {
        guarded([&] {
            bool withBom = false;
            TextCodec *codec = Id3v2TagIo::codecForText(entry.first, &withBom, m_s);
            IoStream *body = newBody();
            body->writeByte(char(Id3v2TagIo::encodingByteForCodec(m_out, codec)));
            body->writeText(entry.first, codec, 0, -1, -1, withBom, true);
            body->writeText(entry.second, Id3v2TagIo::linkCodec({entry.second}), 0, -1, -1, false, true);
            Id3v2TagIo::appendFrame(m_frames, QStringLiteral("WXXX"), body->data(), {}, m_s);
        });
    }
}
