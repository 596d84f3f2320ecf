#pragma once

#include <QtGlobal>

// The texts of pictures in image files that a save could not write.
enum LinkedArtworkTextId : quint32 {
    ArtworkLinkNotAFileTextId =
        3447697578u, // [path] "picture not saved: %1 is a folder or another entry, not an image file"
    ArtworkFolderPictureNotWrittenTextId =
        794808961u, // [audio path, image path] "%1 was not saved: the picture file %2 beside it, which was changed, could not be written"
};
