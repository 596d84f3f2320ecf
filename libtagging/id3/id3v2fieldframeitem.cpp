#include "libtagging/id3/id3v2fieldframeitem.h"

#include "libtagging/model/audiotag.h"
#include "libtagging/model/plaintagitems.h"

#include <algorithm>

namespace {
// The unknown text item with the field beside its fields: the same item type and value, so
// that nothing but the ID3v2 writer tells them apart.
class FieldFrameItem : public UnknownId3v2StringTagItem, public Id3v2FieldFrameItem
{
public:
    FieldFrameItem(const UnknownId3v2StringTagItem &from, int field, const QStringList &texts,
                   QObject *parent = nullptr)
        : UnknownId3v2StringTagItem(parent)
    {
        copyFields(from);
        fieldType = field;
        fieldTexts = texts;
    }

    TagItem *clone(QObject *parent = nullptr) const override
    {
        return new FieldFrameItem(*this, fieldType, fieldTexts, parent);
    }

    bool isOutdatedIn(const AudioTag *tag) const override { return isStale(this, tag); }
};
} // namespace

TagItem *Id3v2FieldFrameItem::keptBeside(const TagItem *item, int fieldType, const AudioTag *tag)
{
    return new FieldFrameItem(*static_cast<const UnknownId3v2StringTagItem *>(item), fieldType,
                              tag->itemTexts(fieldType));
}

bool Id3v2FieldFrameItem::isStale(const TagItem *item, const AudioTag *tag)
{
    const auto *kept = dynamic_cast<const Id3v2FieldFrameItem *>(item);
    if (!kept)
        return false;
    const QStringList now = tag->itemTexts(kept->fieldType);
    // Values added beside those read leave them standing; one replaced, or a field set that
    // held none, is an edit of the field.
    if (kept->fieldTexts.isEmpty())
        return !now.isEmpty();
    return std::any_of(kept->fieldTexts.cbegin(), kept->fieldTexts.cend(),
                       [&](const QString &text) { return !now.contains(text); });
}
