#pragma once

#include <QHash>
#include <QList>
#include <QVariant>

#include "libcore/image/codedimage.h"

class AudioFile;

// The properties of one artwork row, by index.
enum ArtworkProperty : int {
    ImageProperty = 0,
    PictureTypeProperty = 1,
    WidthProperty = 2,
    HeightProperty = 3,
    ByteSizeProperty = 4,
    LinkedFileProperty = 5,
    DescriptionProperty = 6,
    FormatProperty = 7,
    QualityProperty = 8,
    ArtworkPropertyCount = 9,
};

// The artwork editor's state of one row over the selected files: the images as loaded and as
// they are now, and per property whether the files share a value and which.
struct ArtworkRowState {
    QHash<AudioFile *, CodedImage> loadedImages;
    QHash<AudioFile *, CodedImage> images;
    QList<bool> uniform = QList<bool>(ArtworkPropertyCount, true);
    QList<bool> initiallyUniform = QList<bool>(ArtworkPropertyCount, true);
    QList<QVariant> values = QList<QVariant>(ArtworkPropertyCount);
};
