#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

class AudioFile;
class AudioTag;
class TagItem;

// What the program reads from one audio file, as one JSON object: file type, audio
// properties, every tag by tag type, the merged tag and the first error on the way.
class TagReport
{
public:
    // Reads the file through AudioFile; never throws, a failure goes into "error". A file that
    // audioFilesUnder(walkTop) found is read the way that walk reached it.
    static QJsonObject read(const QString &path, const QString &walkTop = QString());
    // The audio files in the folder and its subfolders as the program's folder search finds
    // them, each folder's own first, by name (letter case aside). Throws when the folder cannot be listed or
    // holds no audio files. What the walk could not list or name it logs.
    static QStringList audioFilesUnder(const QString &folder);

    static QJsonObject properties(AudioFile &file);
    // [{"item", "key", "value"}...] in the tag's order.
    static QJsonArray itemList(const AudioTag *tag);
    // {"item type": ["value"...]...}; without the pictures when `withPictures` is false (their
    // hashes read the bytes of every picture kept in a file).
    static QJsonObject itemsByType(const AudioTag *tag, bool withPictures = true);
    // The storage text of a textual item; size and hash of the content of any other; the
    // item's key ("key") where it has one.
    static QJsonObject item(const TagItem *item);
    // An item as itemsByType lists it: the storage text of a textual item, else item().
    static QJsonValue value(const TagItem *item);
    // What tells items of one type apart beside their value: a description (with a comment's
    // language code or a picture's type before it), an unknown field's name; null for items
    // without one.
    static QString key(const TagItem *item);
    // The bytes that stand for a non-textual item's content.
    static QByteArray content(const TagItem *item);
};
