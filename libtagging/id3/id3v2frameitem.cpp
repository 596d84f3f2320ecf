/*
 * Wraps a copy of a tag item in a class that also carries the frame it was read from. The switch
 * on the item's type picks the concrete class to copy, and the two lookups later find the frame
 * again through a dynamic cast, giving an empty string for plain items.
 */
#include "libtagging/id3/id3v2frameitem.h"

#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/userdefinedtexttagitem.h"

#include <type_traits>

namespace {
// The item class itself with the frame beside its fields: the same item type, value and
// behaviour, so that nothing but the ID3v2 writer tells them apart.
template<class Base>
class FrameItem : public Base, public Id3v2FrameItem
{
public:
    FrameItem(const Base &from, const QString &id, const QString &named, QObject *parent = nullptr)
        : Base(parent)
    {
        this->copyFields(from);
        // Resolved at compile time, so the other item classes need no description member.
        if constexpr (std::is_same_v<Base, UserDefinedTextTagItem>)
            this->description = from.description;
        frameId = id;
        qualifier = named;
    }

    TagItem *clone(QObject *parent = nullptr) const override
    {
        // The constructor takes the source as a plain Base, so the frame and qualifier are passed
        // on separately; without them the clone would lose its frame.
        return new FrameItem(*this, frameId, qualifier, parent);
    }
};

template<class T>
TagItem *kept(const TagItem *item, const QString &frameId, const QString &qualifier)
{
    // The cast is unchecked: T has to be the class that the item's type() stands for. The copy has
    // no parent, so the caller takes ownership.
    return new FrameItem<T>(*static_cast<const T *>(item), frameId, qualifier);
}
} // namespace

TagItem *Id3v2FrameItem::keptIn(const TagItem *item, const QString &frameId, const QString &qualifier)
{
    switch (item->type()) {
    case ReleaseDateTagItem::Type:
        return kept<ReleaseDateTagItem>(item, frameId, qualifier);
    case GroupingTagItem::Type:
        return kept<GroupingTagItem>(item, frameId, qualifier);
    case AlbumSortNameTagItem::Type:
        return kept<AlbumSortNameTagItem>(item, frameId, qualifier);
    case ArtistSortNameTagItem::Type:
        return kept<ArtistSortNameTagItem>(item, frameId, qualifier);
    case TitleSortNameTagItem::Type:
        return kept<TitleSortNameTagItem>(item, frameId, qualifier);
    case PodcastUrlTagItem::Type:
        return kept<PodcastUrlTagItem>(item, frameId, qualifier);
    case IsPodcastTagItem::Type:
        return kept<IsPodcastTagItem>(item, frameId, qualifier);
    case MoodTagItem::Type:
        return kept<MoodTagItem>(item, frameId, qualifier);
    case DiscSubtitleTagItem::Type:
        return kept<DiscSubtitleTagItem>(item, frameId, qualifier);
    case UserDefinedTextTagItem::Type:
        return kept<UserDefinedTextTagItem>(item, frameId, qualifier);
    default:
        return nullptr;
    }
}

QString Id3v2FrameItem::frameOf(const TagItem *item)
{
    // A cast across to the second base class, which TagItem knows nothing of; a null item also
    // ends in the empty string.
    const auto *kept = dynamic_cast<const Id3v2FrameItem *>(item);
    return kept ? kept->frameId : QString();
}

QString Id3v2FrameItem::qualifierOf(const TagItem *item)
{
    const auto *kept = dynamic_cast<const Id3v2FrameItem *>(item);
    return kept ? kept->qualifier : QString();
}
