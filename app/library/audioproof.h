#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

#include "libcore/io/fileinfo.h"

class AudioFile;
class LinearProgressObject;

// Whether two files hold the same audio, which agreeing tags never prove: the same bytes, or
// the same fingerprint from the fingerprint calculator over the same duration (what a
// lossless copy or a retagged copy of one encoding gives; two encodings of one master in
// lossy formats mostly do not, and then nothing is proven). A file counts only as it was
// when it was measured: one written or replaced since proves nothing.
class AudioProof
{
public:
    // Measures the files not measured yet: their state on disk, a hash of the bytes of those
    // that share their size with another file, and their fingerprints. Files the calculator
    // cannot fingerprint (too short, unreadable, no calculator) just have none.
    void measure(const QList<AudioFile *> &files, LinearProgressObject *progress);
    bool isMeasured(AudioFile *file) const { return m_identities.contains(file); }
    // Both measured, both still as measured, and the same audio.
    bool isSameAudio(AudioFile *a, AudioFile *b) const;
    // Measured, and the file at its path is still the one measured.
    bool isUnchanged(AudioFile *file) const;

private:
    struct Identity {
        QString path;
        std::optional<FileState> state;
        QByteArray hash;
        int fingerprintDurationMs = 0;
        QString fingerprint;
    };
    QHash<AudioFile *, Identity> m_identities;
};
