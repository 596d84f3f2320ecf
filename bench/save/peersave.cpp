#include "bench/save/peersave.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include "app/model/audiofileloading.h"
#include "app/model/audiofilemodeldata.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "app/shell/headlessmainwindow.h"
#include "bench/benchoptions.h"
#include "bench/save/savebenchtextids.h"
#include "bench/tagread/readbench.h"
#include "bench/taglibpeer/taglibpeer.h"
#include "libcore/log/exception.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"

namespace {
using Bench::seconds;

// The CPU time of the process so far (every thread's), user and system.
struct CpuTime {
    double user = 0;
    double system = 0;
    static CpuTime now()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const auto secs = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        return {secs(usage.ru_utime), secs(usage.ru_stime)};
    }
    CpuTime operator-(const CpuTime &other) const { return {user - other.user, system - other.system}; }
};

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
// the copies of the audio files.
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
        // Cover files beside the audio go along, but are no files to save.
        const QString suffix = QFileInfo(source).suffix().toLower();
        if (suffix != u"jpg" && suffix != u"jpeg" && suffix != u"png")
            copies.append(target);
    }
    copies.sort();
    return copies;
}

// The files of the library's first folders, in path order, until they hold at least `count`
// audio files, copied to the same places under `to` (removed first), with what lies beside
// them (a cover.jpg); the paths of the copied audio files.
QStringList copyFirstAlbums(const QString &from, const QString &to, int count)
{
    QStringList all;
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        all.append(it.next());
    all.sort();
    const QStringList audio = ReadBench::audioFiles(from);
    const QSet<QString> isAudio(audio.cbegin(), audio.cend());
    QDir(to).removeRecursively();
    QStringList copies;
    QString lastFolder;
    for (const QString &source : std::as_const(all)) {
        const QString folder = QFileInfo(source).path();
        if (copies.size() >= count && folder != lastFolder)
            break;
        lastFolder = folder;
        const QString target = to + source.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target))
            throw Exception(SaveBenchCopyFailedTextId, {QDir::toNativeSeparators(source)});
        if (isAudio.contains(source))
            copies.append(target);
    }
    return copies;
}

struct OursTime {
    double load = 0;
    double set = 0;
    double save = 0;
    CpuTime saveCpu;
    double total = 0; // the window and its files deleted included
    qsizetype saved = 0;
    // The most memory the load, set and save took, beyond what the process held before.
    double peakKiBPerFile = 0;
    // With an undo after the save: its time, and the memory held beyond what the process held
    // before, per file, after the load, the set, the save and the undo.
    double undo = 0;
    double loadKiB = 0, setKiB = 0, saveKiB = 0, undoKiB = 0;
};

// The album set over every file of the folder and saved, as `tagtool edit FOLDER
// --set Album=... --save` does it.
OursTime ours(const QString &folder, const QString &album, bool undo = false)
{
    OursTime time;
    const qint64 before = Bench::residentKiB();
    Bench::resetPeakMemory();
    QElapsedTimer total;
    total.start();
    {
        HeadlessMainWindow window;
        window.showsHints = false;
        window.answer = QMessageBox::Yes;
        QElapsedTimer timer;
        timer.start();
        addFolders({folder}, true);
        // In the order "save all" takes them: by path, a folder's files one after another.
        QList<AudioFile *> files = window.store()->loadedFiles().values();
        std::sort(files.begin(), files.end(), audioFilePathLessThan);
        time.load = seconds(timer);
        const double n = double(std::max<qsizetype>(files.size(), 1));
        // What is held once the event loop has run (the deferred deletions, the memory given back).
        const auto held = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            return double(Bench::residentKiB() - before) / n;
        };
        if (undo)
            time.loadKiB = held();

        timer.restart();
        auto *update = new ModelUpdateOperation(AudioFileSelection(window.model()));
        for (AudioFile *file : files)
            update->workingTag(file)->setItemValue(TagItemType::Album, album);
        window.operationQueue()->apply(update);
        time.set = seconds(timer);
        if (undo)
            time.setKiB = held();

        timer.restart();
        const CpuTime cpu = CpuTime::now();
        saveAudioFiles(files, false);
        time.save = seconds(timer);
        time.saveCpu = CpuTime::now() - cpu;
        for (AudioFile *file : files) {
            const AudioTag *tag = file->combinedTag();
            time.saved += tag && tag->itemValue(TagItemType::Album).toString() == album ? 1 : 0;
        }
        if (!files.isEmpty())
            time.peakKiBPerFile = double(Bench::peakMemoryKiB() - before) / double(files.size());
        if (undo) {
            time.saveKiB = held();
            timer.restart();
            window.operationQueue()->undo();
            time.undo = seconds(timer);
            time.undoKiB = held();
        }
    }
    // What the save released through the event loop goes too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    time.total = seconds(total);
    return time;
}

// TagLib's one-field save of every file; the count of files saved.
// TagLib writes in place and flushes nothing; `flushed`, when asked for, is its time followed by
// one flush of the file system its files are on, as durable as our save's batches make them.
qsizetype taglib(const QStringList &files, const QString &album, double &time, double *flushed = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    qsizetype saved = 0;
    for (const QString &file : files)
        saved += TagLibPeer::setAndSave(file, "ALBUM", album) ? 1 : 0;
    time = seconds(timer);
    if (flushed) {
        if (!files.isEmpty()) {
            const int fd = ::open(QFile::encodeName(files.first()).constData(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                ::syncfs(fd);
                ::close(fd);
            }
        }
        *flushed = seconds(timer);
    }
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

void printTimes(const char *format, const QByteArray &what, const Series &series, qsizetype files)
{
    const double median = series.median();
    std::printf("%s %s: %.3f s (%.3f-%.3f), %.0f files/s, %.0f us per file\n", format, what.constData(),
                median, series.min(), series.max(), median > 0 ? double(files) / median : 0.0,
                files > 0 ? median * 1e6 / double(files) : 0.0);
}

void printRatio(const char *format, const QByteArray &what, const Series &series)
{
    std::printf("%s %s: %.2fx (%.2f-%.2f)\n", format, what.constData(), series.median(), series.min(),
                series.max());
}

void printCpu(const char *format, const QByteArray &what, const Series &user, const Series &system)
{
    std::printf("%s %s: user %.3f s (%.3f-%.3f), system %.3f s (%.3f-%.3f)\n", format, what.constData(),
                user.median(), user.min(), user.max(), system.median(), system.min(), system.max());
}

// The figures of one change (the first or the second) over the rounds.
struct PassSeries {
    Series oursOne, oursLoad, oursSave, saveUser, saveSystem, oursMany, manySave, manyUser, manySystem,
        taglibTime, taglibFlushed, toTaglib, toFlushed, saveToTaglib, saveToFlushed, speedUp, saveSpeedUp,
        peakOne, peakMany;
    // The phases by median: load, set, save and the rest (the window and its files deleted).
    Series phases[2][4];

    void add(const OursTime &single, const OursTime &multi, double peer, double peerFlushed)
    {
        oursOne.add(single.total);
        peakOne.add(single.peakKiBPerFile);
        peakMany.add(multi.peakKiBPerFile);
        oursLoad.add(single.load);
        oursSave.add(single.save);
        saveUser.add(single.saveCpu.user);
        saveSystem.add(single.saveCpu.system);
        oursMany.add(multi.total);
        manySave.add(multi.save);
        manyUser.add(multi.saveCpu.user);
        manySystem.add(multi.saveCpu.system);
        taglibTime.add(peer);
        toTaglib.add(peer > 0 ? single.total / peer : 0);
        saveToTaglib.add(peer > 0 ? single.save / peer : 0);
        taglibFlushed.add(peerFlushed);
        toFlushed.add(peerFlushed > 0 ? single.total / peerFlushed : 0);
        saveToFlushed.add(peerFlushed > 0 ? single.save / peerFlushed : 0);
        speedUp.add(multi.total > 0 ? single.total / multi.total : 0);
        saveSpeedUp.add(multi.save > 0 ? single.save / multi.save : 0);
        for (int i = 0; i < 2; ++i) {
            const OursTime &time = i == 0 ? single : multi;
            phases[i][0].add(time.load);
            phases[i][1].add(time.set);
            phases[i][2].add(time.save);
            phases[i][3].add(time.total - time.load - time.set - time.save);
        }
    }

    void print(const char *format, const char *pass, int threads, qsizetype n) const
    {
        const auto label = [pass](const QString &what) {
            return (QString::fromLatin1(pass) + what).toUtf8();
        };
        printTimes(format, label(QStringLiteral("ours, load, set and save, 1 thread")), oursOne, n);
        printTimes(format, label(QStringLiteral("ours, of which the load")), oursLoad, n);
        printTimes(format, label(QStringLiteral("ours, of which the save")), oursSave, n);
        printCpu(format, label(QStringLiteral("CPU time of the save")), saveUser, saveSystem);
        printTimes(format, label(QStringLiteral("TagLib, 1 thread")), taglibTime, n);
        printRatio(format, label(QStringLiteral("ours to TagLib")), toTaglib);
        printRatio(format, label(QStringLiteral("our save alone to TagLib")), saveToTaglib);
        printTimes(format, label(QStringLiteral("TagLib followed by a flush")), taglibFlushed, n);
        printRatio(format, label(QStringLiteral("ours to TagLib followed by a flush")), toFlushed);
        printRatio(format, label(QStringLiteral("our save alone to TagLib followed by a flush")),
                   saveToFlushed);
        printTimes(format, label(QStringLiteral("ours, %1 threads").arg(threads)), oursMany, n);
        printTimes(format, label(QStringLiteral("ours, %1 threads, of which the save").arg(threads)),
                   manySave, n);
        printCpu(format, label(QStringLiteral("CPU time of the save on %1 threads").arg(threads)), manyUser,
                 manySystem);
        printRatio(format, label(QStringLiteral("1 thread to many")), speedUp);
        printRatio(format, label(QStringLiteral("1 thread to many, the save alone")), saveSpeedUp);
        std::printf(
            "%s %s: %.1f KiB (%.1f-%.1f), %d threads %.1f KiB (%.1f-%.1f)\n", format,
            label(QStringLiteral("peak memory per file of the load, set and save, 1 thread")).constData(),
            peakOne.median(), peakOne.min(), peakOne.max(), threads, peakMany.median(), peakMany.min(),
            peakMany.max());
        for (int i = 0; i < 2; ++i) {
            std::printf("%s %s: load %.3f s, set %.3f s, save %.3f s, the rest %.3f s\n", format,
                        label(i == 0 ? QStringLiteral("phases, 1 thread")
                                     : QStringLiteral("phases, %1 threads").arg(threads))
                            .constData(),
                        phases[i][0].median(), phases[i][1].median(), phases[i][2].median(),
                        phases[i][3].median());
        }
    }
};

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
        // The first change moves the audio of files whose tags have no room to spare; the
        // second, over the copies the first one saved, sets an album of the same length, which
        // fits in every format (a tag the first one padded takes a longer one too).
        PassSeries passes[2];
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
            for (int pass = 0; pass < 2; ++pass) {
                const QString album =
                    QStringLiteral("Album %1 of the save %2")
                        .arg(round + 1)
                        .arg(pass == 0 ? QStringLiteral("benchmark") : QStringLiteral("Benchmark"));
                OursTime single, multi;
                double peer = 0;
                double peerFlushed = 0;
                qsizetype peerSaved = 0;
                // A user's files are on disk when they are saved: what the copying or the run
                // before left to be written goes out before the clock starts, so that no save
                // waits for another's data.
                const auto runOne = [&] {
                    ::sync();
                    limitCpus(1);
                    single = ours(oneFolder, album);
                };
                const auto runPeer = [&] {
                    ::sync();
                    limitCpus(1);
                    peerSaved = taglib(taglibFiles, album, peer, &peerFlushed);
                };
                const auto runMany = [&] {
                    ::sync();
                    limitCpus(options.threads);
                    multi = ours(manyFolder, album);
                };
                if ((round + pass) % 2 == 0) {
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
                passes[pass].add(single, multi, peer, peerFlushed);
            }
        }
        passes[0].print(name.constData(), "", options.threads, n);
        passes[1].print(name.constData(), "second change, ", options.threads, n);
        std::fflush(stdout);
    }
    expected.check("files", double(allFiles));
    expected.check("unsaved", double(unsaved));
    return unsaved == 0 ? expected.exitCode() : 1;
}

int PeerSave::runScale(const Options &options, const QList<int> &counts, Bench::Expectations &expected)
{
    const QString library = QDir(options.library).absolutePath();
    QTemporaryDir work(library + QStringLiteral("/../save-scale-XXXXXX"));
    if (!work.isValid())
        throw Exception(SaveBenchCopyFailedTextId, {QDir::toNativeSeparators(work.path())});
    std::printf("rounds: %d, one thread\n", options.rounds);
    qsizetype unsaved = 0;
    qsizetype lastCount = 0;
    std::vector<double> perFile, taglibPerFile, saveRatio, ratio, savePerFile, undoPerFile, left;
    for (int count : counts) {
        const QString oursFolder = work.filePath(QStringLiteral("ours-%1").arg(count));
        const QString taglibFolder = work.filePath(QStringLiteral("taglib-%1").arg(count));
        copyFirstAlbums(library, oursFolder, count);
        const QStringList taglibFiles = copyFirstAlbums(library, taglibFolder, count);
        const qsizetype n = taglibFiles.size();
        lastCount = n;
        limitCpus(1);
        // The first change gives every tag room for the second, untimed.
        const QString first = QStringLiteral("Album of the scale benchmark");
        unsaved += n - ours(oursFolder, first).saved;
        double untimed = 0;
        unsaved += n - taglib(taglibFiles, first, untimed);
        Series oursTotal, oursLoad, oursSave, oursUndo, peerTime, toTaglib, saveToTaglib, loadKiB, setKiB,
            saveKiB, undoKiB, leftKiB;
        for (int round = 0; round < options.rounds; ++round) {
            const QString album = QStringLiteral("Album of the scale benchmark %1").arg(round % 10);
            OursTime single;
            double peer = 0;
            qsizetype peerSaved = 0;
            const auto runOurs = [&] {
                ::sync();
                single = ours(oursFolder, album, true);
            };
            const auto runPeer = [&] {
                ::sync();
                peerSaved = taglib(taglibFiles, album, peer);
            };
            if (round % 2 == 0) {
                runOurs();
                runPeer();
            } else {
                runPeer();
                runOurs();
            }
            unsaved += (n - single.saved) + (n - peerSaved);
            oursTotal.add(single.total);
            oursLoad.add(single.load);
            oursSave.add(single.save);
            oursUndo.add(single.undo);
            loadKiB.add(single.loadKiB);
            setKiB.add(single.setKiB);
            saveKiB.add(single.saveKiB);
            undoKiB.add(single.undoKiB);
            leftKiB.add(single.saveKiB - single.setKiB);
            peerTime.add(peer);
            toTaglib.add(peer > 0 ? single.total / peer : 0);
            saveToTaglib.add(peer > 0 ? single.save / peer : 0);
        }
        limitCpus(options.threads);
        const double ms = 1000.0 / double(std::max<qsizetype>(n, 1));
        std::printf(
            "%lld files: ours %.3f ms per file (%.3f-%.3f; load %.3f, save %.3f), TagLib %.3f ms per file "
            "(%.3f-%.3f); ours to TagLib %.2fx (%.2f-%.2f), the save alone %.2fx (%.2f-%.2f)\n",
            qlonglong(n), oursTotal.median() * ms, oursTotal.min() * ms, oursTotal.max() * ms,
            oursLoad.median() * ms, oursSave.median() * ms, peerTime.median() * ms, peerTime.min() * ms,
            peerTime.max() * ms, toTaglib.median(), toTaglib.min(), toTaglib.max(), saveToTaglib.median(),
            saveToTaglib.min(), saveToTaglib.max());
        // Over what the load held: the process held the files of the changes before, whose
        // memory the load took again.
        std::printf("%lld files: our save %.3f ms per file, its undo %.4f ms per file; memory per file "
                    "over the load's after the set %.1f KiB, the save %.1f, the undo %.1f; left by the save "
                    "(after it, less after the set, which holds the undo) %.1f KiB (%.1f-%.1f)\n",
                    qlonglong(n), oursSave.median() * ms, oursUndo.median() * ms,
                    setKiB.median() - loadKiB.median(), saveKiB.median() - loadKiB.median(),
                    undoKiB.median() - loadKiB.median(), leftKiB.median(), leftKiB.min(), leftKiB.max());
        std::fflush(stdout);
        savePerFile.push_back(oursSave.median() * ms);
        undoPerFile.push_back(oursUndo.median() * ms);
        left.push_back(leftKiB.median());
        perFile.push_back(oursTotal.median() * ms);
        taglibPerFile.push_back(peerTime.median() * ms);
        ratio.push_back(toTaglib.median());
        saveRatio.push_back(saveToTaglib.median());
        QDir(oursFolder).removeRecursively();
        QDir(taglibFolder).removeRecursively();
    }
    for (size_t i = 1; i < perFile.size(); ++i) {
        std::printf("cost per file at %d files to %d files: ours %.2fx, TagLib %.2fx\n",
                    counts.at(qsizetype(i)), counts.first(), perFile[0] > 0 ? perFile[i] / perFile[0] : 0.0,
                    taglibPerFile[0] > 0 ? taglibPerFile[i] / taglibPerFile[0] : 0.0);
        std::printf("at %d files to %d files: our save per file %.2fx, its undo per file %.2fx; memory "
                    "left by the save %.1f and %.1f KiB per file\n",
                    counts.at(qsizetype(i)), counts.first(),
                    savePerFile[0] > 0 ? savePerFile[i] / savePerFile[0] : 0.0,
                    undoPerFile[0] > 0 ? undoPerFile[i] / undoPerFile[0] : 0.0, left[i], left[0]);
    }
    expected.check("files", double(lastCount));
    expected.check("unsaved", double(unsaved));
    return unsaved == 0 ? expected.exitCode() : 1;
}
