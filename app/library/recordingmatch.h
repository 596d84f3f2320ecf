#pragma once

#include <QList>
#include <QString>

class AudioFile;

// Whether two files that would get one name in a library hold the same recording, so that
// one of them may stand for the other: their durations lie within a second of each other
// (unless one of them is cut short), and none of the fields that tell recordings apart
// disagrees. A version (a subtitle, or a
// bracketed part at the end of the title such as "(Live)") disagrees also when only one of
// the files has one. Agreeing tags prove nothing about the audio: a file is deleted only
// when its audio is proven the same (AudioProof).
class RecordingMatch
{
public:
    static bool isSameRecording(AudioFile *a, AudioFile *b);
    // The item types that tell recordings apart: title, album, release date, disc and track
    // number, version (subtitle).
    static const QList<int> &distinguishingItemTypes();
    // Whether the files disagree on the item: both hold it with different values, or, for the
    // version, one of them has one and the other none.
    static bool disagree(AudioFile *a, AudioFile *b, int itemType);
    // The title and its version: the subtitle, else a bracketed part at the end of the title
    // ("Song (Radio Edit)" gives "Song" and "Radio Edit"); both lower-cased, with runs of
    // white space made one space.
    static QString titleOf(AudioFile *file);
    static QString versionOf(AudioFile *file);
    // The play duration in milliseconds, 0 when it cannot be measured.
    static int durationOf(AudioFile *file);
    // Whether the file ends before the audio it declares (AudioProperties::cutShort).
    static bool isCutShort(AudioFile *file);

    static constexpr int DurationToleranceMs = 1000;
};
