#include "bench/save/peersave.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sched.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/model/audiofileloading.h"
#include "app/model/audiofilemodeldata.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "app/shell/headlessmainwindow.h"
#include "bench/save/savebenchtextids.h"
#include "bench/taglibpeer/taglibpeer.h"
#include "libcore/log/exception.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"

namespace {

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// The save procedure takes as many threads as the process may run on: the CPUs allowed are
// how the count is chosen. Threads started afterwards inherit the choice.
bool limitCpus(int count)
{
    static cpu_set_t allowed = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        sched_getaffinity(0, sizeof(set), &set);
        return set;
    }();
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int n = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && n < count; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++n;
        }
    }
    return n == count && sched_setaffinity(0, sizeof(chosen), &chosen) == 0;
}

// Every file under `from`, copied to the same place under `to` (removed first); the paths of
// the copies.
QStringList copyTree(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    QStringList copies;
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target))
            throw Exception(SaveBenchCopyFailedTextId, {QDir::toNativeSeparators(source)});
        copies.append(target);
    }
    copies.sort();
    return copies;
}

struct OursTime {
    double load = 0;
    double set = 0;
    double save = 0;
    double total = 0; // the window and its files deleted included
    qsizetype saved = 0;
};

// The album set over every file of the folder and saved, as `tagtool edit FOLDER
// --set Album=... --save` does it.
OursTime ours(const QString &folder, const QString &album)
{
    OursTime time;
    QElapsedTimer total;
    total.start();
    {
        HeadlessMainWindow window;
        window.showsHints = false;
        window.answer = QMessageBox::Yes;
        QElapsedTimer timer;
        timer.start();
        addFolders({folder}, true);
        const QList<AudioFile *> files = window.store()->loadedFiles().values();
        time.load = seconds(timer);

        timer.restart();
        auto *update = new ModelUpdateOperation(AudioFileSelection(window.model()));
        for (AudioFile *file : files)
            update->workingTag(file)->setItemValue(TagItemType::Album, album);
        window.operationQueue()->apply(update);
        time.set = seconds(timer);

        timer.restart();
        saveAudioFiles(files, false);
        time.save = seconds(timer);
        for (AudioFile *file : files) {
            const AudioTag *tag = file->combinedTag();
            time.saved += tag && tag->itemValue(TagItemType::Album).toString() == album ? 1 : 0;
        }
    }
    // What the save released through the event loop goes too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    time.total = seconds(total);
    return time;
}

// TagLib's one-field save of every file; the count of files saved.
qsizetype taglib(const QStringList &files, const QString &album, double &time)
{
    QElapsedTimer timer;
    timer.start();
    qsizetype saved = 0;
    for (const QString &file : files)
        saved += TagLibPeer::setAndSave(file, "ALBUM", album) ? 1 : 0;
    time = seconds(timer);
    return saved;
}

struct Series {
    std::vector<double> values;
    void add(double value) { values.push_back(value); }
    double median() const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
    double min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

void printTimes(const char *format, const char *what, const Series &series, qsizetype files)
{
    const double median = series.median();
    std::printf("%s %s: %.3f s (%.3f-%.3f), %.0f files/s\n", format, what, median, series.min(), series.max(),
                median > 0 ? double(files) / median : 0.0);
}

void printRatio(const char *format, const char *what, const Series &series)
{
    std::printf("%s %s: %.2fx (%.2f-%.2f)\n", format, what, series.median(), series.min(), series.max());
}

} // namespace

int PeerSave::run(const Options &options, Bench::Expectations &expected)
{
    const QString library = QDir(options.library).absolutePath();
    std::printf("rounds: %d, threads: 1 and %d\n", options.rounds, options.threads);
    qsizetype allFiles = 0;
    qsizetype unsaved = 0;
    for (const QString &format : options.formats) {
        const QString source = library + u'/' + format;
        const QByteArray name = format.toUtf8();
        if (!QFileInfo(source).isDir())
            throw Exception(SaveBenchNoFilesTextId, {QDir::toNativeSeparators(source)});
        // Beside the library, on the same file system.
        QTemporaryDir work(library + QStringLiteral("/../save-bench-XXXXXX"));
        if (!work.isValid())
            throw Exception(SaveBenchCopyFailedTextId, {QDir::toNativeSeparators(work.path())});
        const QString oneFolder = work.filePath(QStringLiteral("one"));
        const QString manyFolder = work.filePath(QStringLiteral("many"));
        const QString taglibFolder = work.filePath(QStringLiteral("taglib"));
        qsizetype n = 0;
        Series oursOne, oursLoad, oursSave, oursMany, taglibTime, toTaglib, saveToTaglib, speedUp;
        for (int round = 0; round < options.rounds; ++round) {
            // Every round changes the files as the library has them, untimed.
            copyTree(source, oneFolder);
            copyTree(source, manyFolder);
            const QStringList taglibFiles = copyTree(source, taglibFolder);
            if (round == 0) {
                n = taglibFiles.size();
                allFiles += n;
                std::printf("%s: %lld files\n", name.constData(), qlonglong(n));
            }
            const QString album = QStringLiteral("Album %1 of the save benchmark").arg(round + 1);
            OursTime single, multi;
            double peer = 0;
            qsizetype peerSaved = 0;
            const auto runOne = [&] {
                limitCpus(1);
                single = ours(oneFolder, album);
            };
            const auto runPeer = [&] {
                limitCpus(1);
                peerSaved = taglib(taglibFiles, album, peer);
            };
            const auto runMany = [&] {
                limitCpus(options.threads);
                multi = ours(manyFolder, album);
            };
            if (round % 2 == 0) {
                runOne();
                runPeer();
                runMany();
            } else {
                runMany();
                runPeer();
                runOne();
            }
            limitCpus(options.threads);
            unsaved += (n - single.saved) + (n - peerSaved) + (n - multi.saved);
            oursOne.add(single.total);
            oursLoad.add(single.load);
            oursSave.add(single.save);
            oursMany.add(multi.total);
            taglibTime.add(peer);
            toTaglib.add(peer > 0 ? single.total / peer : 0);
            saveToTaglib.add(peer > 0 ? single.save / peer : 0);
            speedUp.add(multi.total > 0 ? single.total / multi.total : 0);
        }
        printTimes(name.constData(), "ours, load, set and save, 1 thread", oursOne, n);
        printTimes(name.constData(), "ours, of which the load", oursLoad, n);
        printTimes(name.constData(), "ours, of which the save", oursSave, n);
        printTimes(name.constData(), "TagLib, 1 thread", taglibTime, n);
        printRatio(name.constData(), "ours to TagLib", toTaglib);
        printRatio(name.constData(), "our save alone to TagLib", saveToTaglib);
        const QByteArray manyName = QStringLiteral("ours, %1 threads").arg(options.threads).toUtf8();
        printTimes(name.constData(), manyName.constData(), oursMany, n);
        printRatio(name.constData(), "1 thread to many", speedUp);
        std::fflush(stdout);
    }
    expected.check("files", double(allFiles));
    expected.check("unsaved", double(unsaved));
    return unsaved == 0 ? expected.exitCode() : 1;
}
