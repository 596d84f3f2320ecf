#pragma once

#include "libtagging/riff/iffchunk.h"

// A chunk of an AIFF or AIFC file (always big-endian). Only "FORM" holds sub-chunks, and
// only the sound data of "SSND" stays in the file.
class AiffChunk : public IffChunk
{
public:
    enum AiffChunkTextId : quint32 {
        ChunkTooLarge = 1714797929u, // "AIFF chunk of %2 bytes at %3 is too large to load: %1"
        WrongWritePosition =
            3377918446u, // "AIFF chunk "%2" should be written at %4 but the stream stands at %3: %1"
    };

    using IffChunk::IffChunk;

    static const Format &format();

    AiffChunk *child(int index) const { return static_cast<AiffChunk *>(children.at(index)); }
};
