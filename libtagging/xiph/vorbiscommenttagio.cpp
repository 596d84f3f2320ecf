#include "libtagging/xiph/vorbiscommenttagio.h"

#include "libcore/image/codedimage.h"
#include "libcore/io/iostream.h"
#include "libcore/io/paths.h"
#include "libcore/locale/localetables.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/platform/platformidentity.h"
#include "libcore/text/stringutils.h"
#include "libcore/text/utf8textcodec.h"
#include "libcore/util/base64.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/disctoctagitem.h"
#include "libtagging/model/earliertexts.h"
#include "libtagging/model/involvedpeoplelisttagitem.h"
#include "libtagging/model/keptfielditem.h"
#include "libtagging/model/languagetagitem.h"
#include "libtagging/model/lyricstagitem.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/readdamage.h"
#include "libtagging/model/releasecountrytagitem.h"
#include "libtagging/model/scripttagitem.h"
#include "libtagging/model/storedfieldnames.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/model/unchangedfields.h"
#include "libtagging/model/userdefinedlinktagitem.h"
#include "libtagging/model/userdefinedtexttagitem.h"
#include "libtagging/model/volumeadjustmenttagitem.h"
#include "libtagging/xiph/flacstreamio.h"
#include "libtagging/xiph/vorbiscommentfieldtable.h"

#include <QBuffer>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>

namespace {

using namespace VorbisCommentConversion;

// What one read gathers over all fields: the performer credits and the four replay-gain
// values, each stored as one item after the last field.
struct Collectors {
    QList<InvolvedPerson> performers;
    // The names of the artists fields, which go behind those of the artist fields: the first
    // artist is the one the artist field holds, wherever the fields stand.
    QStringList artists;
    double trackGain = 0.0;
    double trackPeak = 0.0;
    double albumGain = 0.0;
    double albumPeak = 0.0;
};

[[noreturn]] void throwSilently()
{
    throw Exception::quiet();
}

// A 32-bit little-endian length that must fit the rest of the data.
quint32 readLength(IoStream *stream)
{
    const qint64 at = stream->pos();
    const quint32 length = stream->readUInt32(false);
    if (qint64(length) > stream->size() - stream->pos())
        throw Exception(VorbisCommentTagIo::LengthPastEnd, {stream->displayName(), length, at});
    return length;
}

// A field length, cut to the data that is left.
quint32 readCutLength(IoStream *stream)
{
    const quint32 length = stream->readUInt32(false);
    return quint32(qMin<qint64>(length, qMax<qint64>(0, stream->size() - stream->pos())));
}

// A 32-bit little-endian number; false, with the damage noted, when the data ends before it.
bool readNumberWithin(IoStream *stream, quint32 *number)
{
    const qint64 at = stream->pos();
    if (stream->size() - at >= 4) {
        *number = stream->readUInt32(false);
        return true;
    }
    ReadDamage::note(VorbisCommentTagIo::LengthPastEnd, {stream->displayName(), 4, at});
    return false;
}

// A 32-bit little-endian length that fits the rest of the data; false, with the damage noted,
// for one that does not, or for data that ends before it.
bool readLengthWithin(IoStream *stream, quint32 *length)
{
    const qint64 at = stream->pos();
    if (!readNumberWithin(stream, length))
        return false;
    if (qint64(*length) <= stream->size() - stream->pos())
        return true;
    ReadDamage::note(VorbisCommentTagIo::LengthPastEnd, {stream->displayName(), *length, at});
    return false;
}

QString readUtf8(IoStream *stream, quint32 length)
{
    return stream->readText(Utf8TextCodec::instance(), TextLengthPrefix::None, int(length), int(length));
}

// A whole number, white space around it allowed; anything else is not one.
bool readWholeNumber(const QString &text, int *number)
{
    bool ok = false;
    *number = text.trimmed().toInt(&ok, 10);
    return ok;
}

void addText(AudioTag *tag, int itemType, const QString &value)
{
    TagItem *item = TagItem::create(itemType);
    auto *text = dynamic_cast<StringTagItem *>(item);
    if (!text) {
        delete item;
        throwSilently();
    }
    text->value = value;
    tag->addItem(item);
}

// A "METADATA_BLOCK_PICTURE" or "COVERART" field's Base64 text.
ArtworkTagItem *readEmbeddedPicture(const QString &key, const QByteArray &base64, IoStream *stream)
{
    const QByteArray bytes = fromBase64Url(base64);
    if (key == QLatin1String("coverart")) {
        if (bytes.isEmpty()) {
            Logger::warning(VorbisCommentTagIo::CoverArtWithoutData, {stream->displayName()});
            throwSilently();
        }
        return new ArtworkTagItem(CodedImage(bytes), ArtworkTagItem::FrontCover, QString());
    }
    IoStream block(bytes, QIODevice::ReadOnly);
    block.setName(stream->name());
    return FlacStreamIo::readPictureBlock(&block, nullptr);
}

ArtworkTagItem *readPictureField(const QString &key, const QString &value, IoStream *stream)
{
    if (key == QLatin1String("coverartfile"))
        return new ArtworkTagItem(stream->name(), fromNativeSeparators(value), ArtworkTagItem::FrontCover,
                                  QString());
    return readEmbeddedPicture(key, value.toLatin1(), stream);
}

bool isPlainAscii(const char *bytes, qsizetype size)
{
    // Eight bytes at a time (a picture's Base64 runs to hundreds of kilobytes): a set top bit
    // or a zero byte in any of them ends it.
    constexpr quint64 ones = 0x0101010101010101ull;
    constexpr quint64 tops = 0x8080808080808080ull;
    qsizetype at = 0;
    for (; size - at >= 8; at += 8) {
        quint64 word;
        memcpy(&word, bytes + at, 8);
        if ((word & tops) || ((word - ones) & ~word & tops))
            return false;
    }
    return std::all_of(bytes + at, bytes + size, [](char c) { return uchar(c) >= 1 && uchar(c) <= 0x7F; });
}

// A long field of an embedded picture: its name and its Base64 value read as bytes, so that
// the value is decoded once, straight into the picture's bytes, and never becomes text. Null
// (the stream where it was) for any other field, or one whose bytes are not plain ASCII, which
// the text reading takes as before.
struct PictureField {
    QString name;
    QString key;
    QByteArray value;
};

std::optional<PictureField> readPictureFieldBytes(IoStream *stream, quint32 length)
{
    // Shorter fields are few bytes to decode as text; a name is no longer than this.
    constexpr quint32 minLength = 1024;
    constexpr qsizetype maxName = 64;
    if (length < minLength)
        return std::nullopt;
    const qint64 start = stream->pos();
    const QByteArray head = stream->readBytes(maxName);
    const qsizetype equals = head.indexOf('=');
    if (equals > 0 && isPlainAscii(head.constData(), equals)) {
        const QString name = QString::fromLatin1(head.constData(), equals);
        QString key = alphanumericKey(name);
        const VorbisCommentFieldRow *row = VorbisCommentFieldTable::rowForKey(key);
        if (row && row->conversion == Artwork && key != QLatin1String("coverartfile")) {
            stream->seek(start + equals + 1);
            QByteArray value = stream->readBytes(length - equals - 1);
            if (isPlainAscii(value.constData(), value.size()))
                return PictureField{name, std::move(key), std::move(value)};
        }
    }
    stream->seek(start);
    return std::nullopt;
}

// Passes over a long field of an embedded picture (see readPictureFieldBytes), giving its name
// and the start of its value (field); false (the stream where it was) for any other field.
bool skipPictureField(IoStream *stream, quint32 length, std::pair<QString, QString> *field)
{
    constexpr quint32 minLength = 1024;
    constexpr qsizetype maxName = 64;
    if (length < minLength)
        return false;
    const qint64 start = stream->pos();
    const QByteArray head = stream->readBytes(maxName);
    const qsizetype equals = head.indexOf('=');
    if (equals > 0 && isPlainAscii(head.constData(), equals)) {
        const QString key = alphanumericKey(QString::fromLatin1(head.constData(), equals));
        const VorbisCommentFieldRow *row = VorbisCommentFieldTable::rowForKey(key);
        if (row && row->conversion == Artwork && key != QLatin1String("coverartfile")) {
            *field = {QString::fromLatin1(head.constData(), equals),
                      QString::fromLatin1(head.mid(equals + 1))};
            stream->seek(start + length);
            return true;
        }
    }
    stream->seek(start);
    return false;
}

// A field's bytes as text, as a stream reads it (IoStream::decodeText in line feeds).
QString fieldText(const QByteArray &bytes)
{
    const QString text = Utf8TextCodec::instance()->decodeOrNull(bytes);
    if (!text.isNull() && !text.contains(u'\r'))
        return text;
    return convertLineEndings(text, LineEnding::Lf);
}

// Where the parts of a comment held in memory lie: the vendor and each field's bytes.
struct CommentLayout {
    QByteArrayView vendor;
    QList<QByteArrayView> fields;
    // From the vendor length to the end of the last field.
    qsizetype size = 0;
};

// The layout of a comment whose lengths and count all fit its bytes; nothing for one that
// does not, which the stream reading reads as far as it goes and names the damage.
std::optional<CommentLayout> commentLayout(QByteArrayView comment)
{
    const char *const data = comment.data();
    const qsizetype size = comment.size();
    qsizetype at = 0;
    const auto length = [&](quint32 *value) {
        if (size - at < 4)
            return false;
        *value = qFromLittleEndian<quint32>(data + at);
        at += 4;
        return qint64(*value) <= size - at;
    };
    CommentLayout layout;
    quint32 vendorLength = 0;
    if (!length(&vendorLength))
        return std::nullopt;
    layout.vendor = QByteArrayView(data + at, vendorLength);
    at += vendorLength;
    if (size - at < 4)
        return std::nullopt;
    const quint32 count = qFromLittleEndian<quint32>(data + at);
    at += 4;
    // Each field takes at least its length's four bytes.
    if (qint64(count) > (size - at) / 4)
        return std::nullopt;
    layout.fields.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        quint32 fieldLength = 0;
        if (!length(&fieldLength))
            return std::nullopt;
        layout.fields.append(QByteArrayView(data + at, fieldLength));
        at += fieldLength;
    }
    layout.size = at;
    return layout;
}

// The end of the name of a long field of an embedded picture (see readPictureFieldBytes), its
// key in key; -1 for any other field.
qsizetype pictureFieldEquals(QByteArrayView field, QString *key)
{
    constexpr qsizetype minLength = 1024;
    constexpr qsizetype maxName = 64;
    if (field.size() < minLength)
        return -1;
    const qsizetype equals = field.first(maxName).indexOf('=');
    if (equals <= 0 || !isPlainAscii(field.data(), equals))
        return -1;
    *key = alphanumericKey(QString::fromLatin1(field.data(), equals));
    const VorbisCommentFieldRow *row = VorbisCommentFieldTable::rowForKey(*key);
    if (!row || row->conversion != Artwork || *key == QLatin1String("coverartfile"))
        return -1;
    return equals;
}

// A field's name and value as a stream reads its text (line ends as line feeds); false for
// one without a '='.
bool fieldNameAndValue(QByteArrayView field, QString *name, QString *value)
{
    // Plain ASCII without carriage returns, most fields, is its own text.
    if (isPlainAscii(field.data(), field.size()) && !field.contains('\r')) {
        const qsizetype equals = field.indexOf('=');
        if (equals < 0)
            return false;
        *name = QString::fromLatin1(field.first(equals));
        *value = QString::fromLatin1(field.sliced(equals + 1));
        return true;
    }
    const QString text = fieldText(QByteArray::fromRawData(field.data(), field.size()));
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals < 0)
        return false;
    *name = text.left(equals);
    *value = text.mid(equals + 1);
    return true;
}

// The fields of a comment whose lengths all fit its bytes, read as storedFields reads them;
// nothing for one that does not.
std::optional<QList<std::pair<QString, QString>>> wholeStoredFields(const QByteArray &comment)
{
    const std::optional<CommentLayout> layout = commentLayout(comment);
    if (!layout)
        return std::nullopt;
    QList<std::pair<QString, QString>> fields;
    fields.reserve(layout->fields.size());
    QString key;
    QString name;
    QString value;
    for (const QByteArrayView field : layout->fields) {
        // A picture's Base64 is passed over (see skipPictureField).
        if (const qsizetype equals = pictureFieldEquals(field, &key); equals > 0) {
            fields.append({QString::fromLatin1(field.first(equals)),
                           QString::fromLatin1(field.first(64).sliced(equals + 1))});
            continue;
        }
        if (fieldNameAndValue(field, &name, &value))
            fields.append({std::move(name), std::move(value)});
    }
    return fields;
}

// Puts the items of one field into the tag or the collectors; throws when the value does
// not convert, and the caller keeps the field as user-defined text.
void readField(const QString &key, const QString &value, IoStream *stream, AudioTag *tag,
               Collectors &collectors)
{
    const VorbisCommentFieldRow *row = VorbisCommentFieldTable::rowForKey(key);
    if (!row)
        throwSilently();
    int number = 0;
    switch (row->conversion) {
    case Artist:
        if (key == QLatin1String("artists")) {
            collectors.artists.append(value);
            break;
        }
        addText(tag, row->itemType, value);
        break;
    case PlainText:
        addText(tag, row->itemType, value);
        break;
    case Artwork:
        tag->addItem(readPictureField(key, value, stream));
        break;
    case Integer:
        // "128.5" or "fast" are no counts: kept as they are rather than as 0.
        if (!readWholeNumber(value, &number))
            throwSilently();
        {
            TagItem *item = TagItem::create(row->itemType);
            static_cast<IntegerTagItem *>(item)->value = number;
            tag->addItem(item);
        }
        break;
    case CommentText: {
        // The format keeps no language: the texts are taken as English.
        const LanguageInfo english = languageByQLocaleLanguage(QLocale::English);
        if (row->itemType == CommentTagItem::Type)
            tag->addItem(new CommentTagItem(value, QString(), english));
        else
            tag->addItem(new LyricsTagItem(value, QString(), english));
        break;
    }
    case NumberPair:
        if (!tag->addNumberPair(value, row->itemType, row->countType))
            throwSilently();
        break;
    case DiscToc:
        try {
            tag->addItem(DiscTocTagItem::fromText(value));
        } catch (Exception &) {
            Logger::warning(VorbisCommentTagIo::UnreadableDiscToc, {stream->displayName()});
            throw;
        }
        break;
    case Performers:
        collectors.performers.append(InvolvedPerson::fromPerformerText(value));
        break;
    // A code read without blanks; one the tables do not know is kept as the text it is, which a
    // code item would write empty.
    case LanguageCode: {
        const LanguageInfo language = languageByCode(value.trimmed());
        if (language.iso639_2T.isEmpty())
            throwSilently();
        tag->addItem(new LanguageTagItem(language));
        break;
    }
    case CountryCode: {
        const CountryInfo country = countryByCode(value.trimmed());
        if (country.iso3166_1_A2.isEmpty())
            throwSilently();
        tag->addItem(new ReleaseCountryTagItem(country));
        break;
    }
    case ScriptCode: {
        const ScriptInfo script = scriptByCode(value.trimmed());
        if (script.iso15924.isEmpty())
            throwSilently();
        tag->addItem(new ScriptTagItem(script));
        break;
    }
    case Date: {
        // Text that is no date ("circa 1970") is kept as it is.
        const PartialDateTime date =
            PartialDateTime::fromWholeText(value, QStringLiteral("yyyy-MM-ddThh:mm:ss:zzz"));
        if (!date.isValid())
            throwSilently();
        TagItem *item = TagItem::create(row->itemType);
        static_cast<DateTimeTagItem *>(item)->value = date;
        tag->addItem(item);
        break;
    }
    case Boolean: {
        // "1" or "0"; another text ("yes") is kept as it is rather than read as no.
        const QString flag = value.trimmed();
        if (flag != QLatin1String("1") && flag != QLatin1String("0"))
            throwSilently();
        tag->addItem(new PartOfCompilationTagItem(flag == QLatin1String("1")));
        break;
    }
    case Rating:
        // Ratings on other scales are kept as they are rather than dropped.
        if (!readWholeNumber(value, &number) || number < 1 || number > 5)
            throwSilently();
        tag->addItem(new RatingTagItem((number - 1) * 0.25));
        break;
    case ReplayGain: {
        // A text the adjustment cannot hold ("-3,2 dB", a 0, which it holds as none) is kept as it is.
        double amount = 0.0;
        if (!VolumeAdjustmentTagItem::readReplayGain(value, key.endsWith(QLatin1String("gain")), &amount))
            throwSilently();
        if (key == QLatin1String("replaygainalbumgain"))
            collectors.albumGain = amount;
        else if (key == QLatin1String("replaygainalbumpeak"))
            collectors.albumPeak = amount;
        else if (key == QLatin1String("replaygaintrackgain"))
            collectors.trackGain = amount;
        else
            collectors.trackPeak = amount;
        break;
    }
    default:
        throwSilently();
    }
}

// "name=value" in one allocation.
QString joinedField(const QString &name, const QString &value)
{
    QString text;
    text.reserve(name.size() + 1 + value.size());
    text.append(name).append(QLatin1Char('=')).append(value);
    return text;
}

// A field's text in UTF-8. Text without surrogates has one UTF-8 form, which Qt's encoder
// gives faster (lyrics of a few kilobytes); our codec decides what a lone surrogate becomes.
QByteArray commentUtf8(const QString &text)
{
    const bool surrogates = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSurrogate(); });
    if (!surrogates)
        return text.toUtf8();
    return Utf8TextCodec::instance()->encode(text, -1, INT_MAX, false, false, CodecErrorMode::Skip);
}

bool isSet(double value)
{
    return value != 0.0 || std::isnan(value);
}

// A picture's field as the comment stores it: its name and the bytes of its Base64 value, the
// head of a picture block (if any) and the image's bytes, which are encoded once, straight into
// the comment, and never become text.
struct PictureText {
    // Written in front of the text of this index, behind the texts before it.
    qsizetype before = 0;
    QByteArray name;
    QByteArray head;
    QByteArray image;

    qsizetype valueSize() const { return base64Size(head.size() + image.size()); }
    // Writes the Base64 of head and image as one run of bytes; answers the end.
    char *writeValue(char *out) const
    {
        const qsizetype whole = head.size() - head.size() % 3;
        out = writeBase64(head.constData(), whole, out);
        // The head's last bytes and the image's first make a group of three.
        char joint[3];
        qsizetype jointSize = head.size() - whole;
        memcpy(joint, head.constData() + whole, size_t(jointSize));
        const qsizetype borrowed = qMin<qsizetype>((3 - jointSize) % 3, image.size());
        memcpy(joint + jointSize, image.constData(), size_t(borrowed));
        jointSize += borrowed;
        out = writeBase64(joint, jointSize, out);
        return writeBase64(image.constData() + borrowed, image.size() - borrowed, out);
    }
};

PictureText pictureBlockText(qsizetype before, const ArtworkTagItem *artwork, IoStream *out)
{
    IoStream block(QIODevice::ReadWrite);
    block.setName(out->name());
    const QByteArray image = FlacStreamIo::writePictureBlockHead(&block, artwork);
    return {before, QByteArrayLiteral("METADATA_BLOCK_PICTURE="), block.data(), image};
}

void appendPictureTexts(QStringList &texts, QList<PictureText> &pictures, const QList<TagItem *> &items,
                        int coverArtType, IoStream *out)
{
    for (TagItem *item : items) {
        const auto *artwork = static_cast<const ArtworkTagItem *>(item);
        if (coverArtType == 1) {
            // A changed linked picture that cannot be written fails the save: the link
            // would name a file without it. Any other picture that cannot be written costs
            // only itself.
            if (!artwork->linkedFile().isEmpty())
                const_cast<ArtworkTagItem *>(artwork)->saveLinkedFileForTag(out->name());
            try {
                pictures.append(pictureBlockText(texts.size(), artwork, out));
            } catch (Exception &) {
            }
        } else if (coverArtType == 2) {
            if (!artwork->linkedFile().isEmpty()) {
                const_cast<ArtworkTagItem *>(artwork)->saveLinkedFileForTag(out->name());
                texts.append(QStringLiteral("COVERARTFILE=") + artwork->linkedFile());
            } else if (!artwork->image().isEmpty()) {
                texts.append(QStringLiteral("COVERARTMIME=") + artwork->mimeType());
                pictures.append(
                    {texts.size(), QByteArrayLiteral("COVERART="), QByteArray(), artwork->image().bytes()});
            }
        }
    }
}

// The number pair row whose count is of the type; null for none.
const VorbisCommentFieldRow *pairRowOfCount(int itemType)
{
    for (const VorbisCommentFieldRow &row : VorbisCommentFieldTable::rows()) {
        if (row.conversion == NumberPair && row.countType == itemType)
            return &row;
    }
    return nullptr;
}

// The numbers of a "number/count" text ("01/12" as 1 and 12); empty for another text.
QList<int> pairNumbers(const QString &text)
{
    QList<int> numbers;
    for (const QString &part :
         QString(text).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'))) {
        bool ok = false;
        numbers.append(part.trimmed().toInt(&ok, 10));
        if (!ok)
            return {};
    }
    return numbers;
}

// Whether the file held the row's numbers with their counts in one field ("01/12") and the
// tag holds those pairs still: they are written so again, the counts with their numbers.
bool pairsAsStored(const VorbisCommentFieldRow *row, const AudioTag *tag, const StoredFieldNames &stored)
{
    const QStringList held = stored.values(row->itemType);
    if (!std::any_of(held.cbegin(), held.cend(), [](const QString &value) { return value.contains(u'/'); }))
        return false;
    const QStringList pairs = tag->numberPairTexts(row->itemType, row->countType);
    return !pairs.isEmpty() && std::all_of(pairs.cbegin(), pairs.cend(), [&held](const QString &pair) {
        return std::any_of(held.cbegin(), held.cend(), [&pair](const QString &value) {
            return value.contains(u'/') && pairNumbers(value) == pairNumbers(pair);
        });
    });
}

// Whether the tag holds a value of the item type that the replaced comment did not hold
// under the type's names: a value the user set rather than one kept from the file.
bool setsNewValues(int itemType, const AudioTag *tag, const StoredFieldNames &stored)
{
    const QStringList held = stored.values(itemType);
    for (const TagItem *item : tag->items(itemType)) {
        if (!held.contains(VorbisCommentTagIo::fieldValue(item)))
            return true;
    }
    return false;
}

void appendTypeTexts(QStringList &texts, QList<PictureText> &pictures, int itemType,
                     const QList<TagItem *> &items, const AudioTag *tag, int coverArtType,
                     bool multiArtistsInExtraField, const StoredFieldNames &stored, IoStream *out)
{
    const VorbisCommentFieldRow *row = VorbisCommentFieldTable::rowForItemType(itemType);
    if (!row)
        return;
    switch (row->conversion) {
    case Artist: {
        // Under the names as the comment spelt them.
        const QString artistsName = stored.storedName(row->itemType, QStringLiteral("artists"));
        const QString artistName = stored.storedName(row->itemType, QStringLiteral("artist"));
        const AudioTag::ArtistFields fields =
            tag->artistFields(multiArtistsInExtraField, !artistsName.isEmpty());
        VorbisCommentTagIo::appendFieldTexts(
            texts, artistName.isEmpty() ? row->writtenNames.at(0) : artistName, fields.artist);
        VorbisCommentTagIo::appendFieldTexts(
            texts, artistsName.isEmpty() ? row->writtenNames.at(1) : artistsName, fields.artists);
        break;
    }
    case Artwork:
        appendPictureTexts(texts, pictures, items, coverArtType, out);
        break;
    case Performers:
        for (TagItem *item : items) {
            for (const InvolvedPerson &person :
                 static_cast<const InvolvedPeopleListTagItem *>(item)->people) {
                if (person.kind != InvolvedPerson::Involvement)
                    texts.append(QStringLiteral("PERFORMER=") + person.performerText());
            }
        }
        break;
    case UserDefined:
        for (TagItem *item : items) {
            const QString description = itemType == UserDefinedTextTagItem::Type
                ? static_cast<const UserDefinedTextTagItem *>(item)->description
                : static_cast<const UserDefinedLinkTagItem *>(item)->description;
            if (description.isEmpty())
                continue;
            // A field the reading could not take (kept as a user text) goes where a value of
            // its name is set: the value set replaces every field of the name.
            const QString key = alphanumericKey(description);
            const VorbisCommentFieldRow *named = VorbisCommentFieldTable::rowForKey(key);
            // A replay gain text stays beside the other values of the adjustment until an edit
            // of the adjustment outdates it (KeptFieldItem).
            if (named && named->conversion != UserDefined && named->conversion != ReplayGain
                && named->keys.contains(key)
                && stored.values(named->itemType).contains(item->toString())
                && setsNewValues(named->itemType, tag, stored))
                continue;
            texts.append(description + QLatin1Char('=') + item->toString());
        }
        break;
    case ReplayGain:
        for (TagItem *item : items) {
            const auto *gain = static_cast<const VolumeAdjustmentTagItem *>(item);
            if (isSet(gain->albumGain))
                texts.append(QStringLiteral("REPLAYGAIN_ALBUM_GAIN=")
                             + VolumeAdjustmentTagItem::gainText(gain->albumGain));
            if (isSet(gain->albumPeak))
                texts.append(QStringLiteral("REPLAYGAIN_ALBUM_PEAK=")
                             + VolumeAdjustmentTagItem::peakText(gain->albumPeak));
            if (isSet(gain->trackGain))
                texts.append(QStringLiteral("REPLAYGAIN_TRACK_GAIN=")
                             + VolumeAdjustmentTagItem::gainText(gain->trackGain));
            if (isSet(gain->trackPeak))
                texts.append(QStringLiteral("REPLAYGAIN_TRACK_PEAK=")
                             + VolumeAdjustmentTagItem::peakText(gain->trackPeak));
        }
        break;
    default: {
        // Each value under the name it was read under; the names of the row for the others.
        QStringList values;
        if (row->conversion == NumberPair && pairsAsStored(row, tag, stored)) {
            // A number read with its count in one field ("1/12") is written so again.
            values = tag->numberPairTexts(itemType, row->countType);
        } else if (const VorbisCommentFieldRow *numberRow = pairRowOfCount(itemType);
                   numberRow && !stored.hasType(itemType) && pairsAsStored(numberRow, tag, stored)) {
            break; // written with its number
        } else {
            for (const TagItem *item : items)
                values.append(VorbisCommentTagIo::fieldValue(item));
        }
        // Name by name, as the rows write them.
        for (const auto &[name, nameValues] :
             stored.valuesByName(itemType, values, row->writtenNames, row->writtenNames.size() > 1)) {
            for (const QString &value : nameValues) {
                if (!value.trimmed().isEmpty())
                    texts.append(joinedField(name, value));
            }
        }
        break;
    }
    }
}

// Conversions whose written text may differ from a text that reads into the same value:
// "+1.50 dB" and "1.50 dB", "2024-01-15T10:30" and "2024-01-15 10:30", " 7" and "7".
bool hasTextForms(int conversion)
{
    switch (conversion) {
    case Integer:
    case LanguageCode:
    case CountryCode:
    case ScriptCode:
    case Date:
    case Boolean:
    case Rating:
    case ReplayGain:
    case NumberPair:
        return true;
    default:
        return false;
    }
}

// What a written text is matched on: the item type, and for the four replay-gain fields of
// one item also the field.
QString formKey(const VorbisCommentFieldRow *row, const QString &key, const QString &value)
{
    return (row->conversion == ReplayGain ? key : QString::number(row->itemType)) + QLatin1Char('=') + value;
}

// The text the writer makes of what a stored field of a name with other forms reads as, when
// that is one text of the field: "1/12" of "01/12". Null for a blank, for a field of no such
// name, and for one that does not read as a value.
QString ownText(const QString &name, const QString &value, IoStream *out)
{
    const QString key = alphanumericKey(name);
    const VorbisCommentFieldRow *row = VorbisCommentFieldTable::rowForKey(key);
    if (!row || !hasTextForms(row->conversion) || value.trimmed().isEmpty())
        return QString();
    AudioTag scratch;
    Collectors collectors;
    try {
        readField(key, value, out, &scratch, collectors);
    } catch (const Exception &) {
        return QString(); // kept as user-defined text, written as it is
    }
    if (isSet(collectors.trackGain) || isSet(collectors.trackPeak) || isSet(collectors.albumGain)
        || isSet(collectors.albumPeak))
        scratch.addItem(new VolumeAdjustmentTagItem(collectors.trackGain, collectors.trackPeak,
                                                    collectors.albumGain, collectors.albumPeak));
    QStringList written;
    QList<PictureText> noPictures; // the fields with text forms hold none
    // Written as that field alone would be: a number with its count in one text again.
    StoredFieldNames field;
    field.add(row->itemType, name, value);
    const QMap<int, QList<TagItem *>> groups = scratch.itemsByType();
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it)
        appendTypeTexts(written, noPictures, it.key(), it.value(), &scratch, 0, false, field, out);
    // A value written under several names (a count, a country) is left to the rules of
    // those names.
    if (written.size() != 1)
        return QString();
    return written.first().mid(written.first().indexOf(QLatin1Char('=')) + 1);
}

// What ownText gave for the stored fields of the comment a write replaces (null where it gave
// none), found by takeStoredFields and asked again by the write's render on this thread, which lets
// them go.
struct OwnText {
    QString name;
    QString value;
    QString own;
};
thread_local QList<OwnText> storedOwnTexts;
// Where the next look-up starts: the fields are asked for in the order they were found.
thread_local qsizetype nextOwnText = 0;

// The text ownText gave before for these very strings (shared with the field it was found for,
// which the list keeps alive, so no other string can stand at their place), else null: no hash
// of a long value is needed to find it.
const QString *knownOwnText(const QString &name, const QString &value)
{
    const qsizetype count = storedOwnTexts.size();
    for (qsizetype k = 0; k < count; ++k) {
        const qsizetype at = (nextOwnText + k) % count;
        const OwnText &entry = storedOwnTexts.at(at);
        if (entry.name.constData() == name.constData() && entry.name.size() == name.size()
            && entry.value.constData() == value.constData() && entry.value.size() == value.size()) {
            nextOwnText = at + 1;
            return &entry.own;
        }
    }
    return nullptr;
}

// A value the save did not change is written in the form it was read in: each written text
// that a stored field of the same item reads and writes as is given that field's text back.
void keepStoredForms(QStringList &texts, const QList<std::pair<QString, QString>> &storedFields,
                     IoStream *out)
{
    QHash<QString, QStringList> asRead;
    for (const auto &[name, value] : storedFields) {
        const QString *found = knownOwnText(name, value);
        const QString writtenValue = found ? *found : ownText(name, value, out);
        if (!writtenValue.isNull() && writtenValue != value) {
            const QString key = alphanumericKey(name);
            asRead[formKey(VorbisCommentFieldTable::rowForKey(key), key, writtenValue)].append(value);
        }
    }
    if (asRead.isEmpty())
        return;
    for (QString &text : texts) {
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        const QString name = text.left(equals);
        const QString key = alphanumericKey(name);
        const VorbisCommentFieldRow *row = VorbisCommentFieldTable::rowForKey(key);
        if (!row || !hasTextForms(row->conversion))
            continue;
        const auto it = asRead.find(formKey(row, key, text.mid(equals + 1)));
        if (it != asRead.end() && !it->isEmpty())
            text = name + QLatin1Char('=') + it->takeFirst();
    }
}

// The fields in the order the replaced comment held them. A field takes the place of a stored
// field of the same name (in any case) and value, else of the next one of its name that no
// field took, else the place behind the last of its name; fields of names the comment did not
// hold follow in the order they were made. The fields of a name made together keep their order
// among the places they take. A picture takes the place of the next picture
// field of its name that the comment held, else the place behind the last of its name, else it
// stays in front of the text it was made in front of.
void keepStoredOrder(QStringList &texts, QList<PictureText> &pictures,
                     const QList<std::pair<QString, QString>> &storedFields)
{
    if (storedFields.isEmpty() || texts.size() + pictures.size() < 2)
        return;
    // Every name folded once: the compares below run over every pair of fields.
    QList<QString> names;
    QList<QStringView> values;
    names.reserve(texts.size());
    values.reserve(texts.size());
    for (const QString &text : std::as_const(texts)) {
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        names.append(StoredFieldNames::foldedName(QStringView(text).left(equals)));
        values.append(QStringView(text).mid(equals + 1));
    }
    QList<QString> storedNames;
    storedNames.reserve(storedFields.size());
    for (const auto &[name, value] : storedFields)
        storedNames.append(StoredFieldNames::foldedName(name));
    QList<bool> taken(storedFields.size(), false);
    constexpr double unplaced = -1.0;
    QList<double> places(texts.size(), unplaced);
    // The same field first, then the free fields of the same name.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        for (qsizetype f = 0; f < storedFields.size(); ++f) {
            if (!taken[f] && storedNames.at(f) == names.at(i) && storedFields.at(f).second == values.at(i)) {
                taken[f] = true;
                places[i] = double(f);
                break;
            }
        }
    }
    // The place of the next free stored field of the name, which it takes, else the place
    // behind the last of that name; unplaced for a name the comment did not hold.
    const auto placeOfName = [&](const QString &name) {
        qsizetype last = -1;
        for (qsizetype f = 0; f < storedFields.size(); ++f) {
            if (storedNames.at(f) != name)
                continue;
            last = f;
            if (!taken[f]) {
                taken[f] = true;
                return double(f);
            }
        }
        return last >= 0 ? double(last) + 0.5 : unplaced;
    };
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (places[i] != unplaced)
            continue;
        places[i] = placeOfName(names.at(i));
        if (places[i] == unplaced)
            places[i] = double(storedFields.size() + i);
    }
    // The fields of a name made one after another (of one item type) keep their order among
    // the places they take.
    QList<int> runs(texts.size(), 0);
    for (qsizetype i = 1; i < texts.size(); ++i)
        runs[i] = runs[i - 1] + (names.at(i) == names.at(i - 1) ? 0 : 1);
    StoredFieldNames::keepOrderWithinGroups(places, runs);
    // Pictures of names the comment did not hold go in front of the text they were made in
    // front of: a quarter before its place, which lies between the places of the texts around
    // it (whole and half numbers).
    QList<double> picturePlaces;
    picturePlaces.reserve(pictures.size());
    for (const PictureText &picture : std::as_const(pictures)) {
        double place = placeOfName(StoredFieldNames::foldedName(QString::fromLatin1(picture.name.chopped(1))));
        if (place == unplaced)
            place = picture.before < texts.size() ? places[picture.before] - 0.25
                                                  : std::numeric_limits<double>::infinity();
        picturePlaces.append(place);
    }
    QList<qsizetype> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return places[a] < places[b]; });
    QStringList sorted;
    sorted.reserve(texts.size());
    QList<double> sortedPlaces;
    sortedPlaces.reserve(texts.size());
    for (const qsizetype i : std::as_const(order)) {
        sorted.append(texts.at(i));
        sortedPlaces.append(places[i]);
    }
    texts = sorted;
    // The pictures in the order of their places, each in front of the first text placed
    // behind it.
    QList<qsizetype> pictureOrder(pictures.size());
    std::iota(pictureOrder.begin(), pictureOrder.end(), 0);
    std::stable_sort(pictureOrder.begin(), pictureOrder.end(),
                     [&](qsizetype a, qsizetype b) { return picturePlaces[a] < picturePlaces[b]; });
    QList<PictureText> placed;
    placed.reserve(pictures.size());
    for (const qsizetype p : std::as_const(pictureOrder)) {
        placed.append(pictures.at(p));
        placed.last().before = std::upper_bound(sortedPlaces.cbegin(), sortedPlaces.cend(), picturePlaces[p])
            - sortedPlaces.cbegin();
    }
    pictures = placed;
}

// Adds the picture of a long field of an embedded picture (see readPictureFieldBytes), or its
// text where it makes none; true for a "COVERART" picture.
bool addPictureField(AudioTag *tag, const QString &name, const QString &key, const QByteArray &value,
                     IoStream *stream)
{
    if (value.trimmed().isEmpty())
        return false;
    try {
        tag->addItem(readEmbeddedPicture(key, value, stream));
        return key == QLatin1String("coverart");
    } catch (Exception &) {
        tag->addItem(new UserDefinedTextTagItem(QString::fromLatin1(value), name));
    }
    return false;
}

// Adds the items of a field that is read as text; true for a "COVERART" picture.
bool addTextField(AudioTag *tag, const QString &name, const QString &value, IoStream *stream,
                  Collectors &collectors)
{
    if (value.trimmed().isEmpty())
        return false;
    const QString key = alphanumericKey(name);
    try {
        readField(key, value, stream, tag, collectors);
        return key == QLatin1String("coverart");
    } catch (Exception &) {
        // A field's value that makes none ("A1", "circa 1970") stays as it is until that
        // field is set.
        const VorbisCommentFieldRow *row = VorbisCommentFieldTable::rowForKey(key);
        tag->addItem(
            KeptFieldItem::asKept(new UserDefinedTextTagItem(value, name), row ? row->itemType : 0, tag));
    }
    return false;
}

// The comment's bytes from the stream's position on when they are in memory already: those it
// was detected in, or the buffer the stream reads (kept in holder). Null otherwise.
QByteArrayView heldComment(IoStream *stream, const TagInfo *info, QByteArray *holder)
{
    const qint64 at = stream->pos();
    if (info && info->values.contains(TagInfo::RawDataKey)
        && info->values.value(TagInfo::OffsetKey).toLongLong() == at) {
        *holder = info->values.value(TagInfo::RawDataKey).toByteArray();
        return *holder;
    }
    if (stream->isFile() || stream->inTransaction())
        return QByteArrayView();
    const auto *buffer = qobject_cast<const QBuffer *>(stream->device());
    if (!buffer || at > buffer->data().size())
        return QByteArrayView();
    *holder = buffer->data();
    return QByteArrayView(*holder).sliced(at);
}

} // namespace

VorbisCommentTagIo *VorbisCommentTagIo::instance()
{
    static VorbisCommentTagIo *const io = new VorbisCommentTagIo();
    return io;
}

int VorbisCommentTagIo::tagType() const
{
    return TagType::VorbisComment;
}

bool VorbisCommentTagIo::isPrepended() const
{
    return false;
}

TagInfo *VorbisCommentTagIo::detect(IoStream *stream, bool atStart, QObject *parent)
{
    QObject scratch;
    auto *info = new TagInfo(&scratch);
    const qint64 start = stream->pos();
    info->values.insert(TagInfo::TagTypeKey, int(TagType::VorbisComment));
    info->values.insert(TagInfo::OffsetKey, start);
    info->values.insert(TagInfo::PrependedKey, atStart);
    // The comment stands where its container says: one whose lengths run past the data is
    // found as far as they go, and read() names the damage. Data too short for the vendor's
    // length holds no comment.
    if (stream->size() - start < 4)
        return nullptr;
    try {
        const quint32 vendorLength = readCutLength(stream);
        stream->seek(stream->pos() + vendorLength);
        const qint64 dataOffset = stream->pos();
        info->values.insert(TagInfo::DataOffsetKey, dataOffset);
        const quint32 count = stream->size() - dataOffset >= 4 ? stream->readUInt32(false) : 0;
        for (quint32 i = 0; i < count && stream->size() - stream->pos() >= 4; ++i) {
            const quint32 length = readCutLength(stream);
            stream->seek(stream->pos() + length);
        }
        const qint64 end = stream->pos();
        info->values.insert(TagInfo::SizeKey, int(end - start));
        info->values.insert(TagInfo::DataSizeKey, int(end - dataOffset));
        info->values.insert(TagInfo::RawDataKey, stream->readBytesAt(start, end - start));
        stream->seek(start);
    } catch (Exception &) {
        stream->seek(start);
        return nullptr;
    }
    info->setParent(parent);
    return info;
}

AudioTag *VorbisCommentTagIo::read(IoStream *stream, TagInfo *info, const TaggingSettings *, QObject *parent)
{
    QObject scratch;
    auto *tag = new AudioTag(&scratch);
    // A length or a count that runs past the data leaves what stands behind it unread: the
    // fields before it are read through the stream and the damage is noted, so that no save
    // puts them in the place of the whole comment.
    Collectors collectors;
    bool coverArtRead = false;
    bool vendorRead = true;
    QString vendor;
    QByteArray holder;
    const QByteArrayView held = heldComment(stream, info, &holder);
    // A whole comment in memory is read straight from its bytes.
    if (const std::optional<CommentLayout> layout = held.isNull() ? std::nullopt : commentLayout(held)) {
        vendor = fieldText(QByteArray::fromRawData(layout->vendor.data(), layout->vendor.size()));
        QString key;
        QString name;
        QString value;
        for (const QByteArrayView field : layout->fields) {
            if (const qsizetype equals = pictureFieldEquals(field, &key); equals > 0) {
                const QByteArrayView base64 = field.sliced(equals + 1);
                if (isPlainAscii(base64.data(), base64.size())) {
                    coverArtRead = addPictureField(tag, QString::fromLatin1(field.first(equals)), key,
                                                   base64.toByteArray(), stream)
                        || coverArtRead;
                    continue;
                }
            }
            if (fieldNameAndValue(field, &name, &value))
                coverArtRead = addTextField(tag, name, value, stream, collectors) || coverArtRead;
        }
        stream->seek(stream->pos() + layout->size);
    } else {
        quint32 length = 0;
        vendorRead = readLengthWithin(stream, &length);
        if (vendorRead)
            vendor = readUtf8(stream, length);
        const qint64 countAt = stream->pos();
        quint32 count = 0;
        if (vendorRead)
            readNumberWithin(stream, &count);
        for (quint32 i = 0; i < count; ++i) {
            if (stream->size() - stream->pos() < 4) {
                ReadDamage::note(CountPastEnd, {stream->displayName(), count, countAt});
                break;
            }
            if (!readLengthWithin(stream, &length))
                break;
            if (const std::optional<PictureField> picture = readPictureFieldBytes(stream, length)) {
                coverArtRead =
                    addPictureField(tag, picture->name, picture->key, picture->value, stream) || coverArtRead;
                continue;
            }
            const QString text = readUtf8(stream, length);
            const qsizetype equals = text.indexOf(QLatin1Char('='));
            if (equals >= 0)
                coverArtRead = addTextField(tag, text.left(equals), text.mid(equals + 1), stream, collectors)
                    || coverArtRead;
        }
    }
    // The type of a "COVERART" picture comes from its bytes, and writing that form adds its
    // own "COVERARTMIME": the old field kept as text would be written twice.
    if (coverArtRead) {
        for (TagItem *item : tag->items(UserDefinedTextTagItem::Type)) {
            if (alphanumericKey(static_cast<UserDefinedTextTagItem *>(item)->description)
                == QLatin1String("coverartmime"))
                tag->removeItem(item);
        }
    }

    if (!collectors.artists.isEmpty()) {
        // Right behind the artist fields' names, where a save that moved names between the
        // two fields finds them again: the items behind the last of those move behind them.
        const QList<TagItem *> items = tag->itemList();
        qsizetype behind = items.size();
        while (behind > 0 && items.at(behind - 1)->type() != ArtistTagItem::Type)
            --behind;
        for (const QString &artist : std::as_const(collectors.artists))
            addText(tag, ArtistTagItem::Type, artist);
        if (behind > 0) {
            for (qsizetype i = behind; i < items.size(); ++i)
                tag->addItem(items.at(i));
        }
    }
    if (vendorRead && !tag->contains(EncoderTagItem::Type))
        tag->addItem(new EncoderTagItem(vendor));
    if (!collectors.performers.isEmpty())
        tag->addItem(new InvolvedPeopleListTagItem(collectors.performers));
    if (isSet(collectors.trackGain) || isSet(collectors.trackPeak) || isSet(collectors.albumGain)
        || isSet(collectors.albumPeak))
        tag->addItem(new VolumeAdjustmentTagItem(collectors.trackGain, collectors.trackPeak,
                                                 collectors.albumGain, collectors.albumPeak));
    // Taken only now, so that a failed read leaves the caller's record alone.
    if (info) {
        // The stored tag needs the comment's bytes no more: kept, they would hold every picture
        // in it, Base64 and all.
        info->values.remove(TagInfo::RawDataKey);
        tag->setTagInfo(info);
    }
    tag->setParent(parent);
    return tag;
}

void VorbisCommentTagIo::render(IoStream *out, const AudioTag *tag, const TaggingSettings *settings)
{
    const TaggingSettings &options = settings ? *settings : TaggingSettings::defaults();
    renderComment(out, tag, options.vorbisComment, options.multiArtistsInExtraField);
}

void VorbisCommentTagIo::renderComment(IoStream *out, const AudioTag *tag,
                                       const VorbisCommentSettings &settings, bool multiArtistsInExtraField)
{
    out->writeBytes(renderComment(out->name(), QByteArray(), tag, settings, multiArtistsInExtraField));
}

QByteArray VorbisCommentTagIo::renderComment(const QString &name, const QByteArray &prefix,
                                             const AudioTag *tag, const VorbisCommentSettings &settings,
                                             bool multiArtistsInExtraField)
{
    // Names the pictures' blocks, linked pictures and messages after the file.
    IoStream out(QIODevice::ReadWrite);
    out.setName(name);
    QStringList texts;
    QList<PictureText> pictures;
    // A number or date nobody changed holds what the comment held of it.
    QObject local;
    tag = UnchangedFields::withHeldNumbers(tag, TagType::VorbisComment, &local);
    if (tag) {
        StoredFieldNames stored;
        for (const auto &[fieldName, value] : settings.storedFields) {
            if (const VorbisCommentFieldRow *row =
                    VorbisCommentFieldTable::rowForKey(alphanumericKey(fieldName)))
                stored.add(row->itemType, fieldName, value);
        }
        const QMap<int, QList<TagItem *>> groups = tag->itemsByType();
        for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
            try {
                appendTypeTexts(texts, pictures, it.key(), it.value(), tag, settings.coverArtType,
                                multiArtistsInExtraField, stored, &out);
            } catch (Exception &e) {
                // A link to a picture that could not be written stops the save.
                if (e.code == ArtworkLinkNotWrittenTextId)
                    throw;
            }
        }
        // The forms of the comment replaced first, then those the file held before the saves
        // since it was loaded: a value an undo gave back keeps the text it was read in.
        QList<std::pair<QString, QString>> readFields = settings.storedFields;
        for (const QList<std::pair<QString, QString>> &earlier : settings.earlierFields)
            readFields += earlier;
        keepStoredForms(texts, readFields, &out);
        storedOwnTexts.clear();
        keepStoredOrder(texts, pictures, settings.storedFields);
    }
    // Blank values the reading skipped stay where the rest of their field stays as it was in the
    // comment replaced, else in the newest comment the file held before in which it was so.
    QList<QList<std::pair<QString, QString>>> versions{settings.storedFields};
    versions += settings.earlierFields;
    for (const QList<std::pair<QString, QString>> &version : std::as_const(versions)) {
        // Without a blank value there is nothing to put back.
        if (std::none_of(version.cbegin(), version.cend(),
                         [](const auto &field) { return QStringView(field.second).trimmed().isEmpty(); }))
            continue;
        QList<std::pair<QString, QString>> fields;
        for (const QString &text : std::as_const(texts)) {
            const qsizetype equals = text.indexOf(QLatin1Char('='));
            fields.append({text.left(equals), text.mid(equals + 1)});
        }
        const QList<std::pair<QString, QString>> withBlanks =
            StoredFieldNames::withBlankValues(fields, version, Qt::CaseInsensitive);
        if (withBlanks.size() != fields.size()) {
            // The fields keep their order among the blank ones put back: each picture stays in
            // front of the field it stood in front of.
            QList<qsizetype> newIndex(fields.size() + 1, withBlanks.size());
            qsizetype at = 0;
            for (qsizetype i = 0; i < fields.size(); ++i) {
                while (at < withBlanks.size() && withBlanks.at(at) != fields.at(i))
                    ++at;
                newIndex[i] = qMin(at, withBlanks.size());
                at = qMin(at + 1, withBlanks.size());
            }
            for (PictureText &picture : pictures)
                picture.before = newIndex.value(picture.before, withBlanks.size());
            texts.clear();
            for (const auto &[fieldName, value] : withBlanks)
                texts.append(joinedField(fieldName, value));
        }
    }

    // Every text encoded once, then the comment written into one buffer of its final size.
    const auto encode = [](const QString &text) {
        return commentUtf8(convertLineEndings(text, LineEnding::Lf));
    };
    const QByteArray vendor = encode(settings.vendor);
    QList<QByteArray> encoded;
    encoded.reserve(texts.size());
    qsizetype size = prefix.size() + 4 + vendor.size() + 4 + (settings.framingBit ? 1 : 0);
    for (const QString &text : std::as_const(texts)) {
        encoded.append(encode(text));
        size += 4 + encoded.last().size();
    }
    for (const PictureText &picture : std::as_const(pictures))
        size += 4 + picture.name.size() + picture.valueSize();
    QByteArray bytes(size, Qt::Uninitialized);
    char *at = bytes.data();
    const auto put = [&at](const QByteArray &part) {
        memcpy(at, part.constData(), size_t(part.size()));
        at += part.size();
    };
    const auto putLength = [&at](qsizetype length) {
        qToLittleEndian<quint32>(quint32(length), at);
        at += 4;
    };
    put(prefix);
    putLength(vendor.size());
    put(vendor);
    putLength(texts.size() + pictures.size());
    qsizetype nextPicture = 0;
    const auto putPicturesBefore = [&](qsizetype index) {
        for (; nextPicture < pictures.size() && pictures.at(nextPicture).before == index; ++nextPicture) {
            const PictureText &picture = pictures.at(nextPicture);
            putLength(picture.name.size() + picture.valueSize());
            put(picture.name);
            at = picture.writeValue(at);
        }
    };
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        putPicturesBefore(i);
        putLength(encoded.at(i).size());
        put(encoded.at(i));
    }
    putPicturesBefore(encoded.size());
    if (settings.framingBit)
        *at++ = 1;
    Q_ASSERT(at == bytes.constData() + bytes.size());
    return bytes;
}

QList<int> VorbisCommentTagIo::supportedItemTypes() const
{
    static const QList<int> types = VorbisCommentFieldTable::itemTypes();
    return types;
}

int VorbisCommentTagIo::skipCommentPacket(IoStream *stream, const VorbisCommentSettings &settings)
{
    const qint64 start = stream->pos();
    const quint32 vendorLength = readLength(stream);
    stream->seek(stream->pos() + vendorLength);
    const quint32 count = stream->readUInt32(false);
    for (quint32 i = 0; i < count; ++i) {
        const quint32 length = readLength(stream);
        stream->seek(stream->pos() + length);
    }
    if (settings.framingBit) {
        if (stream->pos() >= stream->size())
            throw Exception(LengthPastEnd, {stream->displayName(), 1, stream->pos()});
        stream->seek(stream->pos() + 1);
    }
    return int(stream->pos() - start);
}

QString VorbisCommentTagIo::readVendorString(IoStream *stream)
{
    return readUtf8(stream, readLength(stream));
}

void VorbisCommentTagIo::appendFieldTexts(QStringList &texts, const QString &name,
                                          const QList<TagItem *> &items)
{
    for (const TagItem *item : items) {
        const QString value = fieldValue(item);
        if (!value.trimmed().isEmpty())
            texts.append(joinedField(name, value));
    }
}

QString VorbisCommentTagIo::fieldValue(const TagItem *item)
{
    if (item->dataType() == TagItemDataType::Boolean)
        return item->toString(QStringLiteral("[data]")) == QLatin1String("1") ? QStringLiteral("1")
                                                                              : QStringLiteral("0");
    switch (item->type()) {
    case DiscTocTagItem::Type:
        return static_cast<const DiscTocTagItem *>(item)->toText(DiscTocTextForm::HexTrackListWithDataTracks);
    case LanguageTagItem::Type:
        return item->toString(QStringLiteral("ISO_639_2_T"));
    case RatingTagItem::Type:
        return QString::number(int(4 * static_cast<const RatingTagItem *>(item)->value + 1));
    case ReleaseCountryTagItem::Type:
        return item->toString(QStringLiteral("ISO_3166_1_A2"));
    case ScriptTagItem::Type:
        return item->toString(QStringLiteral("ISO_15924"));
    default:
        return item->toString();
    }
}

void VorbisCommentTagIo::takeStoredFields(VorbisCommentSettings &comment, const QByteArray &replaced,
                                          const TaggingSettings &settings, bool writesTag)
{
    comment.storedFields = storedFields(replaced);
    comment.earlierFields = settings.earlierTexts;
    storedOwnTexts.clear();
    // Of those a later write can use: the fields whose texts are other forms of their values
    // than the writer makes, and the names that held a blank beside their other values. A
    // text the writer makes again of its value is no form to keep.
    if (writesTag && settings.replacedTexts) {
        IoStream scratch(QIODevice::ReadWrite);
        *settings.replacedTexts = EarlierTexts::formsAndBlanks(
            comment.storedFields,
            [&scratch](const QString &name, const QString &value) {
                if (const QString *found = knownOwnText(name, value))
                    return !found->isNull() && *found != value;
                const QString own = ownText(name, value, &scratch);
                // Null ones too: the render asks again for every field.
                storedOwnTexts.append({name, value, own});
                return !own.isNull() && own != value;
            },
            Qt::CaseInsensitive);
    }
}

QList<std::pair<QString, QString>> VorbisCommentTagIo::storedFields(const QByteArray &comment)
{
    // Straight from the bytes; damaged ones are read through a stream, which names the damage.
    if (std::optional<QList<std::pair<QString, QString>>> fields = wholeStoredFields(comment))
        return *std::move(fields);
    QList<std::pair<QString, QString>> fields;
    IoStream stream(comment, QIODevice::ReadOnly);
    try {
        const quint32 vendorLength = readLength(&stream);
        stream.seek(stream.pos() + vendorLength);
        const quint32 count = stream.readUInt32(false);
        for (quint32 i = 0; i < count; ++i) {
            const quint32 length = readLength(&stream);
            // Pictures are written from their items, never under a stored name: their Base64
            // is passed over rather than read as text. The name and the start of the value
            // mark the place a picture is written to again.
            std::pair<QString, QString> picture;
            if (skipPictureField(&stream, length, &picture)) {
                fields.append(picture);
                continue;
            }
            // Read as the fields are read, line ends included, so that the values compare.
            const QString text = readUtf8(&stream, length);
            const qsizetype equals = text.indexOf(QLatin1Char('='));
            if (equals >= 0)
                fields.append({text.left(equals), text.mid(equals + 1)});
        }
    } catch (const Exception &) {
        // The fields read so far.
    }
    return fields;
}
