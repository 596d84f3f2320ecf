#include "libtagging/id3/id3v2frameitem.h"

#include "libtagging/model/plaintagitems.h"

namespace {
// The item class itself with the frame beside its fields: the same item type, value and
// behaviour, so that nothing but the ID3v2 writer tells them apart.
template<class Base>
class FrameItem : public Base, public Id3v2FrameItem
{
public:
    FrameItem(const Base &from, const QString &id, QObject *parent = nullptr)
        : Base(parent)
    {
        this->copyFields(from);
        frameId = id;
    }

    TagItem *clone(QObject *parent = nullptr) const override { return new FrameItem(*this, frameId, parent); }
};

template<class T>
TagItem *kept(const TagItem *item, const QString &frameId)
{
    return new FrameItem<T>(*static_cast<const T *>(item), frameId);
}
} // namespace

TagItem *Id3v2FrameItem::keptIn(const TagItem *item, const QString &frameId)
{
    switch (item->type()) {
    case ReleaseDateTagItem::Type:
        return kept<ReleaseDateTagItem>(item, frameId);
    case GroupingTagItem::Type:
        return kept<GroupingTagItem>(item, frameId);
    case AlbumSortNameTagItem::Type:
        return kept<AlbumSortNameTagItem>(item, frameId);
    case ArtistSortNameTagItem::Type:
        return kept<ArtistSortNameTagItem>(item, frameId);
    case TitleSortNameTagItem::Type:
        return kept<TitleSortNameTagItem>(item, frameId);
    case PodcastUrlTagItem::Type:
        return kept<PodcastUrlTagItem>(item, frameId);
    case IsPodcastTagItem::Type:
        return kept<IsPodcastTagItem>(item, frameId);
    default:
        return nullptr;
    }
}

QString Id3v2FrameItem::frameOf(const TagItem *item)
{
    const auto *kept = dynamic_cast<const Id3v2FrameItem *>(item);
    return kept ? kept->frameId : QString();
}
