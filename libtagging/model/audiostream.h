#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include "libcore/io/fileinfo.h"
#include "libcore/log/logmessage.h"
#include "libtagging/model/audioproperties.h"
#include "libtagging/model/earliertexts.h"
#include "libtagging/model/sharedtaggingsettings.h"
#include "libtagging/model/storedtags.h"

class AudioTag;
class FilePictureCapture;
class FilePictureRewrite;
class FileType;
class IAudioStreamIo;
class IoStream;

enum AudioStreamTextId : quint32 {
    AudioStreamNoFileTypeTextId = 20123655u,       // "the type of %1 is unknown"
    AudioStreamReadingTagsTextId = 4162671319u,    // "reading the tags of %1"
    AudioStreamNoTagReaderTextId = 378683868u,     // "the tags of %1 could not be read"
    AudioStreamWritingTagsTextId = 2702467448u,    // "writing the tags of %1"
    AudioStreamFileGoneTextId = 931925067u,        // "%1 no longer exists"
    AudioStreamMakingWritableTextId = 4077268634u, // "making %1 writable"
    AudioStreamNoTagWriterTextId = 1359880250u,    // "the tags of %1 could not be written"
    AudioStreamNotPutBackTextId =
        54541994u, // "the tags of %1 could not be written, and the file could not be put back as it was: %2"
    AudioStreamMeasuringAudioTextId = 4268922967u,    // "measuring the audio of %1"
    AudioStreamNoAudioPropertiesTextId = 3212920893u, // "the audio properties of %1 could not be read"
    // [display name, tag type name]: "%1: the %2 tag standing loose beside the file's own tags
    // stays, holding only the values the tags saved have no field for"
    AudioStreamLooseTagKeptTextId = 1942400542u,
    // [display name, tag type name]: "%1: the %2 tag standing loose beside the file's own tags
    // was removed; the tags saved hold its values"
    AudioStreamLooseTagRemovedTextId = 3137977608u,
    // [display name, the device's error text]: "reading %1 failed part-way: %2"
    AudioStreamReadFailedTextId = 2458912706u,
    // [display name, what was not read]: "the tags of %1 were not read whole (%2): a save
    // would lose what was not read, so the file is left as it is until it is loaded again and
    // reads whole"
    AudioStreamNotReadWholeTextId = 1804735197u,
};

// One opened audio stream: the byte stream, its file type from the registry, its tags by
// tag type with the merged tag under type 0, its cached audio properties and the options
// it is written with. The stream and every stored tag are children of the audio stream.
// Used by one thread at a time; nothing here is locked. The device is opened and closed
// by each of readTags, writeTags and a first audioProperties, never kept open between them.
class AudioStream : public QObject
{
    Q_OBJECT
public:
    // Takes the stream as a child and looks up its file type; a stream without a type is
    // logged and stays usable, but reading, writing and measuring it fail.
    explicit AudioStream(IoStream *stream, QObject *parent = nullptr);

    IoStream *stream() const { return m_stream; }
    // The registry record, or null when the stream has no type.
    const FileType *typeRecord() const { return m_typeRecord; }
    // The id of the file type; 0 without a type (as for the unsupported record).
    int fileType() const;
    QString filePath() const;
    // The last component of the path.
    QString fileName() const;

    // Replaces the file type found at construction and the reader of the tags that stand
    // loose at either end of a file (FreeStreamIo unless set here). For stand-in formats.
    void setFormat(const FileType *typeRecord, IAudioStreamIo *looseTagIo);
    IAudioStreamIo *looseTagIo() const { return m_looseTagIo; }

    // Reads the tags of one type, or of every type and the merged tag for type 0. Tags
    // standing loose around a container are read first (behind it only past the end it
    // declares, as writing strips them); then the file type's readers are
    // tried in order from the end of the loose tags in front, and the first that does not
    // throw wins. Throws when none does; loose tags read by then stay stored. What a reader
    // could not read whole (ReadDamage), or a read the device failed, is kept as readDamage().
    void readTags(int tagType = 0, bool clean = true);
    // Why the tags were not read whole: the first damage a reader went on past, or the
    // device's failure, at the last readTags of every type (a read of one type only adds its
    // own); the empty message (level NoLevel) when they were read whole. What was read stays readable, and writeTags refuses the stream
    // (AudioStreamNotReadWholeTextId) until it is read whole.
    const LogMessage &readDamage() const { return m_readDamage; }
    bool isReadWhole() const { return m_readDamage.level == LogLevel::NoLevel; }
    // Writes the stored tag of one type, or the merged tag in every configured tag type for
    // type 0 (removing the configured ones when it is empty). Loose tags around a container
    // are removed first, behind it only past the end it declares. Throws when no reader of the file type succeeds;
    // a save that throws has left the stream as it was (the writers that failed included).
    // A file that is not the one diskState() describes is not written: that throws
    // FileReplacementChangedTextId (not logged). Nor is one not read whole (readDamage()).
    void writeTags(int tagType = 0);
    // The file on disk as its tags were read from it; nothing when that is not known.
    virtual std::optional<FileState> diskState() const { return std::nullopt; }
    // What the file holds now, merged as readTags(0) merges it, in a new tag owned by parent
    // (null when the file holds no item). Right after a save of every tag type the tags that
    // save read back are merged; otherwise the file is read anew. The stored tags and the audio
    // properties stay as they are; audio measured before is not measured again. Throws as
    // readTags does.
    AudioTag *readBackCombinedTag(QObject *parent = nullptr) const;
    // After a save whose new file waits for its ReplacementBatch: the new file is in place now,
    // and the pictures that stay in it follow it (see FilePictureRewrite). Whoever saves through
    // a batch calls this once the batch committed the file; an AudioFile does it when its disk
    // state is noted. A stream destroyed before leaves every picture where it was.
    void settlePictures();
    // Finds a picture in the tags of the file again, by its size and digest (the
    // FilePictures::Rereader of the process). Throws FilePictureChangedTextId when none is.
    static QByteArray rereadPicture(const QString &path, qint64 size, quint64 digest);
    // Measured on first success and kept for the object's life; reading every tag (type 0)
    // measures them on the way when it can.
    AudioProperties audioProperties();
    // Takes the properties another stream measured of the same audio (the file the program
    // moved here from another name), so that they are not measured again.
    void takeAudioProperties(const AudioStream &other) { m_properties = other.m_properties; }
    // Where the file holds its audio, without any tag (IAudioStreamIo::audioRanges): byte
    // ranges [first, second) in file order; empty when the file type's readers cannot tell.
    // Throws when the file cannot be opened.
    QList<std::pair<qint64, qint64>> audioRanges();
    // Appends the pictures of the image files beside the stream that the tag does not
    // hold yet; skipped for folders of more than 100 entries. Never throws. Whoever reads
    // many files in a row holds a FolderListingCache::Scope, so a folder is listed once.
    void addFolderArtwork(AudioTag *tag);

    const TagsByType &tags() const { return m_tags; }
    // The same as tags().value(0) without the map lookup: the table asks for it for every
    // cell of every file.
    AudioTag *combinedTag() const { return m_combinedTag; }
    // Stores a tag a reader produced under its own tag type, optionally cleaned. A tag
    // stored under that type before stays a child until the stream is destroyed.
    void addTag(AudioTag *tag, bool clean);
    // The tag of the type; a new empty one is created and stored when there is none.
    AudioTag *tag(int tagType);
    // Stores a tag under the type, deleting the one it replaces; a null tag deletes and
    // removes the tag of the type, or every tag for type 0.
    void setTag(AudioTag *tag, int tagType);
    // Removes the tag of the type and hands it to the caller, who owns it then; null when
    // there is none. A tag that also stands under another type stays: the caller gets a copy.
    AudioTag *takeTag(int tagType);

    // The options for reading and writing; callers replace the whole record before writing.
    // Streams given the same record share it until one changes it (edit()).
    SharedTaggingSettings taggingSettings;

    ~AudioStream() override;

protected:
    // How the file's ID3v2 tag spelt the descriptions of its user texts
    // (Id3v2Settings::storedDescriptions): from the stored ID3v2 tag, else as a working copy
    // took them over from its original.
    QStringList id3v2Descriptions() const;
    // The file is `state` as the stream knows it: the file its tags were read from, as opened
    // for reading, or the file as the program's own change of its permissions made it, with the
    // content diskState() describes. That is the file as loaded now, whatever a save does.
    virtual void diskStateRenewed(const FileState &state) { Q_UNUSED(state) }

    IoStream *m_stream = nullptr;
    const FileType *m_typeRecord = nullptr;
    TagsByType m_tags;
    QStringList m_id3v2Descriptions;
    // The span since the last save of this stream (EarlierTexts), which every tag that becomes
    // the combined tag holds; a working copy takes it over from its original.
    EarlierTexts::SpanPointer m_textSpan;
    LogMessage m_readDamage;

private:
    // Kept equal to m_tags.value(0) after every change of m_tags; the combined tag holds the
    // span since the last save.
    void tagsChanged();
    // After a save: the span that ends keeps the texts the save replaced, and a new one begins.
    // wholeTag: the combined tag was written whole.
    void endTextSpan(const QList<std::pair<QString, QString>> &replacedTexts, bool wholeTag);
    AudioTag *m_combinedTag = nullptr;

    QList<IAudioStreamIo *> streamIos() const;
    // With the device open, before a save: the loose tags around the container that hold
    // values the save does not take (a value the saved tag holds for which no tag of the
    // written types has a field), each holding those values alone (written anew where it held
    // others), whose bytes go back in front of and behind the container once it is written,
    // and the names of the tag types of those that stay and of those that go.
    struct KeptLooseTags {
        QByteArray front;
        QByteArray back;
        QStringList kept;
        QStringList removed;
        bool rewritten = false;
    };
    KeptLooseTags keptLooseTags(IAudioStreamIo *looseTagIo, const AudioTag *saved, const QList<int> &written);
    // A tag as read, made ready to be shown: values normalized, empty ones and copies gone.
    static void cleanTag(AudioTag *tag);
    // The tag types of the container, whose values come before those of the tags standing
    // loose around it; empty where the file has no container (every tag is its own).
    QList<int> ownTagTypes() const;
    // The loose-tag reader when the file type does not read loose tags itself, else null.
    IAudioStreamIo *separateLooseTagIo() const;
    // Where the audio container begins: after the last loose tag in front, 0 without one.
    static qint64 endOfFrontTags(const QList<AudioTag *> &looseTags);
    // After a save, with the device open: the tags of each format as the file holds them
    // now (a removed tag gone, sizes and offsets as written); the combined tag stays.
    void refreshStoredTags(FilePictureRewrite *rewrite);
    // With the device open: the tags of every format, read from the start, in the order found,
    // owned by the parent. Throws when no reader of the file type reads the stream.
    QList<AudioTag *> readStoredTags(QObject *parent);
    // The save's hold on the pictures of the file, until the new file is in place.
    std::unique_ptr<FilePictureRewrite> m_pictureRewrite;
    // True while the stored tags of each format are what the last save read back.
    bool m_storedTagsFresh = false;
    // With the device open: the first reader that measures the container beginning at start
    // sets the properties; they stay invalid when none does.
    void measureAudioProperties(qint64 start);

    IAudioStreamIo *m_looseTagIo = nullptr;
    AudioProperties m_properties;
};
