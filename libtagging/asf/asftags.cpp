// AsfStreamIo: the attribute objects of the header read into one tag, and the attribute
// lists that the writer fills.

#include "libcore/io/iostream.h"
#include "libcore/locale/localetables.h"
#include "libcore/log/exception.h"
#include "libtagging/asf/asfcontentdescription.h"
#include "libtagging/asf/asfobject.h"
#include "libtagging/asf/asfstreamio.h"
#include "libtagging/asf/asftext.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/commenttagitem.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/readdamage.h"
#include "libtagging/model/unknownasfdatatagitem.h"
#include "libtagging/model/unknownasfstringtagitem.h"

#include <QtEndian>

namespace {

// Attribute records of a Metadata or Metadata Library Object.
void readRecords(IoStream *stream, const AsfObject *object, AudioTag *tag)
{
    IoStream data(object->data, QIODevice::ReadOnly);
    data.setName(stream->name());
    const int count = data.readUInt16(false);
    for (int i = 0; i < count; ++i)
        AsfStreamIo::readAttribute(stream, AsfStreamIo::readRecord(&data), tag);
}

// Descriptors of an Extended Content Description Object.
void readDescriptors(IoStream *stream, const AsfObject *object, AudioTag *tag)
{
    IoStream data(object->data, QIODevice::ReadOnly);
    data.setName(stream->name());
    const int count = data.readUInt16(false);
    for (int i = 0; i < count; ++i)
        AsfStreamIo::readAttribute(stream, AsfStreamIo::readDescriptor(&data), tag);
}

void addIfNotBlank(AudioTag *tag, TagItem *item, const QString &text)
{
    if (text.trimmed().isEmpty())
        delete item;
    else
        tag->addItem(item);
}

void readContentDescription(IoStream *stream, const AsfObject *object, AudioTag *tag)
{
    using namespace AsfContentDescription;
    const QStringList texts = read(object->data, stream);
    addIfNotBlank(tag, new TitleTagItem(texts[Title]), texts[Title]);
    addIfNotBlank(tag, new ArtistTagItem(texts[Author]), texts[Author]);
    addIfNotBlank(tag, new CopyrightTagItem(texts[Copyright]), texts[Copyright]);
    addIfNotBlank(
        tag, new CommentTagItem(texts[Description], QString(), languageByQLocaleLanguage(QLocale::English)),
        texts[Description]);
    // No item type stands for the rating text; kept as it was read, it is written back there.
    addIfNotBlank(tag, new UnknownAsfStringTagItem(fieldName(Rating), texts[Rating], 0, 0), texts[Rating]);
}

void readContentBranding(IoStream *stream, const AsfObject *object, AudioTag *tag)
{
    IoStream data(object->data, QIODevice::ReadOnly);
    data.setName(stream->name());
    data.readUInt32(false); // banner image type
    const quint32 bannerSize = data.readUInt32(false);
    if (bannerSize != 0)
        tag->addItem(new ArtworkTagItem(CodedImage(data.readBytes(bannerSize)), 6, QString()));
    data.readBytes(data.readUInt32(false)); // banner image URL
    tag->addItem(new CopyrightTagItem(data.readText(nullptr, TextLengthPrefix::UInt32Le)));
}

} // namespace

AsfAttribute AsfStreamIo::readRecord(IoStream *data)
{
    AsfAttribute attribute;
    attribute.languageIndex = data->readUInt16(false);
    attribute.streamNumber = data->readUInt16(false);
    const int nameLength = data->readUInt16(false);
    attribute.valueType = data->readUInt16(false);
    const quint32 valueLength = data->readUInt32(false);
    attribute.name = AsfText::decode(data->readBytes(nameLength));
    attribute.value = data->readBytes(valueLength);
    return attribute;
}

AsfAttribute AsfStreamIo::readDescriptor(IoStream *data)
{
    AsfAttribute attribute;
    attribute.name = AsfText::decode(data->readBytes(data->readUInt16(false)));
    attribute.valueType = data->readUInt16(false);
    attribute.value = data->readBytes(data->readUInt16(false));
    return attribute;
}

QList<AudioTag *> AsfStreamIo::readTags(IoStream *stream, const QList<int> &tagTypes, const TaggingSettings *,
                                        QObject *parent)
{
    if (!tagTypes.isEmpty() && !tagTypes.contains(TagType::Asf))
        return {};

    QObject local;
    auto *tag = new AudioTag(&local);
    // A container behind loose tags begins at the stream's position.
    const QList<AsfObject *> objects = parseFile(stream, &local);
    checkHeader(stream, objects);

    const QList<AsfObject *> metadata = AsfObject::findAll(objects, AsfObject::metadataGuid());
    const QList<AsfObject *> library = AsfObject::findAll(objects, AsfObject::metadataLibraryGuid());
    const QList<AsfObject *> extended =
        AsfObject::findAll(objects, AsfObject::extendedContentDescriptionGuid());
    const QList<AsfObject *> content = AsfObject::findAll(objects, AsfObject::contentDescriptionGuid());
    const QList<AsfObject *> branding = AsfObject::findAll(objects, AsfObject::contentBrandingGuid());

    // The Content Description values come first, then the descriptors before the records:
    // writers put the first value of a name into a descriptor and its further values into
    // records, so the values keep their order. A value of a name stands beside the values of
    // the other objects, whatever its spelling: a "title" descriptor beside the description's
    // title is a second title, shown and kept.
    // An object whose lengths run past its data gives the values before the damage.
    const auto readEach = [&](const QList<AsfObject *> &objects,
                              void (*read)(IoStream *, const AsfObject *, AudioTag *)) {
        for (const AsfObject *object : objects) {
            try {
                read(stream, object, tag);
            } catch (const Exception &) {
                ReadDamage::note(AsfObject::ObjectCutShort, {stream->displayName(), object->offset});
            }
        }
    };
    readEach(content, readContentDescription);
    readEach(extended, readDescriptors);
    readEach(metadata, readRecords);
    readEach(library, readRecords);
    readEach(branding, readContentBranding);

    if (tag->itemList().isEmpty())
        return {};

    auto *info = new TagInfo;
    qint64 offset = -1;
    qint64 size = 0;
    for (const QList<AsfObject *> &group : {metadata, library, extended, content, branding}) {
        for (const AsfObject *object : group) {
            offset = offset < 0 ? object->offset : qMin(offset, object->offset);
            size += object->size;
        }
    }
    // No raw bytes: the writer builds the objects from the items, and a copy of them kept with
    // the file would hold every picture in them.
    info->values.insert(TagInfo::TagTypeKey, int(TagType::Asf));
    info->values.insert(TagInfo::OffsetKey, offset);
    info->values.insert(TagInfo::SizeKey, int(size));
    const QList<AsfObject *> data = AsfObject::findAll(objects, AsfObject::dataGuid());
    if (!data.isEmpty())
        info->values.insert(TagInfo::PrependedKey, offset < data.first()->offset);
    tag->setTagInfo(info);
    tag->setParent(parent);
    return {tag};
}

void AsfStreamIo::addStringAttributes(const QStringList &texts, const QString &name,
                                      QList<QByteArray> &descriptors, QList<QByteArray> &libraryRecords)
{
    for (const QString &text : texts)
        addAttribute({name, AsfText::encode(text), AsfAttributeType::UnicodeString, 0, 0}, descriptors,
                     libraryRecords);
}

void AsfStreamIo::addUnknownAttributes(const QList<TagItem *> &items, QList<QByteArray> &descriptors,
                                       QList<QByteArray> &libraryRecords)
{
    for (const TagItem *item : items) {
        AsfAttribute attribute;
        if (const auto *text = dynamic_cast<const UnknownAsfStringTagItem *>(item)) {
            attribute = {text->name, AsfText::encode(text->value), AsfAttributeType::UnicodeString,
                         text->number1, text->number2};
        } else if (const auto *data = dynamic_cast<const UnknownAsfDataTagItem *>(item)) {
            attribute = {data->name, data->data, data->asfDataType, data->number1, data->number2};
        } else {
            continue;
        }
        if (attribute.value.isEmpty())
            continue;
        addAttribute(attribute, descriptors, libraryRecords);
    }
}

QList<int> AsfStreamIo::supportedItemTypes() const
{
    // Every item type but those that ASF attributes have no place for.
    static const QList<int> types = [] {
        using namespace TagItemType;
        const QList<int> unsupported{Description,
                                     EncapsulatedObject,
                                     EventTiming,
                                     FileIdentifier,
                                     FileOwner,
                                     FileType,
                                     GaplessPlayback,
                                     InvolvedPeopleList,
                                     IsClassicalMusic,
                                     IsPodcast,
                                     Movement,
                                     MovementCount,
                                     MovementNumber,
                                     PaymentWebsiteUrl,
                                     PhonographicCopyright,
                                     PlayCount,
                                     PodcastCategory,
                                     PodcastGuid,
                                     PodcastKeywords,
                                     PodcastUrl,
                                     Private,
                                     RadioStationWebsiteUrl,
                                     RecordingDate,
                                     RecordingLocation,
                                     RecordLabelWebsiteUrl,
                                     TaggingDate,
                                     UnknownApeData,
                                     UnknownId3v2Data,
                                     UnknownId3v2String,
                                     UnknownLyrics3String,
                                     UnknownMatroskaData,
                                     UnknownMp4Data,
                                     UnknownMp4String,
                                     UnknownRiffData,
                                     UnknownRiffString};
        QList<int> list;
        for (int type = 0; type < Count; ++type) {
            if (!unsupported.contains(type))
                list.append(type);
        }
        return list;
    }();
    return types;
}
