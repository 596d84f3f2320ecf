#include "app/model/audiofilewriterthread.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QScopedPointer>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "app/model/audiofileloading.h"
#include "app/model/datatypevalues.h"
#include "libcore/io/filereplacement.h"
#include "libcore/io/fileversion.h"
#include "libcore/io/folderlistingcache.h"
#include "libcore/io/iostream.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/platform/stopsignals.h"
#include "libcore/progress/linearprogressobject.h"
#include "libtagging/model/artworktagitem.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "libtagging/model/sharedtaggingsettings.h"
#include "libtagging/model/unchangedfields.h"

namespace {

// Files written before their new files are flushed to disk together (see ReplacementBatch):
// few enough that a stopped save leaves few temporary files and holds few open.
constexpr size_t ReplacedFilesPerFlush = 32;
// A batch of files written in place waits for the disk three times (its roll-back journal before
// the first write, the files, the journal's end before any counts as saved), and holds only a
// descriptor and the changed bytes of each file meanwhile: twice as many share those waits.
constexpr size_t InPlaceFilesPerFlush = 2 * ReplacedFilesPerFlush;
// Every step handed on is an event for the owner's thread, which repaints the progress
// dialog: it learns of the files written a few times a second, not once per file.
constexpr qint64 ProgressInterval = 40;

// Whether the file holds the value as it was set, as far as the table tells them apart:
// pictures by their bytes and picture type, other items by value or else by the text the
// table shows for them (a rating's stars, for a format that keeps fewer steps).
bool holdsValue(const TagItem *set, const TagItem *held)
{
    if (set->type() == TagItemType::Artwork) {
        const auto *a = static_cast<const ArtworkTagItem *>(set);
        const auto *b = static_cast<const ArtworkTagItem *>(held);
        return a->image() == b->image() && a->pictureType == b->pictureType;
    }
    if (set->equals(held))
        return true;
    const QVariant shown = tagItemValue(*set, Qt::DisplayRole);
    return !shown.toString().isEmpty() && shown == tagItemValue(*held, Qt::DisplayRole);
}

// The values set that none of the values read holds.
QList<TagItem *> valuesNotHeld(const QList<TagItem *> &set, const QList<TagItem *> &read)
{
    QList<TagItem *> lost;
    for (TagItem *item : set) {
        const bool found = std::any_of(read.begin(), read.end(),
                                       [item](const TagItem *other) { return holdsValue(item, other); });
        if (!found && !item->isEmpty())
            lost.append(item);
    }
    return lost;
}

// The item types of either tag, in order.
QList<int> itemTypesOf(const AudioTag *tag, const AudioTag *held)
{
    QList<int> types;
    for (int type : tag->itemTypes())
        types.append(type);
    if (held) {
        for (int type : held->itemTypes())
            types.append(type);
    }
    std::sort(types.begin(), types.end());
    types.erase(std::unique(types.begin(), types.end()), types.end());
    return types;
}

// The tagging date is set by the save itself, not by the user.
bool setBySave(int type, bool automaticTaggingDate)
{
    return automaticTaggingDate && type == TagItemType::TaggingDate;
}

// Lets the combined tag show what the file holds: the items of each type whose values differ
// are replaced by the items read back. Answers the types of which a value set is not held,
// each with the texts the table showed of the values lost (which may be another tag's than
// the one typed); the types whose values changed otherwise (the writing merged or added
// values: the counts set, from before the writing, differ from those read) go to `changed`.
QMap<int, QStringList> takeWhatTheFileHolds(AudioTag *tag, const AudioTag *held, bool automaticTaggingDate,
                                            const QHash<int, int> &setCounts, QList<int> *changed)
{
    QMap<int, QStringList> unstored;
    for (int type : itemTypesOf(tag, held)) {
        const QList<TagItem *> set = tag->items(type);
        const QList<TagItem *> read = held ? held->items(type) : QList<TagItem *>();
        QStringList lostTexts;
        for (const TagItem *item : valuesNotHeld(set, read))
            lostTexts.append(tagItemValue(*item, Qt::DisplayRole).toString());
        const bool lost = !lostTexts.isEmpty();
        const bool bySave = setBySave(type, automaticTaggingDate);
        if (!lost && set.size() == read.size()) {
            if (!bySave && setCounts.value(type) != read.size())
                changed->append(type);
            continue;
        }
        if (!bySave && lost)
            unstored.insert(type, lostTexts);
        else if (!bySave)
            changed->append(type);
        QList<TagItem *> copies;
        for (const TagItem *item : read)
            copies.append(item->clone());
        tag->setItems(type, copies);
    }
    return unstored;
}

} // namespace

void compareWithFileHeld(
    const AudioFile &file,
    const std::function<void(int type, const QList<TagItem *> &lost, const QList<TagItem *> &held)> &notHeld)
{
    const AudioTag *tag = file.combinedTag();
    if (!tag)
        return;
    const std::unique_ptr<AudioTag> held(file.readBackCombinedTag());
    const bool automaticTaggingDate = file.taggingSettings->updateTaggingDate;
    for (int type : tag->itemTypes()) {
        if (setBySave(type, automaticTaggingDate))
            continue;
        const QList<TagItem *> read = held ? held->items(type) : QList<TagItem *>();
        const QList<TagItem *> lost = valuesNotHeld(tag->items(type), read);
        if (!lost.isEmpty())
            notHeld(type, lost, read);
    }
}

void AudioFileWriterThread::showWhatTheFileHolds(AudioFile *file, AudioFile *copy, bool automaticTaggingDate,
                                                 const QHash<int, int> &setCounts)
{
    AudioTag *tag = copy->combinedTag();
    if (!tag)
        return;
    try {
        const QScopedPointer<AudioTag> held(copy->readBackCombinedTag());
        QList<int> changed;
        const QMap<int, QStringList> unstored =
            takeWhatTheFileHolds(tag, held.data(), automaticTaggingDate, setCounts, &changed);
        if (!unstored.isEmpty()) {
            unstoredItemTypes.insert(file, unstored.keys());
            unstoredValues.insert(file, unstored);
        }
        if (!changed.isEmpty())
            changedItemTypes.insert(file, changed);
    } catch (const Exception &) {
        // Saved all the same; the table shows what was set until the file is read again.
    }
}

SaveIdentities::SaveIdentities(const QList<AudioFile *> &files, int writers)
    : m_files(files),
      m_identities(files.size()),
      m_earlier(files.size(), nullptr),
      m_pending(writers)
{
}

void SaveIdentities::depart()
{
    if (--m_pending > 0)
        return;
    // The last to arrive finds the files reached twice, in the save's order.
    QHash<FileIdentity, AudioFile *> first;
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        if (const std::optional<FileIdentity> &identity = m_identities.at(i)) {
            if (AudioFile *earlier = first.value(*identity))
                m_earlier[i] = earlier;
            else
                first.insert(*identity, m_files.at(i));
        }
    }
    m_arrived.notify_all();
}

void SaveIdentities::leave()
{
    const std::lock_guard lock(m_mutex);
    depart();
}

void SaveIdentities::endHalfDoneRenames()
{
    std::call_once(m_renamesEnded, [this] {
        // Kept out of the save's report: said apart once the save ends.
        BufferedLogger said(nullptr, false);
        QList<HalfDoneRenames::Ended> ended;
        {
            const Logger::LateScope apart(&said);
            ended = HalfDoneRenames::endAll();
        }
        const std::lock_guard lock(m_renamesMutex);
        m_endedRenames = std::move(ended);
        m_endsSaid = said.messages();
    });
}

std::optional<FileState> SaveIdentities::stateAfterEndedRename(const QString &path, const FileState &noted) const
{
    const std::lock_guard lock(m_renamesMutex);
    for (const HalfDoneRenames::Ended &end : m_endedRenames) {
        if (end.from == path)
            return HalfDoneRenames::stateAfterEnd(end, noted);
    }
    return std::nullopt;
}

QList<HalfDoneRenames::Ended> SaveIdentities::takeEndedRenames(Logger *said)
{
    const std::lock_guard lock(m_renamesMutex);
    for (const LogMessage &message : std::exchange(m_endsSaid, {}))
        said->log(message);
    return std::exchange(m_endedRenames, {});
}

bool SaveIdentities::arrive(const std::function<bool()> &canceled)
{
    std::unique_lock lock(m_mutex);
    depart();
    while (m_pending > 0) {
        if (canceled())
            return false;
        m_arrived.wait_for(lock, std::chrono::milliseconds(50));
    }
    return true;
}

AudioFileWriterThread::AudioFileWriterThread(const QList<AudioFile *> &files, QObject *parent)
    : ProgressThread(parent),
      audioFiles(files),
      progress(new LinearProgressObject)
{
    progressObject()->addChild(progress, 1.0, true);
    // A tenth of a file's steps for looking it up on disk first.
    progress->setMaximum(int(files.size()) * (stepsPerFile() + stepsPerFile() / 10));
}

int AudioFileWriterThread::stepsPerFile() const
{
    // Steps within a file show a long one's progress, as far as the count leaves room for them.
    return audioFiles.size() <= std::numeric_limits<int>::max() / 1100 ? 1000 : 1;
}

AudioFileWriterThread::~AudioFileWriterThread()
{
    cancelAndWait();
    qDeleteAll(writtenCopies);
    qDeleteAll(changedAudioFiles);
}

bool AudioFileWriterThread::notStarted(const QString &reason)
{
    if (m_identities)
        m_identities->leave();
    for (AudioFile *file : std::as_const(audioFiles)) {
        const QString shown = QDir::toNativeSeparators(file->filePath());
        Logger::error(FileNotSavedNoThreadTextId, {shown, reason});
        Logger::error(FileNotSavedTextId, {shown});
        if (observer)
            observer->settled(file, false);
    }
    return true;
}

void AudioFileWriterThread::handOver(QObject *object) const
{
    // This object belongs to the thread that waits for this one; what was made here passes
    // into it without a parent, as the reader's files do.
    object->setParent(nullptr);
    object->moveToThread(thread());
}

void AudioFileWriterThread::reportNotSaved(AudioFile *file, quint32 code)
{
    const QString shown = QDir::toNativeSeparators(file->filePath());
    if (code == FileReplacementChangedTextId) {
        Logger::error(FileChangedOnDiskTextId, {shown});
    } else if (code == FileReplacementLinkedTextId) {
        Logger::error(FileReplacementLinkedTextId, {shown});
    } else {
        Logger::error(FileNotSavedTextId, {shown});
        return;
    }
    readChangedFile(file);
}

void AudioFileWriterThread::readChangedFile(AudioFile *file)
{
    auto *current = new AudioFile(file->filePath());
    current->stream()->setWalkTop(file->stream()->walkTop());
    try {
        current->readTags(0, true);
        handOver(current);
    } catch (const Exception &) {
        delete current;
        current = nullptr;
    }
    changedAudioFiles.insert(file, current);
}

QList<AudioFile *> AudioFileWriterThread::filesStillInHand() const
{
    QMutexLocker lock(&m_waitingMutex);
    QList<AudioFile *> files = m_waiting;
    if (AudioFile *file = m_inHand.load(); file && !files.contains(file))
        files.append(file);
    return files;
}

QList<AudioFile *> AudioFileWriterThread::filesTaken() const
{
    QMutexLocker lock(&m_waitingMutex);
    QList<AudioFile *> files = m_written;
    if (AudioFile *file = m_inHand.load(); file && !files.contains(file))
        files.append(file);
    return files;
}

const AudioTag *AudioFileWriterThread::writtenTag(AudioFile *file) const
{
    const AudioFile *copy = writtenCopies.value(file);
    return copy ? copy->combinedTag() : nullptr;
}

void AudioFileWriterThread::publishSaves(const QSet<AudioFile *> &keepEdits, const QSet<AudioFile *> &leave)
{
    if (isRunning())
        return;
    // Every file takes its copy's values before any copy is freed, or any of the texts the
    // writers made of what the save replaced (the files keep copies). Freed one by one in between,
    // the copies' small blocks would come back at once (the allocator keeps a few of each size
    // for the thread that freed them) as the memory of what the next file keeps: each in a page
    // of the writer's heap, which then could not go back.
    QList<EarlierTexts::Texts> released;
    released.reserve(writtenCopies.size());
    for (auto it = writtenCopies.cbegin(); it != writtenCopies.cend(); ++it) {
        if (!leave.contains(it.key()))
            it.key()->adoptSave(it.value(), &released, keepEdits.contains(it.key()));
    }
    released = QList<EarlierTexts::Texts>();
    qDeleteAll(writtenCopies);
    writtenCopies.clear();
    for (auto it = renewedDiskStates.cbegin(); it != renewedDiskStates.cend(); ++it) {
        if (!leave.contains(it.key()))
            it.key()->setDiskState(it.value());
    }
    renewedDiskStates.clear();
}

void AudioFileWriterThread::run()
{
    static const QString group = QStringLiteral("tagging");
    // One record that the files written share.
    const SharedTaggingSettings settings(TaggingSettings::load(group));
    // Reading back looks at the pictures beside each file, as loading does: a folder is listed
    // once per save, for all its writers. Saving adds no file there but the linked pictures a
    // tag holds itself, and a new file put in an old one's place keeps the name.
    FolderListingCache::Scope batch(folderListings);
    // New files put in the place of old ones reach the disk together, a few dozen at a time;
    // a file counts as saved once its new file is in place.
    ReplacementBatch replacements;
    std::vector<std::pair<AudioFile *, std::unique_ptr<AudioFile>>> written;
    // The state each file written was loaded in, until its save ends.
    QHash<AudioFile *, std::optional<FileState>> loadedStates;
    // A save that failed after the program changed the file's permissions: the file as loaded
    // is the file as that change left it.
    const auto keepRenewedState = [&](AudioFile *file, const AudioFile *copy) {
        const std::optional<FileState> state = copy->diskState();
        if (state && state != loadedStates.value(file))
            renewedDiskStates.insert(file, *state);
    };
    // The number of values of each type set in each file written, before the writing.
    QHash<AudioFile *, QHash<int, int>> setCounts;
    // The observer learns of each file the moment it holds its new content, not once its batch
    // is done and read back: whoever reads its reports while the save runs, or after a kill,
    // sees each file that changed.
    QHash<QString, AudioFile *> waiting; // the files written, by their path as the batch gives it
    QSet<AudioFile *> told;
    const auto tellSaved = [&](AudioFile *file) {
        if (observer && !told.contains(file)) {
            told.insert(file);
            observer->settled(file, true);
        }
    };
    if (observer)
        replacements.setPlaced([&](const QString &path) {
            if (AudioFile *file = waiting.value(path))
                tellSaved(file);
        });
    const auto finishWritten = [&] {
        QHash<QString, quint32> failed; // the failure's code
        QHash<QString, FileState> placed;
        for (const auto &failure : replacements.commit(&placed))
            failed.insert(failure.first, failure.second.code);
        for (auto &[file, copy] : written) {
            const QString path = ReplacementBatch::pathOf(copy->filePath());
            const quint32 failure = failed.value(path);
            const QString shown = QDir::toNativeSeparators(file->filePath());
            // Written in place and then changed by another program: saved, and what the file
            // holds now is taken as changed on disk.
            const bool changedSince = failure == FileChangedAfterWriteTextId;
            if (failure != 0 && !changedSince) {
                keepRenewedState(file, copy.get());
                reportNotSaved(file, failure);
                if (observer)
                    observer->settled(file, false);
                continue;
            }
            // As the file is now: writing may have put a new file in the old one's place, whose
            // state the batch knows as written.
            if (const auto state = placed.constFind(path); state != placed.cend())
                copy->setDiskState(*state);
            else
                copy->noteDiskState();
            if (changedSince) {
                Logger::warning(FileChangedAfterWriteTextId, {shown});
                readChangedFile(file);
            } else {
                showWhatTheFileHolds(file, copy.get(), settings->updateTaggingDate, setCounts.take(file));
            }
            if (copy->stream()->committedNothing())
                unwrittenAudioFiles.insert(file);
            handOver(copy.get());
            writtenCopies.insert(file, copy.release());
            savedAudioFiles.append(file);
            tellSaved(file);
        }
        written.clear();
        waiting.clear();
        setCounts.clear();
        loadedStates.clear();
        QMutexLocker lock(&m_waitingMutex);
        m_waiting.clear();
    };
    QElapsedTimer sinceReported;
    sinceReported.start();
    const int steps = stepsPerFile();
    const int lookupSteps = steps / 10;
    const int lookedUp = int(audioFiles.size()) * lookupSteps;
    int filesDone = 0;
    // The count stops a step short of its end, which would finish the progress: the files
    // still to be put in place take their time on a slow share, and whoever waits for the
    // progress would then wait for them without a word.
    const auto show = [&](int withinFile) {
        progress->setValue(std::min(lookedUp + filesDone * steps + withinFile, progress->maximum() - 1));
        sinceReported.restart();
    };
    // Each file is looked up on disk first, here, beside the window and under the save's
    // progress, so that one reached twice through another path is written once.
    if (m_identities) {
        for (qsizetype k = 0; k < audioFiles.size(); ++k) {
            if (progress->isCanceled())
                break;
            m_inHand = audioFiles.at(k);
            m_identities->note(m_first + k * m_stride, fileIdentity(audioFiles.at(k)->filePath()));
            if (sinceReported.hasExpired(ProgressInterval)) {
                progress->setValue(int(k + 1) * lookupSteps);
                sinceReported.restart();
            }
        }
        m_inHand = nullptr;
        if (!m_identities->arrive([this] { return progress->isCanceled(); }) || progress->isCanceled())
            return;
        m_identities->endHalfDoneRenames();
    }
    for (qsizetype k = 0; k < audioFiles.size(); ++k) {
        AudioFile *file = audioFiles.at(k);
        if (AudioFile *first = m_identities ? m_identities->earlier(m_first + k * m_stride) : nullptr) {
            Logger::error(SameFileTwiceTextId, {QDir::toNativeSeparators(file->filePath()),
                                                QDir::toNativeSeparators(first->filePath())});
            ++filesDone;
            continue;
        }
        // Tags read from one file are never written into another put in its place, nor into
        // one that another program changed since: writing compares the file it opened with the
        // one loaded, and until the file is in place the batch its place (see
        // ReplacementBatch).
        m_inHand = file;
        std::unique_ptr<AudioFile> copy(file->workingCopy());
        // What the copy's write keeps of the tags the file holds, from the original's tags as read.
        const UnchangedFields::Scope unchanged(UnchangedFields::of(*file));
        loadedStates.insert(file, copy->diskState());
        // Left under two names by a rename a share cut off, and given back its own alone.
        if (m_identities && copy->diskState()) {
            if (const std::optional<FileState> state =
                    m_identities->stateAfterEndedRename(file->filePath(), *copy->diskState()))
                copy->setDiskState(state);
        }
        // Found the same, the file keeps its new status whether the save goes through or not.
        if (const std::optional<FileState> renumbered = file->readAgainAsRead())
            copy->setDiskState(renumbered);
        try {
            copy->taggingSettings = settings;
            if (const AudioTag *set = copy->combinedTag()) {
                QHash<int, int> &counts = setCounts[file];
                for (int type : set->itemTypes())
                    ++counts[type];
            }
            // A file whose audio moves is written anew, which for a large one takes seconds:
            // it shows how far it is and stops at a Cancel, leaving the file as it was.
            const ReplacementProgress within([&](qint64 done, qint64 size) {
                if (progress->isCanceled())
                    return false;
                if (size > 0 && sinceReported.hasExpired(ProgressInterval))
                    show(int(done * (steps - 1) / size));
                return true;
            });
            copy->writeTags(0);
            if (observer) {
                observer->written(file, *copy);
                const QString path = ReplacementBatch::pathOf(copy->filePath());
                waiting.insert(path, file);
                // Written in place under its own journal: saved for good already.
                if (replacements.writtenInPlace(path))
                    tellSaved(file);
            }
            written.emplace_back(file, std::move(copy));
            QMutexLocker lock(&m_waitingMutex);
            m_waiting.append(file);
            m_written.append(file);
        } catch (const Exception &e) {
            keepRenewedState(file, copy.get());
            if (e.code == FileReplacementCanceledTextId) {
                finishWritten();
                return;
            }
            reportNotSaved(file, e.code);
            if (observer)
                observer->settled(file, false);
        }
        m_inHand = nullptr;
        if (written.size() >= InPlaceFilesPerFlush
            || (written.size() >= ReplacedFilesPerFlush && replacements.newFilesWaiting() > 0))
            finishWritten();
        // Canceled, or asked to stop by a signal: what was written is put in place, so that
        // the files are whole either way and no new file is left beside them.
        if (progress->isCanceled() || StopSignals::pending()) {
            finishWritten();
            // Stopped, not canceled: the run is over for whoever waits for its progress.
            if (!progress->isCanceled())
                progressObject()->finish();
            return;
        }
        ++filesDone;
        if (sinceReported.hasExpired(ProgressInterval))
            show(0);
    }
    finishWritten();
    progressObject()->finish();
}
