#include <cstdio>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>
#include <QTimer>

#include "app/shell/applicationresources.h"
#include "bench/benchoptions.h"
#include "bench/save/peersave.h"
#include "bench/save/savebenchtextids.h"
#include "bench/tagread/readbench.h"
#include "libcore/io/filereplacement.h"
#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libcore/platform/platformservices.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/audiostream.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/plaintagitems.h"

// save FILE|DIR --mode in-place|replace|linked [--threads N] [--title TEXT]
// Reads the tags of the file or of every supported file under DIR, sets their title and times
// the saves alone, on N threads. "in-place" saves through a device handed to the stream,
// which is edited in place as before; "replace" saves as the program does, writing a new
// file in place of one whose bytes move (flushed to disk 32 files at a time on each thread);
// "linked" saves as the program does files it may not replace: each file gets a second name
// (a hard link, removed at the end) and is written in place under a roll-back journal.
// The files are changed: run it on a copy.
//
// save LIBRARY... --mode peers [--rounds N] [--threads N] [--formats mp3,flac,...]
// A one-field change (the album) over LIBRARY/<format>/ for each format and each library, as the program makes
// it, beside TagLib's, each on its own copy of the files, alternately: see peersave.h.
//
// save LIBRARY --mode scale [--counts 1000,3000,10000] [--rounds N]
// The second change's cost per file at growing counts of files beside TagLib's: see peersave.h.
int main(int argc, char *argv[])
{
    // As the program: freed buffers of covers stay with the allocator.
    keepFreedMemoryForReuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    try {
        registerApplicationResources({QStringLiteral("bench_save.rcc")});
    } catch (const Exception &e) {
        return Bench::fail(e.message());
    }

    QString path;
    QString mode;
    QString title = QStringLiteral("Saved");
    QStringList moreLibraries;
    int threads = 0;
    PeerSave::Options peers;
    QList<int> counts{1000, 3000, 10000};
    QStringList arguments = application.arguments().mid(1);
    Bench::Expectations expected;
    if (!expected.take(arguments))
        return Bench::fail(textForId(SaveBenchUsageTextId));
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        bool ok = true;
        if (argument == u"--threads" && i + 1 < arguments.size())
            threads = arguments.at(++i).toInt(&ok);
        else if (argument == u"--mode" && i + 1 < arguments.size())
            mode = arguments.at(++i);
        else if (argument == u"--title" && i + 1 < arguments.size())
            title = arguments.at(++i);
        else if (argument == u"--rounds" && i + 1 < arguments.size())
            peers.rounds = arguments.at(++i).toInt(&ok);
        else if (argument == u"--counts" && i + 1 < arguments.size()) {
            counts.clear();
            for (const QString &count : arguments.at(++i).split(u',', Qt::SkipEmptyParts)) {
                counts.append(count.toInt(&ok));
                ok = ok && counts.last() > 0;
                if (!ok)
                    break;
            }
            ok = ok && !counts.isEmpty();
        } else if (argument == u"--formats" && i + 1 < arguments.size())
            peers.formats = arguments.at(++i).split(u',', Qt::SkipEmptyParts);
        else if (path.isEmpty() && !argument.startsWith(u"--"))
            path = argument;
        else if (!argument.startsWith(u"--"))
            moreLibraries.append(argument);
        else
            ok = false;
        if (!ok || threads < 0 || peers.rounds < 1 || peers.formats.isEmpty())
            return Bench::fail(textForId(SaveBenchUsageTextId));
    }
    if (path.isEmpty()
        || (mode != u"in-place" && mode != u"replace" && mode != u"linked" && mode != u"peers"
            && mode != u"scale")
        || (mode != u"peers" && !moreLibraries.isEmpty()))
        return Bench::fail(textForId(SaveBenchUsageTextId));
    if (mode == u"peers" || mode == u"scale") {
        peers.threads = threads > 0 ? threads : 4;
        int result = 2;
        // In the event loop, as the program saves: what the writers release through it goes.
        QTimer::singleShot(0, &application, [&] {
            try {
                SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
                if (mode == u"scale") {
                    peers.library = path;
                    result = PeerSave::runScale(peers, counts, expected);
                    application.quit();
                    return;
                }
                // Each library in turn (the one with pictures and the one without).
                result = 0;
                for (const QString &library : QStringList{path} + moreLibraries) {
                    std::printf("library: %s\n", qPrintable(library));
                    peers.library = library;
                    result = std::max(result, PeerSave::run(peers, expected));
                }
            } catch (const Exception &e) {
                result = Bench::fail(e.message());
            }
            application.quit();
        });
        application.exec();
        return result;
    }
    threads = std::max(threads, 1);

    const QStringList files = QFileInfo(path).isDir() ? ReadBench::audioFiles(path) : QStringList{path};
    if (files.isEmpty() || !QFileInfo(files.first()).isFile()) {
        QString message = textForId(SaveBenchNoFilesTextId);
        return Bench::fail(argInPlace(message, path));
    }

    // Untimed: the files read and their titles set, and their second names made.
    const bool inPlace = mode == u"in-place";
    QStringList secondNames;
    const auto removeSecondNames = qScopeGuard([&] {
        for (const QString &name : std::as_const(secondNames))
            QFile::remove(name);
    });
    if (mode == u"linked") {
        for (const QString &file : files) {
            const QString second = file + QStringLiteral(".second-name");
            if (::link(QFile::encodeName(file).constData(), QFile::encodeName(second).constData()) != 0)
                return Bench::fail(QStringLiteral("cannot link %1").arg(file));
            secondNames.append(second);
        }
    }
    std::vector<std::unique_ptr<QFile>> devices;
    std::vector<std::unique_ptr<AudioStream>> streams;
    for (const QString &file : files) {
        IoStream *stream = nullptr;
        if (inPlace) {
            devices.push_back(std::make_unique<QFile>(file));
            stream = new IoStream(devices.back().get());
        } else {
            stream = new IoStream(file);
        }
        streams.push_back(std::make_unique<AudioStream>(stream));
        AudioStream &audio = *streams.back();
        audio.taggingSettings.edit().updateTaggingDate = false;
        try {
            audio.readTags();
            audio.tag(0)->setItemValue(TitleTagItem::Type, title);
        } catch (const Exception &e) {
            return Bench::fail(e.message());
        }
    }

    std::atomic<int> errors{0};
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            // As the program's writer threads: new files reach the disk a batch at a time.
            ReplacementBatch batch;
            int written = 0;
            for (size_t i = size_t(t); i < streams.size(); i += size_t(threads)) {
                try {
                    streams[i]->writeTags(0);
                } catch (const Exception &) {
                    ++errors;
                }
                if (++written % 32 == 0)
                    errors += int(batch.commit().size());
            }
            errors += int(batch.commit().size());
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("save (%s, %d threads): %lld files in %.3f s, %d errors\n", qPrintable(mode), threads,
                qlonglong(files.size()), seconds, errors.load());
    return errors.load() == 0 ? 0 : 1;
}
