#include <cstdio>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "bench/benchoptions.h"
#include "bench/save/savebenchtextids.h"
#include "bench/tagread/readbench.h"
#include "libcore/io/iostream.h"
#include "libcore/log/exception.h"
#include "libcore/text/formatting.h"
#include "libcore/text/resourcepackage.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/audiostream.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/plaintagitems.h"

// save FILE|DIR --mode in-place|replace [--threads N] [--title TEXT]
// Reads the tags of the file or of every supported file under DIR, sets their title and times
// the saves alone, on N threads. "in-place" saves through a device handed to the stream,
// which is edited in place as before; "replace" saves as the program does, writing a new
// file in place of one whose bytes move. The files are changed: run it on a copy.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    try {
        registerResourceFiles({QStringLiteral("libcore.rcc"), QStringLiteral("libtagging.rcc")});
        registerResourceFile(QStringLiteral("bench_save.rcc"), QStringLiteral(":/save"));
    } catch (const Exception &e) {
        return Bench::fail(e.message());
    }

    QString path;
    QString mode;
    QString title = QStringLiteral("Saved");
    int threads = 1;
    const QStringList arguments = application.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        bool ok = true;
        if (argument == u"--threads" && i + 1 < arguments.size())
            threads = arguments.at(++i).toInt(&ok);
        else if (argument == u"--mode" && i + 1 < arguments.size())
            mode = arguments.at(++i);
        else if (argument == u"--title" && i + 1 < arguments.size())
            title = arguments.at(++i);
        else if (path.isEmpty() && !argument.startsWith(u"--"))
            path = argument;
        else
            ok = false;
        if (!ok || threads < 1)
            return Bench::fail(textForId(SaveBenchUsageTextId));
    }
    if (path.isEmpty() || (mode != u"in-place" && mode != u"replace"))
        return Bench::fail(textForId(SaveBenchUsageTextId));

    const QStringList files = QFileInfo(path).isDir() ? ReadBench::audioFiles(path) : QStringList{path};
    if (files.isEmpty() || !QFileInfo(files.first()).isFile()) {
        QString message = textForId(SaveBenchNoFilesTextId);
        return Bench::fail(argInPlace(message, path));
    }

    // Untimed: the files read and their titles set.
    const bool inPlace = mode == u"in-place";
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
        audio.taggingSettings.updateTaggingDate = false;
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
            for (size_t i = size_t(t); i < streams.size(); i += size_t(threads)) {
                try {
                    streams[i]->writeTags(0);
                } catch (const Exception &) {
                    ++errors;
                }
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("save (%s, %d threads): %lld files in %.3f s, %d errors\n", qPrintable(mode), threads,
                qlonglong(files.size()), seconds, errors.load());
    return errors.load() == 0 ? 0 : 1;
}
