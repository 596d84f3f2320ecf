#pragma once

#include <QList>

class AudioFile;

// Whether two files that would get one name in a library hold the same recording, so that
// one of them may replace or delete the other: their durations lie within a second of each
// other, and none of the fields that tell recordings apart disagrees where both files have it.
class RecordingMatch
{
public:
    static bool isSameRecording(AudioFile *a, AudioFile *b);
    // The item types that tell recordings apart: album, release date, disc and track number,
    // version (subtitle).
    static const QList<int> &distinguishingItemTypes();
    // Whether both files hold the item and the values disagree.
    static bool disagree(AudioFile *a, AudioFile *b, int itemType);
    // The play duration in milliseconds, 0 when it cannot be measured.
    static int durationOf(AudioFile *file);

    static constexpr int DurationToleranceMs = 1000;
};
