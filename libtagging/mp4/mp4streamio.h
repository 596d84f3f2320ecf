#pragma once

#include "libtagging/model/iaudiostreamio.h"
#include "libtagging/model/storedfieldnames.h"
#include "libtagging/mp4/mp4settings.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class IntegerTagItem;
class Mp4Box;
class TagItem;

// MP4 files and their metadata atoms: the item list under "moov.udta.meta.ilst", ID3v2 tags
// in "ID32" boxes (read only) and the audio properties of the first audio track.
// A stateless singleton, shared by every thread; the box tree of a call lives under a local
// parent object and dies with it.
class Mp4StreamIo : public IAudioStreamIo
{
public:
    enum Mp4StreamIoTextId : quint32 {
        // Box tree
        BoxSizeTooSmall = 2553986719u, // "MP4 box "%2" at %3 claims %4 bytes, less than its header: %1"
        NestingTooDeep = 3383746663u,  // "MP4 boxes nest too deeply inside "%2" at %3: %1"
        // File structure
        NoFileTypeBox = 2936987125u,    // "not an MP4 file (no file type box): %1"
        UnknownBrand = 3111783519u,     // "MP4 brand "%2" is not supported: %1"
        BoxPathTooShort = 1767053835u,  // "MP4 box path "%2" is too short: %1"
        BoxPathExists = 2832574232u,    // "MP4 box path "%2" exists already: %1"
        NoMetaForPadding = 1381923147u, // "MP4 file has no metadata box to hold the padding: %1"
        ChunkOffsetTableShort =
            1106490515u, // "MP4 chunk offset table "%2" is shorter than its entry count: %1"
        ChunkOffsetOutOfRange = 608638317u, // "MP4 chunk offset %3 does not fit table "%2": %1"
        FragmentedDataMoves =
            466488858u, // "fragmented MP4 file cannot be written when its media data would move (the tag needs more room than the padding has): %1"
        NoMovieBox = 3515446989u, // "MP4 file has no movie box (moov) to hold a tag; it may be cut short: %1"
        // The audio properties of a file without the box that indexes its media.
        NoMovieBoxForAudio = 2365487910u, // "MP4 file has no movie box (moov) ...: %1"
        BoxCutShort =
            1621277261u, // "MP4 file is cut short: box "%2" at %3 claims %4 bytes, the file holds %5: %1"
        BoxPastEnd =
            2705163847u, // "MP4 box "%2" at %3 claims %4 bytes, more than the %5 bytes of what holds it: %1"
        Id3BoxUnreadable = 3458290219u, // "MP4 ID3v2 box at %2 cannot be read: %1"
        // Items
        NumberPairEmpty = 411402902u,   // "MP4 number pair "%1" without number and count"
        NoArtworkData = 3086240438u,    // "MP4 picture box "%1" without any picture data"
        DiscTocUnreadable = 106727573u, // "MP4 CD table of contents cannot be read: %1"
    };

    // Boxes nest at most this deep; deeper structures are damaged or hostile.
    static constexpr int maximumDepth = 32;

    static Mp4StreamIo *instance();

    QList<AudioTag *> readTags(IoStream *stream, const QList<int> &tagTypes, const TaggingSettings *settings,
                               QObject *parent) override;
    void writeTags(IoStream *stream, const AudioTag *tag, const QList<int> &tagTypes,
                   const TaggingSettings *settings) override;
    void removeTags(IoStream *stream, const QList<int> &tagTypes, const TaggingSettings *settings) override;
    AudioProperties readAudioProperties(IoStream *stream, ICodecIo *codecIo) override;
    QList<int> supportedItemTypes() const override;
    // The end of the last top-level box that lies whole in the stream; a known box that
    // runs past the stream's end (a cut file) declares its own end.
    qint64 containerEnd(IoStream *stream) override;
    // The sample tables but the chunk offsets, which a change of tags moves, and the media
    // data.
    QList<std::pair<qint64, qint64>> audioRanges(IoStream *stream, qint64 end) override;

    // Box tree. A path is four-character types joined by one separator ("moov.udta").
    static QList<Mp4Box *> parseBoxes(IoStream *stream, qint64 length, const QString &parentType,
                                      QObject *parent);
    static QList<Mp4Box *> findBoxes(const Mp4Box *root, const QString &path);
    static void removeBoxes(Mp4Box *root, const QList<Mp4Box *> &boxes);
    static Mp4Box *makeFreeBox(qint64 size, QObject *parent);

    // File structure
    static void checkFileType(IoStream *stream, const Mp4Box *root);
    static Mp4Box *createBoxPath(IoStream *stream, Mp4Box *root, const QString &path, int &addedBytes);
    // Points every chunk offset that lies in one of the media data boxes (ranges as parsed)
    // at the same byte of that box's laid-out payload. Each entry is mapped once, from its
    // parsed value, however many boxes move.
    static void shiftChunkOffsets(IoStream *stream, Mp4Box *root, const QList<Mp4Box *> &mediaBoxes);
    static void shiftChunkOffsetTables(IoStream *stream, const QList<Mp4Box *> &tables,
                                       const QList<Mp4Box *> &mediaBoxes, bool wide);
    static QList<int> mpeg4SamplingFrequencies();
    // Rewrites the file from the stream's position without its item list, ID3v2 boxes and
    // free space: fillItemList, when given, fills a new item list. Padding follows the
    // settings; the media data moves only when the padding cannot absorb the change.
    // readOldItemList, when given, sees each old item list before it goes, its large picture
    // data boxes left in the stream (see loadBlankPictures).
    static void rewriteFile(IoStream *stream, const Mp4Settings &padding,
                            const std::function<void(Mp4Box *)> &fillItemList,
                            const std::function<void(const Mp4Box *)> &readOldItemList = {});

    // Item list
    static void readItemBox(IoStream *stream, const Mp4Box *itemBox, AudioTag *tag);
    // Whether the item box is the freeform box of the artists' names ("ARTISTS" in any spelling).
    static bool isArtistsBox(const Mp4Box *itemBox);
    static void readDataBox(IoStream *stream, const Mp4Box *itemBox, const Mp4Box *dataBox, AudioTag *tag);
    // stored: the names of the item list being replaced, under which its values are written again;
    // earlier: those of the lists the file held before, newest first, whose texts a value an undo
    // gave back takes again.
    static void writeItemBoxes(Mp4Box *itemList, const AudioTag *tag, const TaggingSettings *settings,
                               int itemType, const QList<TagItem *> &items,
                               const StoredFieldNames &stored = StoredFieldNames(),
                               const QList<StoredFieldNames> &earlier = {});
    // The text and freeform item boxes of an item list by the item type each is read into.
    static void addStoredNames(const Mp4Box *itemList, StoredFieldNames &stored);
    // The same from data boxes with the keys of their item boxes (itemData).
    static void addStoredNames(const QList<std::pair<QString, QByteArray>> &data, StoredFieldNames &stored);
    // Every data box of the item list with the key of its item box ("----:mean:name" for a
    // freeform box), in order.
    static QList<std::pair<QString, QByteArray>> itemData(const Mp4Box *itemList);
    // A blank value: no bytes, or blanks alone, behind the data box's type and locale.
    static bool isBlankPayload(const QByteArray &payload);
    // Puts back the blank data boxes of the replaced list (an empty or blank text, no bytes),
    // which the reading skipped, where the rest of their item stays as it was.
    static void putBackBlankData(Mp4Box *itemList, const QList<std::pair<QString, QByteArray>> &replaced);
    // A value set under a key replaces every value of the key the replaced list held, those
    // the reading could not take (kept as their bytes) too: their data boxes go from the keys
    // where the write sets a value the replaced list did not hold (as its bytes or as what they
    // read as).
    static void dropReplacedUnreadData(IoStream *stream, Mp4Box *itemList, const AudioTag *tag,
                                       const QList<std::pair<QString, QByteArray>> &replaced);
    // The data of each freeform name ("----:mean:name") of an item list, in their order.
    static void addStoredFreeformData(const Mp4Box *itemList, QHash<QString, QList<QByteArray>> &stored);
    // Joins the boxes of one freeform name into its first, in the order of the stored list: a
    // value takes the place of the stored value of its bytes, else of the next one no value
    // took; the values of one box keep their order among the places they take.
    static void joinFreeformBoxes(Mp4Box *itemList, const QHash<QString, QList<QByteArray>> &stored);
    // The keys of an item list's boxes (as itemData names them), in their order.
    static QStringList itemOrder(const Mp4Box *itemList);
    // Puts the item boxes in the order of the stored keys; boxes of keys the list did not hold
    // follow in the order they were made, a new picture box last (behind every freeform box,
    // as stores write it).
    static void keepItemOrder(Mp4Box *itemList, const QStringList &stored);
    static Mp4Box *makeFreeformBox(const QString &mean, const QString &name, const QString &text,
                                   QObject *parent);
    static Mp4Box *makeFreeformBox(const QString &name, const QString &text, QObject *parent);
    // One box for several values of one name: a "data" box per text.
    static Mp4Box *makeFreeformBox(const QString &mean, const QString &name, const QStringList &texts,
                                   QObject *parent);
    static QString itemTextFormat(const TagItem *item);
    static void appendTextBoxes(Mp4Box *parent, const QString &type, const QList<TagItem *> &items);
    static void appendFreeformBoxes(Mp4Box *parent, const QString &name, const QList<TagItem *> &items);

    // Item box builders
    static Mp4Box *makeDataBox(const QByteArray &value, quint32 typeIndicator, QObject *parent);
    static Mp4Box *makeTextBox(const QString &type, const QString &text, int maxBytes, QObject *parent);
    static Mp4Box *makeInt8Box(const QString &type, int value, QObject *parent);
    static Mp4Box *makeInt16Box(const QString &type, int value, QObject *parent);
    static Mp4Box *makeNumberPairBox(const QString &type, const IntegerTagItem *number,
                                     const IntegerTagItem *total, int length, QObject *parent);
    static Mp4Box *makeArtworkBox(const QString &type, const QList<TagItem *> &items, QObject *parent);
    // The picture formats that a data box's type indicator names (12 GIF, 13 JPEG, 14 PNG, 27
    // BMP), as MIME types: empty for any other indicator, 0 for any other MIME type.
    static QString pictureMimeType(quint32 indicator);
    static quint32 pictureIndicator(const QString &mimeType);

    // Audio properties
    static QStringList audioObjectTypeShortNames();
    static QStringList audioObjectTypeLongNames();

    // Settings
    static Mp4Settings loadSettings(const QString &group);
    static void saveSettings(const Mp4Settings &settings, const QString &group);

private:
    Mp4StreamIo() = default;
    ~Mp4StreamIo() override = default;

    static QList<Mp4Box *> parseBoxes(IoStream *stream, qint64 length, const QString &parentType,
                                      QObject *parent, int depth);
    // Parses length bytes from the stream's position into the container's children, each
    // made a child of its container at once.
    // With leavePictures, the picture data boxes of the item list at moov.udta.meta.ilst
    // stay in the stream (not loaded): a rewrite that replaces that list needs no more of
    // them than loadBlankPictures reads.
    static void parseInto(IoStream *stream, qint64 length, Mp4Box *container, int depth,
                          bool leavePictures = false);
    // Parses the whole stream from its position under a new root box owned by parent.
    static Mp4Box *parseFile(IoStream *stream, QObject *parent, bool leavePictures = false);
    // Refuses to rewrite a file that cannot hold a tag as it is: one without a movie box, or
    // one whose top-level boxes claim more bytes than the file holds.
    static void refuseIncomplete(IoStream *stream, const Mp4Box *root);
    // Loads the picture data boxes parseFile left in the stream that may be blank values (a
    // blank's bytes or a list whose key holds a blank): what putBackBlankData compares.
    static void loadBlankPictures(IoStream *stream, const Mp4Box *itemList);
    // The MP4 tag of the item lists, under parent; null when they hold no item.
    static AudioTag *readItemList(IoStream *stream, const Mp4Box *root, QObject *parent);
    // The audio properties of a parsed file.
    static AudioProperties audioPropertiesOf(IoStream *stream, const Mp4Box *root);
    // Keeps the audio properties of the tree for the measurement that follows a read of tags
    // on the same read-only opening of the stream.
    static void rememberAudioProperties(IoStream *stream, qint64 start, const Mp4Box *root);
    // Writes the laid-out top level from start on, moving the payloads left in the stream
    // in bounded blocks.
    static void writeLayout(IoStream *stream, const Mp4Box *root, qint64 start);
};
