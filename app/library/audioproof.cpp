#include "app/library/audioproof.h"

#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "app/library/libraryfiletransfer.h"
#include "app/library/sampledigest.h"
#include "libcore/log/exception.h"
#include "libcore/progress/combinedprogressobject.h"
#include "libcore/progress/linearprogressobject.h"
#include "libtagging/model/audiofile.h"

namespace {

bool isCanceled(const ProgressObject *progress)
{
    return progress && progress->isCanceled();
}

// Runs work(i) for every i below count on a few threads, the counter advanced from the
// calling thread as items are done; hands out no more work once the progress is cancelled.
// The work must not throw.
void inParallel(qsizetype count, const std::function<void(qsizetype)> &work, LinearProgressObject *counter,
                const ProgressObject *progress)
{
    counter->setMaximum(int(count));
    const int threads = int(std::min<qsizetype>(std::max(1, QThread::idealThreadCount()), count));
    if (threads <= 1) {
        for (qsizetype i = 0; i < count && !isCanceled(progress); ++i) {
            work(i);
            counter->advance(1);
        }
        counter->finish();
        return;
    }
    std::atomic<qsizetype> next = 0;
    std::atomic<qsizetype> done = 0;
    std::atomic<bool> stop = false;
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (qsizetype i = next++; i < count && !stop; i = next++) {
                work(i);
                ++done;
            }
        });
    }
    qsizetype reported = 0;
    while (reported < count) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (isCanceled(progress)) {
            stop = true;
            break;
        }
        const qsizetype now = done;
        counter->advance(int(now - reported));
        reported = now;
    }
    for (std::thread &thread : pool)
        thread.join();
    counter->finish();
}

// A counter of the progress, or one of its own when there is none to report to.
LinearProgressObject *stage(CombinedProgressObject *combined, QObject *owner, double weight)
{
    auto *counter = new LinearProgressObject(owner);
    if (combined)
        combined->addChild(counter, weight, true);
    return counter;
}

} // namespace

void AudioProof::prove(const QList<QList<AudioFile *>> &groups, ProgressObject *progress)
{
    QObject owner;
    auto *combined = qobject_cast<CombinedProgressObject *>(progress);
    LinearProgressObject *measuring = stage(combined, &owner, 1);
    LinearProgressObject *comparing = stage(combined, &owner, 3);
    LinearProgressObject *digesting = stage(combined, &owner, 3);
    const auto finish = [&] {
        if (!isCanceled(progress) && progress)
            progress->finish();
    };

    // Groups not proven yet, and their files, each once.
    QList<QList<AudioFile *>> open;
    QList<AudioFile *> files;
    for (const QList<AudioFile *> &group : groups) {
        if (std::all_of(group.cbegin(), group.cend(),
                        [this](AudioFile *file) { return !file || isMeasured(file); }))
            continue;
        QList<AudioFile *> members;
        for (AudioFile *file : group) {
            if (file && !members.contains(file))
                members.append(file);
        }
        open.append(members);
        files += members;
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    if (open.isEmpty()) {
        measuring->finish();
        comparing->finish();
        digesting->finish();
        finish();
        return;
    }

    // Each file's state and where its audio lies.
    std::vector<Measure> measures(size_t(files.size()));
    QHash<AudioFile *, qsizetype> index;
    for (qsizetype i = 0; i < files.size(); ++i) {
        measures[size_t(i)].path = files.at(i)->filePath();
        index.insert(files.at(i), i);
    }
    inParallel(
        files.size(),
        [&measures](qsizetype i) {
            Measure &measure = measures[size_t(i)];
            try {
                // A pipe or a device is never opened for reading; a file gone proves nothing.
                if (QFileInfo(measure.path).isFile())
                    measure.state = fileState(measure.path);
                if (measure.state) {
                    AudioFile file(measure.path);
                    measure.audio = file.audioRanges();
                }
            } catch (const Exception &) {
                measure.audio.clear();
            }
        },
        measuring, progress);
    if (isCanceled(progress))
        return;

    // Within each group, classes of the same bytes: of the whole files, else of the audio.
    const auto sameBytesOf = [](const Measure &x, const Measure &y) {
        if (!x.state || !y.state || x.state->identity == y.state->identity)
            return false;
        if (x.state->size > 0 && x.state->size == y.state->size
            && LibraryFileTransfer::haveEqualBytes(x.path, {{0, x.state->size}}, y.path,
                                                   {{0, y.state->size}}))
            return true;
        // Audio in both: an empty range (a recording never finished) proves nothing.
        const auto hasAudio = [](const Measure &m) {
            return !m.audio.isEmpty() && std::all_of(m.audio.cbegin(), m.audio.cend(), [](const auto &range) {
                return range.second > range.first;
            });
        };
        return hasAudio(x) && hasAudio(y) && LibraryFileTransfer::haveEqualBytes(x.path, x.audio, y.path, y.audio);
    };
    // Per group: each member's class (-1: unproven), and the first member of each class.
    std::vector<QList<int>> classes(size_t(open.size()));
    std::vector<QList<qsizetype>> firsts(size_t(open.size()));
    inParallel(
        open.size(),
        [&](qsizetype g) {
            const QList<AudioFile *> &group = open.at(g);
            QList<int> &own = classes[size_t(g)];
            QList<qsizetype> &first = firsts[size_t(g)];
            for (AudioFile *file : group) {
                const Measure &measure = measures[size_t(index.value(file))];
                int found = -1;
                if (measure.state) {
                    for (qsizetype c = 0; c < first.size() && found < 0; ++c) {
                        if (sameBytesOf(measure, measures[size_t(first.at(c))]))
                            found = int(c);
                    }
                    if (found < 0) {
                        found = int(first.size());
                        first.append(index.value(file));
                    }
                }
                own.append(found);
            }
        },
        comparing, progress);
    if (isCanceled(progress))
        return;

    // Groups whose bytes leave several classes: the decoded samples of each class's first file
    // where its layout tells them without decoding (FLAC, WAV, AIFF). Only equal samples with
    // equal stream parameters prove other bytes the same audio; a fingerprint, which folds the
    // channels together and keeps only what lies low in pitch, proves nothing. Lossy audio of
    // other bytes is another encoding, never the same audio.
    QList<qsizetype> toDigest;
    for (size_t g = 0; g < firsts.size(); ++g) {
        QList<qsizetype> candidates;
        for (qsizetype i : std::as_const(firsts[g])) {
            if (measures[size_t(i)].audio.size() == 2)
                candidates.append(i);
        }
        if (candidates.size() >= 2)
            toDigest += candidates;
    }
    std::sort(toDigest.begin(), toDigest.end());
    toDigest.erase(std::unique(toDigest.begin(), toDigest.end()), toDigest.end());
    std::vector<std::optional<SampleDigest>> digests(size_t(toDigest.size()));
    inParallel(
        toDigest.size(),
        [&](qsizetype k) {
            const Measure &measure = measures[size_t(toDigest.at(k))];
            std::optional<SampleDigest> digest = SampleDigest::of(measure.path, measure.audio);
            // The file read may have changed meanwhile: then it is not the one measured.
            if (digest && fileState(measure.path) == measure.state)
                digests[size_t(k)] = digest;
        },
        digesting, progress);
    if (isCanceled(progress))
        return;
    QHash<qsizetype, SampleDigest> samples;
    for (qsizetype k = 0; k < toDigest.size(); ++k) {
        if (digests[size_t(k)])
            samples.insert(toDigest.at(k), *digests[size_t(k)]);
    }

    // Classes of equal samples are one audio; then each class gets a number of its own over
    // the whole proof.
    for (size_t g = 0; g < firsts.size(); ++g) {
        const QList<qsizetype> &first = firsts[g];
        QList<int> target(first.size());
        std::iota(target.begin(), target.end(), 0);
        for (qsizetype c = 1; c < first.size(); ++c) {
            const auto mine = samples.constFind(first.at(c));
            if (mine == samples.cend())
                continue;
            for (qsizetype d = 0; d < c; ++d) {
                const auto other = samples.constFind(first.at(d));
                if (other != samples.cend() && *other == *mine
                    && !(measures[size_t(first.at(c))].state->identity
                         == measures[size_t(first.at(d))].state->identity)) {
                    target[c] = target.at(d);
                    break;
                }
            }
        }
        const QList<AudioFile *> &group = open.at(qsizetype(g));
        for (qsizetype m = 0; m < group.size(); ++m) {
            Measure measure = measures[size_t(index.value(group.at(m)))];
            const int local = classes[g].at(m);
            measure.audioClass = local < 0 ? -1 : m_nextClass + target.at(local);
            m_files.insert(group.at(m), measure);
        }
        m_nextClass += int(first.size());
    }
    finish();
}

bool AudioProof::isUnchanged(AudioFile *file) const
{
    const auto it = m_files.constFind(file);
    return it != m_files.cend() && it->state && fileState(it->path) == it->state;
}

bool AudioProof::isSameAudio(AudioFile *a, AudioFile *b) const
{
    const auto x = m_files.constFind(a);
    const auto y = m_files.constFind(b);
    if (a == b || x == m_files.cend() || y == m_files.cend() || x->audioClass < 0
        || x->audioClass != y->audioClass || x->state->identity == y->state->identity)
        return false;
    return isUnchanged(a) && isUnchanged(b);
}

bool AudioProof::isOtherAudio(AudioFile *a, AudioFile *b) const
{
    const auto x = m_files.constFind(a);
    const auto y = m_files.constFind(b);
    return x != m_files.cend() && y != m_files.cend() && x->audioClass >= 0 && y->audioClass >= 0
        && x->audioClass != y->audioClass;
}
