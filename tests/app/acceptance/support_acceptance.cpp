#include "app/acceptance/support_acceptance.h"

#include <QDir>
#include <QDockWidget>
#include <QMainWindow>
#include <QTabBar>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t serverPid = 0;

void stopDisplayServer()
{
    if (serverPid > 0) {
        kill(serverPid, SIGTERM);
        waitpid(serverPid, nullptr, 0);
        serverPid = 0;
    }
}

} // namespace

bool startDisplayServer(QString *error)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        *error = QStringLiteral("Xvfb is not installed (scripts/setup installs it)");
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        *error = QStringLiteral("no pipe");
        return false;
    }
    const QByteArray program = xvfb.toLocal8Bit();
    const QByteArray fd = QByteArray::number(fds[1]);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        *error = QStringLiteral("fork failed");
        return false;
    }
    if (pid == 0) {
        // The server ends with the test even where the test ends without its exit handlers (the
        // runner's limit kills it, an abort): the system tells it of its parent's end.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
            _exit(126);
        // -displayfd makes the server take the first free display and write its number to the
        // pipe once it accepts connections, so parallel tests never race for one.
        close(fds[0]);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execl(program.constData(), program.constData(), "-displayfd", fd.constData(), "-screen", "0",
              "1920x1080x24", "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    serverPid = pid;
    std::atexit(stopDisplayServer);
    QByteArray number;
    char c = 0;
    // The read blocks until the server is ready or gone (then the pipe closes with nothing).
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        if (c >= '0' && c <= '9' && number.size() < 8)
            number.append(c);
    }
    close(fds[0]);
    if (number.isEmpty()) {
        stopDisplayServer();
        *error = QStringLiteral("Xvfb did not start");
        return false;
    }
    qputenv("DISPLAY", ':' + number);
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    return true;
}

void saveJourneyPictures(QWidget *window, const QString &journey)
{
    const QString folder = qEnvironmentVariable("MELO_JOURNEY_PICTURES");
    if (folder.isEmpty() || !window)
        return;
    QDir().mkpath(folder);
    const QSize sizes[] = {QSize(1920, 1080), QSize(1366, 768)};
    const Qt::WindowStates state = window->windowState();
    const QRect geometry = window->geometry();
    window->setWindowState(Qt::WindowNoState);
    for (const QSize &size : sizes) {
        window->setGeometry(QRect(QPoint(0, 0), size));
        QTest::qWait(300);
        QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        const QPixmap picture = screen->grabWindow(window->winId());
        picture.save(QDir(folder).filePath(
            QStringLiteral("%1-%2x%3.png").arg(journey).arg(size.width()).arg(size.height())));
    }
    window->setGeometry(geometry);
    window->setWindowState(state);
}

bool clickDockTab(QMainWindow *window, QDockWidget *dock)
{
    for (QTabBar *bar : window->findChildren<QTabBar *>()) {
        if (!bar->isVisible())
            continue;
        for (int i = 0; i < bar->count(); ++i) {
            if (bar->tabText(i) == dock->windowTitle()) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                return true;
            }
        }
    }
    return false;
}
