#include "libtagging/model/keptfielditem.h"

#include "libtagging/model/audiotag.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/unknownasfstringtagitem.h"
#include "libtagging/model/unknownmp4stringtagitem.h"
#include "libtagging/model/userdefinedtexttagitem.h"
#include "libtagging/model/volumeadjustmenttagitem.h"

#include <algorithm>

namespace {

// What the tag holds of the field: its texts, and for the volume adjustment, which has none,
// its four values.
QStringList fieldTextsOf(const AudioTag *tag, int fieldType)
{
    if (fieldType != VolumeAdjustmentTagItem::Type)
        return tag->itemTexts(fieldType);
    QStringList texts;
    for (const TagItem *item : tag->items(fieldType)) {
        const auto *volume = static_cast<const VolumeAdjustmentTagItem *>(item);
        texts.append(QStringList{VolumeAdjustmentTagItem::gainText(volume->trackGain),
                                 VolumeAdjustmentTagItem::peakText(volume->trackPeak),
                                 VolumeAdjustmentTagItem::gainText(volume->albumGain),
                                 VolumeAdjustmentTagItem::peakText(volume->albumPeak)}
                         .join(u' '));
    }
    return texts;
}

// The fields of a text item of each kind kept.
void copyText(UnknownStringTagItem &to, const UnknownStringTagItem &from)
{
    to.name = from.name;
    to.value = from.value;
}

void copyText(UnknownMp4StringTagItem &to, const UnknownMp4StringTagItem &from)
{
    copyText(static_cast<UnknownStringTagItem &>(to), from);
    to.mean = from.mean;
    to.freeformName = from.freeformName;
}

void copyText(UnknownAsfStringTagItem &to, const UnknownAsfStringTagItem &from)
{
    copyText(static_cast<UnknownStringTagItem &>(to), from);
    to.number1 = from.number1;
    to.number2 = from.number2;
}

void copyText(UserDefinedTextTagItem &to, const UserDefinedTextTagItem &from)
{
    to.value = from.value;
    to.description = from.description;
}

// The text item with the field beside its fields: the same item type and value, so that
// nothing but the check for an edit of the field tells them apart.
template<class Text>
class Kept final : public Text, public KeptFieldItem
{
public:
    Kept(const Text &from, int field, const QStringList &texts, QObject *parent = nullptr)
        : Text(parent)
    {
        copyText(*this, from);
        fieldType = field;
        fieldTexts = texts;
    }

    TagItem *clone(QObject *parent = nullptr) const override
    {
        return new Kept(*this, fieldType, fieldTexts, parent);
    }
    bool isOutdatedIn(const AudioTag *tag) const override { return isStale(this, tag); }
    void noteFieldsOf(const AudioTag *tag) override { fieldTexts = fieldTextsOf(tag, fieldType); }
};

template<class Text>
TagItem *kept(const TagItem *item, int fieldType, const QStringList &texts)
{
    return new Kept<Text>(*static_cast<const Text *>(item), fieldType, texts);
}

} // namespace

TagItem *KeptFieldItem::keptBeside(const TagItem *item, int fieldType, const AudioTag *tag)
{
    const QStringList texts = fieldTextsOf(tag, fieldType);
    switch (item->type()) {
    case UnknownId3v2StringTagItem::Type:
        return kept<UnknownId3v2StringTagItem>(item, fieldType, texts);
    case UnknownRiffStringTagItem::Type:
        return kept<UnknownRiffStringTagItem>(item, fieldType, texts);
    case UnknownMp4StringTagItem::Type:
        return kept<UnknownMp4StringTagItem>(item, fieldType, texts);
    case UnknownAsfStringTagItem::Type:
        return kept<UnknownAsfStringTagItem>(item, fieldType, texts);
    case UserDefinedTextTagItem::Type:
        return kept<UserDefinedTextTagItem>(item, fieldType, texts);
    default:
        return nullptr;
    }
}

TagItem *KeptFieldItem::asKept(TagItem *item, int fieldType, const AudioTag *tag)
{
    TagItem *kept = fieldType > 0 ? keptBeside(item, fieldType, tag) : nullptr;
    if (!kept)
        return item;
    delete item;
    return kept;
}

bool KeptFieldItem::isStale(const TagItem *item, const AudioTag *tag)
{
    const auto *kept = dynamic_cast<const KeptFieldItem *>(item);
    if (!kept)
        return false;
    const QStringList now = fieldTextsOf(tag, kept->fieldType);
    // Values added beside those read leave them standing; one replaced, or a field set that
    // held none, is an edit of the field.
    if (kept->fieldTexts.isEmpty())
        return !now.isEmpty();
    return std::any_of(kept->fieldTexts.cbegin(), kept->fieldTexts.cend(),
                       [&](const QString &text) { return !now.contains(text); });
}
