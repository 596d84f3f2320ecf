#include "libtagging/plain/apetagio.h"

#include <optional>

#include "libcore/io/iostream.h"
#include "libcore/io/paths.h"
#include "libcore/locale/localetables.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/text/asciitextcodec.h"
#include "libcore/text/latin1textcodec.h"
#include "libcore/text/stringutils.h"
#include "libcore/text/textcodec.h"
#include "libcore/text/utf8textcodec.h"
#include "libcore/util/partialdatetime.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/disctoctagitem.h"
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
#include "libtagging/id3/id3v2tagio.h"
#include "libtagging/plain/apekeytable.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

enum TagInfoKey { HeaderPresentKey = 9, FooterPresentKey = 11, ItemCountKey = 12 };
constexpr quint32 headerFlag = 0x80000000u;
constexpr quint32 noFooterFlag = 0x40000000u;
const QString datePattern = QStringLiteral("yyyy-MM-ddThh:mm:ss:zzz");

quint32 le32(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

QByteArray headerBlock(quint32 tagSize, quint32 itemCount, quint32 flags)
{
    QByteArray block("APETAGEX");
    block.resize(32, '\0');
    qToLittleEndian<quint32>(2000, block.data() + 8);
    qToLittleEndian<quint32>(tagSize, block.data() + 12);
    qToLittleEndian<quint32>(itemCount, block.data() + 16);
    qToLittleEndian<quint32>(flags, block.data() + 20);
    return block;
}

// What one read of a tag collects besides the items it adds directly.
struct ReadState {
    IoStream *stream;
    AudioTag *tag;
    QObject *local;
    QList<InvolvedPerson> performers;
    VolumeAdjustmentTagItem *volume;
    // The names of the artists item, which go behind those of the artist item: the first
    // artist is the one the artist item holds, whichever item stands first.
    QStringList artists;
};

// The text under its key as a user's field; one kept beside a field of the item type given.
void addUserDefined(ReadState &state, const QString &key, const QString &value, int contentType,
                    int fieldType = 0)
{
    if (contentType == ApeTagIo::Link)
        state.tag->addItem(new UserDefinedLinkTagItem(value, key, state.local));
    else
        state.tag->addItem(
            KeptFieldItem::asKept(new UserDefinedTextTagItem(value, key, state.local), fieldType, state.tag));
}

// One text value of a text or link item.
void mapTextValue(ReadState &state, const QString &normalisedKey, const QString &key, const QString &value,
                  int contentType)
{
    const ApeKeyRow *row = ApeKeyTable::rowForReadKey(normalisedKey);
    if (!row) {
        addUserDefined(state, key, value, contentType);
        return;
    }
    try {
        using namespace TagItemType;
        switch (row->itemType) {
        case Bpm: {
            // "120.5" or "fast" are no counts: kept as they are rather than as 0.
            bool ok = false;
            const int bpm = value.trimmed().toInt(&ok, 10);
            if (!ok)
                throw Exception::quiet();
            state.tag->addItem(new BpmTagItem(bpm, state.local));
            break;
        }
        case Comment:
            state.tag->addItem(new CommentTagItem(value, QString(), state.local));
            break;
        case Lyrics:
            state.tag->addItem(new LyricsTagItem(value, QString(), state.local));
            break;
        case PartOfCompilation: {
            // "1" or "0"; another text ("yes") is kept as it is rather than read as no.
            const QString flag = value.trimmed();
            if (flag != QLatin1String("1") && flag != QLatin1String("0"))
                throw Exception::quiet();
            state.tag->addItem(new PartOfCompilationTagItem(flag == QLatin1String("1"), state.local));
            break;
        }
        // Text that is no number ("A1", "Side B") is kept under its key as it stands.
        case DiscNumber:
            if (!state.tag->addNumberPair(value, DiscNumber, DiscCount))
                throw Exception::quiet();
            break;
        case TrackNumber:
            if (!state.tag->addNumberPair(value, TrackNumber, TrackCount))
                throw Exception::quiet();
            break;
        case Language: {
            // An unknown code is kept under its key rather than lost.
            const LanguageInfo language = languageByCode(value.trimmed());
            if (language.iso639_2T.isEmpty())
                throw Exception::quiet();
            state.tag->addItem(new LanguageTagItem(language, state.local));
            break;
        }
        case ReleaseCountry: {
            const CountryInfo country = countryByCode(value.trimmed());
            if (country.iso3166_1_A2.isEmpty())
                throw Exception::quiet();
            state.tag->addItem(new ReleaseCountryTagItem(country, state.local));
            break;
        }
        case Script: {
            const ScriptInfo script = scriptByCode(value.trimmed());
            if (script.iso15924.isEmpty())
                throw Exception::quiet();
            state.tag->addItem(new ScriptTagItem(script, state.local));
            break;
        }
        case OriginalReleaseDate:
        case RecordingDate:
        case ReleaseDate: {
            // Text that is no date is kept under its key as it stands.
            const PartialDateTime date = PartialDateTime::fromWholeText(value, datePattern);
            if (!date.isValid())
                throw Exception::quiet();
            auto *item = static_cast<DateTimeTagItem *>(TagItem::create(row->itemType, state.local));
            item->value = date;
            state.tag->addItem(item);
            break;
        }
        case InvolvedPeopleList:
            state.performers.append(InvolvedPerson::fromPerformerText(value));
            break;
        case Artist:
            if (normalisedKey == QLatin1String("artists"))
                state.artists.append(value);
            else
                state.tag->addItem(new ArtistTagItem(value, state.local));
            break;
        case Artwork:
            // The linked file is read only inside the audio file's folder.
            state.tag->addItem(new ArtworkTagItem(state.stream->name(), fromNativeSeparators(value),
                                                  ArtworkTagItem::FrontCover, QString(), state.local));
            break;
        case VolumeAdjustment: {
            // A text the adjustment cannot hold ("-3,2 dB", a 0) is kept under its key as it stands.
            double number = 0.0;
            if (!VolumeAdjustmentTagItem::readReplayGain(value, normalisedKey.endsWith(QLatin1String("gain")),
                                                         &number))
                throw Exception::quiet();
            if (normalisedKey == QLatin1String("replaygainalbumgain"))
                state.volume->albumGain = number;
            else if (normalisedKey == QLatin1String("replaygainalbumpeak"))
                state.volume->albumPeak = number;
            else if (normalisedKey == QLatin1String("replaygaintrackgain"))
                state.volume->trackGain = number;
            else
                state.volume->trackPeak = number;
            break;
        }
        default: {
            TagItem *item = TagItem::create(row->itemType, state.local);
            auto *text = dynamic_cast<StringTagItem *>(item);
            if (!text) {
                delete item;
                throw Exception::quiet();
            }
            text->value = value;
            state.tag->addItem(item);
        }
        }
    } catch (const Exception &) {
        // Until that field is set.
        addUserDefined(state, key, value, contentType, row->itemType);
    }
}

// The values of a text or link item, each mapped; the stream stands at the first.
void readTextValues(ReadState &state, const QString &normalisedKey, const QString &key, int contentType,
                    qint64 itemEnd)
{
    IoStream *stream = state.stream;
    while (stream->pos() < itemEnd) {
        const QString value =
            stream->readText(nullptr, TextLengthPrefix::None, -1, int(itemEnd - stream->pos()), true);
        if (!value.trimmed().isEmpty())
            mapTextValue(state, normalisedKey, key, value, contentType);
    }
}

// The items gathered over all items of the tag, added after the last.
void addGatheredItems(ReadState &state)
{
    for (const QString &artist : std::as_const(state.artists))
        state.tag->addItem(new ArtistTagItem(artist, state.local));
    if (!state.performers.isEmpty())
        state.tag->addItem(new InvolvedPeopleListTagItem(state.performers, state.local));
    const VolumeAdjustmentTagItem *v = state.volume;
    // A value that is not a number counts as set.
    auto set = [](double value) { return value != 0.0 || std::isnan(value); };
    if (set(v->trackGain) || set(v->trackPeak) || set(v->albumGain) || set(v->albumPeak))
        state.tag->addItem(state.volume);
}

// The file name written before a picture that has no description.
QString unnamedPicture(const CodedImage &image)
{
    return QStringLiteral("image.") + image.suffix();
}

// The value of a binary item; the stream stands at its first byte.
void mapBinaryValue(ReadState &state, const QString &normalisedKey, const QString &key, qint64 itemEnd)
{
    IoStream *stream = state.stream;
    if (normalisedKey.startsWith(QLatin1String("coverart"))) {
        // A file name and a zero byte come before the image: the picture's description,
        // written back with it. The name given to a picture without one stands for none.
        QString name = stream->readText(Utf8TextCodec::instance(), TextLengthPrefix::None, -1,
                                        int(itemEnd - stream->pos()), true);
        const QByteArray bytes = stream->readBytes(itemEnd - stream->pos());
        if (bytes.isEmpty()) {
            Logger::warning(ApeTagIo::EmptyCoverArt, {stream->displayName()});
            throw Exception::quiet();
        }
        const CodedImage image(bytes);
        if (name == unnamedPicture(image))
            name.clear();
        const int pictureType =
            normalisedKey == QLatin1String("coverartback") ? 4 : ArtworkTagItem::FrontCover;
        state.tag->addItem(new ArtworkTagItem(image, pictureType, name, state.local));
        return;
    }
    if (normalisedKey == QLatin1String("cdtoc")) {
        try {
            state.tag->addItem(
                DiscTocTagItem::fromBinary(stream->readBytes(itemEnd - stream->pos()), state.local));
        } catch (const Exception &) {
            // The caller keeps the item as the bytes it was.
            Logger::warning(ApeTagIo::BadDiscToc, {stream->displayName()});
            throw;
        }
        return;
    }
    state.tag->addItem(
        new UnknownApeDataTagItem(key, stream->readBytes(itemEnd - stream->pos()), state.local));
}

// An item of the tag a write replaces: its key, content type and values as they stood.
struct StoredItem {
    QString key;
    int contentType;
    QStringList values;
};

// The text items of the tag a write replaces, each key with its values as they stood (blank
// ones included), and its binary items without bytes; none when the bytes are no tag.
QList<StoredItem> storedTextItems(const QByteArray &raw)
{
    QList<StoredItem> fields;
    if (raw.size() < ApeTagIo::HeaderSize)
        return fields;
    IoStream stream(raw, QIODevice::ReadOnly);
    QObject scratch;
    stream.seek(stream.size());
    const TagInfo *info = ApeTagIo::instance()->detect(&stream, false, &scratch);
    if (!info)
        return fields;
    try {
        const qint64 start = info->values.value(TagInfo::DataOffsetKey).toLongLong();
        const qint64 end = start + info->values.value(TagInfo::DataSizeKey).toLongLong();
        stream.seek(start);
        while (stream.pos() + 8 < end) {
            const qint64 size = stream.readUInt32(false);
            const quint32 flags = stream.readUInt32(false);
            const QString key = stream.readText(Latin1TextCodec::instance(), TextLengthPrefix::None, -1,
                                                int(end - stream.pos()), true);
            const qint64 itemStart = stream.pos();
            if (size > end - itemStart)
                break;
            const int contentType = int(flags >> 1) & 3;
            if (contentType == ApeTagIo::Text || contentType == ApeTagIo::Link) {
                QStringList values;
                // Values are separated by zero bytes; a blank one between them counts too.
                const QList<QByteArray> parts = raw.mid(itemStart, size).split('\0');
                for (const QByteArray &part : parts) {
                    IoStream value(part, QIODevice::ReadOnly);
                    values.append(part.isEmpty() ? QString()
                                                 : value.readText(nullptr, TextLengthPrefix::None, -1,
                                                                  int(part.size()), true));
                }
                fields.append({key, contentType, values});
            } else {
                // A binary item's key alone: its bytes are not the business of this list.
                fields.append({key, contentType, size == 0 ? QStringList{QString()} : QStringList()});
            }
            stream.seek(itemStart + size);
        }
    } catch (const Exception &) {
        // The items before the damage.
    }
    return fields;
}

// The text items made for a write with the blank values of the replaced tag put back where the
// rest of their item stays as it was (StoredFieldNames::withBlankValues).
void putBackBlankValues(QList<QByteArray> &items, const QList<StoredItem> &replaced)
{
    QList<std::pair<QString, QString>> stored;
    QHash<QString, int> contentTypes;
    for (const StoredItem &item : replaced) {
        contentTypes.insert(item.key.toCaseFolded(), item.contentType);
        for (const QString &value : item.values)
            stored.append({item.key, value});
    }
    // The items made here, read back: key, content type and values.
    QList<std::pair<QString, QString>> written;
    for (const QByteArray &item : std::as_const(items)) {
        const qsizetype keyEnd = item.indexOf('\0', 8);
        const int contentType = int(qFromLittleEndian<quint32>(item.constData() + 4) >> 1) & 3;
        const QString key = QString::fromLatin1(item.mid(8, keyEnd - 8));
        if (contentType == ApeTagIo::Binary)
            continue;
        contentTypes.insert(key.toCaseFolded(), contentType);
        for (QByteArray value : item.mid(keyEnd + 1).split('\0')) {
            if (value.startsWith("\xEF\xBB\xBF"))
                value.remove(0, 3);
            written.append({key, convertLineEndings(QString::fromUtf8(value), LineEnding::Lf)});
        }
    }
    const QList<std::pair<QString, QString>> result =
        StoredFieldNames::withBlankValues(written, stored, Qt::CaseInsensitive);
    if (result.size() == written.size())
        return;
    QStringList keys;
    QHash<QString, QStringList> values;
    for (const auto &[key, value] : result) {
        if (!values.contains(key.toCaseFolded()))
            keys.append(key);
        values[key.toCaseFolded()].append(value);
    }
    QList<QByteArray> rebuilt;
    for (const QByteArray &item : std::as_const(items)) {
        if ((int(qFromLittleEndian<quint32>(item.constData() + 4) >> 1) & 3) == ApeTagIo::Binary)
            rebuilt.append(item);
    }
    for (const QString &key : std::as_const(keys)) {
        const int contentType = contentTypes.value(key.toCaseFolded());
        if (contentType == ApeTagIo::Binary)
            ApeTagIo::renderItem(rebuilt, key, QByteArray(), ApeTagIo::Binary);
        else
            ApeTagIo::renderTextItem(rebuilt, key, values.value(key.toCaseFolded()),
                                     contentType == ApeTagIo::Link);
    }
    items = rebuilt;
}

// The names and values of the replaced tag by the item type each key reads into, then those of
// the tags the file held before (newest first) for the item types no newer one held a value of:
// a value an undo gave back after a save that dropped it goes under the key it was read under.
StoredFieldNames storedNames(const QList<StoredItem> &replaced, const QList<QList<StoredItem>> &earlier)
{
    StoredFieldNames stored;
    QList<QList<StoredItem>> versions{replaced};
    versions += earlier;
    for (const QList<StoredItem> &fields : std::as_const(versions)) {
        const StoredFieldNames newer = stored;
        for (const auto &[key, contentType, values] : fields) {
            const ApeKeyRow *row = ApeKeyTable::rowForReadKey(alphanumericKey(key));
            if (!row || newer.hasType(row->itemType))
                continue;
            const bool pair =
                row->itemType == TagItemType::DiscNumber || row->itemType == TagItemType::TrackNumber;
            for (const QString &value : values) {
                if (!value.trimmed().isEmpty())
                    stored.add(row->itemType, key, pair ? value.trimmed() : value);
            }
        }
    }
    return stored;
}

// Text items under the names the replaced tag held their values under, the row's key for others.
void renderStoredTexts(QList<QByteArray> &items, const StoredFieldNames &stored, int type, const QString &key,
                       const QStringList &texts, bool link)
{
    for (const auto &[name, values] : stored.valuesByName(type, texts, {key}, false))
        ApeTagIo::renderTextItem(items, name, values, link);
}

QString textForm(const TagItem *item)
{
    switch (item->dataType()) {
    case TagItemDataType::Image:
        return static_cast<const ArtworkTagItem *>(item)->linkedFile();
    case TagItemDataType::Boolean:
        return item->toVariant().toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case TagItemDataType::DateTime:
        // Milliseconds only when known: the text ends before the first unknown part.
        return item->toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"));
    default:
        return item->toString();
    }
}

// The keys of the replaced tag's binary items as it spelt them, in its order.
QStringList storedBinaryKeys(const QList<StoredItem> &replaced)
{
    QStringList keys;
    for (const StoredItem &item : replaced) {
        if (item.contentType == ApeTagIo::Binary)
            keys.append(item.key);
    }
    return keys;
}

// The key of the first of the stored keys that reads as the same item as the given key (each
// taken once), else the given key: a value goes under the key it was read under.
QString takeStoredKey(QStringList &storedKeys, const QString &key)
{
    const auto reads = [](const QString &k) {
        const QString normalised = alphanumericKey(k);
        // Every picture key but the back cover's reads as the front cover.
        if (normalised.startsWith(QLatin1String("coverart")) && normalised != QLatin1String("coverartback"))
            return QStringLiteral("coverartfront");
        return normalised;
    };
    const QString wanted = reads(key);
    for (qsizetype i = 0; i < storedKeys.size(); ++i) {
        if (reads(storedKeys.at(i)) == wanted)
            return storedKeys.takeAt(i);
    }
    return key;
}

// binaryKeys: the keys of the replaced tag's binary items not taken yet (storedBinaryKeys).
void renderType(QList<QByteArray> &items, IoStream *out, const AudioTag *tag, bool multiArtistsInExtraField,
                const StoredFieldNames &stored, QStringList &binaryKeys, int type,
                const QList<TagItem *> &typeItems)
{
    using namespace TagItemType;
    switch (type) {
    case Artist: {
        // Under the keys as the replaced tag spelt them.
        const QString artistKey = stored.storedName(type, QStringLiteral("artist"));
        const QString artistsKey = stored.storedName(type, QStringLiteral("artists"));
        const AudioTag::ArtistFields fields =
            tag->artistFields(multiArtistsInExtraField, !artistsKey.isEmpty());
        ApeTagIo::renderItemList(items, artistKey.isEmpty() ? QStringLiteral("Artist") : artistKey,
                                 fields.artist);
        ApeTagIo::renderItemList(items, artistsKey.isEmpty() ? QStringLiteral("Artists") : artistsKey,
                                 fields.artists);
        return;
    }
    case Artwork: {
        QList<TagItem *> linked;
        for (TagItem *item : typeItems) {
            auto *artwork = static_cast<ArtworkTagItem *>(item);
            if (!artwork->linkedFile().isEmpty()) {
                // Only a picture the user changed is written to its file, and only inside
                // the audio file's folder (the item refuses anything else); when it cannot
                // be, the save fails rather than link a file without it.
                if (artwork->isModified())
                    artwork->saveLinkedFileForTag(out->name());
                linked.append(item);
            } else {
                // The name stored with the picture, or one that gives its format.
                QByteArray value =
                    (artwork->description.isEmpty() ? unnamedPicture(artwork->image()) : artwork->description)
                        .toUtf8()
                        .replace('\0', QByteArray());
                value.append('\0');
                value.append(artwork->image().bytes());
                // Each picture under the key of its own type, so that a back cover does not
                // stand under the front cover's key, where readers would take it as the front.
                const QString key = artwork->pictureType == 4 ? QStringLiteral("Cover art (back)")
                                                              : QStringLiteral("Cover art (front)");
                ApeTagIo::renderItem(items, takeStoredKey(binaryKeys, key), value, ApeTagIo::Binary);
            }
        }
        ApeTagIo::renderItemList(items, QStringLiteral("Picture"), linked);
        return;
    }
    case DiscNumber:
        renderStoredTexts(items, stored, type, QStringLiteral("DISCNUMBER"),
                          tag->numberPairTexts(DiscNumber, DiscCount), false);
        return;
    case TrackNumber:
        renderStoredTexts(items, stored, type, QStringLiteral("Track"),
                          tag->numberPairTexts(TrackNumber, TrackCount), false);
        return;
    case DiscCount:
    case TrackCount:
        return;
    case DiscToc:
        for (TagItem *item : typeItems)
            ApeTagIo::renderItem(items, takeStoredKey(binaryKeys, QStringLiteral("_cdtoc")),
                                 static_cast<DiscTocTagItem *>(item)->toBinary(), ApeTagIo::Binary);
        return;
    case InvolvedPeopleList: {
        // One item of several values: readers keep one item per key, the last of several.
        QStringList performers;
        for (TagItem *item : typeItems) {
            for (const InvolvedPerson &person : static_cast<InvolvedPeopleListTagItem *>(item)->people) {
                if (person.kind != InvolvedPerson::Involvement)
                    performers.append(person.performerText());
            }
        }
        renderStoredTexts(items, stored, type, QStringLiteral("Performer"), performers, false);
        return;
    }
    case ReleaseCountry:
        ApeTagIo::renderItemList(items, QStringLiteral("RELEASECOUNTRY"), typeItems);
        ApeTagIo::renderItemList(items, QStringLiteral("COUNTRY"), typeItems);
        return;
    case UnknownApeData:
        for (TagItem *item : typeItems) {
            const auto *unknown = static_cast<UnknownApeDataTagItem *>(item);
            ApeTagIo::renderItem(items, unknown->name, unknown->data, ApeTagIo::Binary);
        }
        return;
    case UserDefinedLink:
    case UserDefinedText: {
        // An APE key holds all values of its name (keys differ in more than case): the values
        // of one description go into one item, in their order.
        QStringList keys;
        QHash<QString, QList<TagItem *>> byKey;
        for (TagItem *item : typeItems) {
            const QString description = type == UserDefinedText
                ? static_cast<UserDefinedTextTagItem *>(item)->description
                : static_cast<UserDefinedLinkTagItem *>(item)->description;
            if (description.isEmpty())
                continue;
            const QString folded = description.toCaseFolded();
            if (!byKey.contains(folded))
                keys.append(description);
            byKey[folded].append(item);
        }
        for (const QString &key : std::as_const(keys))
            ApeTagIo::renderItemList(items, key, byKey.value(key.toCaseFolded()));
        return;
    }
    case VolumeAdjustment: {
        const auto *volume = static_cast<VolumeAdjustmentTagItem *>(typeItems.first());
        // A value of 0 stands for none, as on reading: written, an album gain of 0 dB would
        // stop a player in album mode from falling back to the track gain.
        const auto render = [&](const char *key, double value, bool gain) {
            if (value != 0.0 || std::isnan(value))
                ApeTagIo::renderSingleText(items, QString::fromLatin1(key),
                                           gain ? VolumeAdjustmentTagItem::gainText(value)
                                                : VolumeAdjustmentTagItem::peakText(value),
                                           false);
        };
        render("REPLAYGAIN_ALBUM_GAIN", volume->albumGain, true);
        render("REPLAYGAIN_ALBUM_PEAK", volume->albumPeak, false);
        render("REPLAYGAIN_TRACK_GAIN", volume->trackGain, true);
        render("REPLAYGAIN_TRACK_PEAK", volume->trackPeak, false);
        return;
    }
    default: {
        const ApeKeyRow *row = ApeKeyTable::rowForItemType(type);
        if (!row || row->writtenKey.isEmpty() || typeItems.isEmpty())
            return;
        QStringList texts;
        for (const TagItem *item : typeItems)
            texts.append(textForm(item));
        renderStoredTexts(items, stored, type, row->writtenKey, texts,
                          type == TagItemType::Artwork || type == TagItemType::UserDefinedLink);
    }
    }
}

// Item types whose written text may differ from a text that reads into the same value:
// "+1.50 dB" and "1.50 dB", "2024-01-15T10:30" and "2024-01-15 10:30", "en" and "eng".
// Texts are written as they are read, line breaks aside, which take the format's form.
bool hasTextForms(int itemType)
{
    using namespace TagItemType;
    switch (itemType) {
    case Bpm:
    case DiscNumber:
    case Language:
    case OriginalReleaseDate:
    case PartOfCompilation:
    case RecordingDate:
    case ReleaseCountry:
    case ReleaseDate:
    case Script:
    case TrackNumber:
    case VolumeAdjustment:
        return true;
    default:
        return false;
    }
}

// The text items of the replaced tag whole (header, key and value), as the tag held them.
QList<QByteArray> storedItemBytes(const TagInfo *replaced)
{
    QList<QByteArray> stored;
    if (!replaced)
        return stored;
    const QByteArray raw = replaced->values.value(TagInfo::RawDataKey).toByteArray();
    const qint64 start = replaced->values.value(TagInfo::DataOffsetKey).toLongLong()
        - replaced->values.value(TagInfo::OffsetKey).toLongLong();
    const qint64 end = start + replaced->values.value(TagInfo::DataSizeKey).toLongLong();
    if (start < 0 || end > raw.size())
        return stored;
    for (qint64 at = start; end - at >= 9;) {
        const qint64 size = le32(raw, int(at));
        const quint32 flags = le32(raw, int(at + 4));
        const qsizetype keyEnd = raw.indexOf('\0', at + 8);
        if (keyEnd < 0 || keyEnd >= end || size > end - keyEnd - 1)
            break;
        const qint64 itemStart = at;
        at = keyEnd + 1 + size;
        const int contentType = int(flags >> 1) & 3;
        if (contentType == ApeTagIo::Text || contentType == ApeTagIo::Link)
            stored.append(raw.mid(itemStart, at - itemStart));
    }
    return stored;
}

// The texts of the items the file's APE tag held before the saves since it was loaded
// (TaggingSettings::earlierTextsOf), each version as the items it held: the values of a key
// in one text item, as written.
QList<QList<StoredItem>> earlierItems(const TaggingSettings *settings)
{
    QList<QList<StoredItem>> versions;
    if (!settings)
        return versions;
    for (const QList<std::pair<QString, QString>> &texts : settings->earlierTextsOf(ApeTagIo::tagName())) {
        QList<StoredItem> items;
        for (const auto &[key, value] : texts) {
            if (items.isEmpty() || items.last().key != key)
                items.append({key, ApeTagIo::Text, {}});
            items.last().values.append(value);
        }
        versions.append(items);
    }
    return versions;
}

// A stored item (its bytes) read alone and written again under the names given; none when it is
// no text or link item, is empty, does not read, or (formsOnly) is of a key whose values have
// no other forms.
std::optional<QList<QByteArray>> writtenAlone(const QByteArray &storedItem, IoStream *out,
                                              const StoredFieldNames &stored, bool formsOnly)
{
    const qsizetype keyEnd = storedItem.indexOf('\0', 8);
    if (storedItem.size() < 9 || keyEnd < 0)
        return std::nullopt;
    const qint64 size = storedItem.size() - keyEnd - 1;
    const int contentType = int(le32(storedItem, 4) >> 1) & 3;
    if (size == 0 || (contentType != ApeTagIo::Text && contentType != ApeTagIo::Link))
        return std::nullopt;
    const QString key = QString::fromLatin1(storedItem.mid(8, keyEnd - 8));
    const QString normalisedKey = alphanumericKey(key);
    const ApeKeyRow *row = ApeKeyTable::rowForReadKey(normalisedKey);
    if (formsOnly && (!row || !hasTextForms(row->itemType)))
        return std::nullopt;
    QObject local;
    IoStream value(storedItem.sliced(keyEnd + 1), QIODevice::ReadOnly);
    value.setName(out->name());
    ReadState state{&value, new AudioTag(&local), &local, {}, new VolumeAdjustmentTagItem(&local), {}};
    QList<QByteArray> written;
    QStringList noBinaryKeys; // text items only
    try {
        readTextValues(state, normalisedKey, key, contentType, size);
        addGatheredItems(state);
        const QMap<int, QList<TagItem *>> byType = state.tag->itemsByType();
        for (auto it = byType.cbegin(); it != byType.cend(); ++it)
            renderType(written, out, state.tag, false, stored, noBinaryKeys, it.key(), it.value());
    } catch (const Exception &) {
        return std::nullopt;
    }
    return written;
}

// A value the save did not change is written in the form it was read in ("+1.50 dB",
// "2024-01-15T10:30"): each text item of the tags given (storedItems, whole, those of the
// replaced tag first) is read alone and written again, and where that gives an item of the new
// tag, the stored item takes its place.
void keepStoredForms(QList<QByteArray> &items, IoStream *out, const QList<QByteArray> &storedItems,
                     const StoredFieldNames &stored)
{
    QHash<QByteArray, QList<QByteArray>> asRead;
    for (const QByteArray &storedItem : storedItems) {
        const std::optional<QList<QByteArray>> written = writtenAlone(storedItem, out, stored, true);
        // A value written under several keys is left to the rules of those keys.
        if (written && written->size() == 1 && written->first() != storedItem)
            asRead[written->first()].append(storedItem);
    }
    for (QByteArray &item : items) {
        const auto it = asRead.find(item);
        if (it != asRead.end() && !it->isEmpty())
            item = it->takeFirst();
    }
}

} // namespace

ApeTagIo *ApeTagIo::instance()
{
    static ApeTagIo *const io = new ApeTagIo();
    return io;
}

int ApeTagIo::tagType() const
{
    return TagType::Ape;
}

bool ApeTagIo::isPrepended() const
{
    return false;
}

TagInfo *ApeTagIo::detect(IoStream *stream, bool atStart, QObject *parent)
{
    const qint64 p = stream->pos();
    const qint64 streamSize = stream->size();
    if (atStart ? p + HeaderSize > streamSize : p < HeaderSize)
        return nullptr;
    const QByteArray block = stream->readBytesAt(atStart ? p : p - HeaderSize, HeaderSize);
    if (!block.startsWith("APETAGEX"))
        return nullptr;
    const quint32 versionField = le32(block, 8);
    if (versionField != 1000 && versionField != 2000)
        return nullptr;
    // All arithmetic in 64 bits: the fields are hostile and 32-bit sums overflow.
    const qint64 s = le32(block, 12);
    const quint32 itemCount = le32(block, 16);
    const quint32 flags = le32(block, 20);
    const bool hasHeader = flags & headerFlag;
    const bool noFooter = flags & noFooterFlag;
    const qint64 h = (hasHeader || atStart) ? HeaderSize : 0;

    qint64 offset = 0;
    qint64 dataSize = 0;
    qint64 trailer = 0;
    if (atStart && noFooter) {
        offset = p;
        dataSize = s;
    } else if (noFooter) {
        if (p < s)
            return nullptr;
        const qint64 v1 =
            stream->readBytesAt(p - s, 4).size() == 4 ? le32(stream->readBytesAt(p - s, 4), 0) : -1;
        if (s >= v1) {
            if (s < HeaderSize)
                return nullptr;
            dataSize = s - HeaderSize;
            offset = p - s - h;
        } else {
            if (p < s + HeaderSize)
                return nullptr;
            const qint64 v2 = le32(stream->readBytesAt(p - HeaderSize - s, 4), 0);
            if (s < v2)
                return nullptr;
            dataSize = s;
            offset = p - HeaderSize - s - h;
        }
        trailer = HeaderSize;
    } else {
        if (s < HeaderSize)
            return nullptr;
        dataSize = s - HeaderSize;
        trailer = HeaderSize;
        offset = atStart ? p : p - s - h;
    }
    const qint64 total = trailer + dataSize + h;
    // The whole tag must lie inside the stream before anything is read or allocated.
    if (offset < 0 || offset + total > streamSize || total > INT_MAX)
        return nullptr;
    // A tag at the start is measured from its header, so the footer it announces must stand
    // where the header says: bytes that merely look like a header or a footer (a stray block
    // in the audio, which a grown file can suddenly hold whole) are no tag.
    if (atStart && !noFooter && !stream->readBytesAt(offset + total - HeaderSize, 8).startsWith("APETAGEX"))
        return nullptr;

    auto *info = new TagInfo(parent);
    info->values.insert(TagInfo::TagTypeKey, int(TagType::Ape));
    info->values.insert(TagInfo::RawDataKey, stream->readBytesAt(offset, total));
    info->values.insert(TagInfo::OffsetKey, offset);
    info->values.insert(TagInfo::SizeKey, int(total));
    info->values.insert(TagInfo::DataOffsetKey, offset + h);
    info->values.insert(TagInfo::DataSizeKey, int(dataSize));
    info->values.insert(TagInfo::PrependedKey, atStart);
    info->values.insert(TagInfo::VersionKey, versionField == 1000 ? 1 : 2);
    info->values.insert(HeaderPresentKey, hasHeader || atStart);
    info->values.insert(FooterPresentKey, !noFooter || !atStart);
    info->values.insert(ItemCountKey, qint64(itemCount));
    stream->seek(offset + total);
    return info;
}

AudioTag *ApeTagIo::read(IoStream *stream, TagInfo *info, const TaggingSettings *, QObject *parent)
{
    if (!info || info->values.value(TagInfo::TagTypeKey).toInt() != TagType::Ape)
        throw Exception(NoApeTagInfo, {stream->displayName()});
    QObject local;
    auto *tag = new AudioTag(&local);
    tag->setTagInfo(info);
    ReadState state{stream, tag, &local, {}, new VolumeAdjustmentTagItem(&local), {}};

    const qint64 end = info->values.value(TagInfo::DataOffsetKey).toLongLong()
        + info->values.value(TagInfo::DataSizeKey).toLongLong();
    // An item that runs past the tag's end leaves it and those behind it unread: the items
    // before it are read, and the damage is noted.
    bool cut = false;
    const auto pastEnd = [&](qint64 at) {
        ReadDamage::note(ItemPastEnd, {stream->displayName(), at});
        cut = true;
    };
    qint64 itemsHeld = 0;
    while (stream->pos() < end) {
        const qint64 at = stream->pos();
        if (end - at < 9) {
            pastEnd(at);
            break;
        }
        const qint64 size = stream->readUInt32(false);
        const quint32 flags = stream->readUInt32(false);
        // The key ends at its zero byte, and never beyond the tag's items.
        const qint64 keyRoom = end - stream->pos();
        const QString key =
            stream->readText(Latin1TextCodec::instance(), TextLengthPrefix::None, -1, int(keyRoom), true);
        const QString normalisedKey = alphanumericKey(key);
        const qint64 start = stream->pos();
        if (size > end - start) {
            pastEnd(at);
            break;
        }
        ++itemsHeld;
        if (size == 0)
            continue;
        const qint64 itemEnd = start + size;
        const int contentType = int(flags >> 1) & 3;
        try {
            if (contentType == Binary) {
                mapBinaryValue(state, normalisedKey, key, itemEnd);
            } else if (contentType == Text || contentType == Link) {
                readTextValues(state, normalisedKey, key, contentType, itemEnd);
            }
        } catch (const Exception &) {
            stream->seek(start);
            tag->addItem(new UnknownApeDataTagItem(key, stream->readBytes(size), &local));
        }
        stream->seek(itemEnd);
    }
    // Items the count names that the tag's bytes do not hold were lost on the way (a writer
    // that stopped, a tag cut and patched): the tag is not whole.
    const qint64 counted = info->values.value(ItemCountKey, qint64(0)).toLongLong();
    if (!cut && counted > itemsHeld)
        ReadDamage::note(ItemCountPastItems, {stream->displayName(), counted, itemsHeld});

    addGatheredItems(state);
    // An artist may stand under "Artist" and again under "Artists".
    Id3v2TagIo::removeRepeatedArtists(tag);
    tag->setParent(parent);
    return tag;
}

QHash<QString, QStringList> ApeTagIo::replayGainTexts(const QByteArray &raw)
{
    QHash<QString, QStringList> texts;
    for (const StoredItem &item : storedTextItems(raw)) {
        const QString key = alphanumericKey(item.key);
        if (item.contentType == Text && key.startsWith(QLatin1String("replaygain")) && !texts.contains(key))
            texts.insert(key, item.values);
    }
    return texts;
}

void ApeTagIo::render(IoStream *out, const AudioTag *tag, const TaggingSettings *settings)
{
    renderReplacing(out, tag, settings, nullptr);
}

void ApeTagIo::renderReplacing(IoStream *out, const AudioTag *tag, const TaggingSettings *settings,
                               const TagInfo *replacedInfo)
{
    const bool multiArtistsInExtraField =
        (settings ? settings : &TaggingSettings::defaults())->multiArtistsInExtraField;
    // A number or date nobody changed holds what this tag held of it.
    QObject local;
    tag = UnchangedFields::withHeldNumbers(tag, TagType::Ape, &local);
    QList<QByteArray> items;
    // A value goes under the key the replaced tag held it under ("Disc", "Publisher", its spelling).
    const QList<StoredItem> replaced = storedTextItems(settings ? settings->replacedTag : QByteArray());
    // The texts of the tags the file held before, for the values an undo gave back after a save.
    const QList<QList<StoredItem>> earlier = earlierItems(settings);
    const StoredFieldNames stored = storedNames(replaced, earlier);
    QStringList binaryKeys = storedBinaryKeys(replaced);
    // A key an item kept as its bytes goes back under is no other item's.
    for (const TagItem *item : tag->items(TagItemType::UnknownApeData))
        binaryKeys.removeAll(static_cast<const UnknownApeDataTagItem *>(item)->name);
    const QMap<int, QList<TagItem *>> byType = tag->itemsByType();
    for (auto it = byType.cbegin(); it != byType.cend(); ++it) {
        try {
            renderType(items, out, tag, multiArtistsInExtraField, stored, binaryKeys, it.key(), it.value());
        } catch (const Exception &e) {
            // This type is dropped from here on; the others are still written. A link to a
            // picture that could not be written stops the save instead.
            if (e.code == ArtworkLinkNotWrittenTextId)
                throw;
        }
    }
    // The replaced tag's blanks and forms first, then those of the tags the file held before,
    // newest first: a value an undo gave back after a save is written as it was read.
    putBackBlankValues(items, replaced);
    for (const QList<StoredItem> &version : earlier)
        putBackBlankValues(items, version);
    QList<QByteArray> storedItems = storedItemBytes(replacedInfo);
    for (const QList<StoredItem> &version : earlier) {
        for (const StoredItem &item : version)
            renderTextItem(storedItems, item.key, item.values, false);
    }
    keepStoredForms(items, out, storedItems, stored);
    if (settings) {
        // Of the replaced text items, those a later write can use: not those it makes again
        // as they are (read alone and written with no stored names: same key spelling, same
        // texts, no blank among them).
        QList<std::pair<QString, QString>> texts;
        for (const StoredItem &item : replaced) {
            if (item.contentType != Text)
                continue;
            QList<QByteArray> bytes;
            renderTextItem(bytes, item.key, item.values, false);
            if (bytes.size() == 1 && writtenAlone(bytes.first(), out, StoredFieldNames(), false) == bytes)
                continue;
            for (const QString &value : item.values)
                texts.append({item.key, value});
        }
        settings->reportReplacedTexts(tagName(), texts);
    }
    // Short items first; items of equal length keep their order.
    std::stable_sort(items.begin(), items.end(),
                     [](const QByteArray &a, const QByteArray &b) { return a.size() < b.size(); });
    qint64 itemBytes = 0;
    for (const QByteArray &item : std::as_const(items))
        itemBytes += item.size();
    const quint32 tagSize = quint32(itemBytes + HeaderSize);
    out->writeBytes(headerBlock(tagSize, quint32(items.size()), 0xA0000000u));
    for (const QByteArray &item : std::as_const(items))
        out->writeBytes(item);
    out->writeBytes(headerBlock(tagSize, quint32(items.size()), headerFlag));
}

QList<int> ApeTagIo::supportedItemTypes() const
{
    static const QList<int> types = [] {
        QList<int> list;
        for (const ApeKeyRow &row : ApeKeyTable::rows())
            list.append(row.itemType);
        std::sort(list.begin(), list.end());
        return list;
    }();
    return types;
}

void ApeTagIo::renderItem(QList<QByteArray> &items, const QString &key, const QByteArray &value,
                          int contentType)
{
    if (contentType < Text || contentType > Link)
        throw Exception(BadContentType, {contentType});
    QByteArray item(8, '\0');
    qToLittleEndian<quint32>(quint32(value.size()), item.data());
    qToLittleEndian<quint32>(0x80000000u | quint32(contentType * 2), item.data() + 4);
    item += key.toLatin1();
    item += '\0';
    item += value;
    items.append(item);
}

void ApeTagIo::renderTextItem(QList<QByteArray> &items, const QString &key, const QStringList &texts,
                              bool link)
{
    if (texts.isEmpty())
        return;
    QByteArray value;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            value += '\0';
        // Values keep one line end form whatever the platform. Our encoder, unlike Qt's,
        // writes a lone surrogate read from the tag back as the bytes it came from.
        const QString text = convertLineEndings(texts[i], LineEnding::CrLf);
        QByteArray bytes = Utf8TextCodec::instance()->encodeOrEmpty(text);
        // The reader guesses each value's encoding, and a short value with control characters
        // can pass for UTF-16; a byte order mark settles it, as it did where such a value was read.
        if (!TextCodec::guessReadsBack(bytes, text))
            bytes.prepend("\xEF\xBB\xBF");
        value += bytes;
    }
    renderItem(items, key, value, link ? Link : Text);
}

void ApeTagIo::renderSingleText(QList<QByteArray> &items, const QString &key, const QString &text, bool link)
{
    renderTextItem(items, key, QStringList{text}, link);
}

void ApeTagIo::renderItemList(QList<QByteArray> &items, const QString &key, const QList<TagItem *> &tagItems)
{
    if (tagItems.isEmpty())
        return;
    QStringList texts;
    for (const TagItem *item : tagItems)
        texts.append(textForm(item));
    const int firstType = tagItems.first()->type();
    renderTextItem(items, key, texts,
                   firstType == TagItemType::Artwork || firstType == TagItemType::UserDefinedLink);
}
