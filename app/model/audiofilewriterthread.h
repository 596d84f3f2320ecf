#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "libcore/io/fileinfo.h"
#include "libcore/io/filereplacement.h"
#include "libcore/io/folderlistingcache.h"
#include "libcore/io/halfdonerenames.h"
#include "libcore/log/logmessage.h"
#include "libcore/progress/progressthread.h"

class AudioFile;
class AudioTag;
class LinearProgressObject;
class Logger;
class TagItem;

// Compares what the file's combined tag holds with what the file holds, read back right after
// its tags were written, as the save's report does: for each item type of which a value set is
// not held (the tag formats written cannot store it), calls `notHeld` with those values and the
// values of the type the file holds instead. The tagging date is left out where the save sets
// it itself. Throws as reading does.
void compareWithFileHeld(
    const AudioFile &file,
    const std::function<void(int type, const QList<TagItem *> &lost, const QList<TagItem *> &held)> &notHeld);

// The files of one save in their order, looked up on disk by its writers together: each
// writer asks for the identities of its own files, and once all have, each file that is the
// same on disk as an earlier one (another path to it) is known, to be left out.
class SaveIdentities
{
public:
    SaveIdentities(const QList<AudioFile *> &files, int writers);

    const QList<AudioFile *> &files() const { return m_files; }
    // Notes the identity of file i; by its writer only.
    void note(qsizetype i, const std::optional<FileIdentity> &identity) { m_identities[i] = identity; }
    // Called by each writer once it noted its files: waits for the others, or until
    // `canceled` says so (false then). Then earlier() may be asked.
    bool arrive(const std::function<bool()> &canceled);
    // Called instead for a writer that never ran: the others no longer wait for it.
    void leave();
    // The earlier file that is file i on disk, or null.
    AudioFile *earlier(qsizetype i) const { return m_earlier.at(i); }
    // Ends the renames of the program's own that a dropped share left half-done, once for the
    // whole save, by the first writer to ask (the others wait for it): a file that a rename left
    // under two names is not taken for one another program changed. Then the state the file at
    // `path`, noted as `noted`, holds since, where such an end was all that changed it.
    void endHalfDoneRenames();
    std::optional<FileState> stateAfterEndedRename(const QString &path, const FileState &noted) const;
    // The ends made, for the rows of the files the save did not write, and what the ends said
    // (into `said`): the matter of the renames they end, not of the save. Empties both.
    QList<HalfDoneRenames::Ended> takeEndedRenames(Logger *said);

private:
    // One writer fewer to wait for; the last finds the files reached twice. Under the lock.
    void depart();

    QList<AudioFile *> m_files;
    QList<std::optional<FileIdentity>> m_identities;
    QList<AudioFile *> m_earlier;
    // The standard library's, whose waits the thread sanitizer sees (Qt's own wait condition
    // releases the lock inside Qt, where it cannot).
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    int m_pending;
    std::once_flag m_renamesEnded;
    mutable std::mutex m_renamesMutex;
    QList<HalfDoneRenames::Ended> m_endedRenames;
    QList<LogMessage> m_endsSaid;
};

// Told of a save's files as they are settled, and of a save that a signal stopped.
class SaveObserver
{
public:
    virtual ~SaveObserver() = default;
    // In the writer's thread (in the save's, for a writer that could not be started): the file
    // is saved (told the moment its new content is in place for good, before it is read back)
    // or failed.
    virtual void settled(AudioFile *file, bool saved) = 0;
    // In the writer's thread, right after the working copy's tags were written, before the new
    // content is in place and before settled(): what the file holds may be read back from it.
    // Throws nothing: the file is written.
    virtual void written(AudioFile *file, const AudioFile &copy)
    {
        Q_UNUSED(file)
        Q_UNUSED(copy)
    }
    // In the thread of the save, once the writers stopped; the process ends right after.
    virtual void stopped(const QList<AudioFile *> &saved, const QList<AudioFile *> &notSaved, int signal) = 0;
};

enum AudioFileWriterThreadTextId : quint32 {
    FileNotSavedTextId = 0x2241B959u,      // [native path]
    FileChangedOnDiskTextId = 0x5A3C71E4u, // [native path]
    // The writer of the file could not be started: [native path, the system's reason]
    FileNotSavedNoThreadTextId = 1846203517u,
};

// Writes the combined tags of files in a worker thread with the tagging options of the
// moment. The files are only referenced: the caller keeps them alive until the thread stops.
// A file that is no longer the one its tags were read from is not written. The thread writes
// a working copy of each file and leaves the file itself as it is, so that the window may
// read it meanwhile; publishSaves() hands the outcome over. After writing a file it reads
// back what the file holds: where that differs from what was set, the combined tag takes
// what the file holds, so that the table shows it.
class AudioFileWriterThread : public ProgressThread
{
    Q_OBJECT
public:
    AudioFileWriterThread(const QList<AudioFile *> &files, QObject *parent = nullptr);
    ~AudioFileWriterThread() override;

    // The descriptors a writer holds at most: its own, those of the file in its hands and one
    // written file waiting to be put in place (its batch keeps more only where the process can
    // spare them).
    static constexpr int DescriptorsHeld =
        OwnDescriptors + ReplacementBatch::DescriptorsInHand + ReplacementBatch::DescriptorsPerWaitingFile;

    // The files saved without failure; read it only once the thread has stopped.
    QList<AudioFile *> savedAudioFiles;
    // Those of them whose bytes the save left as they were: each held every byte it would have
    // written, and keeps its times. Read it only once the thread has stopped.
    QSet<AudioFile *> unwrittenAudioFiles;
    // For each saved file, the item types of which a value set is not held by the tags
    // written (the tag formats cannot store it); read it only once the thread has stopped.
    QMap<AudioFile *, QList<int>> unstoredItemTypes;
    // For each of those files and types, the texts the table showed of the values lost.
    QMap<AudioFile *, QMap<int, QStringList>> unstoredValues;
    // For each saved file, the item types whose values read back hold every value set, but
    // not only those (values added or merged by the writing); read it only once the thread
    // has stopped.
    QMap<AudioFile *, QList<int>> changedItemTypes;
    // The files not written because they changed on disk after their tags were read (or got
    // another name while they were saved), and those saved in place and changed by another
    // program before the save ended, each with the file as it is now read anew (null when it
    // cannot be read), owned by this object. Read it only once the thread has stopped.
    QMap<AudioFile *, AudioFile *> changedAudioFiles;

    // Lets each saved file take what its save made of it (its tags as written and read back,
    // the state of the file on disk), and each file not saved whose permissions the save
    // changed the state of the file as changed so. The files in `keepEdits` keep their combined
    // tags (the user changed them after the save had taken them) and take the rest. In the
    // files' thread, once the thread has stopped.
    // The files in `leave` take nothing: their rows changed on disk since (saved again, moved).
    void publishSaves(const QSet<AudioFile *> &keepEdits = {}, const QSet<AudioFile *> &leave = {});
    // The combined tag the saved file holds as written and read back, until publishSaves();
    // null for a file not saved. Once the thread has stopped.
    const AudioTag *writtenTag(AudioFile *file) const;

    // Told of each file as its save ends; before the thread starts.
    SaveObserver *observer = nullptr;

    // The files given to the thread.
    const QList<AudioFile *> &files() const { return audioFiles; }
    // The file whose save is under way, or null; at any time.
    AudioFile *fileInHand() const { return m_inHand.load(); }
    // The files this thread may still change: the one in hand and those written whose new files
    // wait to be put in place; at any time. After a cancel no others are taken.
    QList<AudioFile *> filesStillInHand() const;
    // Those and the files it has written and put in place: their rows take what it made only
    // once it ends, so until then they are not saved again; at any time.
    QList<AudioFile *> filesTaken() const;

    // Makes this writer the one of the files first + k * stride of the save's files (see
    // SaveIdentities): it looks them up before it writes any, and leaves out those that are
    // an earlier file on disk. Before the thread starts; the files given must be those.
    void shareIdentities(std::shared_ptr<SaveIdentities> identities, qsizetype first, qsizetype stride)
    {
        m_identities = std::move(identities);
        m_first = first;
        m_stride = stride;
    }

    // The folder listings the reading back shares with the other writers of one save (see
    // FolderListingCache::share); before the thread starts.
    void shareFolderListings(std::shared_ptr<FolderListingCache::Shared> listings)
    {
        folderListings = std::move(listings);
    }

protected:
    void run() override;
    // Each file is named as not saved, and the other writers no longer wait for this one.
    bool notStarted(const QString &reason) override;

private:
    // Reads the saved file back into its combined tag where that differs from what was set,
    // and notes the item types of the values lost.
    void showWhatTheFileHolds(AudioFile *file, AudioFile *copy, bool automaticTaggingDate,
                              const QHash<int, int> &setCounts);
    // Reports a file not saved, by the code of what kept it: one that changed on disk or got
    // another name meanwhile is read as it is now for changedAudioFiles.
    void reportNotSaved(AudioFile *file, quint32 code);
    // Reads the file as it is now for changedAudioFiles.
    void readChangedFile(AudioFile *file);
    // Hands an object made here over to the thread of this object.
    void handOver(QObject *object) const;
    // Progress steps per file: a file's own show how far a long one is.
    int stepsPerFile() const;

    QList<AudioFile *> audioFiles;
    LinearProgressObject *progress = nullptr;
    // The working copy written of each saved file, until publishSaves().
    QMap<AudioFile *, AudioFile *> writtenCopies;
    // The files not saved whose permissions their save changed, with the state it left them
    // in, until publishSaves().
    QHash<AudioFile *, FileState> renewedDiskStates;
    std::shared_ptr<FolderListingCache::Shared> folderListings;
    std::atomic<AudioFile *> m_inHand = nullptr;
    // The files written whose new files wait for their batch, and all written so far.
    mutable QMutex m_waitingMutex;
    QList<AudioFile *> m_waiting;
    QList<AudioFile *> m_written;
    std::shared_ptr<SaveIdentities> m_identities;
    qsizetype m_first = 0;
    qsizetype m_stride = 1;
};
