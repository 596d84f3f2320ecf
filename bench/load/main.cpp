#include <cstdio>

#include <sched.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include "app/model/audiofileloading.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/audiofileproxymodel.h"
#include "app/model/modeldatatype.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "app/shell/headlessmainwindow.h"
#include "bench/benchoptions.h"
#include "bench/load/loadbenchtextids.h"
#include "bench/tagread/readbench.h"
#include "libcore/log/exception.h"
#include "libcore/platform/platformservices.h"
#include "libcore/text/formatting.h"
#include "libcore/text/resourcepackage.h"
#include "app/shell/applicationresources.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/audiotag.h"

// load DIR [--threads N]
// Loads every supported file under DIR through the loading procedure into the store and the
// table, as the program does, then sorts, sets one column of every row in one update, undoes
// and redoes it; compares the load with bench/tagread's read of the same files on the same
// threads. See README, "Performance".
namespace {
using Bench::seconds;
// The loading procedure uses as many threads as the process may run on: limiting the CPUs
// is how the thread count is chosen, for the load and the read alike.
bool limitThreads(int threads)
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return false;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int count = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && count < threads; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++count;
        }
    }
    return sched_setaffinity(0, sizeof(chosen), &chosen) == 0;
}

void printPhase(const char *name, double time, qsizetype files)
{
    std::printf("%s: %.3f s, %.0f files/s\n", name, time, time > 0 ? double(files) / time : 0.0);
}
} // namespace

int main(int argc, char *argv[])
{
    // As the program: freed buffers of covers stay with the allocator.
    keepFreedMemoryForReuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    try {
        registerApplicationResources({QStringLiteral("bench_load.rcc")});
    } catch (const Exception &e) {
        return Bench::fail(e.message());
    }

    QString folder;
    int threads = 0;
    QStringList arguments = application.arguments().mid(1);
    Bench::Expectations expected;
    if (!expected.take(arguments))
        return Bench::fail(textForId(LoadBenchUsageTextId));
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        bool ok = true;
        if (argument == u"--threads" && i + 1 < arguments.size())
            threads = arguments.at(++i).toInt(&ok);
        else if (folder.isEmpty() && !argument.startsWith(u"--"))
            folder = argument;
        else
            ok = false;
        if (!ok || threads < 0)
            return Bench::fail(textForId(LoadBenchUsageTextId));
    }
    if (folder.isEmpty())
        return Bench::fail(textForId(LoadBenchUsageTextId));
    if (threads > 0)
        limitThreads(threads);
    threads = std::max(1, QThread::idealThreadCount());

    const QStringList files = ReadBench::audioFiles(folder);
    if (files.isEmpty()) {
        QString message = textForId(LoadBenchNoFilesTextId);
        return Bench::fail(argInPlace(message, folder));
    }
    // One untimed read brings every file's tags into the page cache, pictures included: the
    // load would otherwise pay the disk for the covers the timed read then finds cached.
    ReadBench::read(files, threads);
    std::printf("files: %lld, threads: %d\n", qlonglong(files.size()), threads);

    HeadlessMainWindow window;
    window.showsHints = false;
    window.answer = QMessageBox::Yes;
    const QList<ModelDataType> columns{ModelDataType(TagItemType::Title), ModelDataType(TagItemType::Artist),
                                       ModelDataType(TagItemType::Album),
                                       ModelDataType(FileProperty::fileName)};
    window.model()->setDataTypes(columns);

    const qint64 before = Bench::residentKiB();
    Bench::resetPeakMemory();
    const qint64 faultsBefore = ReadBench::pageFaults();
    QElapsedTimer timer;
    timer.start();
    openPaths({folder}, true);
    const qint64 loadFaults = ReadBench::pageFaults() - faultsBefore;
    const double loadTime = seconds(timer);
    const qint64 after = Bench::residentKiB();
    const qint64 peak = Bench::peakMemoryKiB();
    const QList<AudioFile *> loaded = window.model()->audioFiles();
    const qsizetype n = loaded.size();
    printPhase("load", loadTime, n);
    expected.check("files", double(files.size()));
    expected.check("loaded", double(n));

    // The same files read as bench/tagread reads them, on the same threads.
    const ReadBench::Pass read = ReadBench::read(files, threads);
    printPhase("tagread", read.seconds, files.size());
    std::printf("ratio (load time / tagread time): %.2f\n", read.seconds > 0 ? loadTime / read.seconds : 0.0);
    std::printf("cost per file: load %.1f us, tagread %.1f us; page faults per file: load %.1f, tagread %.1f\n",
                n > 0 ? loadTime * 1e6 / double(n) : 0.0,
                files.size() > 0 ? read.seconds * 1e6 / double(files.size()) : 0.0,
                n > 0 ? double(loadFaults) / double(n) : 0.0,
                files.size() > 0 ? double(read.pageFaults) / double(files.size()) : 0.0);
    // The memory each loaded file keeps is touched for the first time during the load; where
    // the host charges much for that, it alone can set the ratio. Measured here, in the same
    // run, so that the ratio can be read without it. The readers fault in parallel.
    const double touch = ReadBench::firstTouchMicroseconds();
    const double touchSeconds =
        double(std::max<qint64>(0, loadFaults - read.pageFaults)) * touch / 1e6 / threads;
    std::printf(
        "first write to a fresh page: %.2f us; the load's faults beyond the read's: %.1f us per file; "
        "the ratio without them: %.2f\n",
        touch, n > 0 ? touchSeconds * 1e6 / double(n) : 0.0,
        read.seconds > 0 ? std::max(0.0, loadTime - touchSeconds) / read.seconds : 0.0);

    timer.restart();
    window.proxyModel()->sort(0);
    printPhase("sort by title", seconds(timer), n);

    timer.restart();
    auto *update = new ModelUpdateOperation(AudioFileSelection(window.model()));
    for (qsizetype i = 0; i < n; ++i)
        update->workingTag(loaded.at(i))
            ->setItemValue(TagItemType::Album, QStringLiteral("Album %1").arg(i % 97));
    window.operationQueue()->apply(update);
    const double setTime = seconds(timer);
    printPhase("set album", setTime, n);
    int albumsSet = 0; // the album column, third of the model's
    for (int row = 0; row < window.proxyModel()->rowCount(); ++row)
        albumsSet += window.proxyModel()->index(row, 2).data().toString().startsWith(u"Album ") ? 1 : 0;
    expected.check("albums-set", albumsSet);
    timer.restart();
    window.operationQueue()->undo();
    const double undoTime = seconds(timer);
    printPhase("undo", undoTime, n);
    timer.restart();
    window.operationQueue()->redo();
    const double redoTime = seconds(timer);
    printPhase("redo", redoTime, n);
    std::printf("ratios to the load time: set %.3f, undo %.3f, redo %.3f\n", setTime / loadTime,
                undoTime / loadTime, redoTime / loadTime);
    std::printf("peak memory: %lld KiB; %.1f KiB per loaded file; the load's peak %.1f KiB per file\n",
                ReadBench::peakMemoryKiB(), n > 0 ? double(after - before) / double(n) : 0.0,
                n > 0 ? double(peak - before) / double(n) : 0.0);
    return expected.exitCode();
}
