#include "libtagging/id3/id3v2framereader.h"

#include "libcore/io/iostream.h"
#include "libcore/io/paths.h"
#include "libcore/log/exception.h"
#include "libcore/locale/localetables.h"
#include "libcore/log/logger.h"
#include "libcore/platform/platformidentity.h"
#include "libcore/text/asciitextcodec.h"
#include "libcore/text/latin1textcodec.h"
#include "libcore/text/stringutils.h"
#include "libcore/text/textcodec.h"
#include "libcore/text/utf8textcodec.h"
#include "libtagging/id3/id3v2framecursor.h"
#include "libtagging/id3/id3v2frameitem.h"
#include "libtagging/id3/id3v2readstate.h"
#include "libtagging/id3/id3v2tagio.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/disctoctagitem.h"
#include "libtagging/model/encapsulatedobjecttagitem.h"
#include "libtagging/model/eventtimingtagitem.h"
#include "libtagging/model/fileidentifiertagitem.h"
#include "libtagging/model/involvedpeoplelisttagitem.h"
#include "libtagging/model/keptfielditem.h"
#include "libtagging/model/languagetagitem.h"
#include "libtagging/model/lyricstagitem.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/privatetagitem.h"
#include "libtagging/model/releasecountrytagitem.h"
#include "libtagging/model/scripttagitem.h"
#include "libtagging/model/synchronizedlyricstagitem.h"
#include "libtagging/model/userdefinedlinktagitem.h"
#include "libtagging/model/userdefinedtexttagitem.h"
#include "libtagging/model/volumeadjustmenttagitem.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

const char *const Id3v2FrameReader::MusicBrainzOwner = "http://musicbrainz.org";

namespace {
const QString dateFormat = QStringLiteral("yyyy-MM-ddThh:mm:ss:zzz");

// Logs the warning and gives up on the frame without a message of its own.
[[noreturn]] void abandon(const Id3v2ReadState &state, quint32 code)
{
    Logger::warning(code, {state.sourceStream->displayName()});
    throw Exception::quiet();
}

qint64 bytesLeft(const Id3v2FrameCursor *frame)
{
    return frame->bytesLeft();
}

quint64 readBigEndian(Id3v2FrameCursor *frame, int bytes)
{
    return frame->readBigEndian(bytes);
}

TextCodec *encodingOf(Id3v2FrameCursor *frame)
{
    return Id3v2TagIo::codecForEncodingByte(frame->readByte());
}

QString readFixed(Id3v2FrameCursor *frame, int bytes)
{
    return frame->readFixed(bytes);
}

QString nextString(Id3v2FrameCursor *frame, TextCodec *codec)
{
    return frame->readString(codec);
}

QStringList stringList(Id3v2FrameCursor *frame, TextCodec *codec)
{
    QStringList values;
    while (frame->bytesLeft() > 0)
        values.append(frame->readString(codec));
    return values;
}

// Peak and adjustment fields are whole bytes: a bit count is rounded up to one.
int roundedBits(int bits)
{
    return bits % 8 == 0 ? bits : bits - bits % 8 + 8;
}

double fullScale(int bits)
{
    return std::ldexp(1.0, bits) - 1.0;
}

// A peak is a sample's magnitude: the fraction of full scale that a signed sample of the
// stated width reaches, so that a 16-bit peak of 32768 is 1.0 as players and other taggers
// take it.
double peakFraction(quint64 value, int statedBits)
{
    return std::ldexp(double(value), 1 - statedBits);
}

// The slash-separated values some writers put into one frame of version 2.3.
bool splitsAtSlashes(const QString &frameId)
{
    // Numbers, dates and codes, which hold no slash of their own. Not TGID, whose id is mostly
    // an address, nor TMOO, whose mood is free text ("AC/DC"): a slash there is the text's, and
    // split it would come back as two values at every save.
    switch (frameKey(frameId)) {
    case frameKey("TBPM"):
    case frameKey("TCMP"):
    case frameKey("TDAT"):
    case frameKey("TDEN"):
    case frameKey("TDLY"):
    case frameKey("TDOR"):
    case frameKey("TDRC"):
    case frameKey("TDRL"):
    case frameKey("XDOR"):
    case frameKey("TDTG"):
    case frameKey("TIME"):
    case frameKey("TLAN"):
    case frameKey("TLEN"):
    case frameKey("TORY"):
    case frameKey("TSIZ"):
    case frameKey("TSRC"):
    case frameKey("TYER"):
        return true;
    default:
        return false;
    }
}

// The frames that an item is written to, for a frame that holds the same item under another
// id: a tag that has one of them beside this frame keeps this one as a frame of its own (a
// release date beside the recording date, a grouping beside the content group, an old sort
// frame beside the new one), so that two items do not become one frame of two values.
QList<quint32> writtenFramesBeside(const QString &frameId, bool iTunesTags)
{
    switch (frameKey(frameId)) {
    case frameKey("TDRL"):
    case frameKey("XDOR"):
        return {frameKey("TDRC"), frameKey("TYER")};
    case frameKey("XSOA"):
        return {frameKey("TSOA")};
    case frameKey("XSOP"):
        return {frameKey("TSOP")};
    case frameKey("XSOT"):
        return {frameKey("TSOT")};
    case frameKey("GRP1"):
        // With the iTunes frames GRP1 is where the grouping is written.
        return iTunesTags ? QList<quint32>() : QList<quint32>{frameKey("TIT1")};
    default:
        return {};
    }
}

// An address in a frame without an encoding byte, or a user link's, is ISO 8859-1; only
// UTF-8, which writing uses for an address beyond it, is read as such. A guess could take an
// address with control characters for UTF-16.
QString linkText(const QByteArray &bytes)
{
    const bool utf8 = std::any_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) >= 0x80; })
        && Utf8TextCodec::instance()->canDecode(bytes);
    const TextCodec *codec =
        utf8 ? static_cast<TextCodec *>(Utf8TextCodec::instance()) : Latin1TextCodec::instance();
    return convertLineEndings(codec->decodeOrNull(bytes), LineEnding::Lf);
}

// The content handlers. Frame ids are looked up once in a table instead of being compared
// with every id in turn; other ids that start with T or W fall to the text and URL rules.
enum class Handler {
    Picture,
    Comment,
    EventTiming,
    Object,
    TextList,
    People,
    DiscToc,
    PlayCounter,
    Podcast,
    Popularimeter,
    Private,
    RelativeVolume,
    VolumeAdjustment,
    SynchronizedLyrics,
    UserText,
    Text,
    FileIdentifier,
    TermsOfUse,
    Lyrics,
    UserLink,
    Url,
    Seek,
    Unknown,
};

Handler handlerOf(const QString &frameId)
{
    switch (frameKey(frameId)) {
    case frameKey("APIC"):
        return Handler::Picture;
    case frameKey("COMM"):
        return Handler::Comment;
    case frameKey("ETCO"):
        return Handler::EventTiming;
    case frameKey("GEOB"):
        return Handler::Object;
    case frameKey("GRP1"):
    case frameKey("MVNM"):
    case frameKey("MVIN"):
        return Handler::TextList;
    case frameKey("IPLS"):
    case frameKey("TMCL"):
        return Handler::People;
    case frameKey("MCDI"):
        return Handler::DiscToc;
    case frameKey("PCNT"):
        return Handler::PlayCounter;
    case frameKey("PCST"):
        return Handler::Podcast;
    case frameKey("POPM"):
        return Handler::Popularimeter;
    case frameKey("PRIV"):
        return Handler::Private;
    case frameKey("RVA2"):
    case frameKey("XRVA"):
    case frameKey("XRV"):
        return Handler::RelativeVolume;
    case frameKey("RVAD"):
        return Handler::VolumeAdjustment;
    case frameKey("SYLT"):
        return Handler::SynchronizedLyrics;
    case frameKey("TXXX"):
        return Handler::UserText;
    case frameKey("XDOR"):
    case frameKey("XSOA"):
    case frameKey("XSOP"):
    case frameKey("XSOT"):
        return Handler::Text;
    case frameKey("UFID"):
        return Handler::FileIdentifier;
    case frameKey("USER"):
        return Handler::TermsOfUse;
    case frameKey("USLT"):
        return Handler::Lyrics;
    case frameKey("WXXX"):
        return Handler::UserLink;
    case frameKey("SEEK"):
        return Handler::Seek;
    default:
        break;
    }
    if (frameId.startsWith(u'T'))
        return Handler::Text;
    if (frameId.startsWith(u'W'))
        return Handler::Url;
    return Handler::Unknown;
}

int wholeNumber(const QString &value)
{
    bool ok = false;
    const int number = value.trimmed().toInt(&ok, 10);
    // Not a whole number: the caller keeps the text rather than a made-up 0.
    if (!ok)
        throw Exception::quiet();
    return number;
}

// The items added to the tag from position `from` on keep the frame they were read from.
void keepFrameOfItems(AudioTag *tag, qsizetype from, const QString &frameId,
                      const QString &qualifier = QString())
{
    for (qsizetype i = from; i < tag->itemList().size(); ++i) {
        TagItem *item = tag->itemList().at(i);
        TagItem *kept = Id3v2FrameItem::keptIn(item, frameId, qualifier);
        if (!kept)
            continue;
        const QList<TagItem *> sameType = tag->items(item->type());
        tag->replaceItem(kept, int(sameType.indexOf(item)));
    }
}
} // namespace

void Id3v2FrameReader::readFrameContent(Id3v2ReadState &state, const QString &frameId, IoStream *frame)
{
    Id3v2FrameCursor cursor(frame->data(), frame, frame->pos());
    readFrameContent(state, frameId, cursor);
}

void Id3v2FrameReader::readFrameContent(Id3v2ReadState &state, const QString &frameId,
                                        Id3v2FrameCursor &cursor)
{
    Id3v2FrameCursor *frame = &cursor;
    AudioTag *tag = state.tag;
    const Handler handler = handlerOf(frameId);
    if (handler == Handler::Picture) {
        readPicture(state, frame);
    } else if (handler == Handler::Comment) {
        TextCodec *codec = encodingOf(frame);
        const QString code = readFixed(frame, 3);
        const LanguageInfo language = languageByCode(code);
        const QString description = nextString(frame, codec);
        // Every value of the frame, as in a text frame: a frame of several comments keeps them all.
        while (bytesLeft(frame) > 0) {
            const QString text = nextString(frame, codec);
            if (text.trimmed().isEmpty())
                continue;
            if (description.startsWith(QLatin1String("iTun"))) {
                // Written back into a comment frame of the language it had ("XXX" for iTunNORM).
                const UserDefinedTextTagItem read(text, description);
                tag->addItem(Id3v2FrameItem::keptIn(&read, QStringLiteral("COMM"), code));
            } else {
                auto *comment = new CommentTagItem(text, description, language);
                comment->languageCode = code;
                tag->addItem(comment);
            }
        }
    } else if (handler == Handler::EventTiming) {
        auto *item = new EventTimingTagItem(state.parent);
        item->timestampFormat = uchar(frame->readByte());
        while (bytesLeft(frame) >= 5) {
            TimedEvent event;
            event.type = uchar(frame->readByte());
            event.time = int(readBigEndian(frame, 4));
            item->events.append(event);
        }
        tag->addItem(item);
    } else if (handler == Handler::Object) {
        TextCodec *codec = encodingOf(frame);
        const QString mimeType = nextString(frame, AsciiTextCodec::instance());
        const QString fileName = nextString(frame, codec);
        const QString description = nextString(frame, codec);
        tag->addItem(new EncapsulatedObjectTagItem(mimeType, fileName, description, frame->readAll()));
    } else if (handler == Handler::TextList) {
        readTextFrame(state, frameId, frame);
    } else if (handler == Handler::People) {
        readPeople(state, frameId, frame);
    } else if (handler == Handler::DiscToc) {
        try {
            tag->addItem(DiscTocTagItem::fromBinary(frame->readAll(), state.parent));
        } catch (const Exception &) {
            // The frame is kept as it was read.
            Logger::warning(BadDiscToc, {state.sourceStream->displayName()});
            throw;
        }
    } else if (handler == Handler::PlayCounter) {
        if (frame->size() > 8)
            abandon(state, PlayCounterTooLong);
        tag->addItem(new PlayCountTagItem(int(quint32(readBigEndian(frame, int(frame->size()))))));
    } else if (handler == Handler::Podcast) {
        tag->addItem(new IsPodcastTagItem(true));
    } else if (handler == Handler::Popularimeter) {
        const QString owner = nextString(frame, nullptr);
        const int rating = uchar(frame->readByte());
        // The counter is that player's own and stays in its frame: as the file's play count
        // it would become a second PCNT frame, which readers take in place of the first.
        const bool counterFits = bytesLeft(frame) <= 8;
        const quint64 counter = counterFits ? readBigEndian(frame, int(bytesLeft(frame))) : 0;
        const double value = (rating - 1) / 254.0;
        // Another player's rating equal to one read already: as a rating it would be an equal
        // copy, which goes, and its frame with it; it is kept as it is.
        const bool equalOfAnother = rating != 0
            && std::any_of(tag->itemList().cbegin(), tag->itemList().cend(), [&](const TagItem *item) {
                                        if (item->type() != TagItemType::Rating)
                                            return false;
                                        const auto *other = static_cast<const FloatingPointTagItem *>(item);
                                        return other->value == value && other->owner != owner;
                                    });
        if (equalOfAnother) {
            Id3v2TagIo::addUnknownFrame(tag, frameId, state.flags, frame->data());
        } else if (rating != 0) {
            // Kept with the rating: players find their own rating by that address.
            auto *item = new RatingTagItem(value);
            item->owner = owner;
            item->counter = counter;
            tag->addItem(item);
        } else if (counter != 0 || !counterFits) {
            // Unrated, but counted: no rating to show, so the frame is kept as it is.
            Id3v2TagIo::addUnknownFrame(tag, frameId, state.flags, frame->data());
        }
    } else if (handler == Handler::Private) {
        const QString owner = nextString(frame, nullptr);
        tag->addItem(new PrivateTagItem(owner, frame->readAll()));
    } else if (handler == Handler::RelativeVolume) {
        readRelativeVolume(state, frameId, frame);
    } else if (handler == Handler::VolumeAdjustment) {
        readRelativeVolumeAdjustment(state, frame);
    } else if (handler == Handler::SynchronizedLyrics) {
        readSynchronizedLyrics(state, frame);
    } else if (handler == Handler::UserText) {
        readUserText(state, frame);
    } else if (handler == Handler::Text) {
        readTextFrame(state, frameId, frame);
    } else if (handler == Handler::FileIdentifier) {
        const QString owner = nextString(frame, Latin1TextCodec::instance());
        const QByteArray identifier = frame->readAll();
        const QString plain = QString::fromLatin1(MusicBrainzOwner);
        const QString secure = QStringLiteral("https://musicbrainz.org");
        if (owner == plain || owner == secure)
            tag->addItem(new RecordingMbidTagItem(AsciiTextCodec::instance()->decodeOrNull(identifier)));
        else
            tag->addItem(new FileIdentifierTagItem(owner, identifier));
    } else if (handler == Handler::TermsOfUse) {
        TextCodec *codec = encodingOf(frame);
        readFixed(frame, 3);
        tag->addItem(new LicenseTagItem(nextString(frame, codec)));
    } else if (handler == Handler::Lyrics) {
        TextCodec *codec = encodingOf(frame);
        const QString code = readFixed(frame, 3);
        const QString description = nextString(frame, codec);
        const QString lyrics = nextString(frame, codec);
        auto *item = new LyricsTagItem(lyrics, description, languageByCode(code));
        item->languageCode = code;
        tag->addItem(item);
    } else if (handler == Handler::UserLink) {
        readUserLink(state, frame);
    } else if (handler == Handler::Url) {
        readUrlFrame(state, frameId, frame);
    } else if (handler == Handler::Seek) {
        // Where the next tag stands; the reader finds tags by itself.
    } else {
        Id3v2TagIo::addUnknownFrame(tag, frameId, state.flags, frame->data());
    }
}

QStringList Id3v2FrameReader::splitArtists(const QString &value, const QStringList &names)
{
    struct Part {
        qsizetype start;
        qsizetype end;
    };
    QList<Part> parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const qsizetype separator = value.at(i) == u'/' ? 1 : value.mid(i, 2) == QLatin1String("; ") ? 2 : 0;
        if (separator == 0)
            continue;
        parts.append({start, i});
        start = i + separator;
        i += separator - 1;
    }
    parts.append({start, value.size()});
    const auto partOfName = [&names](const QString &text) {
        return std::any_of(names.cbegin(), names.cend(),
                           [&text](const QString &name) { return name.contains(text); });
    };
    QStringList result;
    Part group = parts.first();
    for (qsizetype k = 1; k < parts.size(); ++k) {
        if (partOfName(value.mid(group.start, parts[k].end - group.start).trimmed())) {
            group.end = parts[k].end;
            continue;
        }
        result.append(value.mid(group.start, group.end - group.start).trimmed());
        group = parts[k];
    }
    result.append(value.mid(group.start, group.end - group.start).trimmed());
    return result;
}

QStringList Id3v2FrameReader::artistsOfText(const QString &value, const QStringList &names,
                                            bool slashesSeparate)
{
    const QStringList parts = splitArtists(value, names);
    if (parts.size() < 2)
        return {value};
    if (slashesSeparate)
        return parts;
    const QString artist = names.value(0).trimmed();
    const bool shown = !artist.isEmpty()
        && (artist == parts.first()
            || std::all_of(parts.cbegin(), parts.cend(), [&artist](const QString &part) {
                   return !part.isEmpty() && artist.contains(part);
               }));
    return shown ? parts : QStringList{value};
}

bool Id3v2FrameReader::userTextSplitsAtSlashes(const QString &key)
{
    // Codes, identifiers and numbers, which hold no slash of their own. Not "mood": a mood is
    // free text, as in TMOO, which is not split either; nor a catalog number, which
    // labels write with slashes ("CAT-01/A"). Nor "artists", whose names are split where the
    // artist frame shows that a slash separates them (splitArtists).
    static const QStringList keys{"asin", "barcode", "originalyear", "script", "totaldiscs", "totaltracks"};
    return key.startsWith(QLatin1String("acoustid")) || key.startsWith(QLatin1String("musicbrainz"))
        || key.startsWith(QLatin1String("replaygain")) || keys.contains(key);
}

QStringList Id3v2FrameReader::slashParts(const QString &value)
{
    QStringList result;
    for (const QString &part : value.split(u'/'))
        result.append(part.split(QStringLiteral("; ")));
    return result;
}

QStringList Id3v2FrameReader::splitValues(const Id3v2ReadState &state, const QStringList &values)
{
    // Only the slashes of an older tag separate values: a 2.4 tag separates them with a
    // terminator, so a slash in its text is the text's own.
    const int written = state.settings->version;
    if ((written != 2 && written != 3) || state.version > 3)
        return values;
    QStringList result;
    for (const QString &value : values) {
        // Most values hold neither separator and stay whole.
        if (!value.contains(u'/') && !value.contains(QLatin1String("; "))) {
            result.append(value);
            continue;
        }
        result.append(slashParts(value));
    }
    return result;
}

void Id3v2FrameReader::addValue(Id3v2ReadState &state, int itemType, int valueKind, int countType,
                                const QString &value)
{
    AudioTag *tag = state.tag;
    // Items go to the tag straight away: held here until then, they need no parent.
    std::unique_ptr<TagItem> item;
    // Numbers, dates and codes are read without the spaces at the ends; a text keeps them.
    const QString trimmed = value.trimmed();
    switch (valueKind) {
    case Id3v2FrameTable::Number: {
        const int number = wholeNumber(trimmed);
        item.reset(TagItem::create(itemType, nullptr));
        static_cast<IntegerTagItem *>(item.get())->value = number;
        break;
    }
    case Id3v2FrameTable::Date: {
        // Text that is no date, or a date no calendar has (day 93), stays the frame it was:
        // as a date, a 2.3 tag would write it in parts that do not all read back.
        const PartialDateTime date = PartialDateTime::fromWholeText(trimmed, dateFormat);
        if (!date.isValid())
            throw Exception::quiet();
        item.reset(TagItem::create(itemType, nullptr));
        static_cast<DateTimeTagItem *>(item.get())->value = date;
        break;
    }
    case Id3v2FrameTable::Flag:
        // "1" or "0"; another text ("yes") stays the frame it was rather than read as no.
        if (trimmed != QLatin1String("1") && trimmed != QLatin1String("0"))
            throw Exception::quiet();
        item.reset(TagItem::create(itemType, nullptr));
        static_cast<BooleanTagItem *>(item.get())->value = trimmed == QLatin1String("1");
        break;
    case Id3v2FrameTable::Genres:
        for (const QString &genre : Id3v2TagIo::parseGenres(trimmed))
            tag->addItem(new GenreTagItem(genre));
        return;
    // A code becomes its name; a text that is no code stays as it is, blanks included.
    case Id3v2FrameTable::FileType: {
        const QString name = Id3v2TagIo::fileTypeFromCode(trimmed);
        item = std::make_unique<FileTypeTagItem>(name == trimmed ? value : name);
        break;
    }
    case Id3v2FrameTable::MediaType: {
        const QString name = Id3v2TagIo::mediaTypeFromCode(trimmed);
        item = std::make_unique<MediaTypeTagItem>(name == trimmed ? value : name);
        break;
    }
    case Id3v2FrameTable::NumberPair:
        // Text that is no number ("A1", "Side B") stays the frame it was.
        if (!tag->addNumberPair(trimmed, itemType, countType))
            throw Exception::quiet();
        return;
    default:
        // Coded items keep the whole record of their code; a code no table knows stays the text
        // it was, which an item without a record would write empty.
        if (itemType == TagItemType::Language) {
            const LanguageInfo language = languageByCode(trimmed);
            if (language.iso639_2T.isEmpty())
                throw Exception::quiet();
            item = std::make_unique<LanguageTagItem>(language);
            break;
        }
        if (itemType == TagItemType::ReleaseCountry) {
            const CountryInfo country = countryByCode(trimmed);
            if (country.iso3166_1_A2.isEmpty())
                throw Exception::quiet();
            item = std::make_unique<ReleaseCountryTagItem>(country);
            break;
        }
        if (itemType == TagItemType::Script) {
            const ScriptInfo script = scriptByCode(trimmed);
            if (script.iso15924.isEmpty())
                throw Exception::quiet();
            item = std::make_unique<ScriptTagItem>(script);
            break;
        }
        item.reset(TagItem::create(itemType, nullptr));
        if (item && !item->fromVariant(value))
            throw Exception::quiet();
    }
    if (item)
        tag->addItem(item.release());
}

void Id3v2FrameReader::readTextFrame(Id3v2ReadState &state, const QString &frameId, Id3v2FrameCursor *frame)
{
    TextCodec *codec = encodingOf(frame);
    QStringList values = stringList(frame, codec);
    if (splitsAtSlashes(frameId))
        values = splitValues(state, values);
    if (const quint32 key = frameKey(frameId); !state.textFrames.contains(key))
        state.textFrames.append(key);
    if (!writtenFramesBeside(frameId, state.settings->iTunesTags).isEmpty()) {
        state.waitingFrames.append({frameId, values});
        return;
    }
    // The frames whose values go into the dates gathered over the tag.
    enum { Item, Year, OriginalYear, DayMonth, HourMinute } kind = Item;
    if (frameId == QLatin1String("TYER"))
        kind = Year;
    else if (frameId == QLatin1String("TORY"))
        kind = OriginalYear;
    else if (frameId == QLatin1String("TDAT"))
        kind = DayMonth;
    else if (frameId == QLatin1String("TIME"))
        kind = HourMinute;
    for (QString value : std::as_const(values)) {
        // A text keeps the spaces at its ends; dates and times are read without them.
        if (value.trimmed().isEmpty())
            continue;
        if (kind != Item)
            value = value.trimmed();
        if (kind == Year || kind == OriginalYear) {
            // A year frame may hold a whole date; text that is no date, or one whose parts make
            // no date with those read before (a 29 February in another year), stays the frame it was.
            PartialDateTime &gathered = kind == Year ? state.releaseDate : state.originalReleaseDate;
            const PartialDateTime date = PartialDateTime::fromWholeText(value, dateFormat);
            PartialDateTime merged = gathered;
            merged.merge(date, false);
            if (date.isValid() && merged.isValid())
                gathered = merged;
            else
                state.tag->addItem(new UnknownId3v2StringTagItem(frameId, value));
        } else if (kind == DayMonth || kind == HourMinute) {
            // Both parts or neither: a day without its month, or a time without its minute, is
            // not written again; what does not fit the date stays the frame it was.
            PartialDateTime date = state.releaseDate;
            const int first = value.mid(0, 2).toInt();
            const int second = value.mid(2, 2).toInt();
            // A time frame holds a whole minute: its readers make it hh:mm:00.
            const bool fits = value.size() == 4
                && (kind == DayMonth ? date.setMonth(second) && date.setDay(first)
                                     : date.setHour(first) && date.setMinute(second) && date.setSecond(0));
            if (fits)
                state.releaseDate = date;
            else
                state.tag->addItem(new UnknownId3v2StringTagItem(frameId, value));
        } else {
            const qsizetype before = state.tag->itemList().size();
            addFrameValue(state, frameId, value);
            // A value of a 2.4 frame that earlier versions hold in a user text (TMOO) stays in
            // that frame as read: another user text of its field would take it in.
            if (!Id3v2FrameTable::userTextBefore24(frameId).isNull())
                keepFrameOfItems(state.tag, before, frameId);
            TagItem *added = state.tag->itemList().size() > before ? state.tag->itemList().last() : nullptr;
            if (frameId == QLatin1String("TDRC") && !state.firstRecordingDate && added
                && added->type() == TagItemType::ReleaseDate)
                state.firstRecordingDate = added;
            if (frameId == QLatin1String("TDOR") && !state.firstOriginalDate && added
                && added->type() == TagItemType::OriginalReleaseDate)
                state.firstOriginalDate = added;
        }
    }
}

void Id3v2FrameReader::addFrameValue(Id3v2ReadState &state, const QString &frameId, const QString &value)
{
    const Id3v2FrameTable::FrameRow *row =
        Id3v2FrameTable::frameToRead(Id3v2FrameTable::textFrames(), frameId, state.settings->iTunesTags);
    try {
        if (!row)
            throw Exception::quiet();
        addValue(state, row->itemType, row->value, row->countType, value);
    } catch (const Exception &) {
        state.tag->addItem(new UnknownId3v2StringTagItem(frameId, value));
    }
}

int Id3v2FrameReader::fieldOfFrame(const QString &frameId, bool iTunesTags)
{
    // The frames whose values make one date over the tag.
    if (frameId == QLatin1String("TYER") || frameId == QLatin1String("TDAT")
        || frameId == QLatin1String("TIME"))
        return TagItemType::ReleaseDate;
    if (frameId == QLatin1String("TORY"))
        return TagItemType::OriginalReleaseDate;
    for (const QList<Id3v2FrameTable::FrameRow> *rows :
         {&Id3v2FrameTable::textFrames(), &Id3v2FrameTable::urlFrames()}) {
        if (const Id3v2FrameTable::FrameRow *row = Id3v2FrameTable::frameToRead(*rows, frameId, iTunesTags))
            return row->itemType;
    }
    return 0;
}

void Id3v2FrameReader::noteFieldFrames(AudioTag *tag, bool iTunesTags)
{
    const QList<TagItem *> unknown = tag->items(TagItemType::UnknownId3v2String);
    for (int i = 0; i < unknown.size(); ++i) {
        const auto *item = static_cast<const UnknownId3v2StringTagItem *>(unknown.at(i));
        if (const int field = fieldOfFrame(item->name, iTunesTags))
            tag->replaceItem(KeptFieldItem::keptBeside(item, field, tag), i);
    }
}

void Id3v2FrameReader::finishFrames(Id3v2ReadState &state)
{
    for (const auto &[frameId, values] : std::as_const(state.waitingFrames)) {
        const QList<quint32> beside = writtenFramesBeside(frameId, state.settings->iTunesTags);
        const bool ownFrame = std::any_of(beside.cbegin(), beside.cend(),
                                          [&](quint32 id) { return state.textFrames.contains(id); });
        for (const QString &value : values) {
            if (value.trimmed().isEmpty())
                continue;
            if (ownFrame) {
                state.tag->addItem(new UnknownId3v2StringTagItem(frameId, value));
            } else {
                // Alone it holds the item, which a save writes back into this frame.
                const qsizetype before = state.tag->itemList().size();
                addFrameValue(state, frameId, value);
                keepFrameOfItems(state.tag, before, frameId);
            }
        }
    }
    state.waitingFrames.clear();

    // The artists user texts' names, behind the artist frame's. A frame of several values
    // separates them by terminators: a slash in one is the name's own.
    const int written = state.settings->version;
    const bool slashesSeparate = (written == 2 || written == 3) && state.version <= 3;
    const QStringList names = state.tag->itemTexts(TagItemType::Artist);
    for (const QStringList &values : std::as_const(state.artistsEntries)) {
        const QStringList artists =
            values.size() == 1 ? artistsOfText(values.first(), names, slashesSeparate) : values;
        for (const QString &artist : std::as_const(artists)) {
            if (!artist.trimmed().isEmpty())
                state.tag->addItem(new ArtistTagItem(artist));
        }
    }
    state.artistsEntries.clear();
}

void Id3v2FrameReader::readUserText(Id3v2ReadState &state, Id3v2FrameCursor *frame)
{
    TextCodec *codec = encodingOf(frame);
    const QString description = nextString(frame, codec);
    const QString key = alphanumericKey(description);
    QStringList values = stringList(frame, codec);
    const Id3v2FrameTable::KeyRow *row = Id3v2FrameTable::keyToRead(Id3v2FrameTable::userTexts(), key);
    if ((row || key.startsWith(QLatin1String("replaygain")))
        && !state.storedDescriptions.contains(description))
        state.storedDescriptions.append(description);
    if (key == QLatin1String("artists")) {
        state.artistsEntries.append(values);
        return;
    }
    // A frame of several values separates them by terminators: a slash in one is its own.
    const auto filled = std::count_if(values.cbegin(), values.cend(),
                                      [](const QString &value) { return !value.trimmed().isEmpty(); });
    if (filled == 1 && userTextSplitsAtSlashes(key))
        values = splitValues(state, values);
    VolumeAdjustmentTagItem *volume = state.volumeAdjustment;
    int field = 0;
    double fieldValue = 0.0;
    if (key.startsWith(QLatin1String("replaygain")) && replayGainText(frame->data(), &field, &fieldValue))
        state.replayGainFrames.append({state.flags, frame->data()});
    for (const QString &text : std::as_const(values)) {
        // The user's text keeps the spaces at its ends; what is read as a date, a gain or a
        // peak is read without them.
        const QString value = text.trimmed();
        if (value.isEmpty())
            continue;
        // Only a text that is a date whole: "1999 and more" stays the text it was.
        PartialDateTime originalYear;
        if (key == QLatin1String("originalyear")) {
            const PartialDateTime date = PartialDateTime::fromWholeText(value, dateFormat);
            if (date.isValid()) {
                originalYear = state.originalReleaseDate;
                originalYear.merge(date, false);
            }
        }
        double *gainField = key == QLatin1String("replaygaintrackgain") ? &volume->trackGain
            : key == QLatin1String("replaygaintrackpeak")               ? &volume->trackPeak
            : key == QLatin1String("replaygainalbumgain")               ? &volume->albumGain
            : key == QLatin1String("replaygainalbumpeak")               ? &volume->albumPeak
                                                                        : nullptr;
        double number = 0.0;
        if (originalYear.isValid()) {
            state.originalReleaseDate = originalYear;
        } else if (gainField
                   && VolumeAdjustmentTagItem::readReplayGain(value, key.endsWith(QLatin1String("gain")),
                                                              &number)) {
            *gainField = number;
        } else if (gainField) {
            // A text the adjustment cannot hold ("-3,2 dB", a 0) stays as it was until it is set.
            state.tag->addItem(KeptFieldItem::asKept(new UserDefinedTextTagItem(text, description),
                                                     TagItemType::VolumeAdjustment, state.tag));
        } else if (row) {
            try {
                // A field whose frame came with 2.4 (a mood, a disc subtitle) goes back into the
                // user text it was read from: a 2.3 tag has no such frame, and a 2.4 tag holding
                // that frame too keeps the two apart.
                const qsizetype before = state.tag->itemList().size();
                addValue(state, row->itemType, row->value, 0, text);
                keepFrameOfItems(state.tag, before, QStringLiteral("TXXX"), description);
            } catch (const Exception &) {
                // A count that is no whole number, a code no table knows, stays as the text it
                // was until that field is set.
                state.tag->addItem(KeptFieldItem::asKept(new UserDefinedTextTagItem(text, description),
                                                         row->itemType, state.tag));
            }
        } else {
            state.tag->addItem(new UserDefinedTextTagItem(text, description));
        }
    }
}

void Id3v2FrameReader::readUrlFrame(Id3v2ReadState &state, const QString &frameId, Id3v2FrameCursor *frame)
{
    // WFED is written with an encoding byte, as text frames are, and also as a plain URL frame
    // without one (whose first byte, a letter, is no encoding).
    const bool encoded = frameId == QLatin1String("WFED") && frame->bytesLeft() > 0
        && uchar(frame->data().at(frame->pos())) <= 3;
    TextCodec *codec = encoded ? encodingOf(frame) : nullptr;
    const Id3v2FrameTable::FrameRow *row =
        Id3v2FrameTable::frameToRead(Id3v2FrameTable::urlFrames(), frameId, false);
    while (bytesLeft(frame) > 0) {
        const QString url =
            (codec ? nextString(frame, codec) : linkText(frame->readTerminatedBytes())).trimmed();
        if (url.isEmpty())
            continue;
        const qsizetype before = state.tag->itemList().size();
        try {
            if (!row)
                throw Exception::quiet();
            addValue(state, row->itemType, row->value, 0, url);
        } catch (const Exception &) {
            state.tag->addItem(new UnknownId3v2StringTagItem(frameId, url));
        }
        // A WFED frame without an encoding byte (a URL frame as other URL frames are) is
        // written back so: its readers would take an encoding byte for part of the address.
        if (frameId == QLatin1String("WFED") && !encoded)
            keepFrameOfItems(state.tag, before, frameId);
    }
}

void Id3v2FrameReader::readUserLink(Id3v2ReadState &state, Id3v2FrameCursor *frame)
{
    TextCodec *codec = encodingOf(frame);
    const QString description = nextString(frame, codec);
    const Id3v2FrameTable::KeyRow *row =
        Id3v2FrameTable::keyToRead(Id3v2FrameTable::userLinks(), alphanumericKey(description));
    if (row && !state.storedDescriptions.contains(description))
        state.storedDescriptions.append(description);
    while (bytesLeft(frame) > 0) {
        const QString url = linkText(frame->readTerminatedBytes()).trimmed();
        if (row)
            addValue(state, row->itemType, row->value, 0, url);
        else
            state.tag->addItem(new UserDefinedLinkTagItem(url, description));
    }
}

void Id3v2FrameReader::readPicture(Id3v2ReadState &state, Id3v2FrameCursor *frame)
{
    TextCodec *codec = encodingOf(frame);
    const QString format =
        state.version == 2 ? readFixed(frame, 3) : nextString(frame, AsciiTextCodec::instance());
    const int pictureType = uchar(frame->readByte());
    const QString description = nextString(frame, codec);
    if (bytesLeft(frame) <= 0)
        abandon(state, PictureWithoutData);
    if (format == QLatin1String("-->")) {
        QString link = nextString(frame, nullptr);
        link.replace(u'\\', u'/');
        link = withoutTrailingSlash(link);
        // The item reads only files inside the audio file's folder, whatever the link says.
        state.tag->addItem(new ArtworkTagItem(frame->name(), link, pictureType, description));
        return;
    }
    // The image that stayed in the file begins where the frame's reader found it.
    if (!state.unreadImage.isEmpty() && frame->pos() != state.unreadImageAt)
        throw Exception::quiet();
    const CodedImage image = state.unreadImage.isEmpty() ? CodedImage(frame->readAll()) : state.unreadImage;
    if (image.isEmpty())
        abandon(state, EmptyPicture);
    auto *item = new ArtworkTagItem(image, pictureType, description);
    if (state.version != 2)
        item->readMimeType = format;
    state.tag->addItem(item);
}

void Id3v2FrameReader::readPeople(Id3v2ReadState &state, const QString &frameId, Id3v2FrameCursor *frame)
{
    TextCodec *codec = encodingOf(frame);
    const qint8 kind =
        frameId == QLatin1String("TMCL") ? InvolvedPerson::Musician : InvolvedPerson::Involvement;
    auto *list = new InvolvedPeopleListTagItem(state.parent);
    while (bytesLeft(frame) > 0) {
        const QString role = nextString(frame, codec);
        const QString name = nextString(frame, codec);
        if (name.trimmed().isEmpty())
            continue;
        // A musician credit stays one, whatever its role: as the item of a known role it would
        // be written among the involved people, out of its frame.
        const Id3v2FrameTable::KeyRow *row = kind == InvolvedPerson::Musician
            ? nullptr
            : Id3v2FrameTable::keyToRead(Id3v2FrameTable::roles(), alphanumericKey(role));
        if (row) {
            TagItem *item = TagItem::create(row->itemType, state.parent);
            item->fromVariant(name);
            state.tag->addItem(item);
        } else {
            list->people.append(InvolvedPerson(kind, name, role));
        }
    }
    if (!list->people.isEmpty())
        state.tag->addItem(list);
}

bool Id3v2FrameReader::relativeVolume(Id3v2FrameCursor *frame, bool *album, double *gain, double *peak)
{
    const QString identification = nextString(frame, nullptr).trimmed().toLower();
    double gainSum = 0.0;
    double peakSum = 0.0;
    int channels = 0;
    while (bytesLeft(frame) >= 4) {
        frame->readByte();
        gainSum += qint16(readBigEndian(frame, 2)) / 512.0;
        const int statedBits = uchar(frame->readByte());
        const int bytes = roundedBits(statedBits) / 8;
        if (statedBits >= 1 && statedBits <= 64 && bytesLeft(frame) >= bytes)
            peakSum += peakFraction(readBigEndian(frame, bytes), statedBits);
        else
            frame->readBytes(qMin<qsizetype>(bytes, bytesLeft(frame))); // the next channel follows the peak
        ++channels;
    }
    if (channels == 0)
        return false;
    *album = identification == QLatin1String("album");
    *gain = gainSum / channels;
    *peak = peakSum / channels;
    return true;
}

bool Id3v2FrameReader::relativeVolume(const QByteArray &data, bool *album, double *gain, double *peak)
{
    Id3v2FrameCursor frame(data, nullptr);
    try {
        return relativeVolume(&frame, album, gain, peak);
    } catch (const Exception &) {
        return false;
    }
}

double Id3v2FrameReader::replayGainValue(const QString &key, const QString &text)
{
    double value = 0.0;
    if (!VolumeAdjustmentTagItem::readReplayGain(text, key.endsWith(QLatin1String("gain")), &value))
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

bool Id3v2FrameReader::replayGainText(const QByteArray &data, int *field, double *value)
{
    static const QHash<QString, int> fields{{QStringLiteral("replaygaintrackgain"), TrackGain},
                                            {QStringLiteral("replaygaintrackpeak"), TrackPeak},
                                            {QStringLiteral("replaygainalbumgain"), AlbumGain},
                                            {QStringLiteral("replaygainalbumpeak"), AlbumPeak}};
    Id3v2FrameCursor frame(data, nullptr);
    try {
        TextCodec *codec = encodingOf(&frame);
        const auto found = fields.constFind(alphanumericKey(nextString(&frame, codec)));
        if (found == fields.constEnd() || frame.bytesLeft() <= 0)
            return false;
        const QString text = nextString(&frame, codec);
        *field = *found;
        return VolumeAdjustmentTagItem::readReplayGain(text, *found == TrackGain || *found == AlbumGain,
                                                       value);
    } catch (const Exception &) {
        return false;
    }
}

void Id3v2FrameReader::readRelativeVolume(Id3v2ReadState &state, const QString &frameId,
                                          Id3v2FrameCursor *frame)
{
    bool album = false;
    double gain = 0.0;
    double peak = 0.0;
    if (!relativeVolume(frame, &album, &gain, &peak))
        abandon(state, VolumeWithoutChannel);
    VolumeAdjustmentTagItem *volume = state.volumeAdjustment;
    double &gainField = album ? volume->albumGain : volume->trackGain;
    double &peakField = album ? volume->albumPeak : volume->trackPeak;
    if (gainField == 0.0)
        gainField = gain;
    if (peakField == 0.0)
        peakField = peak;
    // The frame stays as it was (its channels, identification and peak width), beside the
    // values it gave: a save writes it again while they are unchanged.
    if (frameId == QLatin1String("RVA2")) {
        Id3v2TagIo::addUnknownFrame(state.tag, frameId, state.flags, frame->data());
        state.keptVolumeFrames = true;
    }
}

void Id3v2FrameReader::readRelativeVolumeAdjustment(Id3v2ReadState &state, Id3v2FrameCursor *frame)
{
    const int increments = uchar(frame->readByte());
    const int statedBits = uchar(frame->readByte());
    const int bits = roundedBits(statedBits);
    if (bits < 1 || bits > 64)
        abandon(state, VolumeBadBitCount);
    const double max = fullScale(bits);
    const double right = double(readBigEndian(frame, bits / 8));
    const double left = double(readBigEndian(frame, bits / 8));
    VolumeAdjustmentTagItem *volume = state.volumeAdjustment;
    if (volume->trackGain == 0.0) {
        const double r = 1.0 + ((increments & 0x01) ? 1.0 : -1.0) * right / max;
        const double l = 1.0 + ((increments & 0x02) ? 1.0 : -1.0) * left / max;
        volume->trackGain = (l < 0.001 || r < 0.001) ? -60.0 : 10.0 * std::log10(l * r);
    }
    if (bytesLeft(frame) >= 2 * (bits / 8)) {
        const quint64 rightPeak = readBigEndian(frame, bits / 8);
        const quint64 leftPeak = readBigEndian(frame, bits / 8);
        if (volume->trackPeak == 0.0)
            volume->trackPeak = peakFraction(qMax(rightPeak, leftPeak), statedBits);
    }
}

void Id3v2FrameReader::readSynchronizedLyrics(Id3v2ReadState &state, Id3v2FrameCursor *frame)
{
    TextCodec *codec = encodingOf(frame);
    const QString code = readFixed(frame, 3);
    const int timestampFormat = uchar(frame->readByte());
    auto *item = new SynchronizedLyricsTagItem(state.parent);
    item->language = languageByCode(code);
    item->languageCode = code;
    item->timestampFormat = timestampFormat;
    item->contentType = uchar(frame->readByte());
    item->description = nextString(frame, codec);
    while (bytesLeft(frame) > 0) {
        const QString text = nextString(frame, codec);
        if (bytesLeft(frame) < 4)
            break;
        item->lines.append({text, int(readBigEndian(frame, 4))});
    }
    std::stable_sort(
        item->lines.begin(), item->lines.end(),
        [](const SynchronizedLyricsLine &a, const SynchronizedLyricsLine &b) { return a.time < b.time; });
    state.tag->addItem(item);
}
