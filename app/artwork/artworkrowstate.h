#pragma once

#include <QHash>
#include <QList>
#include <QVariant>

#include <functional>
#include <optional>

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

    // Puts every picture that decodes through recode, which answers the new picture, nothing to
    // leave it as it is, or an empty picture when it cannot encode one. Returns how many
    // failed; the row changes only when none did, so a failure never half-applies a tool.
    int recodeImages(
        const std::function<std::optional<CodedImage>(const CodedImage &image, const QImage &pixels)> &recode)
    {
        QHash<AudioFile *, CodedImage> recoded = images;
        int failures = 0;
        for (auto it = recoded.begin(); it != recoded.end(); ++it) {
            if (it->isEmpty())
                continue;
            QImage pixels = loadedImages.value(it.key()).image();
            if (pixels.isNull())
                pixels = it->image();
            // Bytes that do not decode (a damaged picture) stay as they are.
            if (pixels.isNull())
                continue;
            const std::optional<CodedImage> result = recode(*it, pixels);
            if (!result)
                continue;
            if (result->isEmpty())
                ++failures;
            else
                *it = *result;
        }
        if (failures == 0)
            images = recoded;
        return failures;
    }
};
