#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// What the decoded samples of a file stored without loss are, told by its own layout without
// decoding: the stream's parameters and the MD5 of its samples in one layout (signed,
// little-endian, whole bytes per sample, channels interleaved), as FLAC's stream information
// gives it. Two files of equal digests hold the same samples however they were encoded: a FLAC
// file, and WAV or AIFF samples of 8, 16, 24 or 32 bits.
struct SampleDigest {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    qint64 frames = 0;
    QByteArray md5;
    bool operator==(const SampleDigest &other) const = default;

    // The digest of the file whose audio lies in the ranges its reader gave (a FLAC file's
    // stream information and frames; a WAV file's format and data chunks; an AIFF file's
    // common and sound data chunks); nothing when the format is another, the samples are
    // compressed or not whole bytes, no sample is there, or the file does not hold what it
    // declares. A FLAC file counts only when its stream information carries an MD5 and every
    // frame is there, intact (its checksums), in order and as many samples long as declared:
    // the MD5 is the encoder's word for samples of which a cut copy holds only part.
    static std::optional<SampleDigest> of(const QString &path, const QList<std::pair<qint64, qint64>> &audio);
};
