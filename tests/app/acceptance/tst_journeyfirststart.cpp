#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <QAbstractButton>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "app/acceptance/support_acceptance.h"
#include "app/acceptance/support_journeyprogram.h"
#include "app/library/addnewlibrarypages.h"
#include "app/library/librarygeneralsettingspage.h"
#include "app/shell/application.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/displayfilterdockwidget.h"
#include "app/shell/findreplacedockwidget.h"
#include "app/shell/logdockwidget.h"
#include "app/shell/multitageditordockwidget.h"
#include "app/shell/startupwizard.h"
#include "app/shell/startupwizardartworkpage.h"
#include "app/shell/startupwizardquickstartpage.h"
#include "app/shell/startupwizardstartpage.h"
#include "app/shell/startupwizardsuccesspage.h"
#include "app/shell/tageditordockwidget.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/dialogs/commondialog.h"

// The first start as a user meets it, on a real X server: the program runs twice as a
// child process (this executable with "--child") on the test's own display and the same
// empty configuration folders. The first run goes through the start-up wizard, skipping the
// library, and changes the window's layout before closing it; the second run must show no
// wizard and bring that layout back. The child reports what it sees as "child: ..." lines.
namespace {

void say(const QString &line)
{
    std::printf("child: %s\n", qPrintable(line));
    std::fflush(stdout);
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// A failure the child cannot go on from: said, and the run ends at once.
[[noreturn]] void giveUp(const QString &why)
{
    say(QStringLiteral("FAIL: ") + why);
    std::_Exit(3);
}

// The visible button of the dialog with the catalogue text, as the user reads it (Back and
// Next carry arrows).
QPushButton *dialogButton(QWidget *dialog, quint32 textId)
{
    const QString wanted = upperCaseFirst(textForId(textId));
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        const QString text = button->text().remove(QRegularExpression(QStringLiteral("[&<>]"))).trimmed();
        if (button->isVisible() && text == wanted)
            return button;
    }
    return nullptr;
}

QString pageName(StartupWizard *wizard)
{
    const QObject *page = wizard->currentPage();
    if (page == wizard->startPage())
        return QStringLiteral("start");
    if (page == wizard->artworkPage())
        return QStringLiteral("artwork");
    if (page == wizard->libraryStartPage())
        return QStringLiteral("library");
    if (page == wizard->libraryGeneralPage())
        return QStringLiteral("library settings");
    if (page == wizard->libraryConfigPage())
        return QStringLiteral("library configuration");
    if (page == wizard->successPage())
        return QStringLiteral("success");
    if (page == wizard->quickStartPage())
        return QStringLiteral("quick start");
    return QStringLiteral("other");
}

// Next on every page, the skip choice on the library page, OK on the last page.
void goThroughWizard(StartupWizard *wizard)
{
    say(QStringLiteral("wizard: ") + wizard->windowTitle());
    QStringList pages;
    for (int step = 0; step < 12; ++step) {
        CommonDialogPage *page = wizard->currentPage();
        const QString name = pageName(wizard);
        pages.append(name);
        saveDialogPicture(
            wizard, QStringLiteral("journey1-wizard-%1-%2").arg(step + 1).arg(name).replace(u' ', u'-'));
        if (page == wizard->libraryStartPage()) {
            QRadioButton *skip = wizard->libraryStartPage()->skipButton;
            // On the round button, which is where a click always lands.
            QTest::mouseClick(skip, Qt::LeftButton, {}, QPoint(8, skip->height() / 2));
            if (!skip->isChecked())
                say(QStringLiteral("FAIL: the skip choice did not take the click"));
        }
        if (QPushButton *ok = dialogButton(wizard, CommonDialogOkTextId)) {
            QTest::mouseClick(ok, Qt::LeftButton);
            break;
        }
        QPushButton *next = dialogButton(wizard, CommonDialogNextTextId);
        if (!next || !next->isEnabled())
            giveUp(QStringLiteral("no Next button on the page ") + name);
        QTest::mouseClick(next, Qt::LeftButton);
        if (!waitFor([&] { return wizard->currentPage() != page; }))
            giveUp(QStringLiteral("Next stayed on the page ") + name);
    }
    say(QStringLiteral("wizard pages: ") + pages.join(QStringLiteral(", ")));
}

QString areaName(Qt::DockWidgetArea area)
{
    switch (area) {
    case Qt::LeftDockWidgetArea:
        return QStringLiteral("left");
    case Qt::RightDockWidgetArea:
        return QStringLiteral("right");
    case Qt::TopDockWidgetArea:
        return QStringLiteral("top");
    case Qt::BottomDockWidgetArea:
        return QStringLiteral("bottom");
    default:
        return QStringLiteral("none");
    }
}

QList<QDockWidget *> docksOf(AppMainWindow *window)
{
    QList<QDockWidget *> docks{window->multiTagEditorDock(), window->displayFilterDock(),
                               window->artworkDock(), window->findReplaceDock(), window->logDock()};
    docks.removeAll(nullptr);
    return docks;
}

// Each dock as closed, in front (its tab raised or on its own) or behind another's tab, with
// its area.
QString describeLayout(AppMainWindow *window)
{
    QStringList parts;
    for (QDockWidget *dock : docksOf(window)) {
        const QString state = dock->isHidden() ? QStringLiteral("closed")
            : dock->visibleRegion().isEmpty()  ? QStringLiteral("behind")
                                               : QStringLiteral("front");
        parts.append(QStringLiteral("%1 %2 %3")
                         .arg(dock->objectName(), state, areaName(window->dockWidgetArea(dock))));
    }
    return parts.join(QStringLiteral(", "));
}

// The main window's part of a run: what the window looks like once shown; on the first run
// the user raises the display filter's tab and closes the artwork dock.
void useWindow(bool firstRun)
{
    AppMainWindow *window = AppMainWindow::existingInstance();
    if (!window || !waitFor([window] { return window->isVisible(); }))
        giveUp(QStringLiteral("the window was not shown"));
    if (!QTest::qWaitForWindowExposed(window))
        say(QStringLiteral("FAIL: the window was not exposed"));
    if (QWidget *modal = QApplication::activeModalWidget())
        say(QStringLiteral("modal: ") + modal->windowTitle());
    say(QStringLiteral("window shown %1").arg(window->isMaximized() ? "maximised" : "not maximised"));

    say(QStringLiteral("layout at start: ") + describeLayout(window));
    if (firstRun) {
        DisplayFilterDockWidget *filter = window->displayFilterDock();
        if (!clickDockTab(window, filter)
            || !waitFor([filter] { return !filter->visibleRegion().isEmpty(); }))
            say(QStringLiteral("FAIL: the display filter's tab could not be raised"));
        if (TagEditorDockWidget *artwork = window->artworkDock()) {
            auto *close = artwork->findChild<QAbstractButton *>(QStringLiteral("qt_dockwidget_closebutton"));
            if (close)
                QTest::mouseClick(close, Qt::LeftButton);
            if (!close || !waitFor([artwork] { return artwork->isHidden(); }))
                say(QStringLiteral("FAIL: the artwork dock could not be closed"));
        }
        saveJourneyPictures(window, QStringLiteral("journey1-first-start"));
    } else {
        saveJourneyPictures(window, QStringLiteral("journey1-second-start"));
    }
    QTest::qWait(100);
    say(QStringLiteral("layout at close: ") + describeLayout(window));
    window->close();
}

// The test's display has no window manager: this one gives a window shown maximised the
// screen's size, as a window manager does before the window's layout first runs.
class MaximisingWindowManager : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<AppMainWindow *>(watched);
        if (window && event->type() == QEvent::Polish && window->isMaximized())
            window->setGeometry(window->screen()->availableGeometry());
        return false;
    }
};

int runChild(int argc, char **argv)
{
    Application application(argc, argv);
    application.installEventFilter(new MaximisingWindowManager(&application));
    const bool firstRun = application.arguments().contains(QStringLiteral("--first"));
    // A wizard is gone through as soon as it shows; the window is used once the start-up
    // is over (the wizard ran in the start-up, before the event loop).
    auto *watch = new QTimer(&application);
    watch->setInterval(50);
    QObject::connect(watch, &QTimer::timeout, &application, [watch, firstRun] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *wizard = qobject_cast<StartupWizard *>(modal)) {
            watch->stop();
            QObject::connect(wizard, &QObject::destroyed, qApp, [firstRun] {
                QTimer::singleShot(0, qApp, [firstRun] { useWindow(firstRun); });
            });
            goThroughWizard(wizard);
            return;
        }
        if (modal) {
            say(QStringLiteral("modal: ") + modal->windowTitle());
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            return;
        }
        AppMainWindow *window = AppMainWindow::existingInstance();
        if (window && window->isVisible() && QThread::currentThread()->loopLevel() == 1) {
            // The event loop of the program itself runs: no wizard came.
            watch->stop();
            useWindow(firstRun);
        }
    });
    watch->start();
    return applicationMain(application);
}

struct ChildRun {
    int exitCode = -1;
    QString out;
};

} // namespace

class TestJourneyFirstStart : public QObject
{
    Q_OBJECT
    QTemporaryDir home;

    ChildRun start(const QString &run)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QLatin1String(name), home.filePath(QString::fromLatin1(name).toLower()));
        env.insert(QStringLiteral("HOME"), home.path());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), run});
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
        }
        ChildRun result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        return result;
    }

    static QString line(const QString &out, const QString &start)
    {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^child: %1: (.*)$").arg(QRegularExpression::escape(start)),
                               QRegularExpression::MultilineOption)
                .match(out);
        return match.hasMatch() ? match.captured(1) : QString();
    }

    QByteArray settingsFile() const
    {
        QFile file(home.filePath(QStringLiteral("xdg_config_home/Melotaxonic/config/settings.xml")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void firstAndSecondStart()
    {
        const ChildRun first = start(QStringLiteral("--first"));
        QVERIFY2(!first.out.contains(QStringLiteral("FAIL")), qPrintable(first.out));
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(line(first.out, QStringLiteral("wizard")), QStringLiteral("Start-up wizard"));
        // Skipping the library leaves out its settings pages.
        QCOMPARE(line(first.out, QStringLiteral("wizard pages")),
                 QStringLiteral("start, artwork, library, quick start, success"));
        QVERIFY2(!first.out.contains(QStringLiteral("child: modal")), qPrintable(first.out));
        QVERIFY2(first.out.contains(QStringLiteral("child: window shown maximised")), qPrintable(first.out));
        // A first start shows the tag editor in front of the display filter, and no log.
        QCOMPARE(line(first.out, QStringLiteral("layout at start")),
                 QStringLiteral("MultiTagEditorDockWidget front left, DisplayFilterDockWidget behind left, "
                                "TagEditorDockWidget front left, FindReplaceDockWidget front bottom, "
                                "LogDockWidget closed bottom"));
        const QString changed =
            QStringLiteral("MultiTagEditorDockWidget behind left, DisplayFilterDockWidget front left, "
                           "TagEditorDockWidget closed left, FindReplaceDockWidget front bottom, "
                           "LogDockWidget closed bottom");
        QCOMPARE(line(first.out, QStringLiteral("layout at close")), changed);

        const QByteArray saved = settingsFile();
        QVERIFY2(saved.contains("<firstStart>false</firstStart>"), saved.constData());
        QVERIFY2(!saved.contains("<libraries>"), saved.constData());
        QVERIFY(saved.contains("<windowState>"));

        const ChildRun second = start(QStringLiteral("--second"));
        QVERIFY2(!second.out.contains(QStringLiteral("FAIL")), qPrintable(second.out));
        QCOMPARE(second.exitCode, 0);
        QVERIFY2(!second.out.contains(QStringLiteral("child: wizard")), qPrintable(second.out));
        QVERIFY2(!second.out.contains(QStringLiteral("child: modal")), qPrintable(second.out));
        QVERIFY2(second.out.contains(QStringLiteral("child: window shown maximised")),
                 qPrintable(second.out));
        QCOMPARE(line(second.out, QStringLiteral("layout at start")), changed);
        QVERIFY(settingsFile().contains("<firstStart>false</firstStart>"));
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QString displayError;
    if (!startDisplayServer(&displayError)) {
        std::fprintf(stderr, "no display server: %s\n", qPrintable(displayError));
        return 1;
    }
    QCoreApplication application(argc, argv);
    TestJourneyFirstStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_journeyfirststart.moc"
