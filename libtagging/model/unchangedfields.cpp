#include "libtagging/model/unchangedfields.h"

#include <QSet>

#include <algorithm>

#include "libcore/util/scratchowner.h"
#include "libtagging/model/audiostream.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/filetype.h"
#include "libtagging/model/keptfielditem.h"
#include "libtagging/model/tagitem.h"

namespace {

thread_local UnchangedFields::Scope *current = nullptr;

// The count read and written with a number in one text ("3/12").
int countOf(int numberType)
{
    switch (numberType) {
    case TagItemType::TrackNumber:
        return TagItemType::TrackCount;
    case TagItemType::DiscNumber:
        return TagItemType::DiscCount;
    case TagItemType::MovementNumber:
        return TagItemType::MovementCount;
    default:
        return 0;
    }
}

// The fields of one value: numbers, dates and yes or no, which no reader takes several of. Not
// the tagging date, which a save sets itself.
bool holdsOneValue(int itemType)
{
    if (itemType == TagItemType::TaggingDate)
        return false;
    switch (TagItem::dataTypeOf(itemType)) {
    case TagItemDataType::Boolean:
    case TagItemDataType::DateTime:
    case TagItemDataType::FloatingPoint:
    case TagItemDataType::Integer:
        return true;
    default:
        return false;
    }
}

} // namespace

UnchangedFields UnchangedFields::of(const AudioStream &stream)
{
    UnchangedFields fields;
    const AudioTag *combined = stream.combinedTag();
    if (!combined)
        return fields;
    QList<AudioTag *> stored;
    for (auto it = stream.tags().cbegin(); it != stream.tags().cend(); ++it) {
        if (it.key() != 0 && it.value() && it.value() != combined)
            stored.append(it.value());
    }
    // The values of one tag alone come first wherever they are shown.
    if (stored.size() < 2)
        return fields;
    // Merged as reading merged them: where the file type reads the loose tags apart, its own
    // tags come first.
    QList<int> ownTagTypes;
    const FileType *type = stream.typeRecord();
    if (type && stream.looseTagIo() && !type->streamIos.contains(stream.looseTagIo())) {
        for (const TagTypeOption &option : type->tagTypeOptions)
            ownTagTypes.append(option.tagType);
    }
    ScratchOwner scratch;
    const AudioTag *merged = AudioTag::merge(stored, &scratch, ownTagTypes);
    const QSet<int> changed = AudioTag::differingItemTypes(merged, combined);
    fields.m_compared = true;
    fields.m_changed = changed;
    for (const AudioTag *tag : std::as_const(stored)) {
        std::shared_ptr<AudioTag> held;
        for (const TagItem *item : tag->itemList()) {
            if (const auto *kept = dynamic_cast<const KeptFieldItem *>(item)) {
                QSet<int> &keptFields = fields.m_keptFields[tag->tagType()];
                keptFields.insert(kept->fieldType);
                // A number kept whole ("A1/12") stands for its count too.
                if (const int count = countOf(kept->fieldType))
                    keptFields.insert(count);
            }
            // No tag of one value holds pictures.
            if (item->type() == TagItemType::Artwork || changed.contains(item->type()))
                continue;
            if (!held)
                held = std::make_shared<AudioTag>();
            held->addItem(item->clone());
        }
        if (held)
            fields.m_stored.insert(tag->tagType(), held);
    }
    return fields;
}

UnchangedFields::Scope::Scope(UnchangedFields fields)
    : m_fields(std::make_shared<const UnchangedFields>(std::move(fields))),
      m_outer(current)
{
    current = this;
}

UnchangedFields::Scope::~Scope()
{
    current = m_outer;
}

bool UnchangedFields::active()
{
    return current != nullptr;
}

const AudioTag *UnchangedFields::withStoredValuesFirst(const AudioTag *tag, int tagType, const QList<int> &itemTypes,
                                                       QObject *owner)
{
    if (!tag || !current)
        return tag;
    const AudioTag *stored = current->m_fields->m_stored.value(tagType).get();
    if (!stored)
        return tag;
    AudioTag *copy = nullptr;
    for (int type : itemTypes) {
        const QList<TagItem *> own = stored->items(type);
        if (own.isEmpty())
            continue;
        const QList<TagItem *> shown = tag->items(type);
        // By position among the values shown: those the tag held first.
        QList<qsizetype> order;
        for (bool held : {true, false}) {
            for (qsizetype i = 0; i < shown.size(); ++i) {
                const bool isOwn = std::any_of(own.cbegin(), own.cend(),
                                               [&](const TagItem *item) { return item->equals(shown.at(i)); });
                if (isOwn == held)
                    order.append(i);
            }
        }
        if (std::is_sorted(order.cbegin(), order.cend()))
            continue;
        if (!copy)
            copy = tag->clone(owner);
        const QList<TagItem *> copies = copy->items(type);
        QList<TagItem *> reordered;
        for (qsizetype i : std::as_const(order))
            reordered.append(copies.at(i));
        copy->setItems(type, reordered);
    }
    return copy ? copy : tag;
}

const AudioTag *UnchangedFields::withHeldNumbers(const AudioTag *tag, int tagType, QObject *owner)
{
    if (!tag || !current || !current->m_fields->m_compared)
        return tag;
    const UnchangedFields &fields = *current->m_fields;
    const AudioTag *stored = fields.m_stored.value(tagType).get();
    // The fields whose own value is a text kept beside them, in this tag or another.
    QSet<int> kept;
    for (const QSet<int> &keptFields : fields.m_keptFields)
        kept.unite(keptFields);
    AudioTag *copy = nullptr;
    QSet<int> narrowed;
    const QMap<int, QList<TagItem *>> groups = tag->itemsByType();
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const int type = it.key();
        const QList<TagItem *> &shown = it.value();
        if ((shown.size() < 2 && !kept.contains(type)) || fields.m_changed.contains(type)
            || !holdsOneValue(type))
            continue;
        // By position among the values shown: those the tag keeps.
        QList<qsizetype> keep;
        const QList<TagItem *> own = stored ? stored->items(type) : QList<TagItem *>();
        const auto isOwn = [&own](const TagItem *item) {
            return std::any_of(own.cbegin(), own.cend(),
                               [item](const TagItem *held) { return held->equals(item); });
        };
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (isOwn(shown.at(i)))
                keep.append(i);
        }
        // A value of its own merged into a fuller form of another tag ("2001" into "2001-05-03")
        // is that form, which the table shows; a tag that held none takes that first value,
        // unless the field's value is a text kept as read ("A1"), which it cannot take.
        if (keep.isEmpty() && (!own.isEmpty() || !kept.contains(type)))
            keep.append(0);
        if (keep.size() == shown.size())
            continue;
        if (!copy)
            copy = tag->clone(owner);
        const QList<TagItem *> copies = copy->items(type);
        QList<TagItem *> held;
        for (qsizetype i : std::as_const(keep))
            held.append(copies.at(i));
        copy->setItems(type, held);
        narrowed.insert(type);
    }
    if (!copy)
        return tag;
    // A text kept beside a field notes what the field now holds in this tag, so that it is not
    // taken for one an edit outdated.
    for (TagItem *item : copy->itemList()) {
        const auto *keptItem = dynamic_cast<const KeptFieldItem *>(item);
        if (keptItem && narrowed.contains(keptItem->fieldType))
            item->noteFieldsOf(copy);
    }
    return copy;
}
