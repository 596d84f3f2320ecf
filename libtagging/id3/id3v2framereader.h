#pragma once

#include "libtagging/id3/id3v2frametable.h"

#include <QString>

class AudioTag;
class Id3v2FrameCursor;
class IoStream;
struct Id3v2ReadState;

// Turns the content of one unpacked ID3v2 frame into tag items, or into values the read
// gathers over several frames (dates, volume adjustment).
class Id3v2FrameReader
{
public:
    enum Id3v2FrameReaderTextId : quint32 {
        PictureWithoutData = 1998133904u,  // "ID3v2 picture frame without picture data: %1"
        EmptyPicture = 2813873107u,        // "ID3v2 picture frame with an empty image: %1"
        BadDiscToc = 220643438u,           // "ID3v2 CD identifier frame cannot be read: %1"
        PlayCounterTooLong = 1792703272u,  // "ID3v2 play counter longer than 8 bytes: %1"
        VolumeWithoutChannel = 487425372u, // "ID3v2 volume adjustment frame without any channel: %1"
        VolumeBadBitCount = 3229342692u,   // "ID3v2 volume adjustment frame with an invalid bit count: %1"
    };

    // The four values of a volume adjustment.
    enum VolumeField : int { TrackGain = 0, TrackPeak = 1, AlbumGain = 2, AlbumPeak = 3 };

    // The owner of the unique file identifiers that hold MusicBrainz recording ids.
    static const char *const MusicBrainzOwner;

    // frameId in its version 2.3 spelling; frame holds the data, positioned at 0. Throws
    // Exception when the frame cannot be read; the caller keeps it as unknown data.
    static void readFrameContent(Id3v2ReadState &state, const QString &frameId, IoStream *frame);
    // The same over the frame's bytes, without a stream.
    static void readFrameContent(Id3v2ReadState &state, const QString &frameId, Id3v2FrameCursor &frame);
    // After the last frame: the items of the frames that had to wait for the whole tag.
    static void finishFrames(Id3v2ReadState &state);
    // Once the tag holds all its items: the text frames kept as read under the id of a frame
    // of a field note the values the tag holds of that field (KeptFieldItem).
    static void noteFieldFrames(AudioTag *tag, bool iTunesTags);
    // The item type a text or URL frame stands for (its frame id in its version 2.3
    // spelling), the year and date frames included; 0 for none.
    static int fieldOfFrame(const QString &frameId, bool iTunesTags);
    // What an RVA2 frame's data gives: whether it is the album's, the gain averaged over its
    // channels and the peak; false when it holds no channel.
    static bool relativeVolume(const QByteArray &data, bool *album, double *gain, double *peak);
    // The field and value of a user text frame's data that holds a replay gain value; false
    // for any other, and for one whose text holds no number.
    static bool replayGainText(const QByteArray &data, int *field, double *value);
    // The value a text of a replay gain or peak user text reads as, NaN for one that holds no
    // number; key: the alphanumericKey of its description.
    static double replayGainValue(const QString &key, const QString &text);
    // The names one value of an artists user text of a tag before 2.4 holds, which writers
    // separate by "/" or "; ": a separator splits it except where the text around it is part of
    // a name the artist frame holds (names): "AC/DC" beside "AC/DC", or in "AC/DC & Queen". The
    // parts are trimmed.
    static QStringList splitArtists(const QString &value, const QStringList &names);
    // The names one value of an artists user text holds beside the names of the artist frame.
    // Where slashes separate a tag's values (one before 2.4, read for one) each separator
    // splitArtists finds separates; elsewhere only where the artist frame shows that it does: it
    // holds the first name, or a joint credit naming them all, as a tag before 2.4 that another
    // tagger turned into 2.4 keeps them. A value that stays whole comes back as it was.
    static QStringList artistsOfText(const QString &value, const QStringList &names, bool slashesSeparate);
    // Whether one value of a user text of that key (alphanumericKey of its description) in a
    // tag before 2.4 holds several values separated by "/" or "; ", as older writers join them.
    static bool userTextSplitsAtSlashes(const QString &key);
    // A value cut at each "/" and "; ".
    static QStringList slashParts(const QString &value);

private:
    static void readTextFrame(Id3v2ReadState &state, const QString &frameId, Id3v2FrameCursor *frame);
    static void readUserText(Id3v2ReadState &state, Id3v2FrameCursor *frame);
    static void readUrlFrame(Id3v2ReadState &state, const QString &frameId, Id3v2FrameCursor *frame);
    static void readUserLink(Id3v2ReadState &state, Id3v2FrameCursor *frame);
    static void readPicture(Id3v2ReadState &state, Id3v2FrameCursor *frame);
    static void readPeople(Id3v2ReadState &state, const QString &frameId, Id3v2FrameCursor *frame);
    static bool relativeVolume(Id3v2FrameCursor *frame, bool *album, double *gain, double *peak);
    static void readRelativeVolume(Id3v2ReadState &state, const QString &frameId, Id3v2FrameCursor *frame);
    static void readRelativeVolumeAdjustment(Id3v2ReadState &state, Id3v2FrameCursor *frame);
    static void readSynchronizedLyrics(Id3v2ReadState &state, Id3v2FrameCursor *frame);
    // The item of one value of a text frame, or the value kept under the frame's id when it
    // makes none.
    static void addFrameValue(Id3v2ReadState &state, const QString &frameId, const QString &value);
    // Adds the item a table row makes of one value; throws when the value does not fit.
    static void addValue(Id3v2ReadState &state, int itemType, int valueKind, int countType,
                         const QString &value);
    static QStringList splitValues(const Id3v2ReadState &state, const QStringList &values);
};
