#pragma once

#include "libtagging/model/iaudiostreamio.h"

class ITagIo;
class FreeStreamTagManager;
class TagInfo;

// Streams without a container: loose tags at the front and at the end, the audio between
// them handed to the file type's codec header reader. Also strips and reads the loose tags
// glued to container files. A stateless singleton, shared by every thread.
class FreeStreamIo : public IAudioStreamIo
{
public:
    enum FreeStreamIoTextId : quint32 {
        NoTagReader = 1169419509u,         // "no reader for stacked tag type %2: %1"
        NoTagToWrite = 1117956622u,        // "no tag to write: %1"
        RenderedTagNotFound = 2611875178u, // "written tag not recognised: %1"
        NoCodecReader = 1884066039u,       // "no audio header reader for this file type: %1"
        TagsOverlapAudio = 3910664490u,    // "tags overlap the audio (audio %2 to %3 of %4 bytes): %1"
        WrittenTagsDoNotReadBack =
            1547337361u,          // "the tags could not be written in a form that reads back the same: %1"
        TagNotRead = 2115364709u, // "the %2 tag at offset %3 could not be read: %1"
        // [display name, tag type name, where its mark stands]
        TagPastEnd = 2524117430u, // "the %2 tag at offset %3 claims more bytes than the file holds: %1"
    };

    static FreeStreamIo *instance();

    QList<AudioTag *> readTags(IoStream *stream, const QList<int> &tagTypes, const TaggingSettings *settings,
                               QObject *parent) override;
    void writeTags(IoStream *stream, const AudioTag *tag, const QList<int> &tagTypes,
                   const TaggingSettings *settings) override;
    void removeTags(IoStream *stream, const QList<int> &tagTypes, const TaggingSettings *settings) override;
    AudioProperties readAudioProperties(IoStream *stream, ICodecIo *codecIo) override;
    QList<int> supportedItemTypes() const override;
    // The stream between the tags is all audio.
    QList<std::pair<qint64, qint64>> audioRanges(IoStream *stream, qint64 end) override;

    // The loose tags of a container file: those in front, and those behind the end the
    // container declares (see declaredEnd), so audio that looks like a tag stays.
    QList<AudioTag *> readLooseTags(IoStream *stream, const QList<IAudioStreamIo *> &containerIos,
                                    const TaggingSettings *settings, QObject *parent) override;
    // Removes them, and zero bytes behind the container's declared end.
    void removeLooseTags(IoStream *stream, const QList<IAudioStreamIo *> &containerIos,
                         const TaggingSettings *settings) override;
    // The end the first of the readers declares for the container that begins at start; -1
    // when none declares one. A reader that throws declares nothing.
    static qint64 declaredEnd(IoStream *stream, const QList<IAudioStreamIo *> &containerIos, qint64 start);
    // The bytes of a loose tag written anew with tag's items in place of the one info
    // describes in stream; a value it holds unchanged keeps the text it was stored as.
    static QByteArray renderLooseTag(IoStream *stream, const TagInfo *info, const AudioTag *tag,
                                     const TaggingSettings &settings);

private:
    FreeStreamIo() = default;
    ~FreeStreamIo() override = default;

    static QList<AudioTag *> readStack(IoStream *stream, const FreeStreamTagManager &manager,
                                       const QList<int> &tagTypes, const TaggingSettings *settings,
                                       QObject *parent);
    // Renders and places the tags of the types, then checks that they read back; answers the
    // types of every tag the stack holds then.
    // padId3v2: the ID3v2 tag gets more than 128 bytes of padding, whatever room it had.
    static QList<int> writeStack(IoStream *stream, const AudioTag *tag, const QList<int> &tagTypes,
                           const TaggingSettings &settings, bool padId3v2);
    // The tag as it will stand in the stream, its place not set yet; name is the stream's.
    static TagInfo *renderTag(IoStream *stream, const FreeStreamTagManager &manager, ITagIo *io,
                              const AudioTag *tag, const TaggingSettings &settings, bool padId3v2,
                              const QString &name);
    // Puts a rendered tag in the place of those of its type, or where its type belongs.
    static void placeTag(IoStream *stream, FreeStreamTagManager &manager, ITagIo *io, TagInfo *info);
    static qint64 insertionPoint(IoStream *stream, FreeStreamTagManager &manager, ITagIo *io);
    // Throws when a fresh scan of the stream does not find exactly the tags the manager placed:
    // bytes of one tag can look like another's mark once the stack has moved.
    static void checkReadsBack(IoStream *stream, const FreeStreamTagManager &manager);
    // Refuses, before anything is written, a stream that holds another format or no valid
    // stream of the codec its name says.
    static void checkContent(IoStream *stream, const FreeStreamTagManager &manager);
};
