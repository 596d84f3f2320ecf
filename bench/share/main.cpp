#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/model/audiofileloading.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/audiofileproxymodel.h"
#include "app/model/modeldatatype.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/operations/operationqueue.h"
#include "app/shell/applicationresources.h"
#include "app/shell/headlessmainwindow.h"
#include "bench/benchoptions.h"
#include "bench/share/sharebenchtextids.h"
#include "libcore/log/exception.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "shared/support_testshare.h"

// share [--files N] [--folders N] [--delay MS]
// A collection of N files (1,000 by default: MP3, FLAC, Ogg Vorbis, M4A and WAV in turn, a
// second of tone each, tagged by ffmpeg) in album folders (50 by default), once on a local
// folder and once behind the test share (tools/testshare), whose every call waits MS
// milliseconds (5 by default), as a NAS answers. On each, as the user takes it: Add folder
// (with subfolders), a new title for every file in one edit, Save all. Prints the times and the
// share's against the local folder's, measured in this run. See README, "Performance".
namespace {
using Bench::seconds;
struct Round {
    double load = 0;
    double save = 0;
    qsizetype loaded = 0;
    qsizetype saved = 0;
};

// Loads the folder into a window of its own, gives every file a new title and saves them all.
Round loadAndSave(const QString &folder)
{
    HeadlessMainWindow window;
    window.showsHints = false;
    window.answer = QMessageBox::Yes;
    window.model()->setDataTypes({ModelDataType(TagItemType::Title), ModelDataType(TagItemType::Artist),
                                  ModelDataType(TagItemType::Album)});
    Round round;
    QElapsedTimer timer;
    timer.start();
    openPaths({folder}, true);
    round.load = seconds(timer);
    const QList<AudioFile *> files = window.model()->audioFiles();
    round.loaded = files.size();

    auto *update = new ModelUpdateOperation(AudioFileSelection(window.model()));
    for (qsizetype i = 0; i < files.size(); ++i)
        update->workingTag(files.at(i))->setItemValue(TagItemType::Title, QStringLiteral("Saved %1").arg(i));
    window.operationQueue()->apply(update);
    timer.restart();
    saveAudioFiles(files, false);
    round.save = seconds(timer);
    round.saved = files.size() - window.modifiedSelectionTracker()->modifiedSelection().dataTypesByFile().size();
    return round;
}

// N files in the folder's album folders, the formats in turn; false when a format cannot be made.
bool makeCollection(const QString &templates, const QString &folder, int files, int folders,
                    QString *missing)
{
    static const QStringList formats{QStringLiteral("mp3"), QStringLiteral("flac"), QStringLiteral("ogg"),
                                     QStringLiteral("m4a"), QStringLiteral("wav")};
    for (const QString &format : formats) {
        const QString path = templates + QStringLiteral("/tone.") + format;
        if (QFile::exists(path))
            continue;
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=1"),
                      QStringLiteral("-metadata"), QStringLiteral("title=Tone"), QStringLiteral("-metadata"),
                      QStringLiteral("artist=Artist"), QStringLiteral("-metadata"), QStringLiteral("album=Album"),
                      path});
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0 || !QFile::exists(path)) {
            *missing = format;
            return false;
        }
    }
    const int perFolder = std::max(1, (files + folders - 1) / folders);
    for (int i = 0; i < files; ++i) {
        const QString album = QStringLiteral("%1/Artist %2/Album %2").arg(folder).arg(i / perFolder + 1, 2, 10, QLatin1Char('0'));
        const QString format = formats.at(i % formats.size());
        if (!QDir().mkpath(album)
            || !QFile::copy(templates + QStringLiteral("/tone.") + format,
                            QStringLiteral("%1/%2 Track.%3").arg(album).arg(i % perFolder + 1, 2, 10, QLatin1Char('0')).arg(format))) {
            *missing = format;
            return false;
        }
    }
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    try {
        registerApplicationResources({QStringLiteral("bench_share.rcc")});
    } catch (const Exception &e) {
        return Bench::fail(e.message());
    }

    int files = 1000;
    int folders = 50;
    int delay = 5;
    QStringList arguments = application.arguments().mid(1);
    Bench::Expectations expected;
    if (!expected.take(arguments))
        return Bench::fail(textForId(ShareBenchUsageTextId));
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        bool ok = i + 1 < arguments.size();
        if (ok && argument == u"--files")
            files = arguments.at(++i).toInt(&ok);
        else if (ok && argument == u"--folders")
            folders = arguments.at(++i).toInt(&ok);
        else if (ok && argument == u"--delay")
            delay = arguments.at(++i).toInt(&ok);
        else
            ok = false;
        if (!ok || files < 1 || folders < 1 || delay < 0)
            return Bench::fail(textForId(ShareBenchUsageTextId));
    }

    QTemporaryDir work;
    TestShare share;
    QString missing;
    if (!work.isValid()
        || !makeCollection(work.path(), work.filePath(QStringLiteral("local")), files, folders, &missing)
        || !makeCollection(work.path(), share.backing(QStringLiteral("music")), files, folders, &missing)) {
        QString message = textForId(ShareBenchNoEncodingTextId);
        return Bench::fail(argInPlace(message, missing));
    }
    if (!share.mount()) {
        QString message = textForId(ShareBenchNoShareTextId);
        return Bench::fail(argInPlace(message, share.whyNot()));
    }
    share.setDelay(delay);
    std::printf("files: %d in %d album folders; the share waits %d ms on every call\n", files, folders, delay);

    const Round local = loadAndSave(work.filePath(QStringLiteral("local")));
    const Round remote = loadAndSave(share.path(QStringLiteral("music")));
    const auto print = [](const char *name, const Round &round) {
        std::printf("%s: load %.3f s (%lld files), save %.3f s (%lld files)\n", name, round.load,
                    qlonglong(round.loaded), round.save, qlonglong(round.saved));
    };
    print("local folder", local);
    print("share", remote);
    std::printf("ratios (share / local folder): load %.1f, save %.1f\n",
                local.load > 0 ? remote.load / local.load : 0.0, local.save > 0 ? remote.save / local.save : 0.0);
    std::printf("per file on the share: load %.1f ms, save %.1f ms\n", remote.load * 1e3 / files,
                remote.save * 1e3 / files);
    expected.check("loaded-local", double(local.loaded));
    expected.check("loaded-share", double(remote.loaded));
    expected.check("saved-local", double(local.saved));
    expected.check("saved-share", double(remote.saved));
    return expected.exitCode();
}
