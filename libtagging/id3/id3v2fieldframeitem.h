#pragma once

#include <QString>
#include <QStringList>

class AudioTag;
class TagItem;

// A text frame kept as read that holds a value of a field the tag holds in another frame: a
// release date beside the recording date, a grouping or an old sort frame beside the frame
// written, a year or number that makes no value. It stays while the field holds the values it
// held when the tag was read, and goes once an edit gave the field others: the frame written
// for the field then takes its place, and no reader finds the old value there.
class Id3v2FieldFrameItem
{
public:
    virtual ~Id3v2FieldFrameItem() = default;

    // A copy of the unknown text item that notes the field and the values the tag holds of it.
    static TagItem *keptBeside(const TagItem *item, int fieldType, const AudioTag *tag);
    // Whether the tag's values of the item's field are no longer those noted: a save leaves the
    // frame out (TagItem::isOutdatedIn). False for any other item.
    static bool isStale(const TagItem *item, const AudioTag *tag);

    int fieldType = 0;
    QStringList fieldTexts;
};
