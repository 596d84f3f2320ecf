/*
 * Times passes over a list of files and reports what each cost the process. The baseline,
 * tag-reading and custom passes differ only in the function they hand to one shared runner, which
 * spreads the files over threads and subtracts process-wide counters read before and after. Two
 * passes must therefore not overlap, or each would count the other's processor time and page
 * faults. The first-touch measurement stands apart and needs no files.
 */
#include "bench/tagread/readbench.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include "libcore/io/folderlistingcache.h"
#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/filetype.h"

namespace {
const qint64 HeadBytes = 64 * 1024;
const qint64 TailBytes = 256;

// Nanoseconds the calling thread has waited on a run queue, ready to run (the second field of
// /proc/thread-self/schedstat); 0 when the system does not say.
qint64 queuedNanoseconds()
{
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // A line "5000 700 12" yields 700; a line with fewer than two fields yields 0.
    const QList<QByteArray> fields = file.readLine(256).simplified().split(' ');
    return fields.size() >= 2 ? fields.at(1).toLongLong() : 0;
}
} // namespace

QStringList ReadBench::audioFiles(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, FileType::fileDialogFilters(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        IoStream stream(path);
        const FileType *type = FileType::detect(&stream);
        // The name filter only picks candidates; a file stays in the list if detection on its
        // stream finds a type with a nonzero id.
        if (type && type->id != 0)
            files.append(path);
    }
    // Directory iteration has no set order, so sorting gives repeated passes the same sequence.
    std::sort(files.begin(), files.end());
    return files;
}

// All threads call the same work object, so it must bear concurrent calls. It must not throw
// either: an exception leaving a pool thread ends the process.
template<class Work>
ReadBench::Pass ReadBench::run(const QStringList &files, int threads, Work work)
{
    // Threads take the next file from one counter, so a slow file does not stall a share.
    std::atomic<qsizetype> next{0};
    std::atomic<int> errors{0};
    std::atomic<qint64> queued{0};
    // The files of a pass are one batch, as the program loads them: the threads share the
    // folder listings.
    const auto folderListings = FolderListingCache::share(threads);
    auto worker = [&] {
        FolderListingCache::Scope batch(folderListings);
        const qint64 queuedBefore = queuedNanoseconds();
        // Each worker stops at its first index past the end, so 10 files on 4 threads leave the
        // counter at 14.
        for (qsizetype i = next++; i < files.size(); i = next++) {
            if (!work(files.at(i)))
                ++errors;
        }
        // The kernel keeps this figure per thread, so each worker has to take its own difference
        // before it ends.
        queued += queuedNanoseconds() - queuedBefore;
    };
    const double cpuBefore = cpuSeconds();
    const qint64 faultsBefore = pageFaults();
    QElapsedTimer timer;
    timer.start();
    // A single-threaded pass runs on the caller's thread and pays for no thread start.
    if (threads <= 1) {
        worker();
    } else {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back(worker);
        for (std::thread &thread : pool)
            thread.join();
    }
    Pass pass;
    // Read after the joins, when every file is done and the workers' counts are final.
    pass.seconds = double(timer.nsecsElapsed()) / 1e9;
    pass.cpuSeconds = cpuSeconds() - cpuBefore;
    pass.pageFaults = pageFaults() - faultsBefore;
    pass.queuedSeconds = double(queued) / 1e9;
    pass.errors = errors;
    // The peak never falls, so it includes whatever ran before this pass.
    pass.peakKiB = peakMemoryKiB();
    return pass;
}

ReadBench::Pass ReadBench::baseline(const QStringList &files, int threads)
{
    return run(files, threads, [](const QString &path) {
        // One buffer per thread, kept between files, so the pass does not pay for an allocation
        // per file.
        thread_local std::unique_ptr<char[]> buffer(new char[HeadBytes]);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const qint64 size = file.size();
        bool ok = file.read(buffer.get(), std::min(size, HeadBytes)) >= 0;
        // A 1000-byte file is read whole, then its last 256 bytes again; one of 256 bytes or fewer
        // has no second read.
        if (size > TailBytes)
            ok = ok && file.seek(size - TailBytes) && file.read(buffer.get(), TailBytes) == TailBytes;
        file.close();
        return ok;
    });
}

ReadBench::Pass ReadBench::read(const QStringList &files, int threads)
{
    return run(files, threads, [](const QString &path) {
        AudioFile file(path);
        try {
            file.readTags(0);
            return file.audioProperties().valid;
        } catch (const Exception &) {
            // Turns a failed read into one counted error, so the pass goes on with the next file.
            return false;
        }
    });
}

ReadBench::Pass ReadBench::custom(const QStringList &files, int threads,
                                  const std::function<bool(const QString &)> &work)
{
    return run(files, threads, work);
}

qint64 ReadBench::peakMemoryKiB()
{
    rusage usage{};
    // Linux gives ru_maxrss in KiB already, so it needs no conversion.
    return getrusage(RUSAGE_SELF, &usage) == 0 ? qint64(usage.ru_maxrss) : 0;
}

double ReadBench::cpuSeconds()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0.0;
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

qint64 ReadBench::pageFaults()
{
    rusage usage{};
    return getrusage(RUSAGE_SELF, &usage) == 0 ? qint64(usage.ru_minflt) + qint64(usage.ru_majflt) : 0;
}

double ReadBench::firstTouchMicroseconds()
{
    constexpr qsizetype pages = 4096;
    const qsizetype pageSize = qsizetype(sysconf(_SC_PAGESIZE));
    const qsizetype length = pages * pageSize;
    // This only reserves addresses; the kernel supplies each page at its first write, which is
    // what the loop times.
    void *region = mmap(nullptr, size_t(length), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED)
        return 0.0;
    // Every page as the heap gets it: small pages, written once.
    madvise(region, size_t(length), MADV_NOHUGEPAGE);
    // Volatile keeps the compiler from dropping writes that nothing reads back.
    auto *bytes = static_cast<volatile char *>(region);
    QElapsedTimer timer;
    timer.start();
    for (qsizetype page = 0; page < pages; ++page)
        bytes[page * pageSize] = 1;
    // Nanoseconds to microseconds, then per page: 8,192,000 ns over 4096 pages is 2.0.
    const double microseconds = double(timer.nsecsElapsed()) / 1e3 / double(pages);
    munmap(region, size_t(length));
    return microseconds;
}
