/*
 * Adds no state to the base item: the constructor hands everything up, and copying and flag lookup
 * work on the inherited fields.
 */
#include "libtagging/id3/id3v2unknownframetagitem.h"

Id3v2UnknownFrameTagItem::Id3v2UnknownFrameTagItem(const QString &frameId, const Id3v2FrameFlags &flags,
                                                   const QByteArray &data, QObject *parent)
    : UnknownId3v2DataTagItem(frameId, flags, data, parent)
{
}

TagItem *Id3v2UnknownFrameTagItem::clone(QObject *parent) const
{
    // Built from the current field values, under the given parent rather than this item's own.
    return new Id3v2UnknownFrameTagItem(name, flags, data, parent);
}

// Null gives default flags; the type number does not prove this subclass, so the cast stops at the
// base.
Id3v2FrameFlags Id3v2UnknownFrameTagItem::flagsOf(const TagItem *item)
{
    // The flags live in the unknown ID3v2 data item itself, whoever made it.
    return item && item->type() == UnknownId3v2DataTagItem::Type
        ? static_cast<const UnknownId3v2DataTagItem *>(item)->flags
        : Id3v2FrameFlags();
}
