#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QVariant>

#include "libcore/image/codedimage.h"

class AudioFile;

// The properties of one artwork row, by index.
namespace ArtworkProperty {
enum : int {
    Image = 0,
    PictureType = 1,
    Width = 2,
    Height = 3,
    ByteSize = 4,
    LinkedFile = 5,
    Description = 6,
    Format = 7,
    Quality = 8,
    Count = 9,
};
} // namespace ArtworkProperty

// The artwork editor's state of one row over the selected files: the images as loaded and as
// they are now, and per property whether the files share a value and which.
struct ArtworkRowState {
    QHash<AudioFile *, CodedImage> loadedImages;
    QHash<AudioFile *, CodedImage> images;
    QList<bool> uniform = QList<bool>(ArtworkProperty::Count, true);
    QList<bool> initiallyUniform = QList<bool>(ArtworkProperty::Count, true);
    QList<QVariant> values = QList<QVariant>(ArtworkProperty::Count);
    // The files whose pictures stay in their tags when LinkedFile names an image file: their
    // tags cannot link one (the storage dialog names them).
    QSet<AudioFile *> keptInTag;
};
