#include "app/library/audioproof.h"

#include <QCryptographicHash>
#include <QFile>

#include "app/identification/idfingerprinter.h"
#include "libtagging/model/audiofile.h"

namespace {

QByteArray hashOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return hash.addData(&file) ? hash.result() : QByteArray();
}

} // namespace

void AudioProof::measure(const QList<AudioFile *> &files, LinearProgressObject *progress)
{
    QList<AudioFile *> fresh;
    QStringList paths;
    for (AudioFile *file : files) {
        if (!file || m_identities.contains(file) || fresh.contains(file))
            continue;
        fresh.append(file);
        paths.append(file->filePath());
    }
    for (AudioFile *file : std::as_const(fresh)) {
        Identity identity;
        identity.path = file->filePath();
        identity.state = fileState(identity.path);
        m_identities.insert(file, identity);
    }
    // Only files of one size can hold the same bytes.
    QHash<qint64, int> sizes;
    for (const Identity &identity : std::as_const(m_identities)) {
        if (identity.state)
            ++sizes[identity.state->size];
    }
    for (Identity &identity : m_identities) {
        if (identity.state && identity.hash.isEmpty() && sizes.value(identity.state->size) > 1)
            identity.hash = hashOf(identity.path);
    }
    const QMap<QString, IdFingerprintResult> results = fingerprintPaths(paths, progress);
    for (AudioFile *file : std::as_const(fresh)) {
        Identity &identity = m_identities[file];
        const IdFingerprintResult result = results.value(identity.path);
        identity.fingerprint = result.fingerprint;
        identity.fingerprintDurationMs = result.durationMs;
    }
}

bool AudioProof::isUnchanged(AudioFile *file) const
{
    const auto it = m_identities.constFind(file);
    return it != m_identities.cend() && it->state && fileState(it->path) == it->state;
}

bool AudioProof::isSameAudio(AudioFile *a, AudioFile *b) const
{
    const auto x = m_identities.constFind(a);
    const auto y = m_identities.constFind(b);
    if (x == m_identities.cend() || y == m_identities.cend() || !isUnchanged(a) || !isUnchanged(b))
        return false;
    if (!x->hash.isEmpty() && x->hash == y->hash && x->state->size == y->state->size)
        return true;
    return !x->fingerprint.isEmpty() && x->fingerprint == y->fingerprint
        && x->fingerprintDurationMs == y->fingerprintDurationMs;
}
