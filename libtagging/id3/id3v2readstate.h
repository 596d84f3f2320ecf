#pragma once

#include "libcore/image/codedimage.h"
#include "libcore/util/partialdatetime.h"
#include "libtagging/id3/id3v2frameflags.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

class AudioTag;
class IoStream;
class QObject;
class TagItem;
struct Id3v2Settings;
class VolumeAdjustmentTagItem;

// What one read of an ID3v2 tag shares between the frame loop and the frame handlers: the
// tag being built and the values gathered over several frames, made into items at the end.
struct Id3v2ReadState {
    AudioTag *tag = nullptr;
    const Id3v2Settings *settings = nullptr; // the options of the version written
    int version = 0;
    IoStream *sourceStream = nullptr; // names the file in messages
    PartialDateTime releaseDate;
    PartialDateTime originalReleaseDate;
    VolumeAdjustmentTagItem *volumeAdjustment = nullptr;
    QObject *parent = nullptr; // owns the items not yet known to go to the tag
    Id3v2FrameFlags flags;     // of the frame being read, for frames kept as unknown data
    // The image of the picture frame being read where it stayed in the file, and where it
    // begins in the frame; empty and -1 for a frame read whole.
    CodedImage unreadImage;
    qsizetype unreadImageAt = -1;
    // The ids of the text frames read so far (frameKey).
    QList<quint32> textFrames;
    // Frames that hold an item another frame of the tag may hold too, with their values:
    // what they become depends on the whole tag.
    QList<QPair<QString, QStringList>> waitingFrames;
    // The first dates read from TDRC and TDOR: in a tag that holds year frames too, the one
    // that agrees with them is their date in full.
    TagItem *firstRecordingDate = nullptr;
    TagItem *firstOriginalDate = nullptr;
    // Whether RVA2 frames were kept as read; the replay gain user texts read, with their flags,
    // which are then kept as read too.
    bool keptVolumeFrames = false;
    QList<QPair<Id3v2FrameFlags, QByteArray>> replayGainFrames;
    // The values of the artists user texts, a list per frame: their names go behind those of
    // the artist frame, which tell where a slash in them is part of a name.
    QList<QStringList> artistsEntries;
    // The descriptions of the user texts and links whose values a save writes under a name of
    // its own, as the tag spelt them.
    QStringList storedDescriptions;
};
