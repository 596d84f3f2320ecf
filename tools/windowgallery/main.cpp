/*
 * Renders a running application window to PNG files for one folder of music. The entry point
 * registers resources and default settings first, then shows the window, loads the folder and
 * walks through window sizes, menus and docks. Each picture goes through one helper that lets the
 * event loop run before it grabs the widget. The pictures share one live window, so a step starts
 * from the size, tab, focus and bar style the step before it left.
 */
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolButton>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "app/model/audiofileloading.h"
#include "app/shell/appmainwindow.h"
#include "libgui/ribbon/ribbonbar.h"
#include "libgui/ribbon/ribbonpage.h"
#include "app/shell/tageditorrouting.h"
#include "libgui/icons/icons.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/resourcepackage.h"
#include "libtagging/model/tagitem.h"

// windowgallery MUSIC-FOLDER OUTPUT-FOLDER
// Run under xvfb-run -s "-screen 0 1920x1080x24": the main window at 1920x1080 and 1366x768,
// with the ribbon and with the menus and tool bars, and each dock on its own.
namespace {
// Runs for at least 300 ms even when no event is waiting, so that timers and repaints that come
// due a little later are handled too. The 50 caps one round of event handling in milliseconds, not
// the whole wait.
void settle()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// A picture that cannot be written is reported and returned as false, and the caller goes on with
// the next one.
bool save(QWidget *widget, const QString &path)
{
    settle();
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}
} // namespace

int main(int argc, char *argv[])
{
    // Declared before the application object so that it is destroyed after it: the folder exists
    // as long as the application does. The variable has to be set before anything asks Qt for the
    // configuration path.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Melotaxonic"));
    // QApplication has already taken out the options it knows, such as -platform, so only the two
    // folders should remain after the program name.
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() != 2)
        return 2;
    try {
        registerResourceFiles(
            {QStringLiteral("libcore.rcc"), QStringLiteral("libgui.rcc"), QStringLiteral("libtagging.rcc")});
        registerResourceFile(QStringLiteral("melotaxonic.rcc"), QStringLiteral(":/app"));
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 2;
    }
    // These paths lie inside the resource packages, so the packages are registered before the
    // first icon is loaded.
    iconRootDirectories().append({QStringLiteral(":/libgui/icons"), QStringLiteral(":/app/icons")});
    application.setWindowIcon(loadIcon(QStringLiteral("appIcon")));
    SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
    // The pictures show the window, not the hint after the first load.
    SettingsStore::setValue(QStringLiteral("showHints/showAutoTaggerHint"), QStringLiteral("false"));
    registerTagItemTypes();
    TagEditorRouting::installEventFilter();
    AppMainWindow *window = AppMainWindow::instance();
    window->resize(1920, 1080);
    window->show();
    openPaths({arguments.at(0)}, true);
    Logger::warning(IconMissingWarningId, {QStringLiteral("example")});
    const QDir out(arguments.at(1));
    out.mkpath(QStringLiteral("."));
    bool ok = true;
    // Each pass turns the ribbon on and ends with it off, so the menu pictures after the loop are
    // taken with the menus and tool bars in use.
    for (const QSize &size : {QSize(1920, 1080), QSize(1366, 768)}) {
        window->resize(size);
        const QString suffix = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        SettingsStore::setValue(QStringLiteral("appMainWindow/useRibbonBar"), QStringLiteral("true"));
        window->onSettingsChanged();
        ok &= save(window, out.filePath(QStringLiteral("mainwindow-ribbon-%1.png").arg(suffix)));
        // The keyboard on the application button, as after Shift+Tab from the tabs.
        window->activateWindow();
        // Styles may draw the focus frame only when the window carries this attribute, which a
        // real Tab key press would set.
        window->setAttribute(Qt::WA_KeyboardFocusChange);
        window->ribbonBar()->applicationButton->setFocus(Qt::BacktabFocusReason);
        ok &= save(window->ribbonBar(), out.filePath(QStringLiteral("ribbon-focus-application-button-%1.png").arg(suffix)));
        window->tableView()->setFocus(Qt::OtherFocusReason);
        // The artwork commands' page, with a file selected so that they are enabled.
        window->tableView()->selectRow(0);
        QTabWidget *tabs = window->ribbonBar()->tabWidget;
        // The page is found by its title; if none matches, the current tab stays and is what the
        // picture shows.
        for (int i = 0; i < window->ribbonBar()->pageCount(); ++i) {
            if (window->ribbonBar()->page(i)->title() == QLatin1String("Artwork"))
                tabs->setCurrentWidget(window->ribbonBar()->page(i));
        }
        ok &= save(window, out.filePath(QStringLiteral("mainwindow-ribbon-artwork-%1.png").arg(suffix)));
        // Back to the first tab, so that the next size's first ribbon picture does not open on the
        // artwork page.
        tabs->setCurrentIndex(0);
        SettingsStore::setValue(QStringLiteral("appMainWindow/useRibbonBar"), QStringLiteral("false"));
        window->onSettingsChanged();
        ok &= save(window, out.filePath(QStringLiteral("mainwindow-menus-%1.png").arg(suffix)));
    }
    // The menus, each opened under its title.
    for (QAction *entry : window->menuBar()->actions()) {
        QMenu *menu = entry->menu();
        if (!menu)
            continue;
        // popup() returns at once, where exec() would block until the menu closed. It takes global
        // coordinates, while actionGeometry() gives those of the menu bar.
        menu->popup(window->menuBar()->mapToGlobal(window->menuBar()->actionGeometry(entry).bottomLeft()));
        // The mnemonic marker is dropped from the file name: "&File" gives menu-File.png.
        ok &= save(menu, out.filePath(QStringLiteral("menu-%1.png").arg(entry->text().remove(u'&'))));
        menu->hide();
    }
    // The loop left the window at 1366x768.
    window->resize(1920, 1080);
    for (QDockWidget *dock : window->findChildren<QDockWidget *>()) {
        // A hidden dock (the log after a first start) would grab as an empty frame.
        const bool hidden = dock->isHidden();
        dock->show();
        dock->raise();
        ok &= save(dock, out.filePath(QStringLiteral("dock-%1.png").arg(dock->objectName())));
        if (hidden)
            dock->hide();
    }
    return ok ? 0 : 1;
}
