// gallery OUTDIR: renders every widget and dialog of the GUI toolkit in its typical states
// (empty, filled, with a validation error, disabled) to OUTDIR/<name>.png. Run it under the
// offscreen platform (QT_QPA_PLATFORM=offscreen) to get the same pictures everywhere. Then
// it runs itself again with --small-screen, on an offscreen screen of 1366 x 768 with
// everything drawn half as large again, for the pictures named smallscreen-*.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include "libcore/log/exception.h"
#include "libcore/text/resourcepackage.h"
#include "libgui/package/guipackage.h"
#include "tools/gallery/gallerypages.h"

namespace {

const char SmallScreenOption[] = "--small-screen";

// The screen is the offscreen platform's, described in a file; the scale factor is read when
// the application starts, so both are set before it.
bool setUpSmallScreen(const QTemporaryDir &dir)
{
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly)
        || file.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768}]})")
            < 0)
        return false;
    qputenv("QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=%1").arg(config).toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", "1.5");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const bool smallScreen = argc == 3 && qstrcmp(argv[1], SmallScreenOption) == 0;
    QTemporaryDir screen;
    if (smallScreen && !setUpSmallScreen(screen))
        return 1;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Melotaxonic"));
    QTextStream err(stderr);
    QStringList args = QApplication::arguments();
    if (smallScreen)
        args.removeAt(1);
    if (args.size() != 2) {
        err << "usage: gallery OUTDIR\n";
        return 2;
    }
    const QString outDir = args.at(1);
    if (!QDir().mkpath(outDir)) {
        err << "cannot create " << outDir << "\n";
        return 1;
    }
    try {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        registerResourceFiles({QStringLiteral("libcore.rcc")});
        registerGuiPackage();
    } catch (const Exception &) {
        err << "cannot mount the resource packages beside the program\n";
        return 1;
    }
    Gallery gallery(outDir);
    if (smallScreen) {
        renderSmallScreen(gallery);
    } else {
        renderGalleryPages(gallery);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QApplication::applicationFilePath(), {QString::fromLatin1(SmallScreenOption), outDir});
        if (!child.waitForFinished(300000) || child.exitStatus() != QProcess::NormalExit
            || child.exitCode() != 0)
            gallery.failures.append(QStringLiteral("the pictures of the small screen failed"));
    }
    for (const QString &failure : std::as_const(gallery.failures))
        err << failure << "\n";
    QTextStream(stdout) << gallery.written << " pictures in " << outDir << "\n";
    return gallery.failures.isEmpty() && gallery.written > 0 ? 0 : 1;
}
