// AsfStreamIo: the Header Object rebuilt with the attributes of a tag and written over the
// old one at the start of the file.

#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libcore/text/stringutils.h"
#include "libtagging/asf/asfattributetable.h"
#include "libtagging/asf/asfcontentdescription.h"
#include "libtagging/asf/asfobject.h"
#include "libtagging/asf/asfstreamio.h"
#include "libtagging/asf/asftext.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/padding.h"
#include "libtagging/model/storedfieldnames.h"
#include "libtagging/model/taggingsettings.h"
#include "libtagging/model/unchangedfields.h"

#include <QHash>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

using namespace TagItemType;

// The attributes of one item type, following its row of the mapping table.
// artistsName: the artists' attribute as the header a write replaces spelt it, empty when it
// held none.
void addTypeAttributes(const AudioTag *tag, const TaggingSettings *settings, int itemType,
                       const QList<TagItem *> &items, const QString &artistsName,
                       QList<QByteArray> &descriptors, QList<QByteArray> &libraryRecords)
{
    if (itemType == UnknownAsfString || itemType == UnknownAsfData) {
        AsfStreamIo::addUnknownAttributes(items, descriptors, libraryRecords);
        return;
    }
    const AsfAttributeRow *row = AsfAttributeTable::rowForItemType(itemType);
    if (!row)
        return;
    const bool separateCounts = settings->asf.writeCountSeparately;
    switch (row->rule) {
    case AsfWriteRule::Artists: {
        const AudioTag::ArtistFields fields =
            tag->artistFields(settings->multiArtistsInExtraField, !artistsName.isEmpty());
        AsfStreamIo::addItemAttributes(fields.artist, row->written.at(0).name, descriptors, libraryRecords);
        AsfStreamIo::addItemAttributes(fields.artists,
                                       artistsName.isEmpty() ? row->written.at(1).name : artistsName,
                                       descriptors, libraryRecords);
        return;
    }
    case AsfWriteRule::Copyright: {
        QList<TagItem *> texts;
        QList<TagItem *> links;
        for (TagItem *item : items)
            (isUrlText(item->toString()) ? links : texts).append(item);
        AsfStreamIo::addItemAttributes(texts, row->written.at(0).name, descriptors, libraryRecords);
        AsfStreamIo::addItemAttributes(links, row->written.at(1).name, descriptors, libraryRecords);
        return;
    }
    case AsfWriteRule::NumberPair:
        if (!separateCounts) {
            const int countType = itemType == TrackNumber ? TrackCount : DiscCount;
            AsfStreamIo::addStringAttributes(tag->numberPairTexts(itemType, countType),
                                             row->written.at(0).name, descriptors, libraryRecords);
            return;
        }
        break;
    case AsfWriteRule::Count:
        if (!separateCounts)
            return;
        break;
    default:
        break;
    }
    for (const AsfAttributeName &name : row->written)
        AsfStreamIo::addItemAttributes(items, name.name, descriptors, libraryRecords, name.format);
}

// Every attribute of the header, as readers take them: the descriptors, then the metadata and
// library records; an object cut short gives the attributes before the damage.
template<typename Add>
void forEachStoredAttribute(IoStream *stream, const QList<AsfObject *> &objects, const Add &add)
{
    for (const QUuid *guid : {&AsfObject::extendedContentDescriptionGuid(), &AsfObject::metadataGuid(),
                              &AsfObject::metadataLibraryGuid()}) {
        const bool records = guid != &AsfObject::extendedContentDescriptionGuid();
        for (const AsfObject *object : AsfObject::findAll(objects, *guid)) {
            IoStream data(object->data, QIODevice::ReadOnly);
            data.setName(stream->name());
            try {
                const int count = data.readUInt16(false);
                for (int i = 0; i < count; ++i)
                    add(records ? AsfStreamIo::readRecord(&data) : AsfStreamIo::readDescriptor(&data));
            } catch (const Exception &) {
                // The attributes before the damage.
            }
        }
    }
}

// The numeric type each attribute name of the header had (the first of several), so that a
// number written as text is stored again as the number it was ("WM/TrackNumber" as a DWORD).
QHash<QString, int> storedNumberTypes(IoStream *stream, const QList<AsfObject *> &objects)
{
    QHash<QString, int> types;
    const auto add = [&types](const AsfAttribute &attribute) {
        const int type = attribute.valueType;
        if ((type == AsfAttributeType::DWord || type == AsfAttributeType::QWord || type == AsfAttributeType::Word)
            && !types.contains(attribute.name))
            types.insert(attribute.name, type);
    };
    forEachStoredAttribute(stream, objects, add);
    return types;
}

// Text attributes whose name the header held as a number, written as that number again when
// the text is one the type holds.
void keepStoredNumberTypes(IoStream *stream, const QHash<QString, int> &types, QList<QByteArray> &descriptors,
                           QList<QByteArray> &libraryRecords)
{
    if (types.isEmpty())
        return;
    QList<QByteArray> newDescriptors;
    QList<QByteArray> newRecords;
    const auto convert = [&](const QByteArray &entry, bool record) {
        IoStream data(entry, QIODevice::ReadOnly);
        data.setName(stream->name());
        AsfAttribute attribute = record ? AsfStreamIo::readRecord(&data) : AsfStreamIo::readDescriptor(&data);
        const auto type = types.constFind(attribute.name);
        if (attribute.valueType == AsfAttributeType::UnicodeString && type != types.constEnd()) {
            const QString text = AsfText::decode(attribute.value);
            const int width = *type == AsfAttributeType::Word ? 2 : *type == AsfAttributeType::DWord ? 4 : 8;
            bool ok = !text.isEmpty()
                && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
            const quint64 number = ok ? text.toULongLong(&ok) : 0;
            if (ok && (width == 8 || number < (quint64(1) << (8 * width)))) {
                QByteArray value(width, '\0');
                for (int i = 0; i < width; ++i)
                    value[i] = char((number >> (8 * i)) & 0xFF);
                attribute.valueType = *type;
                attribute.value = value;
            }
        }
        AsfStreamIo::addAttribute(attribute, newDescriptors, newRecords, record);
    };
    for (const QByteArray &entry : std::as_const(descriptors))
        convert(entry, false);
    for (const QByteArray &entry : std::as_const(libraryRecords))
        convert(entry, true);
    descriptors = newDescriptors;
    libraryRecords = newRecords;
}

// The text values of the header a write replaces, name and text in order (blank ones included):
// the content description's fields that hold bytes, then every text attribute.
QList<std::pair<QString, QString>> headerTexts(IoStream *stream, const QList<AsfObject *> &objects)
{
    QList<std::pair<QString, QString>> texts;
    for (const AsfObject *object : AsfObject::findAll(objects, AsfObject::contentDescriptionGuid())) {
        IoStream data(object->data, QIODevice::ReadOnly);
        data.setName(stream->name());
        try {
            int lengths[AsfContentDescription::FieldCount];
            for (int &length : lengths)
                length = data.readUInt16(false);
            for (int field = 0; field < AsfContentDescription::FieldCount; ++field) {
                const QByteArray bytes = data.readBytes(lengths[field]);
                if (!bytes.isEmpty())
                    texts.append({AsfContentDescription::fieldName(field), AsfText::decode(bytes)});
            }
        } catch (const Exception &) {
            // The fields before the damage.
        }
    }
    const auto add = [&texts](const AsfAttribute &attribute) {
        if (attribute.valueType == AsfAttributeType::UnicodeString)
            texts.append({attribute.name, AsfText::decode(attribute.value)});
    };
    forEachStoredAttribute(stream, objects, add);
    return texts;
}

// Calls f with the bytes of each attribute made for a write, the attribute read from them and
// whether it is a library record: the descriptors, then the records.
void forEachAttribute(IoStream *stream, const QList<QByteArray> &descriptors,
                      const QList<QByteArray> &libraryRecords,
                      const std::function<void(const QByteArray &, const AsfAttribute &, bool)> &f)
{
    for (const bool record : {false, true}) {
        for (const QByteArray &bytes : record ? libraryRecords : descriptors) {
            IoStream data(bytes, QIODevice::ReadOnly);
            data.setName(stream->name());
            f(bytes, record ? AsfStreamIo::readRecord(&data) : AsfStreamIo::readDescriptor(&data), record);
        }
    }
}

// The attributes of a write made anew from entries that each hold an attribute and whether it
// goes into the Metadata Library object.
template <typename Entry>
void rebuildAttributes(const QList<Entry> &entries, QList<QByteArray> &descriptors, QList<QByteArray> &libraryRecords)
{
    QList<QByteArray> newDescriptors;
    QList<QByteArray> newRecords;
    for (const Entry &entry : entries)
        AsfStreamIo::addAttribute(entry.attribute, newDescriptors, newRecords, entry.record);
    descriptors = newDescriptors;
    libraryRecords = newRecords;
}

// Pairs each attribute of a write with an unused one of the replaced header: first those
// written as they stood (asStored), then, among the candidates, those that read as the same
// values (sameValues), which keep() turns back into what was replaced. Whether any was.
template <typename Entry, typename Replaced, typename AsStored, typename Candidate, typename SameValues,
          typename Keep>
bool pairWithReplaced(QList<Entry> &written, const QList<Replaced> &replaced, AsStored asStored,
                      Candidate candidate, SameValues sameValues, Keep keep)
{
    QList<bool> used(replaced.size(), false);
    QList<bool> stored(written.size(), false);
    for (qsizetype w = 0; w < written.size(); ++w) {
        for (qsizetype r = 0; r < replaced.size() && !stored[w]; ++r) {
            if (!used[r] && asStored(replaced[r], written[w]))
                used[r] = stored[w] = true;
        }
    }
    bool changed = false;
    for (qsizetype w = 0; w < written.size(); ++w) {
        if (stored[w])
            continue;
        for (qsizetype r = 0; r < replaced.size(); ++r) {
            if (used[r] || !candidate(replaced[r], written[w]) || !sameValues(replaced[r], written[w]))
                continue;
            keep(replaced[r], written[w]);
            used[r] = true;
            changed = true;
            break;
        }
    }
    return changed;
}

// An attribute made for a write, whether it goes into the Metadata Library object, and its text
// (null for a value of another type).
struct WrittenText {
    AsfAttribute attribute;
    bool record;
    QString text;
};

// Pairs the texts made for a write with those of the replaced header (pairWithReplaced): those
// written as they stood first, then the candidates that hold the same values, which keep()
// changes; the attributes are made anew where any was.
template<typename Candidate, typename SameValues, typename Keep>
void pairTextsWithReplaced(IoStream *stream, const QList<std::pair<QString, QString>> &replaced,
                           QList<QByteArray> &descriptors, QList<QByteArray> &libraryRecords,
                           Candidate candidate, SameValues sameValues, Keep keep)
{
    QList<WrittenText> written;
    forEachAttribute(stream, descriptors, libraryRecords,
                     [&written](const QByteArray &, const AsfAttribute &attribute, bool record) {
                         written.append({attribute, record,
                                         attribute.valueType == AsfAttributeType::UnicodeString
                                             ? AsfText::decode(attribute.value)
                                             : QString()});
                     });
    using Text = std::pair<QString, QString>;
    const auto isText = [](const WrittenText &entry) {
        return entry.attribute.valueType == AsfAttributeType::UnicodeString;
    };
    const bool changed = pairWithReplaced(
        written, replaced,
        [&](const Text &old, const WrittenText &entry) {
            return isText(entry) && old.first == entry.attribute.name && old.second == entry.text;
        },
        [&](const Text &old, const WrittenText &entry) { return isText(entry) && candidate(old, entry); },
        sameValues, keep);
    if (changed)
        rebuildAttributes(written, descriptors, libraryRecords);
}

// The attributes made for a write, each text that reads as the same values as a text of its
// name in the replaced header taking that text: an unchanged value keeps the text it was read
// in ("01/12" where the write makes "1/12"). Texts written as they stood keep theirs first.
// otherSpellings: the texts of the other spellings of a name instead, whose spelling the text
// takes back ("title" beside the content description's "Title"), with the object it goes to.
void keepReadTexts(IoStream *stream, const QList<std::pair<QString, QString>> &replaced,
                   QList<QByteArray> &descriptors, QList<QByteArray> &libraryRecords, bool otherSpellings)
{
    using Text = std::pair<QString, QString>;
    const auto itemsOf = [stream](const QString &name, const QString &text, AudioTag *tag) {
        const AsfAttribute attribute{name, AsfText::encode(text), AsfAttributeType::UnicodeString, 0, 0};
        AsfStreamIo::readAttribute(stream, attribute, tag);
        return tag->itemList();
    };
    pairTextsWithReplaced(
        stream, replaced, descriptors, libraryRecords,
        [otherSpellings](const Text &old, const WrittenText &entry) {
            if (!otherSpellings)
                return old.first == entry.attribute.name;
            return old.first != entry.attribute.name
                && alphanumericKey(old.first) == alphanumericKey(entry.attribute.name);
        },
        [&](const Text &old, const WrittenText &entry) {
            AudioTag oldTag;
            AudioTag nowTag;
            const QList<TagItem *> oldItems = itemsOf(old.first, old.second, &oldTag);
            return !oldItems.isEmpty()
                && TagItem::listsEqual(oldItems, itemsOf(entry.attribute.name, entry.text, &nowTag));
        },
        [](const Text &old, WrittenText &entry) {
            entry.attribute.name = old.first;
            entry.attribute.value = AsfText::encode(old.second);
        });
}

// An attribute made for a write, and whether it goes into the Metadata Library object.
struct WrittenAttribute {
    AsfAttribute attribute;
    bool record;
};

QList<WrittenAttribute> writtenAttributes(IoStream *stream, const QList<QByteArray> &descriptors,
                                          const QList<QByteArray> &libraryRecords)
{
    QList<WrittenAttribute> written;
    forEachAttribute(stream, descriptors, libraryRecords,
                     [&written](const QByteArray &, const AsfAttribute &attribute, bool record) {
                         written.append({attribute, record});
                     });
    return written;
}

// Every attribute of the header a write replaces, as stored.
QList<AsfAttribute> storedAttributes(IoStream *stream, const QList<AsfObject *> &objects)
{
    QList<AsfAttribute> attributes;
    forEachStoredAttribute(stream, objects,
                           [&attributes](const AsfAttribute &attribute) { attributes.append(attribute); });
    return attributes;
}

// The attributes made for a write, each one that is not text and reads as the same values as
// an attribute of its name in the replaced header taking that attribute's type and bytes: a
// value the user left alone is stored as it was read, whatever the item keeps of it (a time
// to the 100 ns, a rating above the scale, a table of contents in its text form, a number
// stored as a DWORD where the item is a flag).
void keepReadValues(IoStream *stream, const QList<AsfAttribute> &replaced, QList<QByteArray> &descriptors,
                    QList<QByteArray> &libraryRecords)
{
    QList<WrittenAttribute> written = writtenAttributes(stream, descriptors, libraryRecords);
    const auto itemsOf = [stream](const AsfAttribute &attribute, AudioTag *tag) {
        AsfStreamIo::readAttribute(stream, {attribute.name, attribute.value, attribute.valueType, 0, 0}, tag);
        return tag->itemList();
    };
    const bool changed = pairWithReplaced(
        written, replaced,
        [](const AsfAttribute &old, const WrittenAttribute &entry) {
            return old.name == entry.attribute.name && old.valueType == entry.attribute.valueType
                && old.value == entry.attribute.value;
        },
        [](const AsfAttribute &old, const WrittenAttribute &entry) {
            // Texts against texts are the matter of keepReadTexts.
            return old.name == entry.attribute.name
                && (old.valueType != AsfAttributeType::UnicodeString
                    || entry.attribute.valueType != AsfAttributeType::UnicodeString);
        },
        [&](const AsfAttribute &old, const WrittenAttribute &entry) {
            AudioTag oldTag;
            AudioTag nowTag;
            const QList<TagItem *> oldItems = itemsOf(old, &oldTag);
            return !oldItems.isEmpty() && TagItem::listsEqual(oldItems, itemsOf(entry.attribute, &nowTag));
        },
        [](const AsfAttribute &old, WrittenAttribute &entry) {
            entry.attribute.valueType = old.valueType;
            entry.attribute.value = old.value;
            entry.attribute.languageIndex = old.languageIndex;
            entry.attribute.streamNumber = old.streamNumber;
        });
    if (!changed)
        return;
    rebuildAttributes(written, descriptors, libraryRecords);
}

// The attributes made for a write, each text that a format cuts (a full date under a name
// written as its year) taking the text of its name in the replaced header when that text reads
// as a value the tag holds unchanged: a value the user left alone keeps the text it was read
// in, whole, rather than the part the name's format keeps of it.
void keepTextsOfUnchangedValues(IoStream *stream, const AudioTag *tag,
                                const QList<std::pair<QString, QString>> &replaced, QList<QByteArray> &descriptors,
                                QList<QByteArray> &libraryRecords)
{
    QList<WrittenAttribute> written = writtenAttributes(stream, descriptors, libraryRecords);
    const auto holdsUnchanged = [tag](const TagItem *item) {
        const QList<TagItem *> items = tag->items(item->type());
        return std::any_of(items.cbegin(), items.cend(), [item](const TagItem *own) { return own->equals(item); });
    };
    QList<bool> used(replaced.size(), false);
    bool changed = false;
    for (WrittenAttribute &entry : written) {
        if (entry.attribute.valueType != AsfAttributeType::UnicodeString)
            continue;
        const QString text = AsfText::decode(entry.attribute.value);
        for (qsizetype r = 0; r < replaced.size(); ++r) {
            const auto &[name, oldText] = replaced.at(r);
            if (used[r] || name != entry.attribute.name || oldText == text)
                continue;
            AudioTag old;
            const AsfAttribute attribute{name, AsfText::encode(oldText), AsfAttributeType::UnicodeString, 0, 0};
            AsfStreamIo::readAttribute(stream, attribute, &old);
            const QList<TagItem *> oldItems = old.itemList();
            if (oldItems.size() != 1 || !holdsUnchanged(oldItems.first()))
                continue;
            const AsfAttributeRow *row = AsfAttributeTable::rowForItemType(oldItems.first()->type());
            if (!row)
                continue;
            // What the write makes of the value read under the name: the text written now.
            for (const AsfAttributeName &form : row->written) {
                if (form.name != name || oldItems.first()->toString(form.format) != text)
                    continue;
                entry.attribute.value = AsfText::encode(oldText);
                used[r] = true;
                changed = true;
                break;
            }
            if (used[r])
                break;
        }
    }
    if (!changed)
        return;
    rebuildAttributes(written, descriptors, libraryRecords);
}

// A value set under a name replaces every value of that name the header held, those the
// reading could not take (kept as they were) too: the attributes made from such kept values
// go where the write sets a value of their name that the replaced header did not hold.
void dropReplacedUnreadValues(IoStream *stream, const AudioTag *tag, const QList<AsfAttribute> &stored,
                              const QList<std::pair<QString, QString>> &storedTexts, QList<QByteArray> &descriptors,
                              QList<QByteArray> &libraryRecords)
{
    const QList<TagItem *> unread = tag->items(UnknownAsfString) + tag->items(UnknownAsfData);
    if (unread.isEmpty())
        return;
    // The attributes the kept values make, as the write made them.
    QList<QByteArray> unreadDescriptors;
    QList<QByteArray> unreadRecords;
    AsfStreamIo::addUnknownAttributes(unread, unreadDescriptors, unreadRecords);
    QList<QByteArray> unreadBytes = unreadDescriptors + unreadRecords;
    QSet<QString> unreadNames;
    forEachAttribute(stream, unreadDescriptors, unreadRecords,
                     [&unreadNames](const QByteArray &, const AsfAttribute &attribute, bool) {
                         unreadNames.insert(attribute.name);
                     });
    const auto wasStored = [&stored, &storedTexts](const AsfAttribute &attribute) {
        // A text may have stood in the content description.
        if (attribute.valueType == AsfAttributeType::UnicodeString
            && storedTexts.contains(std::pair<QString, QString>(attribute.name, AsfText::decode(attribute.value))))
            return true;
        return std::any_of(stored.cbegin(), stored.cend(), [&attribute](const AsfAttribute &old) {
            return old.name == attribute.name && old.valueType == attribute.valueType && old.value == attribute.value;
        });
    };
    // What an attribute reads as, as the text of its values; null for one the reading cannot take.
    const auto valuesOf = [stream](const AsfAttribute &attribute) {
        AudioTag scratch;
        try {
            AsfStreamIo::readAttribute(stream, {attribute.name, attribute.value, attribute.valueType, 0, 0},
                                       &scratch);
        } catch (const Exception &) {
            return QString();
        }
        return TagItem::valuesText(scratch.itemList(), {UnknownAsfString, UnknownAsfData});
    };
    // The values the replaced header held, whatever name or form: one written again as it was
    // read is no value set anew (a track number read from another spelling of its name).
    std::optional<QSet<QString>> storedValues;
    const auto readsAsStored = [&](const AsfAttribute &attribute) {
        if (!storedValues) {
            storedValues.emplace();
            for (const AsfAttribute &old : stored)
                storedValues->insert(valuesOf(old));
            for (const auto &[name, text] : storedTexts)
                storedValues->insert(
                    valuesOf({name, AsfText::encode(text), AsfAttributeType::UnicodeString, 0, 0}));
            storedValues->remove(QString());
        }
        const QString values = valuesOf(attribute);
        return !values.isNull() && storedValues->contains(values);
    };
    struct Entry {
        QByteArray bytes;
        QString name;
        bool record;
        bool unread;
    };
    QList<Entry> entries;
    QSet<QString> setAnew;
    QList<QByteArray> pending = unreadBytes;
    forEachAttribute(stream, descriptors, libraryRecords,
                     [&](const QByteArray &bytes, const AsfAttribute &attribute, bool record) {
                         const bool kept = pending.removeOne(bytes);
                         // Only what the replaced header held: a value of no file is no field
                         // the file held.
                         entries.append({bytes, attribute.name, record, kept && wasStored(attribute)});
                         if (!kept && unreadNames.contains(attribute.name) && !wasStored(attribute)
                             && !readsAsStored(attribute))
                             setAnew.insert(attribute.name);
                     });
    if (setAnew.isEmpty())
        return;
    QList<QByteArray> newDescriptors;
    QList<QByteArray> newRecords;
    for (const Entry &entry : std::as_const(entries)) {
        if (entry.unread && setAnew.contains(entry.name))
            continue;
        (entry.record ? newRecords : newDescriptors).append(entry.bytes);
    }
    descriptors = newDescriptors;
    libraryRecords = newRecords;
}

// The attributes made for a write with the blank texts of the replaced header put back beside
// the other values of their name, where those stay as they were (StoredFieldNames::withBlankValues).
void putBackBlankTexts(IoStream *stream, const QList<std::pair<QString, QString>> &replaced,
                       QList<QByteArray> &descriptors, QList<QByteArray> &libraryRecords)
{
    struct Entry {
        QByteArray bytes;
        bool record;
        qsizetype text; // the position among the written texts, or -1
    };
    QList<Entry> entries;
    QList<std::pair<QString, QString>> written;
    forEachAttribute(stream, descriptors, libraryRecords,
                     [&](const QByteArray &bytes, const AsfAttribute &attribute, bool record) {
                         qsizetype text = -1;
                         if (attribute.valueType == AsfAttributeType::UnicodeString) {
                             text = written.size();
                             written.append({attribute.name, AsfText::decode(attribute.value)});
                         }
                         entries.append({bytes, record, text});
                     });
    const QList<std::pair<QString, QString>> result =
        StoredFieldNames::withBlankValues(written, replaced, Qt::CaseSensitive);
    if (result.size() == written.size())
        return;
    // Each blank goes behind the last value of its name before it, else before the next one.
    QHash<qsizetype, QList<AsfAttribute>> before;
    QHash<qsizetype, QList<AsfAttribute>> after;
    QHash<QString, qsizetype> lastOfName;
    QHash<QString, QList<AsfAttribute>> pending;
    qsizetype w = 0;
    for (const auto &[name, text] : result) {
        if (w < written.size() && written[w] == std::pair<QString, QString>(name, text)) {
            before[w] += pending.take(name);
            lastOfName.insert(name, w++);
            continue;
        }
        const AsfAttribute blank{name, AsfText::encode(text), AsfAttributeType::UnicodeString, 0, 0};
        if (lastOfName.contains(name))
            after[lastOfName.value(name)].append(blank);
        else
            pending[name].append(blank);
    }
    QList<QByteArray> newDescriptors;
    QList<QByteArray> newRecords;
    for (const Entry &entry : std::as_const(entries)) {
        for (const AsfAttribute &blank : before.value(entry.text))
            AsfStreamIo::addAttribute(blank, newDescriptors, newRecords, entry.record);
        (entry.record ? newRecords : newDescriptors).append(entry.bytes);
        for (const AsfAttribute &blank : after.value(entry.text))
            AsfStreamIo::addAttribute(blank, newDescriptors, newRecords, entry.record);
    }
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        for (const AsfAttribute &blank : it.value())
            AsfStreamIo::addAttribute(blank, newDescriptors, newRecords);
    }
    descriptors = newDescriptors;
    libraryRecords = newRecords;
}

// An object of the header built from a count and entries, or null for no entries.
AsfObject *attributeObject(IoStream *stream, const QUuid &guid, const QList<QByteArray> &entries,
                           QObject *parent)
{
    if (entries.isEmpty())
        return nullptr;
    if (entries.size() > 0xFFFF)
        throw Exception(AsfStreamIo::TooManyAttributes, {stream->displayName()});
    QByteArray data(2, '\0');
    qToLittleEndian(quint16(entries.size()), data.data());
    data += entries.join();
    return new AsfObject(guid, -1, AsfObject::headerSize + data.size(), data, parent);
}

} // namespace

void AsfStreamIo::writeTags(IoStream *stream, const AudioTag *tag, const QList<int> &tagTypes,
                            const TaggingSettings *settings)
{
    if (!tagTypes.isEmpty() && !tagTypes.contains(TagType::Asf))
        return;
    if (!settings)
        settings = &TaggingSettings::defaults();

    QObject local;
    // A number or date nobody changed holds what the attributes held of it.
    tag = UnchangedFields::withHeldNumbers(tag, TagType::Asf, &local);
    stream->seek(0);
    QList<AsfObject *> objects = parseFile(stream, &local);
    checkHeader(stream, objects);
    AsfObject *header = objects.first();
    // Only an extension inside the header is written with it.
    const QList<AsfObject *> extensions = AsfObject::findAll({header}, AsfObject::headerExtensionGuid());
    if (extensions.isEmpty())
        throw Exception(NoHeaderToWrite, {stream->displayName()});
    AsfObject *extension = extensions.first();
    const qint64 oldHeaderSize = header->size;
    const QHash<QString, int> numberTypes = storedNumberTypes(stream, objects);
    const QList<std::pair<QString, QString>> replacedTexts = headerTexts(stream, objects);
    if (tag && settings->replacedTexts)
        *settings->replacedTexts = replacedTexts;
    const QList<AsfAttribute> replacedAttributes = storedAttributes(stream, objects);
    QString artistsName;
    for (const auto &[name, text] : replacedTexts) {
        if (alphanumericKey(name) == QLatin1String("wmartists") && !text.trimmed().isEmpty()) {
            artistsName = name;
            break;
        }
    }

    for (const QUuid *guid :
         {&AsfObject::contentDescriptionGuid(), &AsfObject::extendedContentDescriptionGuid(),
          &AsfObject::contentBrandingGuid(), &AsfObject::metadataGuid(), &AsfObject::metadataLibraryGuid(),
          &AsfObject::paddingGuid()})
        AsfObject::removeAll(objects, *guid);

    if (tag) {
        QList<QByteArray> descriptors;
        QList<QByteArray> libraryRecords;
        const QMap<int, QList<TagItem *>> byType = tag->itemsByType();
        for (auto it = byType.cbegin(); it != byType.cend(); ++it) {
            try {
                addTypeAttributes(tag, settings, it.key(), it.value(), artistsName, descriptors,
                                  libraryRecords);
            } catch (const Exception &e) {
                // A value the file cannot hold fails the whole write, before anything is
                // written; any other failure leaves out that item type alone.
                if (e.code == AttributeTooLarge)
                    throw;
            }
        }
        keepStoredNumberTypes(stream, numberTypes, descriptors, libraryRecords);
        keepReadValues(stream, replacedAttributes, descriptors, libraryRecords);
        // The texts of the header replaced first, then those the file held before the saves
        // since it was loaded: a value an undo gave back keeps the text it was read in.
        QList<std::pair<QString, QString>> readTexts = replacedTexts;
        for (const QList<std::pair<QString, QString>> &earlier : settings->earlierTexts)
            readTexts += earlier;
        keepTextsOfUnchangedValues(stream, tag, readTexts, descriptors, libraryRecords);
        keepReadTexts(stream, readTexts, descriptors, libraryRecords, false);
        keepReadTexts(stream, readTexts, descriptors, libraryRecords, true);
        dropReplacedUnreadValues(stream, tag, replacedAttributes, replacedTexts, descriptors, libraryRecords);
        // The blank texts of a name come back from the newest header whose other values of the
        // name are written as they stood.
        putBackBlankTexts(stream, replacedTexts, descriptors, libraryRecords);
        for (const QList<std::pair<QString, QString>> &earlier : settings->earlierTexts)
            putBackBlankTexts(stream, earlier, descriptors, libraryRecords);
        // Title, author, copyright, description and rating go where every reader looks for them.
        const QByteArray described = AsfContentDescription::take(descriptors, libraryRecords);
        if (descriptors.size() > 0xFFFF || libraryRecords.size() > 0xFFFF)
            throw Exception(TooManyAttributes, {stream->displayName()});
        if (!described.isEmpty())
            header->appendChild(new AsfObject(AsfObject::contentDescriptionGuid(), -1,
                                              AsfObject::headerSize + described.size(), described, header));
        if (AsfObject *object =
                attributeObject(stream, AsfObject::extendedContentDescriptionGuid(), descriptors, header))
            header->appendChild(object);
        if (AsfObject *object =
                attributeObject(stream, AsfObject::metadataLibraryGuid(), libraryRecords, extension))
            extension->appendChild(object);
    }

    const qint64 newHeaderSize = header->updateSize(stream);
    const AsfSettings &options = settings->asf;
    qint64 padding = 0;
    if (oldHeaderSize >= newHeaderSize + AsfObject::headerSize) {
        padding = paddingSize(oldHeaderSize - newHeaderSize, options);
    } else if (oldHeaderSize != newHeaderSize) {
        padding = options.preferredPaddingSize;
    }
    padding = paddingWithHeader(padding, AsfObject::headerSize);
    if (padding > 0) {
        header->appendChild(new AsfObject(AsfObject::paddingGuid(), -1, padding,
                                          QByteArray(padding - AsfObject::headerSize, '\0'), header));
        header->updateSize(stream);
    }

    IoStream serialised(QIODevice::ReadWrite);
    header->write(&serialised);
    const QByteArray bytes = serialised.data();
    if (bytes.size() != header->size)
        throw Exception(HeaderSizeMismatch, {stream->displayName(), qint64(bytes.size()), header->size});

    stream->seek(0);
    stream->replace(oldHeaderSize, bytes);
}

void AsfStreamIo::removeTags(IoStream *stream, const QList<int> &tagTypes, const TaggingSettings *settings)
{
    writeTags(stream, nullptr, tagTypes, settings);
}
