// AsfStreamIo: one attribute read into tag items, and the items of one type encoded as
// attributes. The names and keys come from AsfAttributeTable.

#include "libcore/io/iostream.h"
#include "libcore/locale/localetables.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/text/stringutils.h"
#include "libcore/util/listutil.h"
#include "libcore/util/partialdatetime.h"
#include "libtagging/asf/asfattributetable.h"
#include "libtagging/asf/asfstreamio.h"
#include "libtagging/asf/asftext.h"
#include "libtagging/id3/id3v2tagio.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/keptfielditem.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/disctoctagitem.h"
#include "libtagging/model/languagetagitem.h"
#include "libtagging/model/lyricstagitem.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/releasecountrytagitem.h"
#include "libtagging/model/scripttagitem.h"
#include "libtagging/model/synchronizedlyricstagitem.h"
#include "libtagging/model/unknownasfdatatagitem.h"
#include "libtagging/model/unknownasfstringtagitem.h"
#include "libtagging/model/userdefinedlinktagitem.h"
#include "libtagging/model/userdefinedtexttagitem.h"

#include <QRegularExpression>
#include <QtEndian>

#include <cmath>
#include <memory>

namespace {

using namespace TagItemType;

// The milliseconds follow a colon here, not a point.
const QString dateFormat = QStringLiteral("yyyy-MM-ddThh:mm:ss:zzz");

// ASF times count 100-nanosecond units from the start of 1601, in UTC.
const QDateTime &timeOrigin()
{
    // Built on the first call and shared after that. Both directions measure from it:
    // addNumberItem adds milliseconds to it and asfTime counts milliseconds since it, so a change
    // here would shift the dates read and the dates written alike.
    static const QDateTime origin(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
    return origin;
}

// Thrown inside readAttribute when a value cannot be interpreted; the attribute becomes
// an unknown item.
struct Unreadable { };

// Stands in as the language of comments and lyrics, because addTextItems gets the bare text
// without the attribute's language index.
LanguageInfo english()
{
    return languageByQLocaleLanguage(QLocale::English);
}

// A decimal number, or Unreadable: a text that is no number is kept as it is.
int decimal(const QString &text)
{
    // The whole trimmed text has to be a number that fits an int: " 12 " gives 12, while "12 bpm",
    // "3/10" and an empty text throw.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw Unreadable();
    return value;
}

// A year of -1 means that no year was found. Such a date counts as unreadable, so that
// readAttribute keeps the original text instead of a date without a year.
PartialDateTime date(const QString &text)
{
    const PartialDateTime value = PartialDateTime::fromWholeText(text, dateFormat);
    if (value.year() == -1 || !value.isValid())
        throw Unreadable();
    return value;
}

// Turns one text into items of the row's type. Throwing Unreadable hands the text back to
// readAttribute, which keeps it as an unknown string item, so a case must not add an item and then
// throw: the value would end up in the tag twice.
void addTextItems(IoStream *stream, const QString &key, const QString &text, const AsfAttributeRow &row,
                  AudioTag *tag)
{
    switch (row.itemType) {
    case Comment:
        tag->addItem(new CommentTagItem(text, QString(), english()));
        return;
    case Lyrics:
        tag->addItem(new LyricsTagItem(text, QString(), english()));
        return;
    case ReleaseCountry: {
        const CountryInfo country = countryByCode(text.trimmed());
        if (country.iso3166_1_A2.isEmpty())
            throw Unreadable();
        tag->addItem(new ReleaseCountryTagItem(country));
        return;
    }
    case Language: {
        const LanguageInfo language = languageByCode(text.trimmed());
        // A language may have just one of the two codes, so the lookup counts as failed when both
        // are empty.
        if (language.iso639_2T.isEmpty() && language.iso639_1.isEmpty())
            throw Unreadable();
        tag->addItem(new LanguageTagItem(language));
        return;
    }
    case Script: {
        const ScriptInfo script = scriptByCode(text.trimmed());
        if (script.iso15924.isEmpty())
            throw Unreadable();
        tag->addItem(new ScriptTagItem(script));
        return;
    }
    case Genre: {
        // A genre text is one genre, words in brackets and all ("Rock (live)"); only a text
        // that begins with a genre number in brackets, as ID3v2 writes them, is a list.
        static const QRegularExpression reference(QStringLiteral("^\\s*\\((\\d+|RX|CR)\\)"),
                                                  QRegularExpression::CaseInsensitiveOption);
        // "(17)Rock" or " (rx)" goes to the ID3v2 parser and may give several genres. "Rock
        // (live)" and "(live) Rock" do not match, since the bracket must come first and hold a
        // number, RX or CR; they stay one genre with the text unchanged.
        const QStringList genres =
            reference.match(text).hasMatch() ? Id3v2TagIo::parseGenres(text) : QStringList{text};
        if (genres.isEmpty())
            throw Unreadable();
        for (const QString &genre : genres)
            tag->addItem(new GenreTagItem(genre));
        return;
    }
    case Bpm:
        tag->addItem(new BpmTagItem(decimal(text)));
        return;
    case PlaybackDelay:
        tag->addItem(new PlaybackDelayTagItem(decimal(text)));
        return;
    case DiscCount:
        tag->addItem(new DiscCountTagItem(decimal(text)));
        return;
    case TrackCount:
        tag->addItem(new TrackCountTagItem(decimal(text)));
        return;
    case DiscNumber:
    case TrackNumber: {
        // This key counts tracks from 0, so the text "4" becomes track 5. It takes a plain number
        // and no pair: "4/10" fails in decimal and is kept as text.
        if (key == QLatin1String("wmtrack")) {
            tag->addItem(new TrackNumberTagItem(decimal(text) + 1));
            return;
        }
        const bool disc = row.itemType == DiscNumber;
        // The count type goes along with the number type because one text such as "3/12" can hold
        // both.
        if (!tag->addNumberPair(text, disc ? DiscNumber : TrackNumber, disc ? DiscCount : TrackCount))
            throw Unreadable();
        return;
    }
    case ReleaseDate:
        tag->addItem(new ReleaseDateTagItem(date(text)));
        return;
    case OriginalReleaseDate:
        tag->addItem(new OriginalReleaseDateTagItem(date(text)));
        return;
    case ExplicitContent:
        // A text without the word gives an item that says false; it is not treated as unreadable.
        tag->addItem(new ExplicitContentTagItem(alphanumericKey(text).contains(QLatin1String("explicit"))));
        return;
    case DiscToc:
        try {
            tag->addItem(DiscTocTagItem::fromText(text));
        } catch (const Exception &) {
            Logger::warning(AsfStreamIo::TextTocUnreadable, {stream->displayName()});
            throw Unreadable();
        }
        return;
    default: {
        // Types without a case of their own are taken when their item class holds a string. The
        // tag does not have the item yet at the cast, so it is deleted here before the throw.
        TagItem *item = TagItem::create(row.itemType);
        auto *string = dynamic_cast<StringTagItem *>(item);
        if (!string) {
            delete item;
            throw Unreadable();
        }
        string->value = text;
        tag->addItem(item);
    }
    }
}

// Reads the layout that pictureValue writes: one byte of picture type, four bytes of image length,
// the MIME type, the description, then the image. A banner value has none of these fields in front
// and is the image itself, so its picture type is fixed and its description empty.
ArtworkTagItem *picture(IoStream *stream, const QByteArray &value, bool banner)
{
    if (banner) {
        const CodedImage image(value);
        if (image.isEmpty()) {
            Logger::warning(AsfStreamIo::BannerWithoutImage, {stream->displayName()});
            throw Unreadable();
        }
        return new ArtworkTagItem(image, 6, QString());
    }
    // The fixed start takes 5 bytes, 1 for the picture type and 4 for the length. A shorter value
    // is kept as raw data.
    if (value.size() < 5)
        throw Unreadable();
    IoStream data(value, QIODevice::ReadOnly);
    data.setName(stream->name());
    const int pictureType = data.readByte();
    data.readUInt32(false); // the image's length: the rest of the value
    const QString mimeType = AsfText::read(&data);
    const QString description = AsfText::read(&data);
    const CodedImage image(data.readAll());
    if (image.isEmpty()) {
        Logger::warning(AsfStreamIo::PictureWithoutImage, {stream->displayName()});
        throw Unreadable();
    }
    auto *item = new ArtworkTagItem(image, pictureType, description);
    // Written back for bytes of no format known here.
    item->readMimeType = mimeType;
    return item;
}

// Counterpart of synchronizedLyricsValue. The fixed start takes 6 bytes: one that is skipped, one
// for the content type and four for the length of the lines. The description and the lines follow.
SynchronizedLyricsTagItem *synchronizedLyrics(IoStream *stream, const QByteArray &value)
{
    if (value.size() < 6)
        throw Unreadable();
    IoStream data(value, QIODevice::ReadOnly);
    data.setName(stream->name());
    data.readByte();
    const int contentType = data.readByte();
    data.readUInt32(false); // length of the lines: the rest of the value
    const QString description = AsfText::read(&data);
    QList<SynchronizedLyricsLine> lines;
    // Each line is a text followed by a four-byte time. When fewer than four bytes are left after
    // a text, the whole value is given up, including the lines already read, so that readAttribute
    // can keep its bytes complete.
    while (data.pos() < data.size()) {
        SynchronizedLyricsLine line;
        line.text = AsfText::read(&data);
        if (data.size() - data.pos() < 4)
            throw Unreadable();
        line.time = int(data.readUInt32(false));
        lines.append(line);
    }
    // The stored order need not follow the times, so the item gets its lines sorted by time.
    ListUtil::sort(lines, true, [](const SynchronizedLyricsLine &a, const SynchronizedLyricsLine &b) {
        return a.time < b.time;
    });
    return new SynchronizedLyricsTagItem(description, contentType, lines);
}

void addBinaryItem(IoStream *stream, const QString &key, const QByteArray &value, const AsfAttributeRow &row,
                   AudioTag *tag)
{
    switch (row.itemType) {
    case Artwork:
        tag->addItem(picture(stream, value, key == QLatin1String("bannerimagedata")));
        return;
    case SynchronizedLyrics:
        tag->addItem(synchronizedLyrics(stream, value));
        return;
    case DiscToc:
        try {
            tag->addItem(DiscTocTagItem::fromBinary(value));
        } catch (const Exception &) {
            Logger::warning(AsfStreamIo::BinaryTocUnreadable, {stream->displayName()});
            throw Unreadable();
        }
        return;
    case UserDefinedText:
    case UserDefinedLink: {
        // The description comes first and the value second, the order in which addItemAttributes
        // encodes them.
        IoStream data(value, QIODevice::ReadOnly);
        data.setName(stream->name());
        const QString description = AsfText::read(&data);
        const QString text = AsfText::read(&data);
        if (row.itemType == UserDefinedText)
            tag->addItem(new UserDefinedTextTagItem(text, description));
        else
            tag->addItem(new UserDefinedLinkTagItem(text, description));
        return;
    }
    default:
        throw Unreadable();
    }
}

void addNumberItem(const QString &key, quint64 number, const AsfAttributeRow &row, AudioTag *tag)
{
    // Keeps the low 32 bits and reads them as signed. A negative int that the writer widened to 8
    // bytes therefore comes back unchanged: eight bytes of 0xFF give -1.
    const int low = int(quint32(number));
    switch (row.itemType) {
    case PlayDuration:
        // 100-nanosecond units become milliseconds: 1800000000 gives 180000, three minutes. The
        // division is signed to mirror the writer's signed multiplication; unsigned, a negative
        // duration would come back as a different number.
        tag->addItem(new PlayDurationTagItem(int(quint32(quint64(qint64(number) / 10000)))));
        return;
    case FileSize:
        tag->addItem(new FileSizeTagItem(low));
        return;
    case DiscCount:
        tag->addItem(new DiscCountTagItem(low));
        return;
    case DiscNumber:
        tag->addItem(new DiscNumberTagItem(low));
        return;
    case TrackCount:
        tag->addItem(new TrackCountTagItem(low));
        return;
    case TrackNumber:
        // "WM/Track" counts from 0.
        tag->addItem(new TrackNumberTagItem(key == QLatin1String("wmtrack") ? low + 1 : low));
        return;
    case EncodingDate: {
        // One day is 864000000000 units, which gives 86400000 ms and so 1601-01-02. Dividing
        // before the cast keeps even the largest 64-bit number within qint64.
        const QDateTime time = timeOrigin().addMSecs(qint64(number / 10000));
        if (!time.isValid())
            throw Unreadable();
        tag->addItem(new EncodingDateTagItem(PartialDateTime(time)));
        return;
    }
    case PartOfCompilation:
        tag->addItem(new PartOfCompilationTagItem(number != 0));
        return;
    case Rating:
        // Zero means no rating. It is dropped by a plain return, so no unknown item is made of it
        // either, as a throw would do.
        if (qint64(number) <= 0)
            return;
        // The stored values 1 to 99 map to 0.0 to 1.0: 1 gives 0.0, 50 gives 49 / 98 = 0.5 and 99
        // gives 1.0. Larger values are capped at 99. This is the inverse of ratingValue.
        tag->addItem(new RatingTagItem(double(qMin<quint64>(number, 99) - 1) / 98.0));
        return;
    default:
        throw Unreadable();
    }
}

// The value of a numeric attribute: 2, 4 or 8 little-endian bytes, whatever its type says.
quint64 number(const QByteArray &value)
{
    // The length decides because the same type can come in different widths: ASF stores a Bool in
    // 4 bytes in one object and in 2 bytes in another. A value of some other length, such as 3
    // bytes, is kept as data.
    switch (value.size()) {
    case 2:
        return qFromLittleEndian<quint16>(value.constData());
    case 4:
        return qFromLittleEndian<quint32>(value.constData());
    case 8:
        return qFromLittleEndian<quint64>(value.constData());
    default:
        throw Unreadable();
    }
}

// Writes the lowest bytes of the value, least significant first, and drops what does not fit the
// size: 10000 in 4 bytes gives 0x10 0x27 0x00 0x00.
QByteArray littleEndian(quint64 value, int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(value >> (8 * i));
    return bytes;
}

// 100-ns units from the origin to the earliest moment of the date in UTC, or -1 when the
// date lies before the origin or too far after it.
qint64 asfTime(const PartialDateTime &value)
{
    if (value.year() == -1)
        return -1;
    // Parts that are not set hold -1. A missing month or day becomes 1 and a missing time part 0,
    // so a bare 2004 is stored as 2004-01-01 00:00.
    const auto orElse = [](int part, int fallback) { return part == -1 ? fallback : part; };
    const QDateTime time(QDate(value.year(), orElse(value.month(), 1), orElse(value.day(), 1)),
                         QTime(orElse(value.hour(), 0), orElse(value.minute(), 0), orElse(value.second(), 0),
                               orElse(value.msec(), 0)),
                         Qt::UTC);
    // Catches parts that form no real date, such as 30 February.
    if (!time.isValid())
        return -1;
    // The upper limit keeps the multiplication by 10000 below from overflowing. One second after
    // the origin is 1000 ms and gives 10000000 units.
    const qint64 ms = timeOrigin().msecsTo(time);
    if (ms < 0 || ms > std::numeric_limits<qint64>::max() / 10000)
        return -1;
    return ms * 10000;
}

// 1 to 99 from a rating of 0.0 to 1.0.
quint32 ratingValue(double rating)
{
    // The rating is scaled to 0 to 98 and moved up by one, because a stored 0 would read as no
    // rating at all. For example, 0.5 becomes 49 and is stored as 50.
    return quint32(FloatingPointTagItem::ratingOnScale(rating, 98) + 1);
}

// The order of the fields must match what picture reads. The length counts the image bytes alone,
// without the two texts before them.
QByteArray pictureValue(const ArtworkTagItem *item)
{
    const CodedImage &image = item->image();
    QByteArray bytes;
    bytes += char(item->pictureType);
    const QByteArray data = image.bytes();
    bytes += littleEndian(quint64(data.size()), 4);
    bytes += AsfText::encode(item->mimeType());
    bytes += AsfText::encode(item->description);
    bytes += data;
    return bytes;
}

// The lines are encoded first because their total length, which leaves out the description, has to
// stand in front of them.
QByteArray synchronizedLyricsValue(const SynchronizedLyricsTagItem *item)
{
    QByteArray lines;
    for (const SynchronizedLyricsLine &line : item->lines) {
        lines += AsfText::encode(line.text);
        lines += littleEndian(quint32(line.time), 4);
    }
    QByteArray bytes;
    bytes += char(0);
    bytes += char(item->contentType);
    bytes += littleEndian(quint64(lines.size()), 4);
    bytes += AsfText::encode(item->description);
    bytes += lines;
    return bytes;
}

} // namespace

// Adds the items for one attribute, or an unknown item that keeps it. A case that succeeds or
// deliberately drops the value returns from inside the try block. Anything thrown, be it
// Unreadable or an Exception from a reader, falls through to the end, where the attribute is kept
// with its original name, language index and stream number.
void AsfStreamIo::readAttribute(IoStream *stream, const AsfAttribute &attribute, AudioTag *tag)
{
    // No value bytes carry nothing, and the writer stores no empty value either.
    if (attribute.value.isEmpty())
        return;
    // Lookups use this simplified key, in which "WM/Track" is "wmtrack". The unknown items below
    // take the original name instead.
    const QString key = alphanumericKey(attribute.name);
    bool isText = false;
    QString text;
    try {
        switch (attribute.valueType) {
        case AsfAttributeType::UnicodeString: {
            text = AsfText::decode(attribute.value);
            if (text.trimmed().isEmpty())
                return;
            // Set once decoding has succeeded and before the row is looked up, so a later throw
            // keeps the decoded text. If decoding itself throws, the flag is still false and the
            // raw bytes are kept.
            isText = true;
            const AsfAttributeRow *row = AsfAttributeTable::rowForTextKey(key);
            if (!row)
                throw Unreadable();
            addTextItems(stream, key, text, *row, tag);
            return;
        }
        case AsfAttributeType::ByteArray: {
            if (attribute.value.isEmpty())
                return;
            const AsfAttributeRow *row = AsfAttributeTable::rowForBinaryKey(key);
            if (!row)
                throw Unreadable();
            addBinaryItem(stream, key, attribute.value, *row, tag);
            return;
        }
        case AsfAttributeType::Bool:
        case AsfAttributeType::DWord:
        case AsfAttributeType::QWord:
        case AsfAttributeType::Word: {
            // The length is checked before the list of ignored keys. An ignored attribute of 2, 4
            // or 8 bytes is dropped without a trace, while one of another length is kept as data.
            const quint64 value = number(attribute.value);
            if (AsfAttributeTable::ignoredNumberKeys().contains(key))
                return;
            const AsfAttributeRow *row = AsfAttributeTable::rowForNumberKey(key);
            if (!row)
                throw Unreadable();
            addNumberItem(key, value, *row, tag);
            return;
        }
        default:
            throw Unreadable();
        }
    } catch (const Unreadable &) {
    } catch (const Exception &) {
        // A value shorter than its layout: kept as it is, like any other unreadable value.
    }
    if (isText) {
        // A field's value kept as its text stays until that field is set.
        const AsfAttributeRow *row = AsfAttributeTable::rowForTextKey(key);
        // An unknown name has no row, and the item type passed is then 0.
        tag->addItem(
            KeptFieldItem::asKept(new UnknownAsfStringTagItem(attribute.name, text, attribute.languageIndex,
                                                              attribute.streamNumber),
                                  row ? row->itemType : 0, tag));
        return;
    }
    tag->addItem(new UnknownAsfDataTagItem(attribute.name, attribute.value, attribute.valueType,
                                           attribute.languageIndex, attribute.streamNumber));
}

// Encodes each item as one attribute under the given name. The casts rely on type() telling the
// item's class. A case that ends in continue leaves its item out, and one that ends in break
// passes its value to addAttribute. The format matters just to the types without a case of their
// own.
void AsfStreamIo::addItemAttributes(const QList<TagItem *> &items, const QString &name,
                                    QList<QByteArray> &descriptors, QList<QByteArray> &libraryRecords,
                                    const QString &format)
{
    for (const TagItem *item : items) {
        // Made anew for each item, so no value or type carries over from the one before. Language
        // index and stream number are 0 for every attribute written here.
        AsfAttribute attribute{name, QByteArray(), AsfAttributeType::UnicodeString, 0, 0};
        switch (item->type()) {
        case Artwork: {
            const auto *artwork = static_cast<const ArtworkTagItem *>(item);
            // picture rejects a value without an image, so none is written.
            if (artwork->image().isEmpty())
                continue;
            attribute.valueType = AsfAttributeType::ByteArray;
            attribute.value = pictureValue(artwork);
            break;
        }
        case DiscToc: {
            // The text form in a byte array, as the players that write this attribute store it.
            const QString text =
                static_cast<const DiscTocTagItem *>(item)->toText(DiscTocTextForm::HexTrackList);
            if (text.isEmpty())
                continue;
            attribute.valueType = AsfAttributeType::ByteArray;
            attribute.value = AsfText::encode(text);
            break;
        }
        case EncodingDate: {
            const qint64 time = asfTime(static_cast<const DateTimeTagItem *>(item)->value);
            // asfTime gives -1 for a date that this attribute cannot hold.
            if (time < 0)
                continue;
            attribute.valueType = AsfAttributeType::QWord;
            attribute.value = littleEndian(quint64(time), 8);
            break;
        }
        case ExplicitContent:
            // Just a true value is written; false is expressed by leaving the attribute out.
            if (!static_cast<const BooleanTagItem *>(item)->value)
                continue;
            attribute.value = AsfText::encode(QStringLiteral("Explicit Lyrics"));
            break;
        case FileSize:
            attribute.valueType = AsfAttributeType::QWord;
            attribute.value =
                littleEndian(quint64(qint64(static_cast<const IntegerTagItem *>(item)->value)), 8);
            break;
        case PartOfCompilation:
            attribute.valueType = AsfAttributeType::Bool;
            attribute.value = littleEndian(static_cast<const BooleanTagItem *>(item)->value ? 1 : 0, 4);
            break;
        case PlayDuration:
            attribute.valueType = AsfAttributeType::QWord;
            // The value is widened before it is multiplied. In 32 bits the product would overflow
            // above 214748 ms, which is less than four minutes.
            attribute.value =
                littleEndian(quint64(qint64(static_cast<const IntegerTagItem *>(item)->value) * 10000), 8);
            break;
        case Rating:
            attribute.valueType = AsfAttributeType::DWord;
            attribute.value =
                littleEndian(ratingValue(static_cast<const FloatingPointTagItem *>(item)->value), 4);
            break;
        case SynchronizedLyrics:
            attribute.valueType = AsfAttributeType::ByteArray;
            attribute.value = synchronizedLyricsValue(static_cast<const SynchronizedLyricsTagItem *>(item));
            break;
        case UserDefinedLink:
        case UserDefinedText: {
            const auto *text = static_cast<const StringTagItem *>(item);
            const QString description = item->type() == UserDefinedText
                ? static_cast<const UserDefinedTextTagItem *>(item)->description
                : static_cast<const UserDefinedLinkTagItem *>(item)->description;
            attribute.valueType = AsfAttributeType::ByteArray;
            // Two encoded texts in a row, description first. addBinaryItem reads them back in this
            // order, so swapping them would exchange description and value.
            attribute.value = AsfText::encode(description) + AsfText::encode(text->value);
            break;
        }
        default: {
            // A value without a form here (a language without a two-letter code) is left out
            // rather than written empty in its place.
            const QString text = item->toString(format);
            if (text.isEmpty() && !item->isEmpty())
                continue;
            attribute.value = AsfText::encode(text);
        }
        }
        addAttribute(attribute, descriptors, libraryRecords);
    }
}
