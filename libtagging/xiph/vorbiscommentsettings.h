#pragma once

#include <QList>
#include <QString>

#include <utility>

// Options of Vorbis comments. Only coverArtType is stored in the settings.
class VorbisCommentSettings
{
public:
    int coverArtType = 1;
    QString vendor;
    bool framingBit = true;
    // The fields of the comment a write replaces, name and value as they stood: a value is
    // written again under the name it was read under.
    QList<std::pair<QString, QString>> storedFields;
    // The fields the file's comment held before the saves since it was loaded, newest first:
    // a value an undo gave back keeps its text and its blank neighbours as read.
    QList<QList<std::pair<QString, QString>>> earlierFields;

    bool operator==(const VorbisCommentSettings &other) const = default;
};
