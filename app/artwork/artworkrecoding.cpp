/*
 * Runs a recode function over the pictures of an artwork row in several worker threads and puts
 * the outcome back into the row. recodeRowImages() first groups the files by picture, deals the
 * resulting jobs out to the threads, waits for them under a progress dialog and then copies the
 * results back by position. The row is read and written only in the calling thread, before and
 * after the workers run, and each worker has a share of its own. The free functions above it
 * supply the pixels and the failure texts that recode functions use.
 */
#include "app/artwork/artworkrecoding.h"

#include <QDir>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <utility>

#include "app/artwork/artworkrowstate.h"
#include "app/artwork/artworktextids.h"
#include "libcore/image/scaleddecoding.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/progress/linearprogressobject.h"
#include "libcore/progress/progressthread.h"
#include "libcore/text/counttext.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/progress/progressdialog.h"
#include "libtagging/model/audiofile.h"

namespace {

// A picture as the row holds it now and as it was loaded: the unit of work, which the files
// of an album share.
using Source = std::pair<CodedImage, CodedImage>;

struct Job {
    Source source;
    ArtworkRecodeResult result;
};

// Recodes its share of the pictures; the GUI reads the results once it has finished.
class ArtworkRecodeThread : public ProgressThread
{
public:
    ArtworkRecodeThread(QList<Job> jobs, ArtworkRecode recode)
        : jobs(std::move(jobs)),
          m_recode(std::move(recode))
    {
    }
    // The wait must happen here and not in a base destructor: run() uses jobs and m_recode, which
    // are destroyed as soon as this body ends.
    ~ArtworkRecodeThread() override { cancelAndWait(); }

    QList<Job> jobs;

protected:
    void run() override
    {
        QObject stage;
        auto *progress = new LinearProgressObject(&stage);
        progress->setMaximum(int(jobs.size()));
        progressObject()->addChild(progress, 1.0, true);
        // Cancel is looked at between pictures, so one being recoded is finished first. The
        // exception is caught per picture, so one failure does not cost the rest of the share.
        for (Job &job : jobs) {
            if (progressObject()->isCanceled())
                return;
            try {
                job.result = m_recode(job.source.first, job.source.second);
            } catch (const Exception &e) {
                // A picture whose file no longer holds it, say: logged where it was thrown.
                job.result = {std::nullopt, e.message()};
            }
            progress->advance(1);
        }
        progressObject()->finish();
    }

    // Each picture of its share stays as it was, for that reason, and is named with its files.
    bool notStarted(const QString &reason) override
    {
        ProgressThread::notStarted(reason);
        const QString failure = formatMessageText(ProgressThreadNotStartedTextId, {reason});
        for (Job &job : jobs)
            job.result = {std::nullopt, failure};
        return true;
    }

private:
    ArtworkRecode m_recode;
};

} // namespace

QString undecodableReason(const CodedImage &image)
{
    if (hasTooManyPixels(image)) {
        QString text = textForId(ArtworkTooManyPixelsTextId);
        argInt(text, image.width);
        return argInt(text, image.height);
    }
    return textForId(ArtworkUndecodableTextId);
}

QString unwritableReason(const QString &format)
{
    if (supportedImageWriterFormats().contains(format, Qt::CaseInsensitive))
        return QString();
    return textForId(ArtworkNoWriterTextId)
        .arg(format.isEmpty() ? textForId(ArtworkUnknownFormatTextId) : format);
}

QImage recodedPixels(const CodedImage &current, const CodedImage &loaded, const QSize &size)
{
    for (const CodedImage *source : {&loaded, &current}) {
        if (source->isEmpty())
            continue;
        const QImage pixels = decodedAt(*source, size);
        if (!pixels.isNull())
            return pixels;
    }
    return QImage();
}

std::optional<int> recodeRowImages(ArtworkRowState &row, const QList<AudioFile *> &files,
                                   const ArtworkRecode &recode, const QString &statusText, QWidget *parent)
{
    // Each picture once: the cover of an album is in each of its files.
    QHash<Source, qsizetype> jobOf;
    QList<Job> jobs;
    for (AudioFile *file : files) {
        const CodedImage current = row.images.value(file);
        if (current.isEmpty())
            continue;
        // The loaded picture belongs to the key because the pixels come from it: two files with
        // equal current pictures but different loaded ones need two jobs.
        const Source source(current, row.loadedImages.value(file));
        if (!jobOf.contains(source)) {
            jobOf.insert(source, jobs.size());
            jobs.append({source, {}});
        }
    }
    if (jobs.isEmpty())
        return 0;

    // The upper bound is at least 1 here, as clamp() needs, since an empty job list has returned
    // above. Dealing is round robin: with 5 jobs and 2 threads, thread 0 gets jobs 0, 2 and 4,
    // thread 1 gets jobs 1 and 3.
    const int threadCount = int(std::clamp<qsizetype>(QThread::idealThreadCount(), 1, jobs.size()));
    QList<QList<Job>> shares(threadCount);
    for (qsizetype i = 0; i < jobs.size(); ++i)
        shares[i % threadCount].append(jobs.at(i));
    // Owns the threads, so both returns below delete them, and their destructors wait for the work
    // to end.
    QObject owner;
    QList<ProgressThread *> threads;
    for (QList<Job> &share : shares) {
        auto *thread = new ArtworkRecodeThread(std::move(share), recode);
        thread->setParent(&owner);
        threads.append(thread);
    }
    if (!runProgressThreads(threads, statusText, true, parent))
        return std::nullopt;
    // Undoes the dealing: item i of thread t was job t + i * threadCount, so with 2 threads item 1
    // of thread 1 is job 3.
    for (qsizetype t = 0; t < threads.size(); ++t) {
        const QList<Job> &done = static_cast<ArtworkRecodeThread *>(threads.at(t))->jobs;
        for (qsizetype i = 0; i < done.size(); ++i)
            jobs[t + i * threadCount].result = done.at(i).result;
    }

    // Counts files, not pictures: a cover that fails and is shared by 10 files adds 10.
    int failed = 0;
    for (AudioFile *file : files) {
        const auto found = jobOf.constFind(Source(row.images.value(file), row.loadedImages.value(file)));
        if (found == jobOf.constEnd())
            continue;
        const ArtworkRecodeResult &result = jobs.at(*found).result;
        if (result.image) {
            row.images.insert(file, *result.image);
        } else if (!result.failure.isEmpty()) {
            Logger::warning(ArtworkPictureKeptTextId,
                            {QDir::toNativeSeparators(file->filePath()), result.failure});
            ++failed;
        }
    }
    if (failed > 0)
        Logger::warning(countTextId(failed, ArtworkConvertFailedOneTextId, ArtworkConvertFailedTextId),
                        {failed});
    return failed;
}
