#include "libtagging/model/unchangedfields.h"

#include <QSet>

#include <algorithm>

#include "libcore/util/scratchowner.h"
#include "libtagging/model/audiostream.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/filetype.h"
#include "libtagging/model/tagitem.h"

namespace {

thread_local UnchangedFields::Scope *current = nullptr;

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
    for (const AudioTag *tag : std::as_const(stored)) {
        std::shared_ptr<AudioTag> held;
        for (const TagItem *item : tag->itemList()) {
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
