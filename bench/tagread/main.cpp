#include <algorithm>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QDirIterator>
#include <QStringList>

#include "bench/benchoptions.h"
#include "bench/taglibpeer/taglibpeer.h"
#include "bench/tagread/readbench.h"
#include "libcore/log/exception.h"
#include "libcore/platform/platformservices.h"
#include "libcore/text/formatting.h"
#include "libcore/text/resourcepackage.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/filetype.h"
#include "bench/tagread/tagreadbenchtextids.h"

// tagread DIR... [--threads N] [--rounds N] [--baseline] [--expect NAME=N]...
// tagread DIR... --taglib-lines
// Reads every supported file under each DIR as the program does and compares the time with the
// raw I/O of the same files and with TagLib's read of them, in alternating rounds in this
// process; see README, "Performance". Each timed pass runs on a warm cache. With several
// folders (the library with pictures and the one without), each is measured in turn and a
// line per folder sums them up; the expectations count the files and errors of them all.
// --taglib-lines only reads the files through TagLib and prints a line for each, as a
// command-line reader does: the yardstick of `tagtool read` as a whole process.
namespace {
int printTagLibLines(const QStringList &folders)
{
    int errors = 0;
    for (const QString &folder : folders) {
        QDirIterator it(folder, FileType::fileDialogFilters(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QByteArray line = TagLibPeer::readLine(it.next());
            errors += line.isEmpty() ? 1 : 0;
            line += '\n';
            std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        }
    }
    return errors == 0 ? 0 : 1;
}

void printPass(const char *name, qsizetype files, const ReadBench::Pass &pass)
{
    std::printf("%s: %.3f s, %.0f files/s, %d errors\n", name, pass.seconds,
                pass.seconds > 0 ? double(files) / pass.seconds : 0.0, pass.errors);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The median of the rounds' seconds with their range, and files per second at the median.
void printRounds(const char *name, qsizetype files, const std::vector<double> &seconds)
{
    const double m = median(seconds);
    std::printf("%s: %.3f s median (%.3f-%.3f s over %zu rounds), %.0f files/s\n", name, m,
                *std::min_element(seconds.begin(), seconds.end()),
                *std::max_element(seconds.begin(), seconds.end()), seconds.size(),
                m > 0 ? double(files) / m : 0.0);
}

struct Summary {
    QString folder;
    qsizetype files = 0;
    int errors = 0;
    int taglibErrors = 0;
    std::vector<double> toTagLib;
    std::vector<double> cpuToTagLib;
    std::vector<double> speedUp;
    double faults = 0.0;
    double taglibFaults = 0.0;
};

void printSummary(const Summary &summary, int threads)
{
    const auto range = [](const std::vector<double> &values) {
        return std::make_pair(*std::min_element(values.begin(), values.end()),
                              *std::max_element(values.begin(), values.end()));
    };
    const auto [low, high] = range(summary.toTagLib);
    const auto [slow, fast] = range(summary.speedUp);
    const auto [cpuLow, cpuHigh] = range(summary.cpuToTagLib);
    std::printf(
        "%s: %lld files, to taglib %.2f (%.2f-%.2f), by processor time %.2f (%.2f-%.2f), %d threads %.2fx "
        "(%.2f-%.2f), page faults per file %.1f (taglib %.1f)\n",
        qPrintable(summary.folder), qlonglong(summary.files), median(summary.toTagLib), low, high,
        median(summary.cpuToTagLib), cpuLow, cpuHigh, threads, median(summary.speedUp), slow, fast,
        summary.faults, summary.taglibFaults);
}

int benchLibrary(const QString &folder, int threads, int rounds, bool baselineOnly, Summary &summary)
{
    const QStringList files = ReadBench::audioFiles(folder);
    if (files.isEmpty()) {
        QString message = textForId(TagReadBenchNoFilesTextId);
        return Bench::fail(argInPlace(message, folder));
    }
    summary.files = files.size();

    // One untimed pass brings every file into the page cache.
    ReadBench::baseline(files, 1);
    std::printf("library: %s\nfiles: %lld, threads: 1 and %d, rounds: %d\n", qPrintable(folder),
                qlonglong(files.size()), threads, rounds);
    const ReadBench::Pass baseline = ReadBench::baseline(files, 1);
    printPass("baseline", files.size(), baseline);
    if (baselineOnly) {
        std::printf("peak memory: %lld KiB\n", baseline.peakKiB);
        return 0;
    }

    // In two halves, so that the peak after the first shows whether memory grows with the
    // number of files read; before TagLib runs, so that the peak is ours.
    const qsizetype half = files.size() / 2;
    const ReadBench::Pass first = ReadBench::read(files.mid(0, half), 1);
    const ReadBench::Pass second = ReadBench::read(files.mid(half), 1);
    ReadBench::Pass read;
    read.seconds = first.seconds + second.seconds;
    read.errors = first.errors + second.errors;
    printPass("read", files.size(), read);
    std::printf("ratio (read time / baseline time): %.2f\n",
                baseline.seconds > 0 ? read.seconds / baseline.seconds : 0.0);
    std::printf("peak memory: %lld KiB after the baseline, %lld KiB after half of the files read, %lld KiB "
                "after all\n",
                baseline.peakKiB, first.peakKiB, second.peakKiB);

    // Ours on one thread, TagLib on one thread and ours on N threads in turn, so that the
    // host's load moves all three alike; the ratios are taken within each round.
    ReadBench::custom(files, 1, TagLibPeer::read);
    std::vector<double> ours, taglib, threaded, toTagLib, speedUp, oursCpu, taglibCpu, cpuToTagLib,
        threadedCpu, cpuGrowth, oursQueued, threadedQueued, oursFaults, taglibFaults;
    int taglibErrors = 0;
    for (int round = 0; round < rounds; ++round) {
        const ReadBench::Pass one = ReadBench::read(files, 1);
        const ReadBench::Pass peer = ReadBench::custom(files, 1, TagLibPeer::read);
        const ReadBench::Pass many = ReadBench::read(files, threads);
        ours.push_back(one.seconds);
        taglib.push_back(peer.seconds);
        threaded.push_back(many.seconds);
        toTagLib.push_back(peer.seconds > 0 ? one.seconds / peer.seconds : 0.0);
        speedUp.push_back(many.seconds > 0 ? one.seconds / many.seconds : 0.0);
        oursCpu.push_back(one.cpuSeconds);
        taglibCpu.push_back(peer.cpuSeconds);
        cpuToTagLib.push_back(peer.cpuSeconds > 0 ? one.cpuSeconds / peer.cpuSeconds : 0.0);
        threadedCpu.push_back(many.cpuSeconds);
        oursQueued.push_back(one.queuedSeconds);
        threadedQueued.push_back(many.queuedSeconds);
        cpuGrowth.push_back(one.cpuSeconds > 0 ? many.cpuSeconds / one.cpuSeconds : 0.0);
        oursFaults.push_back(double(one.pageFaults) / double(files.size()));
        taglibFaults.push_back(double(peer.pageFaults) / double(files.size()));
        taglibErrors = std::max(taglibErrors, peer.errors);
        read.errors = std::max({read.errors, one.errors, many.errors});
    }
    printRounds("read, 1 thread", files.size(), ours);
    printRounds("taglib, 1 thread", files.size(), taglib);
    QByteArray threadedName = "read, " + QByteArray::number(threads) + " threads";
    printRounds(threadedName.constData(), files.size(), threaded);
    std::printf("ratio (read time / taglib time, 1 thread): %.2f median (%.2f-%.2f)\n", median(toTagLib),
                *std::min_element(toTagLib.begin(), toTagLib.end()),
                *std::max_element(toTagLib.begin(), toTagLib.end()));
    std::printf("speed-up (1 thread time / %d threads time): %.2f median (%.2f-%.2f)\n", threads,
                median(speedUp), *std::min_element(speedUp.begin(), speedUp.end()),
                *std::max_element(speedUp.begin(), speedUp.end()));
    // On a busy host the wall time of one thread is mostly its wait for a processor; the
    // processor time of each read is the work alone.
    std::printf(
        "ratio by processor time (read / taglib, 1 thread): %.2f median (%.2f-%.2f); taglib %.3f s median\n",
        median(cpuToTagLib), *std::min_element(cpuToTagLib.begin(), cpuToTagLib.end()),
        *std::max_element(cpuToTagLib.begin(), cpuToTagLib.end()), median(taglibCpu));
    // Processor time tells work added by the threads (more of it than on one thread) from a
    // host too busy to give them their cores (less processor time than threads times the wall).
    std::printf(
        "processor time, 1 thread: %.3f s median, %d threads: %.3f s median; %d threads to 1: %.2f median "
        "(%.2f-%.2f); cores used by %d threads: %.2f median\n",
        median(oursCpu), threads, median(threadedCpu), threads, median(cpuGrowth),
        *std::min_element(cpuGrowth.begin(), cpuGrowth.end()),
        *std::max_element(cpuGrowth.begin(), cpuGrowth.end()), threads,
        median(threaded) > 0 ? median(threadedCpu) / median(threaded) : 0.0);
    std::printf("waiting for a processor, summed over the threads: 1 thread %.3f s median, %d threads %.3f s "
                "median\n",
                median(oursQueued), threads, median(threadedQueued));
    std::printf("page faults per file, 1 thread: %.1f median, taglib %.1f median\n", median(oursFaults),
                median(taglibFaults));
    std::printf("errors: %d, taglib errors: %d\n", read.errors, taglibErrors);
    summary.errors = read.errors;
    summary.taglibErrors = taglibErrors;
    summary.toTagLib = toTagLib;
    summary.cpuToTagLib = cpuToTagLib;
    summary.speedUp = speedUp;
    summary.faults = median(oursFaults);
    summary.taglibFaults = median(taglibFaults);
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    // As the program: freed buffers of covers stay with the allocator.
    keepFreedMemoryForReuse();
    QCoreApplication application(argc, argv);
    try {
        registerResourceFiles({QStringLiteral("libcore.rcc"), QStringLiteral("libtagging.rcc")});
        registerResourceFile(QStringLiteral("bench_tagread.rcc"), QStringLiteral(":/tagread"));
    } catch (const Exception &e) {
        return Bench::fail(e.message());
    }

    QStringList folders;
    int threads = 4;
    int rounds = 5;
    bool baselineOnly = false;
    bool taglibLines = false;
    QStringList arguments = application.arguments().mid(1);
    Bench::Expectations expectations;
    if (!expectations.take(arguments))
        return Bench::fail(textForId(TagReadBenchUsageTextId));
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        bool ok = true;
        if (argument == u"--baseline")
            baselineOnly = true;
        else if (argument == u"--taglib-lines")
            taglibLines = true;
        else if (argument == u"--threads" && i + 1 < arguments.size())
            threads = arguments.at(++i).toInt(&ok);
        else if (argument == u"--rounds" && i + 1 < arguments.size())
            rounds = arguments.at(++i).toInt(&ok);
        else if (!argument.startsWith(u"--"))
            folders.append(argument);
        else
            ok = false;
        if (!ok || threads < 1 || rounds < 1)
            return Bench::fail(textForId(TagReadBenchUsageTextId));
    }
    if (folders.isEmpty())
        return Bench::fail(textForId(TagReadBenchUsageTextId));
    if (taglibLines)
        return printTagLibLines(folders);

    // Each library on its own, then one line per library to compare them.
    qsizetype files = 0;
    int errors = 0;
    int taglibErrors = 0;
    std::vector<Summary> summaries;
    for (const QString &folder : std::as_const(folders)) {
        Summary summary;
        summary.folder = folder;
        const int code = benchLibrary(folder, threads, rounds, baselineOnly, summary);
        if (code != 0)
            return code;
        files += summary.files;
        errors = std::max(errors, summary.errors);
        taglibErrors = std::max(taglibErrors, summary.taglibErrors);
        summaries.push_back(summary);
    }
    if (!baselineOnly && summaries.size() > 1) {
        std::printf("\n");
        for (const Summary &summary : summaries)
            printSummary(summary, threads);
    }
    expectations.check("files", double(files));
    expectations.check("errors", errors);
    expectations.check("taglib-errors", taglibErrors);
    return expectations.exitCode();
}
