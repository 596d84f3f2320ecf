#pragma once

#include <QStringList>

class AudioTag;
class TagItem;

// A text kept as read where a field's value would stand: one the field cannot take (a date
// "circa 1970", a track "A1", a code no table knows), or one the tag holds in a place of its
// own beside the field's (a release date frame beside the recording date). It is the format's
// unknown text item, or a user-defined text, that notes the field and the values the tag
// holds of it. It stays while the field holds those values, and goes once an edit gave the
// field others (TagItem::isOutdatedIn): the value set is written in its place, and no reader
// finds the old one there.
class KeptFieldItem
{
public:
    virtual ~KeptFieldItem() = default;

    // A copy of the text item that notes the field and the values the tag holds of it; null
    // for an item that is no unknown text of a format (ID3v2, MP4, ASF, RIFF) nor a user text.
    static TagItem *keptBeside(const TagItem *item, int fieldType, const AudioTag *tag);
    // The item as one kept beside the field, which takes its place; the item itself for
    // field type 0 or an item of another kind.
    static TagItem *asKept(TagItem *item, int fieldType, const AudioTag *tag);
    // Whether the tag's values of the item's field are no longer those noted: a save leaves the
    // item out. False for any other item.
    static bool isStale(const TagItem *item, const AudioTag *tag);

    int fieldType = 0;
    QStringList fieldTexts;
};
