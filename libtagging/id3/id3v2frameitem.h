#pragma once

#include <QString>

class TagItem;

// What an item read from another frame than the one its item type is written to keeps of
// it: a release date from TDRL, a grouping from GRP1 while Grouping is written to TIT1, a sort
// name from an old XSOA, XSOP or XSOT, a podcast address from a WFED frame without an
// encoding byte, a podcast flag from a PCST frame without an address beside it, a mood or a
// disc subtitle from a user text (TXXX "MOOD"), an iTunes text from a comment frame with its
// language. A save writes the item back into that frame, in that form, so that a file keeps
// the frames it had; copies of the item keep it too.
class Id3v2FrameItem
{
public:
    virtual ~Id3v2FrameItem() = default;

    // A copy of the item (of its own item type) that keeps the frame, and what else names the
    // frame's field (a user text's description, a comment's language code); null for an item
    // type no frame of this kind holds.
    static TagItem *keptIn(const TagItem *item, const QString &frameId, const QString &qualifier = QString());
    // The frame the item keeps; empty for any other item, which goes where its type is written.
    static QString frameOf(const TagItem *item);
    // What else names its field in that frame; empty for any other item.
    static QString qualifierOf(const TagItem *item);

    QString frameId;
    QString qualifier;
};
