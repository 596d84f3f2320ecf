#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

#include "libcore/io/folderlistingcache.h"
#include "libcore/progress/progressthread.h"

class AudioFile;
class LinearProgressObject;

enum AudioFileReaderThreadTextId : quint32 {
    FileNotReadTextId = 0x37D51645u, // [native path]
};

// Opens and reads files in a worker thread. The files read become children of this object
// (in the GUI thread); a caller takes them once the thread has stopped.
class AudioFileReaderThread : public ProgressThread
{
    Q_OBJECT
public:
    AudioFileReaderThread(const QStringList &paths, QObject *parent = nullptr);
    ~AudioFileReaderThread() override;

    // The descriptors a reader holds at most: its own, and for the file in its hands the file,
    // the way to its folder and the folder, and a listing of it (or what the removal of a
    // stopped save's leftovers there holds).
    static constexpr int DescriptorsHeld = OwnDescriptors + 5;

    // Nothing while the thread runs. Otherwise hands the files read over to the new parent;
    // a second call gives nothing.
    QList<AudioFile *> takeAudioFiles(QObject *newParent);
    // The native paths of the files read whose audio could not be read (an empty file, text
    // under an audio suffix, a damaged file): they are listed with what was read, and their
    // reasons are logged. Read it only once the thread has stopped.
    QStringList unreadablePaths() const { return unreadable; }
    // The native paths of the files read whose tags were not read whole (damaged, or a read
    // that failed): they are listed with what was read, no save writes them, and the reasons
    // are logged. Read it only once the thread has stopped.
    QStringList notReadWholePaths() const { return notReadWhole; }
    // The folder listings this reader shares with the other readers of its load; set before
    // the thread starts.
    void shareFolderListings(std::shared_ptr<FolderListingCache::Shared> listings)
    {
        folderListings = std::move(listings);
    }

    // The folders whose walk found the paths, set before the thread starts: a file below one
    // is read, and later saved, the way the walk reached it (see RegularFile::setWalkTop).
    void setWalkTops(const QStringList &tops) { walkTops = tops; }

protected:
    void run() override;
    // Each file is named as not read.
    bool notStarted(const QString &reason) override;

private:
    // The top of the walk that found the path, or empty.
    QString walkTopOf(const QString &path) const;

    QStringList paths;
    QStringList walkTops;
    QList<AudioFile *> audioFiles;
    LinearProgressObject *progress = nullptr;
    QStringList unreadable;
    QStringList notReadWhole;
    std::shared_ptr<FolderListingCache::Shared> folderListings;
};

// Drops the shared image data of files that are gone, from the event loop, after a reader
// thread (and with it whatever it read and nobody took) was deleted.
class AudioFileReaderThreadCleanupHelper : public QObject
{
    Q_OBJECT
public:
    static AudioFileReaderThreadCleanupHelper *instance();

public Q_SLOTS:
    void onCleanup();
};
