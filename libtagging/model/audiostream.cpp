#include "libtagging/model/audiostream.h"
#include "libtagging/model/lossytextlog.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <tuple>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>

#include "libcore/image/filepicture.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/filereplacement.h"
#include "libcore/io/fileversion.h"
#include "libcore/io/folderlistingcache.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/iostream.h"
#include "libcore/io/paths.h"
#include "libcore/io/regularfile.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/util/partialdatetime.h"
#include "libcore/util/scratchowner.h"
#include "libtagging/id3/id3v2tagio.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/linkedartworktextids.h"
#include "libtagging/model/filetype.h"
#include "libtagging/model/iaudiostreamio.h"
#include "libtagging/model/plaintagitems.h"
#include "libtagging/model/readdamage.h"
#include "libtagging/model/storedtags.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/model/unchangedfields.h"
#include "libtagging/mp4/mp4streamio.h"
#include "libtagging/plain/freestreamio.h"
#include "libtagging/plain/freestreamtagmanager.h"
#include "libtagging/plain/streamcontentcheck.h"
#include "libtagging/xiph/flacstreamio.h"

namespace {

const int MaxArtworkFolderEntries = 100;

// Whether the device refused to write (a full disk, a size limit) or the file cannot hold a tag
// as it is (cut short): every writer would meet the same refusal, and the others would only add
// their complaints about a layout not theirs.
bool isWriteRefused(quint32 code)
{
    return code == IoStreamWriteShortTextId || code == IoStreamWriteBytesShortTextId
        || code == IoStreamWriteByteFailedTextId || code == IoStreamFileResizeFailedTextId
        || code == Mp4StreamIo::NoMovieBox || code == Mp4StreamIo::BoxCutShort
        || code == FlacStreamIo::MetadataCutShort
        // What the tag would hold cannot be had, in any layout; or the save was stopped.
        || code == ArtworkLinkNotWrittenTextId || code == FilePictureChangedTextId
        || code == FilePictureUnreadableTextId || code == FileReplacementCanceledTextId;
}

// A picture of the folder beside the file that the user changed there (an artwork tool resized
// it, say, keeping it the folder's): its image file takes the change, the file's tags take no
// picture. One that cannot be written fails the save of the file.
void saveFolderPicture(ArtworkTagItem *artwork, const QString &path)
{
    if (!artwork->fromFolder || !artwork->isModified())
        return;
    try {
        artwork->saveLinkedFile(path);
    } catch (const Exception &) {
        throw Exception(ArtworkFolderPictureNotWrittenTextId,
                        {QDir::toNativeSeparators(path),
                         QDir::toNativeSeparators(ArtworkTagItem::resolvePath(path, artwork->linkedFile()))});
    }
}

// Closes the device on every way out, so that a failure part-way does not leave the file
// open and make the next open of the same stream fail.
class DeviceCloser
{
public:
    explicit DeviceCloser(IoStream *stream)
        : m_stream(stream)
    {
    }
    ~DeviceCloser() { m_stream->close(); }
    DeviceCloser(const DeviceCloser &) = delete;
    DeviceCloser &operator=(const DeviceCloser &) = delete;

private:
    IoStream *m_stream;
};

// The local time now. The offset from UTC is looked up once a second per thread: a lookup
// asks the system about its time zone file, which a save of many files would do for each.
QDateTime localNow()
{
    thread_local qint64 offsetSecond = -1;
    thread_local int offset = 0;
    const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = msecs / 1000;
    if (second != offsetSecond) {
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(msecs);
        offset = now.offsetFromUtc();
        offsetSecond = second;
        return now;
    }
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, offset);
}

// The pictures of the tags (not those linked to image files, which are in them already) as
// references to where their bytes lie in the file read.
void referencePictures(const QList<AudioTag *> &tags, FilePictureCapture &capture)
{
    for (const AudioTag *tag : tags) {
        for (TagItem *item : tag->items(TagItemType::Artwork)) {
            auto *artwork = static_cast<ArtworkTagItem *>(item);
            if (artwork->linkedFile().isEmpty())
                artwork->setStoredImage(capture.reference(artwork->image()));
        }
    }
}

QList<AudioTag *> uniqueTags(const TagsByType &tags)
{
    QList<AudioTag *> unique;
    for (AudioTag *tag : tags) {
        if (tag && !unique.contains(tag))
            unique.append(tag);
    }
    return unique;
}

// The pictures a save writes, held in memory while it writes: read before anything changes,
// so that one whose file no longer holds it fails the save instead of being left out.
class PictureHolds
{
public:
    explicit PictureHolds(const AudioTag *tag)
    {
        if (!tag)
            return;
        try {
            for (const TagItem *item : tag->items(TagItemType::Artwork)) {
                const auto *artwork = static_cast<const ArtworkTagItem *>(item);
                const std::shared_ptr<FilePicture> &picture = artwork->image().filePicture();
                // A linked picture is written as its link; a changed one is in memory.
                if (!picture || !artwork->linkedFile().isEmpty())
                    continue;
                picture->hold();
                m_held.push_back(picture);
            }
        } catch (...) {
            releaseAll();
            throw;
        }
    }
    ~PictureHolds() { releaseAll(); }
    PictureHolds(const PictureHolds &) = delete;
    PictureHolds &operator=(const PictureHolds &) = delete;

private:
    void releaseAll()
    {
        for (const auto &picture : m_held)
            picture->release();
        m_held.clear();
    }
    std::vector<std::shared_ptr<FilePicture>> m_held;
};

[[maybe_unused]] const bool pictureRereaderSet = [] {
    FilePictures::setRereader(&AudioStream::rereadPicture);
    return true;
}();

} // namespace

AudioStream::AudioStream(IoStream *stream, QObject *parent)
    : QObject(parent),
      m_stream(stream),
      m_looseTagIo(FreeStreamIo::instance())
{
    // Tags come and go with every read; nothing listens for the child events they would send.
    muteChildEvents(this);
    if (m_stream)
        m_stream->setParent(this);
    m_typeRecord = FileType::detect(m_stream);
    if (!m_typeRecord)
        Logger::warning(AudioStreamNoFileTypeTextId, {m_stream ? m_stream->displayName() : QString()});
}

int AudioStream::fileType() const
{
    return m_typeRecord ? m_typeRecord->id : 0;
}

QString AudioStream::filePath() const
{
    return m_stream ? m_stream->name() : QString();
}

QString AudioStream::fileName() const
{
    return QFileInfo(withoutTrailingSlash(filePath())).fileName();
}

void AudioStream::setFormat(const FileType *typeRecord, IAudioStreamIo *looseTagIo)
{
    m_typeRecord = typeRecord;
    m_looseTagIo = looseTagIo;
}

QList<IAudioStreamIo *> AudioStream::streamIos() const
{
    return m_typeRecord ? m_typeRecord->streamIos : QList<IAudioStreamIo *>();
}

IAudioStreamIo *AudioStream::separateLooseTagIo() const
{
    return m_looseTagIo && !streamIos().contains(m_looseTagIo) ? m_looseTagIo : nullptr;
}

qint64 AudioStream::endOfFrontTags(const QList<AudioTag *> &looseTags)
{
    qint64 end = 0;
    for (const AudioTag *tag : looseTags) {
        const TagInfo *info = tag->tagInfo();
        if (info && info->isPrepended())
            end = std::max(end, info->offset() + info->size());
    }
    return end;
}

void AudioStream::readTags(int tagType, bool clean)
{
    const QString displayName = m_stream->displayName();
    Logger::info(AudioStreamReadingTagsTextId, {displayName});
    const QList<IAudioStreamIo *> readers = streamIos();
    setTag(nullptr, tagType);
    const QList<int> requested = tagType == 0 ? QList<int>() : QList<int>{tagType};

    // Owns every tag until it is stored; what is not stored goes with it.
    ScratchOwner temporary;
    bool succeeded = false;
    QString readFailure;
    // What the readers could not read whole; a reader that fails takes its notes with it.
    ReadDamage::Scope damage;
    // A further tag of a type already read (two ID3v2 tags one after the other): the first is
    // stored, as a save replaces it; the values of both are shown.
    QList<AudioTag *> further;
    const auto store = [&](AudioTag *tag) {
        if (!tag)
            return;
        // A value kept beside a field notes the field's values once the whole tag is read.
        for (TagItem *item : tag->itemList())
            item->noteFieldsOf(tag);
        if (!m_tags.contains(tag->tagType())) {
            addTag(tag, clean);
            return;
        }
        if (clean)
            cleanTag(tag);
        further.append(tag);
    };
    {
        m_stream->open(QIODevice::ReadOnly);
        DeviceCloser closer(m_stream);
        // The file opened is the file read, whatever stands at its path meanwhile: a save
        // compares what it opens with this, so that a file changed or put in its place since
        // is never written with tags read from another.
        // Just opened: what the open asked of the file is what it is now.
        const auto *regular = qobject_cast<const RegularFile *>(m_stream->device());
        if (const std::optional<FileState> opened =
                regular && regular->openedState() ? regular->openedState() : m_stream->openFileState())
            diskStateRenewed(*opened);
        // A picture read from a file stays there: the tags keep where its bytes lie.
        std::optional<FilePictureCapture> capture;
        if (m_stream->isFile() && !FilePictureCapture::suspended()) {
            capture.emplace(m_stream);
            // Whoever reads a file looked at it first: its pictures left unread are checked
            // against that look.
            if (const std::optional<FileState> state = diskState())
                capture->noteFileState(*state);
        }

        qint64 start = 0;
        QList<AudioTag *> looseTags;
        if (IAudioStreamIo *looseTagIo = separateLooseTagIo()) {
            // Behind the container only what lies past its declared end, as writing strips.
            looseTags = looseTagIo->readLooseTags(m_stream, readers, taggingSettings.get(), &temporary);
            start = endOfFrontTags(looseTags);
        }

        for (IAudioStreamIo *reader : readers) {
            ReadDamage::Scope attempt;
            try {
                m_stream->seek(start);
                const QList<AudioTag *> found =
                    reader->readTags(m_stream, requested, taggingSettings.get(), &temporary);
                for (AudioTag *tag : found)
                    store(tag);
                succeeded = true;
                break;
            } catch (const Exception &) {
                // The next reader may know the layout.
                attempt.drop();
            }
        }
        // After the container's, which a loose tag of the same type (an ID3v2 tag in front of
        // a Wave file with an ID3v2 chunk) does not take the place of.
        for (AudioTag *tag : std::as_const(looseTags)) {
            if (requested.isEmpty() || requested.contains(tag->tagType()))
                store(tag);
        }
        if (capture)
            referencePictures(uniqueTags(m_tags) + further, *capture);
        // Whoever reads every tag of a file shows its audio properties next; measuring them
        // while the file is open spares opening it again. A failure here is left to
        // audioProperties, which measures anew and reports it.
        if (succeeded && tagType == 0 && !m_properties.valid) {
            Logger::info(AudioStreamMeasuringAudioTextId, {displayName});
            measureAudioProperties(start);
        }
        // A read the device failed may have cost any tag, or what a reader took for one. Where
        // no reader got through, it is why the file was not read: its content is not judged.
        readFailure = m_stream->readFailure();
        if (!readFailure.isEmpty() && succeeded)
            ReadDamage::note(AudioStreamReadFailedTextId, {displayName, readFailure});
        // A read of one tag type leaves standing what a read of them all found.
        if (damage.damaged())
            m_readDamage = damage.notes().first();
        else if (tagType == 0)
            m_readDamage = LogMessage();
        // Say what the file holds when it is not what its name says.
        if (!succeeded && readFailure.isEmpty() && m_typeRecord)
            StreamContentCheck::check(m_stream, m_typeRecord);
    }
    if (!succeeded && !readFailure.isEmpty())
        throw Exception(AudioStreamReadFailedTextId, {displayName, readFailure});
    if (!succeeded)
        throw Exception(AudioStreamNoTagReaderTextId, {displayName});

    if (tagType == 0) {
        QList<AudioTag *> stored;
        for (AudioTag *tag : std::as_const(m_tags))
            stored.append(tag);
        AudioTag *merged = AudioTag::merge(stored + further, &temporary, ownTagTypes());
        addFolderArtwork(merged);
        if (!merged->itemList().isEmpty())
            setTag(merged, 0);
    }
}

AudioTag *AudioStream::readBackCombinedTag(QObject *parent) const
{
    if (m_storedTagsFresh) {
        // The save has just read the file's tags back: merging them spares a second read.
        ScratchOwner temporary;
        QList<AudioTag *> stored;
        for (auto it = m_tags.cbegin(); it != m_tags.cend(); ++it) {
            if (it.key() != 0 && it.value() && it.value() != m_combinedTag)
                stored.append(it.value());
        }
        AudioTag *merged = AudioTag::merge(stored, &temporary, ownTagTypes());
        const_cast<AudioStream *>(this)->addFolderArtwork(merged);
        if (merged->itemList().isEmpty())
            return nullptr;
        merged->setParent(parent);
        return merged;
    }
    // A stream of its own, so that the stored tags, which the caller's model may hold on to,
    // stay untouched, and so that it works from any thread.
    AudioStream reader(new IoStream(filePath()));
    reader.m_stream->setWalkTop(m_stream->walkTop());
    reader.m_typeRecord = m_typeRecord;
    reader.m_looseTagIo = m_looseTagIo;
    reader.m_properties = m_properties;
    reader.taggingSettings = taggingSettings;
    reader.readTags(0, true);
    AudioTag *tag = reader.takeTag(0);
    if (tag)
        tag->setParent(parent);
    return tag;
}

void AudioStream::addFolderArtwork(AudioTag *tag)
{
    if (!tag)
        return;
    const QString folder = parentPath(filePath());
    if (folder.isEmpty())
        return;
    try {
        // One listing gives both the entry count and the image files; the files of a folder
        // read in one batch share it.
        const FolderListingCache::Listing listing = FolderListingCache::list(folder, MaxArtworkFolderEntries);
        if (listing.count > MaxArtworkFolderEntries)
            return;
        const QStringList &names = listing.names;
        const QList<TagItem *> existing = tag->items(TagItemType::Artwork);
        ScratchOwner temporary;
        const QList<ArtworkTagItem *> candidates = ArtworkTagItem::folderArtwork(folder, names, &temporary);
        for (ArtworkTagItem *candidate : candidates) {
            const CodedImage &image = candidate->image();
            const bool held = std::any_of(existing.begin(), existing.end(), [&image](const TagItem *item) {
                return static_cast<const ArtworkTagItem *>(item)->image() == image;
            });
            if (!held) {
                candidate->fromFolder = true;
                tag->addItem(candidate);
            }
        }
    } catch (const Exception &) {
        // Artwork beside the file is a bonus; the pictures appended so far stay.
    }
}

void AudioStream::writeTags(int tagType)
{
    const QString displayName = m_stream->displayName();
    Logger::info(AudioStreamWritingTagsTextId, {displayName});
    // What was not read would be lost: whatever the tag now holds, the file stays as it is.
    if (!isReadWhole())
        throw Exception(AudioStreamNotReadWholeTextId, {displayName, m_readDamage.text()});
    const QString path = m_stream->name();
    // The file as the save's open reaches it: one that a walk found, the way the walk went. The
    // path as the system follows it may lead through another user's link elsewhere, which the
    // open names: the file is then neither gone nor changed.
    const QString walkTop = m_stream->walkTop();
    int unreachable = 0;
    const auto stateNow = [&] {
        unreachable = 0;
        return fileStateAsReached(walkTop, withoutTrailingSlash(path), &unreachable);
    };
    // Gone only when the system says so: a share that does not answer has its own error.
    const auto throwIfGone = [&] {
        if (!path.isEmpty() && !stateNow() && (unreachable == ENOENT || unreachable == ENOTDIR))
            throw Exception(AudioStreamFileGoneTextId, {displayName});
    };
    // What the file opened must be: the file as it was loaded (as our own change of its
    // permissions below leaves it).
    std::optional<FileState> loaded = diskState();
    // A file that another program changed since it was loaded is reported as such, not as one
    // that could not be opened, and is not made writable.
    // One that cannot be reached is not called changed: opening it tells why.
    const auto throwIfChanged = [&] {
        if (!loaded || path.isEmpty())
            return;
        const std::optional<FileState> now = stateNow();
        if (now && compareVersions(*now, *loaded) == FileVersion::Changed)
            throw Exception(FileReplacementChangedTextId, {displayName}, false);
    };
    // Only the probe of a write-protected file asks first; otherwise a failed opening tells.
    if (taggingSettings->updateWriteProtectedFiles)
        throwIfGone();

    // The fields nobody changed keep, in each tag of one value, the value that tag held; a
    // working copy holds no stored tags, and whoever saves it opens the scope from its original.
    std::optional<UnchangedFields::Scope> unchanged;
    if (tagType == 0 && !UnchangedFields::active())
        unchanged.emplace(UnchangedFields::of(*this));

    m_storedTagsFresh = false;
    AudioTag *tag = m_tags.value(tagType);
    const bool hasItems = tag && tag->hasOwnItems();
    const QList<TagTypeOption> options =
        tagType == 0 ? taggingSettings->writtenTagTypes.value(fileType()) : QList<TagTypeOption>();
    QList<int> written;
    QList<int> removed;
    if (hasItems) {
        tag->removeOutdatedItems();
        tag->removeDuplicates();
        tag->reorderArtists();
        if (taggingSettings->updateTaggingDate)
            tag->replaceItem(new TaggingDateTagItem(PartialDateTime(localNow())), 0);
        if (tagType != 0) {
            written.append(tagType);
        } else {
            for (const TagTypeOption &option : options) {
                if (option.mode == TagTypeMode::Write)
                    written.append(option.tagType);
                else if (option.mode == TagTypeMode::Remove)
                    removed.append(option.tagType);
            }
        }
    } else if (tagType != 0) {
        removed.append(tagType);
    } else {
        for (const TagTypeOption &option : options) {
            if (option.mode != TagTypeMode::Keep)
                removed.append(option.tagType);
        }
    }

    // Pictures shown from the folder beside the file are not the file's to hold; those the
    // user changed there go to their image files.
    ScratchOwner ownItems;
    const AudioTag *ownTag = tag ? tag->withoutFolderArtwork(&ownItems) : nullptr;
    if (tag && tag != ownTag) {
        for (TagItem *item : tag->items(TagItemType::Artwork))
            saveFolderPicture(static_cast<ArtworkTagItem *>(item), path);
    }

    // The ID3v2 tag as read tells how the file spelt the names of its user texts.
    TaggingSettings writeSettings = taggingSettings;
    writeSettings.id3v2.storedDescriptions = id3v2Descriptions();
    // The texts of the tags replaced, which later writes give back to the values an undo
    // returns to.
    QList<std::pair<QString, QString>> replacedTexts;
    if (m_combinedTag)
        writeSettings.earlierTexts = m_combinedTag->earlierTexts().texts(m_textSpan.data());
    writeSettings.replacedTexts = &replacedTexts;

    const QList<IAudioStreamIo *> writers = streamIos();
    // Without a writer nothing can succeed: fail before the loose tags are stripped.
    if (writers.isEmpty())
        throw Exception(AudioStreamNoTagWriterTextId, {displayName});

    // The probe opens the file: only for a file that looks write-protected.
    if (taggingSettings->updateWriteProtectedFiles && !path.isEmpty()
        && !hasPermission(path, QFileDevice::WriteOwner) && !m_stream->canOpen(QIODevice::ReadWrite)) {
        throwIfChanged();
        Logger::info(AudioStreamMakingWritableTextId, {displayName});
        // The change goes through the file opened and found to be the one loaded, never through
        // its path again: a link put there meanwhile would take it to another file.
        std::optional<DeviceCloser> closer;
        if (!m_stream->device() || !m_stream->device()->isOpen()) {
            m_stream->open(QIODevice::ReadOnly);
            closer.emplace(m_stream);
        }
        auto *opened = qobject_cast<QFileDevice *>(m_stream->device());
        if (!opened)
            throw Exception(FileReplacementChangedTextId, {displayName}, false);
        // One that cannot be looked at (its share gone away) is named by the system's error.
        checkFileUnchanged(opened, loaded, displayName);
        // The owner gets write access; nothing is opened to anybody else. That change of its
        // permissions is ours: the file is compared as it is now, when nothing else changed, by
        // this save and the next, whether this one goes through or not.
        if (makeWritable(opened->handle(), displayName) && loaded) {
            const std::optional<FileState> now = m_stream->openFileState();
            if (now && now->sameContent(*loaded)) {
                loaded = now;
                diskStateRenewed(*now);
                FilePictures::statusChanged(path);
            }
        }
    }

    bool succeeded = false;
    {
        // A file that vanished is not brought back as an empty one.
        try {
            const bool file = qobject_cast<QFile *>(m_stream->device()) != nullptr;
            m_stream->open(file ? QIODevice::ReadWrite | QIODevice::ExistingOnly : QIODevice::ReadWrite);
        } catch (const Exception &) {
            throwIfGone();
            throwIfChanged();
            throw;
        }
        DeviceCloser closer(m_stream);

        // One save is all or nothing: whatever fails, the file is put back as it was. A file
        // that cannot be put back is reported as such. A save that moves bytes of the file
        // writes a new file in its place, so that one stopped half-way leaves the old file.
        m_stream->beginTransaction(IoStream::Commit::ReplaceIfMoved, loaded);
        std::unique_ptr<FilePictureRewrite> rewrite;
        std::optional<PictureHolds> holds;
        // The texts the chosen encodings cannot hold, named once the save went through.
        LossyTextLog lossyTexts;
        const auto putBack = [this, &displayName](qint64 savepoint, bool whole) {
            try {
                m_stream->rollBackTo(savepoint);
                if (whole)
                    m_stream->rollBack();
            } catch (const Exception &e) {
                throw Exception(AudioStreamNotPutBackTextId, {displayName, e.message()});
            }
        };
        try {
            // A file whose bytes are not what its name says is refused before anything
            // changes; read through the transaction, which holds a small file whole.
            StreamContentCheck::check(m_stream, m_typeRecord);
            // The check's scan is the write's to take; whatever way the save ends, it goes.
            const auto dropPlacement = qScopeGuard([] { FreeStreamTagManager::keepPlacement(nullptr); });
            // Every picture of the file is read before anything is written over it (undo may
            // show those the save drops), and so is every picture the save writes: from the
            // file as the transaction opened it, which the writers compare with.
            if (m_stream->isFile())
                rewrite = std::make_unique<FilePictureRewrite>(path, m_stream);
            holds.emplace(ownTag);
            m_stream->seek(0);
            // The writers find the container alone; the loose tags that stay go back afterwards.
            KeptLooseTags kept;
            bool looseTagsOff = false;
            if (IAudioStreamIo *looseTagIo = separateLooseTagIo()) {
                kept = keptLooseTags(looseTagIo, ownTag, written);
                if (kept.kept.isEmpty() || kept.rewritten || !kept.removed.isEmpty() || !written.isEmpty()
                    || !removed.isEmpty()) {
                    // Audio at the container's end that looks like a tag is not cut.
                    m_stream->seek(0);
                    looseTagIo->removeLooseTags(m_stream, writers, taggingSettings.get());
                    looseTagsOff = true;
                }
                m_stream->seek(0);
            }

            const qint64 looseTagsRemoved = m_stream->savepoint();
            for (IAudioStreamIo *writer : writers) {
                try {
                    lossyTexts.clear();
                    m_stream->seek(0);
                    replacedTexts.clear();
                    if (ownTag && !written.isEmpty())
                        writer->writeTags(m_stream, ownTag, written, &writeSettings);
                    // A write leaves the stream at the end of what it wrote; the removal reads
                    // the container from its start as the write did.
                    if (!removed.isEmpty()) {
                        m_stream->seek(0);
                        writer->removeTags(m_stream, removed, &writeSettings);
                    }
                    succeeded = true;
                    break;
                } catch (const Exception &e) {
                    // The next writer may know the layout; it finds the stream as this one did.
                    putBack(looseTagsRemoved, false);
                    if (isWriteRefused(e.code))
                        throw;
                }
            }
            if (succeeded && looseTagsOff && !kept.back.isEmpty()) {
                m_stream->seek(m_stream->size());
                m_stream->writeBytes(kept.back);
            }
            if (succeeded && looseTagsOff && !kept.front.isEmpty()) {
                m_stream->seek(0);
                m_stream->insert(kept.front);
            }
            if (succeeded) {
                m_stream->commit();
                lossyTexts.logWarnings(displayName);
                for (const QString &name : std::as_const(kept.removed))
                    Logger::info(AudioStreamLooseTagRemovedTextId, {displayName, name});
                for (const QString &name : std::as_const(kept.kept))
                    Logger::warning(AudioStreamLooseTagKeptTextId, {displayName, name});
                endTextSpan(replacedTexts, tagType == 0);
            } else {
                putBack(0, true);
            }
            // What the program shows of the file's tags is what the save left there; the
            // tag a caller saved alone is the caller's to keep.
            if (succeeded && tagType == 0)
                refreshStoredTags(rewrite.get());
        } catch (...) {
            if (m_stream->inTransaction())
                putBack(0, true);
            throw;
        }
        if (succeeded && rewrite) {
            // A rewrite of a save before that was never settled leaves its pictures as they were.
            m_pictureRewrite = std::move(rewrite);
            if (!m_stream->awaitsReplacement())
                settlePictures();
        }
    }
    if (!succeeded)
        throw Exception(AudioStreamNoTagWriterTextId, {displayName});
}

AudioStream::KeptLooseTags AudioStream::keptLooseTags(IAudioStreamIo *looseTagIo, const AudioTag *saved,
                                                      const QList<int> &written)
{
    const QList<IAudioStreamIo *> containerIos = streamIos();
    QList<int> fields;
    for (int type : written) {
        if (!containerIos.isEmpty())
            fields += containerIos.first()->fieldItemTypes(type);
    }
    ScratchOwner temporary;
    m_stream->seek(0);
    QList<AudioTag *> loose = looseTagIo->readLooseTags(m_stream, containerIos, taggingSettings.get(), &temporary);
    loose.removeAll(nullptr);
    std::stable_sort(loose.begin(), loose.end(), [](const AudioTag *a, const AudioTag *b) {
        return a->tagInfo() && b->tagInfo() && a->tagInfo()->offset() < b->tagInfo()->offset();
    });
    KeptLooseTags kept;
    for (AudioTag *tag : std::as_const(loose)) {
        cleanTag(tag);
        // What stays of the tag: the values the saved tag still shows that no tag written has a
        // field for. A value changed or cleared, or one a tag written takes, is not kept.
        AudioTag staying;
        for (const TagItem *item : tag->itemList()) {
            if (fields.contains(item->type()))
                continue;
            const QList<TagItem *> shown = saved ? saved->items(item->type()) : QList<TagItem *>();
            if (std::any_of(shown.cbegin(), shown.cend(), [item](const TagItem *other) { return other->equals(item); }))
                staying.addItem(item->clone());
        }
        const TagInfo *info = tag->tagInfo();
        const QString name = AudioTag::tagTypeName(tag->tagType());
        if (staying.itemList().isEmpty() || !info || info->size() <= 0) {
            kept.removed.append(name);
            continue;
        }
        QByteArray bytes;
        if (staying.itemList().size() == tag->itemList().size()) {
            bytes = m_stream->readBytesAt(info->offset(), info->size());
        } else {
            // Written anew with those values alone, so that nothing else of it reads back.
            bytes = FreeStreamIo::renderLooseTag(m_stream, info, &staying, taggingSettings);
            kept.rewritten = true;
        }
        (info->isPrepended() ? kept.front : kept.back) += bytes;
        kept.kept.append(name);
    }
    return kept;
}

QStringList AudioStream::id3v2Descriptions() const
{
    const AudioTag *stored = m_tags.value(TagType::Id3v2);
    if (!stored || !stored->tagInfo())
        return m_id3v2Descriptions;
    return stored->tagInfo()->values.value(Id3v2TagIo::StoredDescriptionsKey).toStringList();
}

QList<AudioTag *> AudioStream::readStoredTags(QObject *parent)
{
    const QList<IAudioStreamIo *> readers = streamIos();
    QList<AudioTag *> found;
    qint64 start = 0;
    m_stream->seek(0);
    if (IAudioStreamIo *looseTagIo = separateLooseTagIo()) {
        found = looseTagIo->readLooseTags(m_stream, readers, taggingSettings.get(), parent);
        start = endOfFrontTags(found);
    }
    for (IAudioStreamIo *reader : readers) {
        try {
            m_stream->seek(start);
            found += reader->readTags(m_stream, QList<int>(), taggingSettings.get(), parent);
            return found;
        } catch (const Exception &) {
            // The next reader may know the layout.
        }
    }
    throw Exception::quiet();
}

void AudioStream::refreshStoredTags(FilePictureRewrite *rewrite)
{
    ScratchOwner temporary;
    QList<AudioTag *> found;
    try {
        // The pictures read back are those of the new content, held until it is in place.
        std::optional<FilePictureCapture> capture;
        if (m_stream->isFile())
            capture.emplace(m_stream, rewrite);
        found = readStoredTags(&temporary);
        if (capture)
            referencePictures(found, *capture);
    } catch (const Exception &) {
        // The file was saved; its tags stay as they were known.
        return;
    }
    // The tags stored before go; the file's objects may belong to another thread than this
    // writer.
    const QList<AudioTag *> old = takeStoredTags(m_tags);
    for (AudioTag *tag : std::as_const(found)) {
        if (!tag || tag->tagType() == 0)
            continue;
        cleanTag(tag);
        setParentAcrossThreads(tag, this);
        m_tags.insert(tag->tagType(), tag);
    }
    // A writer thread must not wait for the owner's thread to delete them: the owner may be
    // blocked waiting for the writer (a tool or benchmark that waits for the thread instead of
    // running an event loop). Until the owner's thread gets to it, the stream keeps them.
    for (AudioTag *tag : std::as_const(old)) {
        if (tag->thread() == QThread::currentThread())
            delete tag;
        else
            tag->deleteLater();
    }
    m_storedTagsFresh = true;
}

AudioStream::~AudioStream() = default;

void AudioStream::settlePictures()
{
    const std::unique_ptr<FilePictureRewrite> rewrite = std::move(m_pictureRewrite);
    if (!rewrite)
        return;
    rewrite->finish();
    // Pictures the save wrote from memory (the user's) or from another file (pasted) are in
    // this file now: the tag keeps where they are here, not their bytes.
    if (!m_combinedTag)
        return;
    for (TagItem *item : m_combinedTag->items(TagItemType::Artwork)) {
        auto *artwork = static_cast<ArtworkTagItem *>(item);
        const CodedImage &image = artwork->image();
        if (image.isEmpty() || !artwork->linkedFile().isEmpty()
            || (image.filePicture() && image.filePicture()->path() == rewrite->path()))
            continue;
        if (std::shared_ptr<FilePicture> picture = rewrite->newPicture(image.size(), image.digest()))
            artwork->setStoredImage(CodedImage(std::move(picture)));
    }
}

QByteArray AudioStream::rereadPicture(const QString &path, qint64 size, quint64 digest)
{
    // Read with their bytes, which are what is looked for.
    FilePictureCapture::Suspension suspension;
    AudioStream stream(new IoStream(path));
    ScratchOwner temporary;
    QList<AudioTag *> tags;
    try {
        stream.m_stream->open(QIODevice::ReadOnly);
        DeviceCloser closer(stream.m_stream);
        tags = stream.readStoredTags(&temporary);
    } catch (const Exception &) {
        tags.clear();
    }
    for (const AudioTag *tag : std::as_const(tags)) {
        for (const TagItem *item : tag->items(TagItemType::Artwork)) {
            const CodedImage &image = static_cast<const ArtworkTagItem *>(item)->image();
            if (image.size() == size && image.digest() == digest)
                return image.bytes();
        }
    }
    throw Exception(FilePictureChangedTextId, {QDir::toNativeSeparators(path)});
}

AudioProperties AudioStream::audioProperties()
{
    if (m_properties.valid)
        return m_properties;
    const QString displayName = m_stream->displayName();
    Logger::info(AudioStreamMeasuringAudioTextId, {displayName});
    {
        m_stream->open(QIODevice::ReadOnly);
        DeviceCloser closer(m_stream);

        // A container behind loose tags (an ID3v2 tag in front of FLAC, for example) is
        // measured from where it begins, as its tags are read.
        qint64 start = 0;
        if (IAudioStreamIo *looseTagIo = separateLooseTagIo(); looseTagIo && !streamIos().isEmpty()) {
            try {
                ScratchOwner temporary;
                start = endOfFrontTags(
                    looseTagIo->readTags(m_stream, QList<int>(), taggingSettings.get(), &temporary));
            } catch (const Exception &) {
                start = 0;
            }
        }
        measureAudioProperties(start);
        // A read the device failed is the reason, whatever the bytes read so far look like.
        if (const QString failure = m_stream->readFailure(); !m_properties.valid && !failure.isEmpty())
            throw Exception(AudioStreamReadFailedTextId, {displayName, failure});
        // Say what the file holds when it is not what its name says.
        if (!m_properties.valid && m_typeRecord)
            StreamContentCheck::check(m_stream, m_typeRecord);
    }
    if (!m_properties.valid)
        throw Exception(AudioStreamNoAudioPropertiesTextId, {displayName});
    return m_properties;
}

QList<std::pair<qint64, qint64>> AudioStream::audioRanges()
{
    m_stream->open(QIODevice::ReadOnly);
    DeviceCloser closer(m_stream);
    const QList<IAudioStreamIo *> readers = streamIos();
    qint64 start = 0;
    qint64 end = m_stream->size();
    if (m_looseTagIo == FreeStreamIo::instance()) {
        // The tags at both ends, behind a container only past the end it declares, as a
        // save places them.
        FreeStreamTagManager::ContainerEnd containerEnd;
        if (!readers.contains(m_looseTagIo)) {
            containerEnd = [this, &readers](qint64 at) {
                return FreeStreamIo::declaredEnd(m_stream, readers, at);
            };
        }
        std::tie(start, end) =
            FreeStreamTagManager(m_stream, FreeStreamTagManager::Scan::Placement, nullptr, containerEnd)
                .audioRange();
    }
    if (start >= end)
        return {};
    for (IAudioStreamIo *reader : readers) {
        try {
            m_stream->seek(start);
            QList<std::pair<qint64, qint64>> ranges = reader->audioRanges(m_stream, end);
            const bool inside = std::all_of(ranges.cbegin(), ranges.cend(), [start, end](const auto &range) {
                return range.first >= start && range.first <= range.second && range.second <= end;
            });
            if (!ranges.isEmpty() && inside)
                return ranges;
        } catch (const Exception &) {
            // The next reader may know the layout.
        }
    }
    return {};
}

void AudioStream::measureAudioProperties(qint64 start)
{
    ICodecIo *codecIo = m_typeRecord ? m_typeRecord->codecIo : nullptr;
    for (IAudioStreamIo *reader : streamIos()) {
        try {
            m_stream->seek(start);
            m_properties = reader->readAudioProperties(m_stream, codecIo);
            if (m_properties.valid)
                break;
        } catch (const Exception &) {
            // The next reader may know the layout.
        }
    }
}

void AudioStream::addTag(AudioTag *tag, bool clean)
{
    if (!tag)
        return;
    m_tags.insert(tag->tagType(), tag);
    tagsChanged();
    tag->setParent(this);
    if (clean)
        cleanTag(tag);
}

void AudioStream::cleanTag(AudioTag *tag)
{
    tag->normalizeItems();
    tag->removeEmptyItems();
    tag->removeDuplicates();
    tag->reorderArtists();
}

QList<int> AudioStream::ownTagTypes() const
{
    // Where the file type reads loose tags itself, they are its own.
    QList<int> types;
    if (m_typeRecord && separateLooseTagIo()) {
        for (const TagTypeOption &option : m_typeRecord->tagTypeOptions)
            types.append(option.tagType);
    }
    return types;
}

void AudioStream::tagsChanged()
{
    m_combinedTag = m_tags.value(0);
    if (m_combinedTag) {
        if (!m_textSpan)
            m_textSpan = new EarlierTexts::Span;
        m_combinedTag->earlierTexts().add(m_textSpan);
    }
}

void AudioStream::endTextSpan(const QList<std::pair<QString, QString>> &replacedTexts, bool wholeTag)
{
    // The tags of the span that ends may be given back by an undo: the texts the save replaced
    // are what the file held them as. A working copy's original shares them with other files
    // as it takes the save over (AudioFile::adoptSave).
    if (m_textSpan)
        m_textSpan->texts = replacedTexts;
    m_textSpan = new EarlierTexts::Span;
    if (!m_combinedTag)
        return;
    // The combined tag as saved whole is what the file holds: the spans before serve no value of it.
    if (wholeTag)
        m_combinedTag->earlierTexts().resetTo(m_textSpan);
    else
        m_combinedTag->earlierTexts().add(m_textSpan);
}

AudioTag *AudioStream::tag(int tagType)
{
    const auto it = m_tags.constFind(tagType);
    if (it != m_tags.constEnd())
        return *it;
    auto *created = new AudioTag(this);
    m_tags.insert(tagType, created);
    tagsChanged();
    return created;
}

AudioTag *AudioStream::takeTag(int tagType)
{
    AudioTag *tag = m_tags.take(tagType);
    tagsChanged();
    if (!tag)
        return nullptr;
    if (std::find(m_tags.cbegin(), m_tags.cend(), tag) != m_tags.cend())
        return tag->clone();
    tag->setParent(nullptr);
    return tag;
}

void AudioStream::setTag(AudioTag *tag, int tagType)
{
    if (tag) {
        AudioTag *old = m_tags.value(tagType);
        // Storing the tag that is already there must not delete it.
        if (old && old != tag)
            delete old;
        tag->setParent(this);
        m_tags.insert(tagType, tag);
        tagsChanged();
        return;
    }
    if (tagType == 0) {
        QList<AudioTag *> stored = m_tags.values();
        m_tags.clear();
        tagsChanged();
        stored.removeAll(nullptr);
        // One tag may stand under two types; delete it once.
        std::sort(stored.begin(), stored.end());
        stored.erase(std::unique(stored.begin(), stored.end()), stored.end());
        qDeleteAll(stored);
        return;
    }
    const auto it = m_tags.find(tagType);
    if (it == m_tags.end())
        return;
    AudioTag *old = *it;
    m_tags.erase(it);
    tagsChanged();
    delete old;
}
