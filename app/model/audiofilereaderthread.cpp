#include "app/model/audiofilereaderthread.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include "libcore/image/codedimage.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/filereplacement.h"
#include "libcore/io/folderlistingcache.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/iostream.h"
#include "libcore/io/paths.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/progress/linearprogressobject.h"
#include "libcore/util/threads.h"
#include "libtagging/model/audiofile.h"

namespace {
// Milliseconds between two progress reports.
constexpr qint64 ProgressInterval = 40;
} // namespace

AudioFileReaderThread::AudioFileReaderThread(const QStringList &paths, QObject *parent)
    : ProgressThread(parent),
      paths(paths),
      progress(new LinearProgressObject)
{
    progressObject()->addChild(progress, 1.0, true);
    progress->setMaximum(int(paths.size()));
    // Each file read joins this object from the worker: a child event posted per file would
    // wake the GUI thread for nothing and make the workers queue for its event list.
    muteChildEvents(this);
}

AudioFileReaderThread::~AudioFileReaderThread()
{
    // The files read and not taken die with this object; their image data is dropped later.
    QTimer::singleShot(0, AudioFileReaderThreadCleanupHelper::instance(),
                       &AudioFileReaderThreadCleanupHelper::onCleanup);
    cancelAndWait();
    // Files read and not taken have no QObject parent (see run()).
    qDeleteAll(audioFiles);
}

QList<AudioFile *> AudioFileReaderThread::takeAudioFiles(QObject *newParent)
{
    if (isRunning())
        return {};
    const QList<AudioFile *> files = std::exchange(audioFiles, {});
    for (AudioFile *file : files)
        file->setParent(newParent);
    return files;
}

QString AudioFileReaderThread::walkTopOf(const QString &path) const
{
    // The walk the user named closest to the file: a link above it is one they chose.
    QString top;
    for (const QString &candidate : walkTops) {
        if (candidate.size() > top.size() && isBelowFolder(candidate, path))
            top = candidate;
    }
    return top;
}

void AudioFileReaderThread::run()
{
    // Files that fail half-way stay here and go when run() returns.
    QObject scratch;
    // This thread runs no event loop: a child event posted to the scratch owner for every file
    // handed on would pile up here, and moving each file's objects to the GUI thread walks
    // that pile, which made loading quadratic in the number of files.
    muteChildEvents(&scratch);
    // Files of one folder look at the same folder listing; it is read once per batch, which
    // the readers of one load share: each of them reads files of every folder.
    FolderListingCache::Scope batch(folderListings);
    // Every step handed on is an event for the GUI thread, which repaints the progress
    // dialog: it learns of the files read a few times a second, not once per file.
    QElapsedTimer sinceReported;
    sinceReported.start();
    int unreported = 0;
    for (const QString &path : std::as_const(paths)) {
        // What a stopped save left beside the file goes when its folder is loaded, once for the
        // readers of one load.
        removeSaveLeftoversBeside(path);
        try {
            // Nothing but a regular file is opened, and the file opened is the one looked at: a
            // pipe put at the path would block this thread for good. Reading notes the file as
            // opened: a file changed while it is read is then not the one noted, and a save
            // refuses it instead of writing tags it may not hold.
            auto *file = new AudioFile(path, &scratch);
            file->stream()->setWalkTop(walkTopOf(path));
            file->readTags(0, true);
            if (!file->isReadWhole())
                notReadWhole.append(QDir::toNativeSeparators(path));
            // Reading the tags measured the audio; a file whose audio is not what its name
            // says throws here with the reason, which the load reports.
            try {
                file->audioProperties();
            } catch (const Exception &e) {
                // A read or an open the system failed (a share that went away) says nothing
                // of what the file holds: a file whose tags were read whole is then not read
                // at all, one not read whole stays listed as such.
                const bool systemFailed = e.code == AudioStreamReadFailedTextId || e.code == IoStreamOpenFailedTextId;
                if (systemFailed && file->isReadWhole())
                    throw;
                if (!systemFailed)
                    unreadable.append(QDir::toNativeSeparators(path));
            }
            // This object belongs to the GUI thread, whose QObject children only that thread
            // may change: the file passes into it without a parent, and takeAudioFiles()
            // gives it one there.
            file->setParent(nullptr);
            file->moveToThread(thread());
            audioFiles.append(file);
        } catch (const Exception &) {
            Logger::error(FileNotReadTextId, {QDir::toNativeSeparators(path)});
        }
        if (progress->isCanceled())
            return;
        ++unreported;
        if (sinceReported.hasExpired(ProgressInterval)) {
            progress->advance(std::exchange(unreported, 0));
            sinceReported.restart();
        }
    }
    progress->advance(unreported);
    // An empty list has no steps to finish the progress with.
    progressObject()->finish();
}

bool AudioFileReaderThread::notStarted(const QString &reason)
{
    ProgressThread::notStarted(reason);
    for (const QString &path : std::as_const(paths))
        Logger::error(FileNotReadTextId, {QDir::toNativeSeparators(path)});
    return true;
}

AudioFileReaderThreadCleanupHelper *AudioFileReaderThreadCleanupHelper::instance()
{
    static AudioFileReaderThreadCleanupHelper helper;
    return &helper;
}

void AudioFileReaderThreadCleanupHelper::onCleanup()
{
    CodedImage::releaseUnusedData();
}
