#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStringList>

#include "app/dialogs/filepatterneditorwidget.h"
#include "app/dialogs/filesystempreviewwidget.h"
#include "app/dialogs/renamedialog.h"
#include "app/model/audiofileloading.h"
#include "app/model/audiofilemodeldata.h"
#include "app/operations/audiofileselection.h"
#include "app/shell/headlessmainwindow.h"
#include "bench/benchoptions.h"
#include "libcore/log/exception.h"
#include "libcore/platform/platformservices.h"
#include "libcore/text/resourcepackage.h"
#include "libgui/dialogs/commondialog.h"
#include "app/shell/applicationresources.h"
#include "libcore/text/textcatalogue.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/taginfo.h"
#include "libtagging/model/tagitem.h"
#include "bench/renamepreview/renamepreviewbenchtextids.h"

// bench_renamepreview [DIR] [--files N] [--passes N] [--expect NAME=N ...]
// Loads the audio files under DIR (made by bench/make-library.py) through the loading
// procedure, or without DIR N files held in memory (10,000 by default, 12 to an album
// folder) under a folder that does not exist, and selects them; then, in the rename dialog,
// times a change of the file-name pattern until the preview tree is shown: new names for
// every file with the collision check against the disk, the tree rebuilt and painted. Each
// pass switches between two patterns and runs through the event loop as typing does (the
// pause after the last change included) until the preview is painted and OK enabled; OK
// must stay disabled until then. Best and worst pass. Run it with QT_QPA_PLATFORM=offscreen.
namespace {
AudioFile *makeFile(int i)
{
    const int album = i / 12;
    auto *file = new AudioFile(
        QStringLiteral("/nonexistent/music/Artist %1/Album %2/%3.mp3").arg(album % 97).arg(album).arg(i));
    auto *tag = new AudioTag;
    using T = TagItemType::Id;
    tag->addItemValue(T::Title, QStringLiteral("Song %1 (Extended Mix)").arg(i));
    tag->addItemValue(T::Artist, QStringLiteral("Artist %1").arg(album % 97));
    tag->addItemValue(T::Album, QStringLiteral("Album %1").arg(album));
    tag->addItemValue(T::TrackNumber, i % 12 + 1);
    file->setTag(tag, TagType::Combined);
    return file;
}

NamingPattern simplePattern(const QStringList &parts)
{
    NamingPattern pattern;
    pattern.levels = {parts};
    return pattern;
}
} // namespace

int main(int argc, char *argv[])
{
    // As the program: freed buffers of covers stay with the allocator.
    keepFreedMemoryForReuse();
    QApplication application(argc, argv);
    try {
        registerApplicationResources({QStringLiteral("bench_renamepreview.rcc")});
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        TextCatalogue::applyLanguage(english, english);
    } catch (const Exception &e) {
        return Bench::fail(e.message());
    }
    registerTagItemTypes();

    int fileCount = 10000;
    int passes = 5;
    QStringList arguments = application.arguments().mid(1);
    Bench::Expectations expected;
    QString folder;
    if (!arguments.isEmpty() && !arguments.first().startsWith(u"--"))
        folder = arguments.takeFirst();
    if (!expected.take(arguments) || !readFilesAndPasses(arguments, fileCount, passes))
        return Bench::fail(textForId(RenamePreviewBenchUsageTextId));

    try {
        HeadlessMainWindow window;
        window.showsHints = false;
        window.answer = QMessageBox::Yes;
        QList<AudioFile *> files;
        if (folder.isEmpty()) {
            files.reserve(fileCount);
            for (int i = 0; i < fileCount; ++i)
                files.append(makeFile(i));
            window.store()->addAudioFiles(files);
        } else {
            openPaths({folder}, true);
            files = window.store()->displayedFiles();
            fileCount = int(files.size());
        }
        window.selection()->insert(files, {ModelDataType(FileProperty::fileName)});

        RenameDialog dialog;
        dialog.resize(900, 900);
        dialog.show();
        QApplication::processEvents();
        const QList<NamingPattern> patterns{simplePattern({"%trackNumber%", " - ", "%title%"}),
                                            simplePattern({"%artist%", " - ", "%title%"})};
        QPushButton *ok = nullptr;
        for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
            if (button->text().remove(QLatin1Char('&')) == textForId(CommonDialogOkTextId))
                ok = button;
        }
        if (!ok)
            return Bench::fail(textForId(RenamePreviewBenchNoOkButtonTextId));
        // The first preview, from the pattern the dialog starts with.
        while (dialog.previewTimer()->isActive())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        double best = 0;
        double worst = 0;
        int earlyOk = 0;
        for (int pass = 0; pass < passes; ++pass) {
            const QStringList before = dialog.preview()->paths();
            QElapsedTimer timer;
            timer.start();
            dialog.patternEditor()->setPattern(patterns.at(pass % 2));
            QApplication::processEvents();
            // OK waits for the preview of the new pattern, which it would run.
            while (!ok->isEnabled()) {
                if (timer.elapsed() > 60000)
                    return Bench::fail(textForId(RenamePreviewBenchOkStaysDisabledTextId));
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            if (dialog.preview()->paths() == before)
                ++earlyOk;
            dialog.preview()->repaint();
            const double seconds = double(timer.nsecsElapsed()) / 1e9;
            std::printf("pass %d: %.4f s\n", pass + 1, seconds);
            best = pass == 0 ? seconds : qMin(best, seconds);
            worst = qMax(worst, seconds);
        }
        std::printf("files: %d, passes: %d, preview entries: %lld\n", fileCount, passes,
                    qint64(dialog.preview()->paths().size()));
        std::printf("rename preview after a pattern change: best %.4f s, worst %.4f s\n", best, worst);
        expected.check("entries", double(dialog.preview()->paths().size()));
        expected.check("ok-before-preview", earlyOk);
    } catch (const Exception &e) {
        return Bench::fail(e.message());
    }
    return expected.exitCode();
}
