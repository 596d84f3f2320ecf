#pragma once

#include <QByteArray>

#include "libcore/image/codedimage.h"

// One FLAC metadata block: where its header stood (-1 for a block built in memory), its
// type and its body without the header, or the length of a body left unread.
struct FlacMetadataBlock {
    enum Type : int { StreamInfo = 0, Padding = 1, VorbisComment = 4, Picture = 6, Invalid = 127 };

    qint64 offset = -1;
    int type = Invalid;
    QByteArray data;
    // Bytes of the body after data, kept apart: a picture's image, shared rather than copied.
    QByteArray tail;
    qint64 unreadSize = 0;
    // A picture's image left in the file: the body holds only what comes before it and its
    // first bytes, the rest is unread.
    CodedImage image;

    // The body's length in the file.
    qint64 size() const { return data.size() + tail.size() + unreadSize; }
};
