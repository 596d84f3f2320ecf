#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

#include "libcore/io/fileinfo.h"

class AudioFile;
class ProgressObject;

// Whether files hold the same audio, which agreeing tags never prove: the same bytes of the
// whole files, the same bytes of their audio without the tags (what a retagged copy gives),
// or, for files stored without loss, the same decoded samples with the same stream parameters
// (SampleDigest: what a lossless copy in another encoding gives). A fingerprint proves nothing:
// a mono fold-down, a copy with its channels swapped, quieter or with a high tone added all
// give the same. A proof needs audio in both files. Lossy audio of other bytes is another
// encoding and never proven the same. Two entries of one file (a link, a hard link) are never
// the same audio as each other: neither is a copy that could go. A file counts only as it was
// when it was measured: one written or replaced since proves nothing.
class AudioProof
{
public:
    // Sorts the files of each group not proven yet into classes of the same audio, within
    // the group: the cheapest proof first, the groups in parallel, and the decoded samples
    // only of one file of each class of a group whose files the bytes leave apart. Each file
    // is measured once (its state, where its audio lies, its samples). Stops early when the
    // progress is cancelled, and then leaves the groups it did not finish unproven.
    void prove(const QList<QList<AudioFile *>> &groups, ProgressObject *progress);
    bool isMeasured(AudioFile *file) const { return m_files.contains(file); }
    // Both measured in one group, both still as measured, and the same audio.
    bool isSameAudio(AudioFile *a, AudioFile *b) const;
    // Both measured, and found to hold audio of other bytes and other samples (a damaged
    // copy, another encoding); false where either could not be read.
    bool isOtherAudio(AudioFile *a, AudioFile *b) const;
    // Measured, and the file at its path is still the one measured.
    bool isUnchanged(AudioFile *file) const;

private:
    struct Measure {
        QString path;
        std::optional<FileState> state;
        // Where the audio lies without the tags; empty when the format does not tell.
        QList<std::pair<qint64, qint64>> audio;
        // The class of the same audio, unique over the proof; -1 when unproven.
        int audioClass = -1;
    };
    QHash<AudioFile *, Measure> m_files;
    int m_nextClass = 0;
};
