#pragma once

#include "libtagging/riff/iffchunk.h"

// A chunk of a RIFF (little-endian) or RIFX (big-endian) file of form "WAVE" or "RMID".
// "RIFF", "RIFX" and "LIST" hold sub-chunks; the payloads of "data", "JUNK" and "PAD "
// stay in the file.
class RiffChunk : public IffChunk
{
public:
    enum RiffChunkTextId : quint32 {
        ChunkTooLarge = 1274086289u, // "RIFF chunk of %2 bytes at %3 is too large to load: %1"
        WrongWritePosition =
            956436409u, // "RIFF chunk "%2" should be written at %4 but the stream stands at %3: %1"
    };

    using IffChunk::IffChunk;

    static const Format &format();

    RiffChunk *child(int index) const { return static_cast<RiffChunk *>(children.at(index)); }
};
