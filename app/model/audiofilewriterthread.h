#pragma once

#include <QList>
#include <QMap>

#include "libcore/progress/progressthread.h"

class AudioFile;
class LinearProgressObject;

enum AudioFileWriterThreadTextId : quint32 {
    FileNotSavedTextId = 0x2241B959u, // [native path]
};

// Writes the combined tags of files in a worker thread with the tagging options of the
// moment. The files are only referenced: the caller keeps them alive until the thread stops.
// After writing a file it reads back what the file holds: where that differs from what was
// set, the file's combined tag takes what the file holds, so that the table shows it.
class AudioFileWriterThread : public ProgressThread
{
    Q_OBJECT
public:
    AudioFileWriterThread(const QList<AudioFile *> &files, QObject *parent = nullptr);
    ~AudioFileWriterThread() override;

    // The files saved without failure; read it only once the thread has stopped.
    QList<AudioFile *> savedAudioFiles;
    // For each saved file, the item types of which a value set is not held by the tags
    // written (the tag formats cannot store it); read it only once the thread has stopped.
    QMap<AudioFile *, QList<int>> unstoredItemTypes;

protected:
    void run() override;

private:
    // Reads the saved file back into its combined tag where that differs from what was set,
    // and notes the item types of the values lost.
    void showWhatTheFileHolds(AudioFile *file, bool automaticTaggingDate);

    QList<AudioFile *> audioFiles;
    LinearProgressObject *progress = nullptr;
};
