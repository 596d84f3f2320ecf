// Mp4StreamIo: item boxes of the item list read into tag items and written from them.

#include "libcore/io/iostream.h"
#include "libcore/locale/localetables.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/text/stringutils.h"
#include "libcore/text/utf8textcodec.h"
#include "libcore/util/byteview.h"
#include "libcore/util/partialdatetime.h"
#include "libtagging/id3/id3v1genretable.h"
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
#include "libtagging/model/taggingsettings.h"
#include "libtagging/model/unknownmp4stringtagitem.h"
#include "libtagging/model/userdefinedlinktagitem.h"
#include "libtagging/model/userdefinedtexttagitem.h"
#include "libtagging/mp4/mp4box.h"
#include "libtagging/mp4/mp4streamio.h"

#include <QScopedPointer>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <memory>
#include <numeric>
#include <cmath>

namespace {

using namespace TagItemType;

const QString dateFormat = QStringLiteral("yyyy-MM-ddThh:mm:ss:zzz");
const QString iTunesMean = QStringLiteral("com.apple.iTunes");
// Before a freeform name where text boxes and freeform names stand in one list.
const QString freeformPrefix = QStringLiteral("----:");

// Text item boxes. Rows that are not written are other spellings accepted when reading.
struct TextBoxRow {
    const char *box; // Latin-1
    int itemType;
    bool written;
};

// clang-format off
const TextBoxRow textBoxRows[] = {
    {"\xA9" "alb", Album, true},
    {"\xA9" "ART", Artist, true},
    {"\xA9" "cmt", Comment, true},
    {"\xA9" "day", ReleaseDate, true},
    {"\xA9" "enc", EncodedBy, true},
    {"\xA9" "gen", Genre, true},
    {"\xA9" "grp", Grouping, true},
    {"grup", Grouping, false},
    {"\xA9" "lyr", Lyrics, true},
    {"\xA9" "mvn", Movement, true},
    {"\xA9" "nam", Title, true},
    {"\xA9" "too", Encoder, true},
    {"\xA9" "wrk", Work, true},
    {"\xA9" "wrt", Composer, true},
    {"aART", AlbumArtist, true},
    {"catg", PodcastCategory, true},
    {"cprt", Copyright, true},
    {"desc", Description, true},
    {"ldes", Description, false},
    {"egid", PodcastGuid, true},
    {"keyw", PodcastKeywords, true},
    {"ownr", FileOwner, true},
    {"purl", PodcastUrl, true},
    {"soaa", AlbumArtistSortName, true},
    {"soal", AlbumSortName, true},
    {"soar", ArtistSortName, true},
    {"soco", ComposerSortName, true},
    {"sonm", TitleSortName, true},
};
// clang-format on

// Freeform names under the mean "com.apple.iTunes"; compared by their alphanumeric key
// when reading. Rows that are not written are other spellings accepted when reading.
struct FreeformRow {
    const char *name;
    int itemType;
    bool written;
};

// clang-format off
const FreeformRow freeformRows[] = {
    {"Acoustid Fingerprint", Fingerprint, true},
    {"Acoustid Id", AcoustId, true},
    {"ARRANGER", Arranger, true},
    {"ARTISTS", Artist, false}, // written with the artists' own rule
    {"ASIN", AmazonAsin, true},
    {"BARCODE", Barcode, true},
    {"CATALOGNUMBER", CatalogNumber, true},
    {"CONDUCTOR", Conductor, true},
    {"DISCSUBTITLE", DiscSubtitle, true},
    {"SETSUBTITLE", DiscSubtitle, false},
    {"DJMIXER", MixDj, true},
    {"MIXDJ", MixDj, false},
    {"ENGINEER", Engineer, true},
    {"ISRC", Isrc, true},
    {"KEY", InitialKey, true},
    {"LABEL", RecordLabel, true},
    {"LANGUAGE", Language, true},
    {"LICENSE", License, true},
    {"LYRICIST", Lyricist, true},
    {"MEDIA", MediaType, true},
    {"MIXER", Mixer, true},
    {"MOOD", Mood, true},
    {"MusicBrainz Album Artist Id", AlbumArtistMbid, true},
    {"MusicBrainz Album Id", AlbumMbid, true},
    {"MusicBrainz Album Release Country", ReleaseCountry, true},
    {"Country", ReleaseCountry, true},
    {"MusicBrainz Album Status", ReleaseStatus, true},
    {"MusicBrainz Album Type", ReleaseType, true},
    {"MusicBrainz Artist Id", ArtistMbid, true},
    {"MusicBrainz Disc Id", DiscIdMusicBrainz, true},
    {"MusicBrainz Original Album Id", OriginalAlbumMbid, true},
    {"MusicBrainz Original Artist Id", OriginalArtistMbid, true},
    {"MusicBrainz Release Group Id", ReleaseGroupMbid, true},
    {"MusicBrainz Release Track Id", TrackMbid, true},
    {"MusicBrainz Track Id", RecordingMbid, true},
    {"MusicBrainz Work Id", WorkMbid, true},
    {"ORIGINAL ALBUM", OriginalAlbum, true},
    {"ORIGINAL ARTIST", OriginalArtist, true},
    {"ORIGINAL LYRICIST", OriginalLyricist, true},
    {"ORIGINAL YEAR", OriginalReleaseDate, true},
    {"ORIGINALDATE", OriginalReleaseDate, false},
    {"PRODUCER", Producer, true},
    {"REMIXER", Remixer, true},
    {"SCRIPT", Script, true},
    {"SUBTITLE", Subtitle, true},
    {"URL_OFFICIAL_ARTIST_SITE", ArtistWebsiteUrl, true},
    {"URL_OFFICIAL_RELEASE_SITE", AlbumWebsiteUrl, true},
    {"URL_WIKIPEDIA_ARTIST_SITE", ArtistWikipediaUrl, true},
    {"URL_WIKIPEDIA_RELEASE_SITE", AlbumWikipediaUrl, true},
    {"WORK", Work, false}, // written as text "©wrk"
    {"WRITER", Writer, true},
};
// clang-format on

// Freeform entries whose value is a "number/count" pair of track numbers.
bool isTrackNumberKey(const QString &key)
{
    return key == QLatin1String("tracknumber") || key == QLatin1String("itunescddbtracknumber");
}

int freeformItemType(const QString &key)
{
    static const QHash<QString, int> types = [] {
        QHash<QString, int> map;
        for (const FreeformRow &row : freeformRows)
            map.insert(alphanumericKey(QString::fromLatin1(row.name)), row.itemType);
        return map;
    }();
    return types.value(key, -1);
}

int textItemType(const QString &box)
{
    for (const TextBoxRow &row : textBoxRows) {
        if (box == QLatin1StringView(row.box))
            return row.itemType;
    }
    return -1;
}

// A new item of a string or date item type holding text.
TagItem *textItem(int type, const QString &text)
{
    TagItem *item = TagItem::create(type);
    if (auto *s = dynamic_cast<StringTagItem *>(item)) {
        s->value = text;
    } else if (auto *d = dynamic_cast<DateTimeTagItem *>(item)) {
        d->value = PartialDateTime::fromWholeText(text, dateFormat);
    }
    return item;
}

// The item, when the text made it a value: for a date that is no date ("circa 1970") it
// throws, and the text is kept as it stands.
TagItem *keptWhole(TagItem *item)
{
    if (item->isEmpty()) {
        delete item;
        throw Exception::quiet();
    }
    return item;
}

// The item that a freeform entry gives under the iTunes mean (or none), added to tag.
void addFreeformItem(AudioTag *tag, const QString &name, const QString &text, IoStream *stream)
{
    const QString key = alphanumericKey(name);
    if (isTrackNumberKey(key)) {
        if (!tag->addNumberPair(text, TrackNumber, TrackCount))
            throw Exception::quiet();
        return;
    }
    if (key == QLatin1String("itunescddb1")) {
        try {
            tag->addItem(DiscTocTagItem::fromText(text));
        } catch (const Exception &) {
            Logger::warning(Mp4StreamIo::DiscTocUnreadable, {stream->displayName()});
            throw;
        }
        return;
    }
    const int type = freeformItemType(key);
    switch (type) {
    case -1:
        tag->addItem(new UserDefinedTextTagItem(text, name));
        return;
    // A code no table knows is kept as the text it is.
    case Language: {
        const LanguageInfo language = languageByCode(text.trimmed());
        if (language.iso639_2T.isEmpty())
            throw Exception::quiet();
        tag->addItem(new LanguageTagItem(language));
        return;
    }
    case ReleaseCountry: {
        const CountryInfo country = countryByCode(text.trimmed());
        if (country.iso3166_1_A2.isEmpty())
            throw Exception::quiet();
        tag->addItem(new ReleaseCountryTagItem(country));
        return;
    }
    case Script: {
        const ScriptInfo script = scriptByCode(text.trimmed());
        if (script.iso15924.isEmpty())
            throw Exception::quiet();
        tag->addItem(new ScriptTagItem(script));
        return;
    }
    default:
        tag->addItem(keptWhole(textItem(type, text)));
    }
}

QString boxText(const QByteArray &payload, int from)
{
    return Utf8TextCodec::instance()->decode(payload.mid(from), -1, true, 0);
}

// The key of an unknown data item: the item box type, and for a freeform box also its mean
// and first name ("----:mean:name"), without which the box could not be written again.
QString unknownDataKey(const Mp4Box *itemBox)
{
    if (itemBox->type != QLatin1String("----"))
        return itemBox->type;
    QString mean = iTunesMean;
    QString name;
    bool named = false;
    for (const Mp4Box *child : itemBox->children) {
        if (child->type == QLatin1String("mean")) {
            mean = boxText(child->data, 4);
        } else if (child->type == QLatin1String("name") && !named) {
            name = boxText(child->data, 4);
            named = true;
        }
    }
    return named ? itemBox->type + QLatin1Char(':') + mean + QLatin1Char(':') + name : itemBox->type;
}

// A label child of a freeform box: four zero bytes and the text.
Mp4Box *labelBox(const QString &type, const QString &label)
{
    return new Mp4Box(
        type, QByteArray(4, '\0') + Utf8TextCodec::instance()->encode(label, -1, -1, false, false, 0));
}

// The text of a data box: UTF-8 up to its first zero byte, line ends as they are stored (a
// lyrics text of carriage returns stays one).
QString dataText(const QByteArray &payload, qsizetype from)
{
    const qsizetype end = payload.indexOf('\0', from);
    return Utf8TextCodec::instance()->decodeOrNull(
        payload.sliced(from, (end < 0 ? payload.size() : end) - from));
}

void readTextValue(IoStream *stream, const Mp4Box *itemBox, const QString &text, AudioTag *tag)
{
    if (text.trimmed().isEmpty())
        return;
    const QString &box = itemBox->type;
    // Whatever a row fails on keeps the text as an unknown item instead.
    QObject staging;
    AudioTag added(&staging);
    try {
        if (box == QLatin1String("----")) {
            QString mean;
            QStringList names;
            for (const Mp4Box *child : itemBox->children) {
                if (child->type == QLatin1String("mean")) {
                    const QString m = boxText(child->data, 4);
                    if (!m.isEmpty() && m != iTunesMean)
                        mean = m;
                } else if (child->type == QLatin1String("name")) {
                    names << boxText(child->data, 4);
                }
            }
            for (const QString &name : std::as_const(names)) {
                if (!mean.isEmpty()) {
                    added.addItem(new UnknownMp4StringTagItem(box, text, mean, name));
                    continue;
                }
                try {
                    addFreeformItem(&added, name, text, stream);
                } catch (const Exception &) {
                    // Kept under its own name, so that writing stores the entry again, until
                    // the field it is a value of is set.
                    const QString key = alphanumericKey(name);
                    const int field = isTrackNumberKey(key) ? TrackNumber : qMax(0, freeformItemType(key));
                    added.addItem(KeptFieldItem::asKept(
                        new UnknownMp4StringTagItem(box, text, QString(), name), field, tag));
                }
            }
        } else {
            const int type = textItemType(box);
            // The format keeps no language: the texts are taken as English.
            if (type == Comment)
                added.addItem(
                    new CommentTagItem(text, QString(), languageByQLocaleLanguage(QLocale::English)));
            else if (type == Lyrics)
                added.addItem(
                    new LyricsTagItem(text, QString(), languageByQLocaleLanguage(QLocale::English)));
            else if (type >= 0)
                added.addItem(keptWhole(textItem(type, text)));
            else
                added.addItem(new UnknownMp4StringTagItem(box, text));
        }
    } catch (const Exception &) {
        added.clear();
        added.addItem(
            KeptFieldItem::asKept(new UnknownMp4StringTagItem(box, text), qMax(0, textItemType(box)), tag));
    }
    tag->takeAllItems(&added);
}

// The value of a number item: big-endian fields after the data box's 8-byte header. A value
// becomes an item only where writing the item gives the same value again (its width and a
// number the item holds); any other is kept as the bytes it was.
void readNumberValue(const Mp4Box *itemBox, AudioTag *tag, const QByteArray &payload)
{
    const QString &box = itemBox->type;
    const auto *bytes = reinterpret_cast<const uchar *>(payload.constData());
    const qsizetype width = payload.size() - 8;
    const auto keep = [&] { tag->addItem(new UnknownMp4DataTagItem(unknownDataKey(itemBox), payload)); };
    // An integer of the width the item is written with.
    const auto integer = [&](qsizetype expected, int *value) {
        if (width != expected)
            return false;
        *value = expected == 1 ? int(bytes[8]) : int(qFromBigEndian<quint16>(bytes + 8));
        return true;
    };
    int v = 0;
    if (box == u"\u00A9mvc" || box == u"\u00A9mvi") {
        if (!integer(2, &v))
            return keep();
        tag->addItem(box.endsWith('c') ? static_cast<TagItem *>(new MovementCountTagItem(v))
                                       : new MovementNumberTagItem(v));
    } else if (box == QLatin1String("cpil") || box == QLatin1String("pcst") || box == QLatin1String("pgap")
               || box == QLatin1String("shwm")) {
        if (!integer(1, &v) || v > 1)
            return keep();
        const bool on = v != 0;
        if (box == QLatin1String("cpil"))
            tag->addItem(new PartOfCompilationTagItem(on));
        else if (box == QLatin1String("pcst"))
            tag->addItem(new IsPodcastTagItem(on));
        else if (box == QLatin1String("pgap"))
            tag->addItem(new GaplessPlaybackTagItem(on));
        else
            tag->addItem(new IsClassicalMusicTagItem(on));
    } else if (box == QLatin1String("gnre")) {
        // Written back as the genre's name in "\u00A9gen", which readers take alike.
        if (width < 2)
            return keep();
        v = qFromBigEndian<quint16>(bytes + 8);
        if (v < 1 || v > 256 || Id3v1GenreTable::genres().value(v - 1).isEmpty())
            return keep();
        tag->addItem(new GenreTagItem(Id3v1GenreTable::genres().value(v - 1)));
    } else if (box == QLatin1String("rate")) {
        if (!integer(2, &v) || v < 1 || v > 100)
            return keep();
        tag->addItem(new RatingTagItem((v - 1) / 99.0));
    } else if (box == QLatin1String("rtng")) {
        // 1 explicit, 2 clean; 0 (none) and the other numbers some programs store stay as
        // they are.
        if (!integer(1, &v) || (v != 1 && v != 2))
            return keep();
        tag->addItem(new ExplicitContentTagItem(v == 1));
    } else if (box == QLatin1String("tmpo")) {
        if (!integer(2, &v) || v == 0)
            return keep();
        tag->addItem(new BpmTagItem(v));
    } else if (box == QLatin1String("trkn") || box == QLatin1String("disk")) {
        if (width < 6)
            return keep();
        const int number = qFromBigEndian<quint16>(bytes + 10);
        const int count = qFromBigEndian<quint16>(bytes + 12);
        if (number == 0 && count == 0)
            return keep();
        const bool track = box == QLatin1String("trkn");
        if (number != 0)
            tag->addItem(track ? static_cast<TagItem *>(new TrackNumberTagItem(number))
                               : new DiscNumberTagItem(number));
        if (count != 0)
            tag->addItem(track ? static_cast<TagItem *>(new TrackCountTagItem(count))
                               : new DiscCountTagItem(count));
    } else {
        keep();
    }
}

// The values of one freeform name, in the order the names first appear; an item box of
// any other type holds one value.
struct ItemGroup {
    QString type;
    QString mean;
    QString name;
    QStringList texts;
};

void addToGroups(QList<ItemGroup> &groups, const QString &type, const QString &mean, const QString &name,
                 const QString &text)
{
    if (type == QLatin1String("----")) {
        for (ItemGroup &group : groups) {
            if (group.type == type && group.mean == mean && group.name == name) {
                group.texts.append(text);
                return;
            }
        }
    }
    groups.append({type, mean, name, {text}});
}

void appendGroups(Mp4Box *itemList, const QList<ItemGroup> &groups)
{
    for (const ItemGroup &group : groups) {
        if (group.type == QLatin1String("----"))
            itemList->appendChild(Mp4StreamIo::makeFreeformBox(group.mean, group.name, group.texts, nullptr));
        else
            itemList->appendChild(Mp4StreamIo::makeTextBox(group.type, group.texts.value(0), -1, nullptr));
    }
}

} // namespace

void Mp4StreamIo::readItemBox(IoStream *stream, const Mp4Box *itemBox, AudioTag *tag)
{
    for (const Mp4Box *child : itemBox->children) {
        if (child->type != QLatin1String("data") || child->data.size() <= 8)
            continue;
        try {
            readDataBox(stream, itemBox, child, tag);
        } catch (const Exception &) {
            tag->addItem(new UnknownMp4DataTagItem(unknownDataKey(itemBox), child->data));
        }
    }
}

bool Mp4StreamIo::isArtistsBox(const Mp4Box *itemBox)
{
    if (itemBox->type != QLatin1String("----"))
        return false;
    const QString key = unknownDataKey(itemBox);
    const QString mean = key.section(QLatin1Char(':'), 1, 1);
    return (mean.isEmpty() || mean == iTunesMean)
        && freeformItemType(alphanumericKey(key.section(QLatin1Char(':'), 2))) == Artist;
}

void Mp4StreamIo::readDataBox(IoStream *stream, const Mp4Box *itemBox, const Mp4Box *dataBox, AudioTag *tag)
{
    // Version and flags (the type indicator), then four bytes of locale before the value.
    const QByteArray &payload = dataBox->data;
    if (payload.size() < 8 || payload.at(0) != 0) {
        tag->addItem(new UnknownMp4DataTagItem(unknownDataKey(itemBox), payload));
        return;
    }
    const quint32 indicator = qFromBigEndian<quint32>(payload.constData()) & 0xFFFFFF;
    if (itemBox->type == QLatin1String("covr") && indicator != 1 && payload.size() > 8) {
        // A cover's format comes from its bytes, whatever its indicator, which is written back
        // while they stay. Under an indicator of no picture format only a picture is one.
        const QString mimeType = pictureMimeType(indicator);
        const CodedImage image(keptBytes(payload, 8));
        if (!mimeType.isEmpty() || !image.formatCode().isEmpty()) {
            auto *item = new ArtworkTagItem(image, ArtworkTagItem::FrontCover, QString());
            item->readMimeType = mimeType;
            item->readFormatCode = int(indicator);
            tag->addItem(item);
            return;
        }
    }
    switch (indicator) {
    case 1:
        readTextValue(stream, itemBox, dataText(payload, 8), tag);
        return;
    case 0:
    case 21:
        readNumberValue(itemBox, tag, payload);
        return;
    default:
        break;
    }
    tag->addItem(new UnknownMp4DataTagItem(unknownDataKey(itemBox), payload));
}

QString Mp4StreamIo::itemTextFormat(const TagItem *item)
{
    // A date keeps its time of day, as iTunes writes it ("2024-01-15T08:30:00"); the text ends
    // before the first unknown part.
    if (item->dataType() == TagItemDataType::DateTime)
        return QStringLiteral("yyyy-MM-ddThh:mm:ss");
    switch (item->type()) {
    case Language:
        return QStringLiteral("ISO_639_2_T");
    case ReleaseCountry:
        return QStringLiteral("ISO_3166_1_A2");
    case Script:
        return QStringLiteral("ISO_15924");
    default:
        return QString();
    }
}

void Mp4StreamIo::appendTextBoxes(Mp4Box *parent, const QString &type, const QList<TagItem *> &items)
{
    // Whole, as every other tagger writes them: the format sets no length.
    for (const TagItem *item : items)
        parent->appendChild(makeTextBox(type, item->toString(itemTextFormat(item)), -1, nullptr));
}

void Mp4StreamIo::appendFreeformBoxes(Mp4Box *parent, const QString &name, const QList<TagItem *> &items)
{
    if (items.isEmpty())
        return;
    QStringList texts;
    for (const TagItem *item : items)
        texts.append(item->toString(itemTextFormat(item)));
    parent->appendChild(makeFreeformBox(iTunesMean, name, texts, nullptr));
}

Mp4Box *Mp4StreamIo::makeFreeformBox(const QString &mean, const QString &name, const QString &text,
                                     QObject *parent)
{
    return makeFreeformBox(mean, name, QStringList{text}, parent);
}

Mp4Box *Mp4StreamIo::makeFreeformBox(const QString &mean, const QString &name, const QStringList &texts,
                                     QObject *parent)
{
    // Several values of one name share one box, a "data" box each: readers that find the
    // name twice keep only one of the boxes.
    auto *box = new Mp4Box(QStringLiteral("----"), QByteArray());
    box->appendChild(labelBox(QStringLiteral("mean"), mean));
    box->appendChild(labelBox(QStringLiteral("name"), name));
    for (const QString &text : texts) {
        QScopedPointer<Mp4Box> single(makeTextBox(QStringLiteral("----"), text, -1, nullptr));
        box->appendChildren(single->children);
        single->children.clear();
    }
    box->setParent(parent);
    return box;
}

Mp4Box *Mp4StreamIo::makeFreeformBox(const QString &name, const QString &text, QObject *parent)
{
    return makeFreeformBox(iTunesMean, name, text, parent);
}

void Mp4StreamIo::addStoredNames(const Mp4Box *itemList, StoredFieldNames &stored)
{
    addStoredNames(itemData(itemList), stored);
}

void Mp4StreamIo::addStoredNames(const QList<std::pair<QString, QByteArray>> &data, StoredFieldNames &stored)
{
    for (const auto &[key, payload] : data) {
        if (payload.size() < 8)
            continue;
        QString name = key;
        int type = -1;
        if (key.startsWith(freeformPrefix)) {
            // "----:mean:name"; a box without a name has the key "----" alone.
            const QString mean = key.section(QLatin1Char(':'), 1, 1);
            if (!mean.isEmpty() && mean != iTunesMean)
                continue;
            const QString freeformName = key.section(QLatin1Char(':'), 2);
            type = freeformItemType(alphanumericKey(freeformName));
            name = freeformPrefix + freeformName;
        } else {
            type = textItemType(key);
        }
        if (type >= 0)
            stored.add(type, name, dataText(payload, 8));
    }
}

QList<std::pair<QString, QByteArray>> Mp4StreamIo::itemData(const Mp4Box *itemList)
{
    QList<std::pair<QString, QByteArray>> data;
    for (const Mp4Box *itemBox : itemList->children) {
        const QString key = unknownDataKey(itemBox);
        for (const Mp4Box *child : itemBox->children) {
            if (child->type == QLatin1String("data") && child->data.size() + child->tail.size() >= 8)
                data.append({key, child->payload()});
        }
    }
    return data;
}

bool Mp4StreamIo::isBlankPayload(const QByteArray &payload)
{
    return std::all_of(payload.cbegin() + std::min<qsizetype>(8, payload.size()), payload.cend(),
                       [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

void Mp4StreamIo::putBackBlankData(Mp4Box *itemList, const QList<std::pair<QString, QByteArray>> &replaced)
{
    const auto isBlank = [](const QByteArray &payload) { return isBlankPayload(payload); };
    QSet<QString> keys;
    for (const auto &[key, payload] : replaced) {
        if (isBlank(payload))
            keys.insert(key);
    }
    if (keys.isEmpty())
        return;
    // The values of those keys as their bytes, so that pictures and other data compare whole.
    const auto values = [&keys](const QList<std::pair<QString, QByteArray>> &data) {
        QList<std::pair<QString, QString>> list;
        for (const auto &[key, payload] : data) {
            if (keys.contains(key))
                list.append({key, QString::fromLatin1(payload.sliced(8))});
        }
        return list;
    };
    const QList<std::pair<QString, QString>> written = values(itemData(itemList));
    const QList<std::pair<QString, QString>> result =
        StoredFieldNames::withBlankValues(written, values(replaced), Qt::CaseSensitive);
    if (result.size() == written.size())
        return;
    // The blank boxes of each key, in their order, and where each goes among the key's values.
    QHash<QString, QList<QByteArray>> blanks;
    for (const auto &[key, payload] : replaced) {
        if (isBlank(payload))
            blanks[key].append(payload);
    }
    QHash<QString, QList<bool>> sequence; // per key: true for a blank put back
    qsizetype w = 0;
    for (const auto &[key, text] : result) {
        const bool back = w >= written.size() || written[w] != std::pair<QString, QString>(key, text);
        sequence[key].append(back);
        if (!back)
            ++w;
    }
    QHash<QString, qsizetype> at;     // the position in the key's sequence
    QHash<QString, qsizetype> used;   // blanks of the key put back so far
    QHash<QString, Mp4Box *> lastBox; // the key's last item box
    const auto nextBlank = [&](const QString &key) {
        return new Mp4Box(QStringLiteral("data"), blanks[key].value(used[key]++));
    };
    for (Mp4Box *itemBox : QList<Mp4Box *>(itemList->children)) {
        const QString key = unknownDataKey(itemBox);
        if (!sequence.contains(key))
            continue;
        lastBox.insert(key, itemBox);
        const QList<bool> &order = sequence[key];
        qsizetype &position = at[key];
        for (int i = 0; i < itemBox->children.size(); ++i) {
            if (itemBox->children[i]->type != QLatin1String("data"))
                continue;
            while (position < order.size() && order[position]) {
                itemBox->insertChild(i++, nextBlank(key));
                ++position;
            }
            ++position;
        }
    }
    // Blanks behind a key's last value, and keys that held blanks alone.
    for (auto it = sequence.cbegin(); it != sequence.cend(); ++it) {
        const QString &key = it.key();
        qsizetype &position = at[key];
        if (position >= it->size())
            continue;
        Mp4Box *box = lastBox.value(key);
        if (!box) {
            const bool freeform = key.startsWith(QLatin1String("----:"));
            box = new Mp4Box(freeform ? QStringLiteral("----") : key, QByteArray());
            if (freeform) {
                box->appendChild(labelBox(QStringLiteral("mean"), key.section(QLatin1Char(':'), 1, 1)));
                box->appendChild(labelBox(QStringLiteral("name"), key.section(QLatin1Char(':'), 2)));
            }
            itemList->appendChild(box);
        }
        for (; position < it->size(); ++position)
            box->appendChild(nextBlank(key));
    }
}

void Mp4StreamIo::dropReplacedUnreadData(IoStream *stream, Mp4Box *itemList, const AudioTag *tag,
                                         const QList<std::pair<QString, QByteArray>> &replaced)
{
    // The data boxes the kept values make, by key: bytes as they were, and the texts of plain
    // item boxes (a freeform text is a name's value of its own).
    QHash<QString, QList<QByteArray>> unread;
    for (const TagItem *item : tag->items(UnknownMp4Data)) {
        const auto *unknown = static_cast<const UnknownDataTagItem *>(item);
        unread[unknown->name].append(unknown->data);
    }
    for (const TagItem *item : tag->items(UnknownMp4String)) {
        const auto *unknown = static_cast<const UnknownMp4StringTagItem *>(item);
        if (unknown->name == QLatin1String("----"))
            continue;
        const std::unique_ptr<Mp4Box> box(makeTextBox(unknown->name, unknown->value, -1, nullptr));
        for (const Mp4Box *child : box->children) {
            if (child->type == QLatin1String("data"))
                unread[unknown->name].append(child->data);
        }
    }
    if (unread.isEmpty())
        return;
    // What a data box reads as under its item box, as the texts of its values; null for one the
    // reading cannot take.
    const auto valuesOf = [stream](const Mp4Box *itemBox, const QByteArray &payload) {
        const Mp4Box data(QStringLiteral("data"), payload);
        AudioTag scratch;
        try {
            readDataBox(stream, itemBox, &data, &scratch);
        } catch (const Exception &) {
            return QString();
        }
        return TagItem::valuesText(scratch.itemList(), {UnknownMp4Data, UnknownMp4String});
    };
    // The data the replaced list held under each key that has kept values, as bytes and as
    // values: each read once.
    QHash<QString, QSet<QByteArray>> heldBytes;
    QHash<QString, QSet<QString>> heldValues;
    QSet<QString> setAnew;
    QHash<QString, QList<QByteArray>> pending = unread;
    for (const Mp4Box *itemBox : std::as_const(itemList->children)) {
        const QString key = unknownDataKey(itemBox);
        if (!unread.contains(key))
            continue;
        if (!heldBytes.contains(key)) {
            QSet<QByteArray> &bytes = heldBytes[key];
            QSet<QString> &values = heldValues[key];
            for (const auto &[oldKey, payload] : replaced) {
                if (oldKey != key)
                    continue;
                bytes.insert(payload);
                if (const QString read = valuesOf(itemBox, payload); !read.isNull())
                    values.insert(read);
            }
        }
        for (const Mp4Box *child : itemBox->children) {
            if (child->type != QLatin1String("data") || pending[key].removeOne(child->data))
                continue;
            const QByteArray payload = child->payload();
            // A value written again as it was read is no value set anew, whatever bytes the
            // write makes of it (text the reading passed over invalid bytes in).
            if (heldBytes[key].contains(payload))
                continue;
            const QString values = valuesOf(itemBox, payload);
            if (values.isNull() || !heldValues[key].contains(values))
                setAnew.insert(key);
        }
    }
    for (const QString &key : std::as_const(setAnew)) {
        // Only what the replaced list held: a value of no file is no field the file held.
        QList<QByteArray> drop;
        for (const QByteArray &data : unread.value(key)) {
            const bool held = std::any_of(replaced.cbegin(), replaced.cend(), [&](const auto &old) {
                return old.first == key && old.second == data;
            });
            if (held)
                drop.append(data);
        }
        for (int i = 0; i < itemList->children.size();) {
            Mp4Box *itemBox = itemList->children.at(i);
            if (unknownDataKey(itemBox) != key) {
                ++i;
                continue;
            }
            bool hasData = false;
            for (int c = 0; c < itemBox->children.size();) {
                const Mp4Box *child = itemBox->children.at(c);
                if (child->type == QLatin1String("data") && drop.removeOne(child->data)) {
                    itemBox->removeChild(c);
                    continue;
                }
                hasData = hasData || child->type == QLatin1String("data");
                ++c;
            }
            if (hasData)
                ++i;
            else
                itemList->removeChild(i);
        }
    }
}

void Mp4StreamIo::addStoredFreeformData(const Mp4Box *itemList, QHash<QString, QList<QByteArray>> &stored)
{
    for (const Mp4Box *itemBox : itemList->children) {
        if (itemBox->type != QLatin1String("----"))
            continue;
        QList<QByteArray> &data = stored[unknownDataKey(itemBox)];
        for (const Mp4Box *child : itemBox->children) {
            if (child->type == QLatin1String("data"))
                data.append(child->data);
        }
    }
}

void Mp4StreamIo::joinFreeformBoxes(Mp4Box *itemList, const QHash<QString, QList<QByteArray>> &stored)
{
    // The values of one name come from items of several types (texts, bytes kept as they
    // were): they go into the first box of the name, which readers take whole.
    QHash<QString, Mp4Box *> first;
    // Per name, the box each value of the first box came from (0 for the first box itself).
    QHash<QString, QList<int>> sources;
    for (int i = 0; i < itemList->children.size();) {
        Mp4Box *itemBox = itemList->children.at(i);
        if (itemBox->type != QLatin1String("----")) {
            ++i;
            continue;
        }
        const QString key = unknownDataKey(itemBox);
        Mp4Box *joined = first.value(key);
        QList<int> &source = sources[key];
        const int boxNumber = joined ? source.value(source.size() - 1, 0) + 1 : 0;
        for (int c = 0; c < itemBox->children.size();) {
            if (itemBox->children.at(c)->type != QLatin1String("data")) {
                ++c;
                continue;
            }
            source.append(boxNumber);
            if (!joined) {
                ++c;
                continue;
            }
            joined->appendChild(itemBox->children.takeAt(c));
        }
        if (!joined) {
            first.insert(key, itemBox);
            ++i;
            continue;
        }
        itemList->removeChild(i);
    }
    // Each value takes the place of a stored value of its bytes, else of the next stored value
    // no value took, else a place behind them; the values of one box (one item type) keep their
    // order among the places they take.
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        const auto storedData = stored.constFind(it.key());
        if (storedData == stored.cend())
            continue;
        Mp4Box *box = it.value();
        QList<Mp4Box *> labels;
        QList<Mp4Box *> data;
        for (Mp4Box *child : std::as_const(box->children))
            (child->type == QLatin1String("data") ? data : labels).append(child);
        constexpr double unplaced = -1.0;
        QList<double> places(data.size(), unplaced);
        QList<bool> taken(storedData->size(), false);
        for (qsizetype d = 0; d < data.size(); ++d) {
            for (qsizetype s = 0; s < storedData->size(); ++s) {
                if (!taken[s] && storedData->at(s) == data.at(d)->data) {
                    taken[s] = true;
                    places[d] = double(s);
                    break;
                }
            }
        }
        for (qsizetype d = 0; d < data.size(); ++d) {
            if (places[d] != unplaced)
                continue;
            const qsizetype free = taken.indexOf(false);
            if (free >= 0)
                taken[free] = true;
            places[d] = free >= 0 ? double(free) : double(storedData->size() + d);
        }
        StoredFieldNames::keepOrderWithinGroups(places, sources.value(it.key()));
        QList<qsizetype> order(data.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&places](qsizetype a, qsizetype b) { return places[a] < places[b]; });
        QList<Mp4Box *> ordered;
        ordered.reserve(data.size());
        for (const qsizetype d : std::as_const(order))
            ordered.append(data.at(d));
        box->children = labels + ordered;
    }
}

QStringList Mp4StreamIo::itemOrder(const Mp4Box *itemList)
{
    QStringList keys;
    for (const Mp4Box *itemBox : itemList->children)
        keys.append(unknownDataKey(itemBox));
    return keys;
}

void Mp4StreamIo::keepItemOrder(Mp4Box *itemList, const QStringList &stored)
{
    QHash<QString, QList<qsizetype>> places;
    for (qsizetype i = 0; i < stored.size(); ++i)
        places[stored.at(i)].append(i);
    // The n-th box of a key takes the place of the key's n-th box in the stored list; boxes
    // beyond those stand behind the key's last one.
    struct Ranked {
        qsizetype place;
        int late; // new boxes: 0, or 1 for a picture box
        Mp4Box *box;
    };
    QList<Ranked> ranked;
    QHash<QString, qsizetype> seen;
    for (Mp4Box *itemBox : std::as_const(itemList->children)) {
        const QString key = unknownDataKey(itemBox);
        const auto found = places.constFind(key);
        if (found == places.cend()) {
            ranked.append({stored.size(), itemBox->type == QLatin1String("covr") ? 1 : 0, itemBox});
            continue;
        }
        const qsizetype n = seen[key]++;
        ranked.append({n < found->size() ? found->at(n) : found->last(), 0, itemBox});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        return a.place != b.place ? a.place < b.place : a.late < b.late;
    });
    for (qsizetype i = 0; i < ranked.size(); ++i)
        itemList->children[i] = ranked.at(i).box;
}

void Mp4StreamIo::writeItemBoxes(Mp4Box *itemList, const AudioTag *tag, const TaggingSettings *settings,
                                 int itemType, const QList<TagItem *> &items, const StoredFieldNames &stored,
                                 const QList<StoredFieldNames> &earlier)
{
    // The box of the text row, or else the names of the freeform rows ("----:name").
    QStringList ownNames;
    for (const TextBoxRow &row : textBoxRows) {
        if (row.written && row.itemType == itemType && itemType != Artist) {
            ownNames << QString::fromLatin1(row.box);
            break;
        }
    }
    if (ownNames.isEmpty()) {
        for (const FreeformRow &row : freeformRows) {
            if (row.written && row.itemType == itemType)
                ownNames << freeformPrefix + QString::fromLatin1(row.name);
        }
    }
    if (!ownNames.isEmpty()) {
        // Each value under the box it was read from; the row's own boxes for the others.
        QStringList values;
        for (const TagItem *item : items)
            values.append(item->toString(itemTextFormat(item)));
        // A date keeps the text it was read in while its value stays ("...T07:00:00Z").
        const auto reads = [&items, itemType](qsizetype v, const QString &text) {
            if (items.at(v)->dataType() != TagItemDataType::DateTime)
                return false;
            const std::unique_ptr<TagItem> read(textItem(itemType, text));
            return read->equals(items.at(v));
        };
        values = stored.withReadForms(itemType, values, reads);
        // A value an undo gave back after a save keeps the text the file held it in before.
        const QStringList storedValues = stored.values(itemType);
        QList<bool> settled(values.size());
        for (qsizetype v = 0; v < values.size(); ++v)
            settled[v] = storedValues.contains(values.at(v));
        for (const StoredFieldNames &version : earlier) {
            const QStringList formed =
                version.withReadForms(itemType, values, [&](qsizetype v, const QString &text) {
                    return !settled.at(v) && reads(v, text);
                });
            for (qsizetype v = 0; v < values.size(); ++v)
                settled[v] = settled.at(v) || formed.at(v) != values.at(v);
            values = formed;
        }
        // A type the replaced list did not hold takes the names of the newest list before it
        // that held these very values.
        const StoredFieldNames *names = &stored;
        if (!stored.hasType(itemType)) {
            for (const StoredFieldNames &version : earlier) {
                if (!version.hasType(itemType))
                    continue;
                QStringList held = version.values(itemType);
                held.removeIf([](const QString &text) { return text.trimmed().isEmpty(); });
                if (held == values)
                    names = &version;
                break;
            }
        }
        for (const auto &[name, texts] :
             names->valuesByName(itemType, values, ownNames, ownNames.size() > 1)) {
            if (name.startsWith(freeformPrefix)) {
                itemList->appendChild(
                    makeFreeformBox(iTunesMean, name.mid(freeformPrefix.size()), texts, nullptr));
            } else {
                for (const QString &text : std::as_const(texts))
                    itemList->appendChild(makeTextBox(name, text, -1, nullptr));
            }
        }
        return;
    }

    const auto intValue = [](const TagItem *item) {
        return static_cast<const IntegerTagItem *>(item)->value;
    };
    const auto boolValue = [](const TagItem *item) {
        return static_cast<const BooleanTagItem *>(item)->value;
    };
    switch (itemType) {
    case Artist: {
        // The artists' freeform name as the list spelt it.
        const QString artistsName = stored.storedName(Artist, QStringLiteral("artists"));
        const AudioTag::ArtistFields fields =
            tag->artistFields((settings ? *settings : TaggingSettings::defaults()).multiArtistsInExtraField,
                              !artistsName.isEmpty());
        appendTextBoxes(itemList, QStringLiteral("\u00A9ART"), fields.artist);
        appendFreeformBoxes(itemList,
                            artistsName.isEmpty() ? QStringLiteral("ARTISTS")
                                                  : artistsName.mid(freeformPrefix.size()),
                            fields.artists);
        break;
    }
    case Artwork:
        itemList->appendChild(makeArtworkBox(QStringLiteral("covr"), items, nullptr));
        break;
    case Bpm:
    case MovementCount:
    case MovementNumber: {
        const QString box = itemType == Bpm ? QStringLiteral("tmpo")
            : itemType == MovementCount     ? QStringLiteral("\u00A9mvc")
                                            : QStringLiteral("\u00A9mvi");
        for (const TagItem *item : items)
            itemList->appendChild(makeInt16Box(box, intValue(item), nullptr));
        break;
    }
    case ExplicitContent:
        for (const TagItem *item : items)
            itemList->appendChild(makeInt8Box(QStringLiteral("rtng"), boolValue(item) ? 1 : 2, nullptr));
        break;
    case GaplessPlayback:
    case IsClassicalMusic:
    case IsPodcast:
    case PartOfCompilation: {
        const QString box = itemType == GaplessPlayback ? QStringLiteral("pgap")
            : itemType == IsClassicalMusic              ? QStringLiteral("shwm")
            : itemType == IsPodcast                     ? QStringLiteral("pcst")
                                                        : QStringLiteral("cpil");
        for (const TagItem *item : items)
            itemList->appendChild(makeInt8Box(box, boolValue(item) ? 1 : 0, nullptr));
        break;
    }
    case Rating:
        for (const TagItem *item : items) {
            const double rating = static_cast<const FloatingPointTagItem *>(item)->value;
            itemList->appendChild(makeInt16Box(QStringLiteral("rate"),
                                               FloatingPointTagItem::ratingOnScale(rating, 99) + 1, nullptr));
        }
        break;
    case DiscCount:
    case TrackCount: {
        // Counts beyond the numbers would be lost: each goes into a pair without a number.
        const bool track = itemType == TrackCount;
        for (int i = tag->itemCount(track ? TrackNumber : DiscNumber); i < items.size(); ++i)
            itemList->appendChild(makeNumberPairBox(track ? QStringLiteral("trkn") : QStringLiteral("disk"),
                                                    nullptr, static_cast<const IntegerTagItem *>(items.at(i)),
                                                    track ? 8 : 6, nullptr));
        break;
    }
    case DiscNumber:
    case TrackNumber: {
        const bool track = itemType == TrackNumber;
        for (int i = 0; i < items.size(); ++i) {
            const auto *count =
                static_cast<const IntegerTagItem *>(tag->item(track ? TrackCount : DiscCount, i));
            itemList->appendChild(makeNumberPairBox(track ? QStringLiteral("trkn") : QStringLiteral("disk"),
                                                    static_cast<const IntegerTagItem *>(items.at(i)), count,
                                                    track ? 8 : 6, nullptr));
        }
        break;
    }
    case DiscToc: {
        QStringList texts;
        for (const TagItem *item : items)
            texts.append(static_cast<const DiscTocTagItem *>(item)->toText(DiscTocTextForm::DiscIdTrackList));
        itemList->appendChild(makeFreeformBox(iTunesMean, QStringLiteral("iTunes_CDDB_1"), texts, nullptr));
        if (tag->contains(TrackNumber))
            itemList->appendChild(makeFreeformBox(QStringLiteral("iTunes_CDDB_TrackNumber"),
                                                  tag->itemText(TrackNumber, 0), nullptr));
        break;
    }
    case UnknownMp4Data: {
        // The data of one freeform name go into one box, behind its mean and name.
        QMap<QString, Mp4Box *> freeformBoxes;
        for (const TagItem *item : items) {
            const auto *unknown = static_cast<const UnknownDataTagItem *>(item);
            const bool freeform = unknown->name.startsWith(QLatin1String("----:"));
            Mp4Box *box = freeform ? freeformBoxes.value(unknown->name) : nullptr;
            if (!box) {
                box = new Mp4Box(freeform ? QStringLiteral("----") : unknown->name, QByteArray());
                if (freeform) {
                    box->appendChild(
                        labelBox(QStringLiteral("mean"), unknown->name.section(QLatin1Char(':'), 1, 1)));
                    box->appendChild(
                        labelBox(QStringLiteral("name"), unknown->name.section(QLatin1Char(':'), 2)));
                    freeformBoxes.insert(unknown->name, box);
                }
                itemList->appendChild(box);
            }
            box->appendChild(new Mp4Box(QStringLiteral("data"), unknown->data));
        }
        break;
    }
    case UnknownMp4String: {
        QList<ItemGroup> groups;
        for (const TagItem *item : items) {
            const auto *unknown = static_cast<const UnknownMp4StringTagItem *>(item);
            addToGroups(groups, unknown->name, unknown->mean.isEmpty() ? iTunesMean : unknown->mean,
                        unknown->freeformName, unknown->value);
        }
        appendGroups(itemList, groups);
        break;
    }
    case UserDefinedLink:
    case UserDefinedText: {
        QList<ItemGroup> groups;
        for (const TagItem *item : items) {
            const QString &description = itemType == UserDefinedLink
                ? static_cast<const UserDefinedLinkTagItem *>(item)->description
                : static_cast<const UserDefinedTextTagItem *>(item)->description;
            addToGroups(groups, QStringLiteral("----"), iTunesMean, description,
                        static_cast<const StringTagItem *>(item)->value);
        }
        appendGroups(itemList, groups);
        break;
    }
    default:
        break;
    }
}

QList<int> Mp4StreamIo::supportedItemTypes() const
{
    static const QList<int> types = {AcoustId,
                                     Album,
                                     AlbumArtist,
                                     AlbumArtistMbid,
                                     AlbumArtistSortName,
                                     AlbumMbid,
                                     AlbumSortName,
                                     AlbumWebsiteUrl,
                                     AlbumWikipediaUrl,
                                     AmazonAsin,
                                     Arranger,
                                     Artist,
                                     ArtistMbid,
                                     ArtistSortName,
                                     ArtistWebsiteUrl,
                                     ArtistWikipediaUrl,
                                     Artwork,
                                     Barcode,
                                     Bpm,
                                     CatalogNumber,
                                     Comment,
                                     Composer,
                                     ComposerSortName,
                                     Conductor,
                                     Copyright,
                                     Description,
                                     DiscCount,
                                     DiscIdMusicBrainz,
                                     DiscNumber,
                                     DiscSubtitle,
                                     DiscToc,
                                     EncodedBy,
                                     Encoder,
                                     Engineer,
                                     ExplicitContent,
                                     FileOwner,
                                     Fingerprint,
                                     GaplessPlayback,
                                     Genre,
                                     Grouping,
                                     InitialKey,
                                     IsClassicalMusic,
                                     IsPodcast,
                                     Isrc,
                                     Language,
                                     License,
                                     Lyricist,
                                     Lyrics,
                                     MediaType,
                                     MixDj,
                                     Mixer,
                                     Mood,
                                     Movement,
                                     MovementCount,
                                     MovementNumber,
                                     OriginalAlbum,
                                     OriginalAlbumMbid,
                                     OriginalArtist,
                                     OriginalArtistMbid,
                                     OriginalLyricist,
                                     OriginalReleaseDate,
                                     PartOfCompilation,
                                     PodcastCategory,
                                     PodcastGuid,
                                     PodcastKeywords,
                                     PodcastUrl,
                                     Producer,
                                     Rating,
                                     RecordingMbid,
                                     RecordLabel,
                                     ReleaseCountry,
                                     ReleaseDate,
                                     ReleaseGroupMbid,
                                     ReleaseStatus,
                                     ReleaseType,
                                     Remixer,
                                     Script,
                                     Subtitle,
                                     Title,
                                     TitleSortName,
                                     TrackCount,
                                     TrackMbid,
                                     TrackNumber,
                                     UnknownMp4Data,
                                     UnknownMp4String,
                                     UserDefinedLink,
                                     UserDefinedText,
                                     Work,
                                     WorkMbid,
                                     Writer};
    return types;
}
