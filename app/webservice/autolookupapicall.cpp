/*
 * Builds the XML request for one album group in the constructor and later writes the reply into
 * the tags of the selected files. The constructor adds the group's values first, then those of
 * each file, and remembers which artwork each sent key stands for. After execute, downloadImages
 * and then applyResults read the reply, both through replyFileElements, which refuses a wrong
 * count of files. An element belongs to a file by position alone, so the group's files must keep
 * their number and order from construction until the results are applied.
 */
#include "app/webservice/autolookupapicall.h"

#include "app/identification/idartistname.h"
#include "app/identification/idaudiofile.h"
#include "app/identification/idaudiofilegroup.h"
#include "app/identification/idsegment.h"
#include "app/operations/modelupdateoperation.h"
#include "app/webservice/dbalbumimage.h"
#include "app/webservice/lookupresults.h"
#include "app/webservice/replyreading.h"
#include "libcore/text/counttext.h"
#include "libcore/log/exception.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/util/checksum.h"
#include "libcore/util/partialdatetime.h"
#include "libcore/xml/xmlutil.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/musicbrainzidentifier.h"

namespace {

using namespace TagItemType;

const AudioTag *combinedTag(const IdAudioFile *file)
{
    // Null when the file has no audio file; callers then go on as for a file without tag values.
    return file->audioFile() ? file->audioFile()->combinedTag() : nullptr;
}

// The lookup image type of an artwork picture type; 8 for the types the service has none of.
int lookupImageType(int pictureType)
{
    switch (pictureType) {
    case 3:
        return 1;
    case 4:
        return 2;
    case 5:
        return 3;
    case 6:
        return 4;
    default:
        return 8;
    }
}

bool isBlank(const QVariantList &values)
{
    // An empty list counts as blank too, since all_of holds when there is nothing to test.
    return std::all_of(values.cbegin(), values.cend(),
                       [](const QVariant &v) { return v.toString().trimmed().isEmpty(); });
}

} // namespace

QString artworkImageKey(const ArtworkTagItem *artwork)
{
    // When reading the picture throws, bytes stays empty and the key holds the checksum of no
    // data, so unreadable artworks of the same picture type share one key.
    QByteArray bytes;
    try {
        bytes = artwork->image().bytes();
    } catch (const Exception &) {
        // Logged where it was found; the key still tells the picture type.
    }
    // The checksum is padded with zeros to eight hex digits: 0x2c17 with picture type 3 gives
    // "00002c17.3".
    return QStringLiteral("%1.%2").arg(crc32(bytes), 8, 16, QLatin1Char('0')).arg(artwork->pictureType);
}

const QList<int> &AutoLookupApiCall::fileItemTypes()
{
    // This one list drives both directions: the constructor sends these types for each file, and
    // applyResults passes them on when it writes the reply to a tag. Adding a type here therefore
    // changes the request and what happens to the tags.
    static const QList<int> types{
        Artist,
        ArtistSortName,
        Album,
        AlbumSortName,
        Title,
        TrackNumber,
        TrackCount,
        DiscNumber,
        DiscCount,
        ReleaseDate,
        Fingerprint,
        PlayDuration,
        RecordingMbid,
        AlbumArtist,
        AlbumArtistMbid,
        AlbumArtistSortName,
        AlbumMbid,
        AlbumWebsiteUrl,
        AlbumWikipediaUrl,
        AmazonAsin,
        Artwork,
        Barcode,
        CatalogNumber,
        Genre,
        Grouping,
        RecordLabel,
        RecordLabelWebsiteUrl,
        ReleaseCountry,
        ReleaseGroupMbid,
        ReleaseStatus,
        ReleaseType,
        DiscIdMusicBrainz,
        DiscSubtitle,
        PartOfCompilation,
    };
    return types;
}

QList<int> AutoLookupApiCall::groupItemTypes(int groupType)
{
    // A type left out here has no group value to refer to, so each file sends its own: with
    // VariousArtistsAlbum that holds for the artists, with an unlisted group type for everything.
    switch (groupType) {
    case IdAudioFileGroup::OneArtistAlbum:
        return {Artist, ArtistSortName, Album, AlbumSortName};
    case IdAudioFileGroup::VariousArtistsAlbum:
        return {Album, AlbumSortName};
    default:
        return {};
    }
}

AutoLookupApiCall::AutoLookupApiCall(IdAudioFileGroup *group,
                                     const QMap<IdAudioFile *, IdFingerprintResult> &fingerprints,
                                     QObject *parent)
    : MetadataApiCall(QStringLiteral("677aff2d"), parent),
      m_group(group),
      m_fingerprints(fingerprints)
{
    // Covers the files that are not selected as well, because their artwork is also sent. When two
    // artworks have the same key, insert replaces the earlier one, so the key leads to the last
    // one found. The map only points to the artworks and does not own them.
    for (const IdAudioFile *file : m_group->files) {
        if (const AudioTag *tag = combinedTag(file)) {
            for (TagItem *item : tag->items(ArtworkTagItem::Type)) {
                auto *artwork = static_cast<ArtworkTagItem *>(item);
                m_sentArtwork.insert(artworkImageKey(artwork), artwork);
            }
        }
    }
    addSetting(QStringLiteral("por"),
               SettingsStore::value(QStringLiteral("identification/preferOriginalReleases")));

    QDomElement g = appendXmlElement(requestData(), QStringLiteral("g"));
    g.setAttribute(QStringLiteral("t"), QString::number(m_group->type));
    const QList<int> groupTypes = groupItemTypes(m_group->type);
    // Keeps what was written for the group, so that the loop over the files can compare each
    // file's values with it.
    QMap<int, QVariantList> groupValueMap;
    for (const int type : groupTypes) {
        groupValueMap.insert(type, groupValues(type));
        addImageElement(g, type, groupValueMap.value(type));
    }
    for (IdAudioFile *file : m_group->files) {
        QDomElement f = appendXmlElement(g, QStringLiteral("f"));
        // Files that are not selected are sent too, marked "0". The reply is expected to hold an
        // element for each of them, which keeps its positions in step with m_group->files.
        f.setAttribute(QStringLiteral("m"),
                       m_group->selectedFiles.contains(file) ? QStringLiteral("1") : QStringLiteral("0"));
        for (const int type : fileItemTypes()) {
            const QVariantList values = fileValues(file, type);
            if (values.isEmpty())
                continue;
            // "x" says "the group's value"; it can only stand for a group value that was sent.
            const auto groupValue = groupValueMap.constFind(type);
            // With the group album "Blue", a file whose album is "Blue" gets the short element,
            // while one with "Blue (Live)" sends its own text. A blank value is written out even
            // when it equals the group's.
            if (groupValue != groupValueMap.cend() && *groupValue == values && !isBlank(values))
                addItemTypeElement(f, type);
            else
                addImageElement(f, type, values);
        }
    }
}

QVariantList AutoLookupApiCall::groupValues(int itemType) const
{
    // Has to handle each type that groupItemTypes can return; one missing here would be written
    // for the group with an empty list. The group holds a single album text, which serves as album
    // and as album sort name.
    switch (itemType) {
    case Artist:
        return {m_group->artist.toString(false)};
    case ArtistSortName:
        return {m_group->artist.toString(true)};
    case Album:
    case AlbumSortName:
        return {m_group->album};
    default:
        return {};
    }
}

QVariantList AutoLookupApiCall::fileValues(IdAudioFile *file, int itemType) const
{
    // The sources are tried in a fixed order: identification field, fingerprint run, tag. A type
    // that has an identification field ends in this block: when the field is invalid or its text
    // empty, the result is an empty list, and the tag is not asked instead.
    const int field = identificationFieldByItemType().value(itemType, IdField::None);
    if (field != IdField::None) {
        const QVariant value = file->value(field);
        if (!value.isValid())
            return {};
        // The value becomes a string whatever its type, so that the constructor can compare it
        // with the group's values, which are strings as well.
        QString text;
        if (itemType == Artist || itemType == ArtistSortName)
            text = IdArtistName::fromVariant(value).toString(itemType == ArtistSortName);
        else if (value.metaType() == QMetaType::fromType<PartialDateTime>())
            text = value.value<PartialDateTime>().toString(PartialDateTime::storageFormat());
        else
            text = value.toString();
        return text.isEmpty() ? QVariantList() : QVariantList{text};
    }
    if (itemType == Fingerprint || itemType == PlayDuration) {
        // Only a run that gave both stands for the file; otherwise the tag's own values go.
        const auto result = m_fingerprints.constFind(file);
        if (result != m_fingerprints.cend() && result->isComplete())
            return {itemType == Fingerprint ? QVariant(result->fingerprint) : QVariant(result->durationMs)};
    }
    const AudioTag *tag = combinedTag(file);
    if (!tag)
        return {};
    QVariantList values;
    if (itemType == ArtworkTagItem::Type) {
        for (const TagItem *item : tag->items(itemType)) {
            const auto *artwork = static_cast<const ArtworkTagItem *>(item);
            DbAlbumImage image(lookupImageType(artwork->pictureType), QString(), artwork->description);
            DbAlbumImageVariant variant;
            // The same key was stored in m_sentArtwork by the constructor, so requestArtwork can
            // find this artwork again from the key alone.
            variant.key = artworkImageKey(artwork);
            variant.width = artwork->image().width;
            variant.height = artwork->image().height;
            image.variants.append(variant);
            values.append(QVariant::fromValue(image));
        }
        return values;
    }
    // The file keeps an identifier as it was written; the service knows it bare.
    const bool identifier = MusicBrainzIdentifier::isBracedType(itemType) || itemType == DiscIdMusicBrainz;
    for (const QString &text : tag->itemTexts(itemType, QStringLiteral("[data]")))
        values.append(identifier ? MusicBrainzIdentifier::bare(itemType, text) : text);
    return values;
}

void AutoLookupApiCall::execute(CombinedProgressObject *progress)
{
    send(progress, TimeoutMs);
}

ArtworkTagItem *AutoLookupApiCall::requestArtwork(const QString &key) const
{
    // Gives null for a key that the request did not contain.
    return m_sentArtwork.value(key);
}

QList<QDomElement> AutoLookupApiCall::replyFileElements() const
{
    const QDomElement g = replyData().firstChildElement(QStringLiteral("g"));
    const QList<QDomElement> fileElements = childXmlElements(g, QStringLiteral("f"));
    // With another count there is no telling which element belongs to which file, so nothing of
    // the reply is used. The singular or plural text is picked by the number of files asked about.
    if (fileElements.size() != m_group->files.size())
        throw Exception(
            countTextId(m_group->files.size(), AutoLookupFileCountOneTextId, AutoLookupFileCountTextId),
            {fileElements.size(), m_group->files.size()});
    return fileElements;
}

void AutoLookupApiCall::downloadImages(const ProgressObject *cancel)
{
    const QList<QDomElement> fileElements = replyFileElements();
    // The group's element is included whatever is selected, because applyResults hands its data to
    // each selected file. Elements of files that are not selected are left out, as applyResults
    // skips them.
    QList<QDomElement> elements{replyData().firstChildElement(QStringLiteral("g"))};
    for (qsizetype i = 0; i < fileElements.size(); ++i) {
        if (m_group->selectedFiles.contains(m_group->files.at(i)))
            elements.append(fileElements.at(i));
    }
    // The class name is needed: this method hides the base class's method of the same name.
    MetadataApiCall::downloadImages(elements, cancel);
}

void AutoLookupApiCall::applyResults(ModelUpdateOperation *operation, bool imagesAllowed)
{
    const QDomElement g = replyData().firstChildElement(QStringLiteral("g"));
    // Has to come before the first workingTag call, so that a wrong count throws while the
    // operation is still untouched.
    const QList<QDomElement> fileElements = replyFileElements();
    // Declared before groupItems and so destroyed after it. Objects parented to it live until the
    // last file has been written and are deleted with it.
    QObject owner;
    const LookupResultMap groupItems = readAlbumData(this, g, imagesAllowed, &owner);
    for (qsizetype i = 0; i < fileElements.size(); ++i) {
        // The index counts all files of the group, selected or not; filtering the files beforehand
        // would shift the elements against them.
        IdAudioFile *file = m_group->files.at(i);
        if (!m_group->selectedFiles.contains(file))
            continue;
        // The per-file values go whatever the reply holds for them; a date of the reply is
        // first compared with the one the tag holds, which a coarser form of it does not replace.
        applyResultToTag(this, fileElements.at(i), groupItems, imagesAllowed,
                         operation->workingTag(file->audioFile()), fileItemTypes());
    }
}
