#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <dlfcn.h>
#include <xcb/xcb.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "app/acceptance/support_acceptance.h"
#include "app/acceptance/support_journeyprogram.h"
#include "app/commands/fileactions.h"
#include "app/commands/toolsactions.h"
#include "app/dialogs/combinedpatterneditorwidget.h"
#include "app/dialogs/copymovedialog.h"
#include "app/dialogs/filepatterneditorwidget.h"
#include "app/dialogs/folderpatterneditorwidget.h"
#include "app/dialogs/namingdialog.h"
#include "app/dialogs/renamedialog.h"
#include "app/library/addtolibrarywizard.h"
#include "app/library/fsmusiclibrary.h"
#include "app/model/audiofileloading.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/iaudiofilemodel.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/filesystemoperation.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/operations/operationqueue.h"
#include "app/shell/application.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/audiofiletableview.h"
#include "app/tagscript/namingpattern.h"
#include "libcore/io/fileinfo.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/platform/platformservices.h"
#include "libgui/progress/progressdialog.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"
#include "shared/support_skip.h"
#include "shared/support_testshare.h"

// The window manager's close request for the window, as its close button sends it.
void sendCloseRequest(QWidget *window)
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    QVERIFY(x11 && x11->connection());
    xcb_connection_t *connection = x11->connection();
    const auto atom = [connection](const char *name) {
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name);
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t found = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return found;
    };
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    QVERIFY(event.type != XCB_ATOM_NONE && event.data.data32[0] != XCB_ATOM_NONE);
    // To the client that made the window, this process, as a window manager sends it.
    xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
}

// A folder on a slow share, as this process sees it: the system calls that name a path inside
// it wait a while in the window's thread, and a worker's open of one file there can be held
// until the test lets it go (a share that stops answering). The calls are the C library's,
// taken over by this program, so that every library it loads goes through them.
namespace {

std::atomic<int> delayMs{0};
QByteArray sharePrefix;
pthread_t windowThread;
std::mutex stallMutex;
std::condition_variable stallReleased;
QByteArray stalledName; // a file name in the share whose opens by a worker wait
bool stalling = false;
std::atomic<bool> stalledNow = false;

bool onShare(const char *path)
{
    return path && !sharePrefix.isEmpty() && std::strncmp(path, sharePrefix.constData(), size_t(sharePrefix.size())) == 0;
}

// The calls of the window's thread on the share.
std::atomic<int> windowCalls{0};

void nameOpened(const char *name);
// Whether a worker's look at the held file's name waits too, not only its opens.
std::atomic<bool> stallLooks = false;
// Whether a worker's rename to the held file's name waits too.
std::atomic<bool> stallRenames = false;

void pathCall(const char *path)
{
    if (stallLooks)
        nameOpened(path);
    if (onShare(path) && pthread_equal(pthread_self(), windowThread)) {
        ++windowCalls;
        if (delayMs.load() > 0)
            ::usleep(useconds_t(delayMs.load()) * 1000);
    }
}

void nameOpened(const char *name)
{
    if (!name || pthread_equal(pthread_self(), windowThread))
        return;
    const char *slash = std::strrchr(name, '/');
    const char *base = slash ? slash + 1 : name;
    std::unique_lock lock(stallMutex);
    if (!stalling || stalledName != base)
        return;
    stalledNow = true;
    stallReleased.wait(lock, [] { return !stalling; });
    stalledNow = false;
}

// Holds a worker's opens of the file's name until release() or the end of the scope. Should
// the window wait for the held call after all, the call returns after a while, so that the
// test fails instead of hanging.
class Stall
{
public:
    explicit Stall(const QString &path, int seconds)
    {
        {
            std::lock_guard lock(stallMutex);
            stalledName = QFile::encodeName(QFileInfo(path).fileName());
            stalling = true;
        }
        m_watchdog = std::thread([seconds] {
            std::unique_lock lock(stallMutex);
            if (!stallReleased.wait_for(lock, std::chrono::seconds(seconds), [] { return !stalling; })) {
                stalling = false;
                stallReleased.notify_all();
            }
        });
    }
    ~Stall()
    {
        release();
        m_watchdog.join();
    }
    static void release()
    {
        {
            std::lock_guard lock(stallMutex);
            stalling = false;
        }
        stallReleased.notify_all();
    }

private:
    std::thread m_watchdog;
};

template<typename F>
F real(const char *name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {
int stat(const char *path, struct stat *buf) noexcept
{
    pathCall(path);
    static const auto call = real<int (*)(const char *, struct stat *)>("stat");
    return call(path, buf);
}

int lstat(const char *path, struct stat *buf) noexcept
{
    pathCall(path);
    static const auto call = real<int (*)(const char *, struct stat *)>("lstat");
    return call(path, buf);
}

int stat64(const char *path, struct stat64 *buf) noexcept
{
    pathCall(path);
    static const auto call = real<int (*)(const char *, struct stat64 *)>("stat64");
    return call(path, buf);
}

int lstat64(const char *path, struct stat64 *buf) noexcept
{
    pathCall(path);
    static const auto call = real<int (*)(const char *, struct stat64 *)>("lstat64");
    return call(path, buf);
}

int fstatat(int folder, const char *path, struct stat *buf, int flags) noexcept
{
    pathCall(path);
    static const auto call = real<int (*)(int, const char *, struct stat *, int)>("fstatat");
    return call(folder, path, buf, flags);
}

int fstatat64(int folder, const char *path, struct stat64 *buf, int flags) noexcept
{
    pathCall(path);
    static const auto call = real<int (*)(int, const char *, struct stat64 *, int)>("fstatat64");
    return call(folder, path, buf, flags);
}

int access(const char *path, int mode) noexcept
{
    pathCall(path);
    static const auto call = real<int (*)(const char *, int)>("access");
    return call(path, mode);
}

int statx(int folder, const char *path, int flags, unsigned int mask, struct statx *buf) noexcept
{
    pathCall(path);
    static const auto call = real<int (*)(int, const char *, int, unsigned int, struct statx *)>("statx");
    return call(folder, path, flags, mask, buf);
}

int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    pathCall(path);
    static const auto call = real<int (*)(const char *, int, ...)>("open");
    return call(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    pathCall(path);
    static const auto call = real<int (*)(const char *, int, ...)>("open64");
    return call(path, flags, mode);
}

int openat(int folder, const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    pathCall(path);
    if (!stallLooks)
        nameOpened(path);
    static const auto call = real<int (*)(int, const char *, int, ...)>("openat");
    return call(folder, path, flags, mode);
}

// The program renames without replacing, and opens without following links, through the
// system call itself. Every call is handed on with six arguments, as the C library's own does;
// those past the caller's own are read from its frame, which the address sanitizer would take
// for an overflow.
__attribute__((no_sanitize("address"))) long syscall(long number, ...) noexcept
{
    va_list arguments;
    va_start(arguments, number);
    long a[6];
    for (long &argument : a)
        argument = va_arg(arguments, long);
    va_end(arguments);
#ifdef SYS_openat2
    // Files are opened through the system call itself where the way must follow no link.
    if (number == SYS_openat2) {
        const auto *path = reinterpret_cast<const char *>(a[1]);
        pathCall(path);
        if (!stallLooks)
            nameOpened(path);
    }
#endif
#ifdef SYS_renameat2
    if (number == SYS_renameat2 && stallRenames)
        nameOpened(reinterpret_cast<const char *>(a[3]));
#endif
    static const auto call = real<long (*)(long, ...)>("syscall");
    return call(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
}

namespace {
const bool ownHome = useOwnJourneyHome();

// The longest time the window's event loop went without answering while it ran.
class LoopProbe
{
public:
    LoopProbe()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.restart());
            ++m_ticks;
        });
        m_timer.start(20);
        m_since.start();
    }
    qint64 longest() const { return std::max(m_longest, m_since.elapsed()); }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
    int m_ticks = 0;
};

// Every answer the window gives comes within this, with room for a very busy machine; each
// call on the share in the window's thread waits long enough that the files' calls in a row
// (a look at each of them) keep the window from answering in time, several times over.
constexpr qint64 AnswerMs = 2500;
constexpr int ShareDelayMs = 250;
} // namespace

// A collection on a slow share: adding it, saving it, renaming and moving its files keep
// the window answering, and a Cancel while a call does not return leaves the window usable
// and the files as the disk has them.
class TestJourneySlowShare : public QObject
{
    Q_OBJECT
    AppMainWindow *window = nullptr;
    // The waits for dialogs that the test function started end with it.
    std::optional<ModalWaitScope> waits;
    QTemporaryDir scratch;
    QString share;
    static constexpr int FileCount = 24;

    QList<AudioFile *> shareFiles() const
    {
        QList<AudioFile *> files;
        for (AudioFile *file : window->model()->audioFiles()) {
            if (file->filePath().startsWith(share))
                files.append(file);
        }
        return files;
    }

    void editTitles(const QString &title)
    {
        auto *update = new ModelUpdateOperation(AudioFileSelection(window->model()));
        for (AudioFile *file : shareFiles())
            update->workingTag(file)->setItemValue(TagItemType::Title, title);
        window->operationQueue()->apply(update);
    }

    QToolButton *saveAllButton() const
    {
        for (QToolButton *button : window->findChildren<QToolButton *>()) {
            if (button->defaultAction() == FileActions::saveAllAction() && button->isVisible())
                return button;
        }
        return nullptr;
    }

    static QString titleOnDisk(const QString &path)
    {
        AudioFile file(path);
        file.readTags(0, true);
        return file.combinedTag() ? file.combinedTag()->itemText(TagItemType::Title) : QString();
    }

    void selectAll()
    {
        QVERIFY(focusJourneyWindow(window));
        window->tableView()->setFocus();
        window->tableView()->clearSelection();
        QTest::keyClick(window->tableView(), Qt::Key_A, Qt::ControlModifier);
        QTRY_VERIFY(window->selectionFileCount() > 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(ownHome);
        if (const QString missing = missingJourneyTool(); !missing.isEmpty())
            MELO_SKIP_TOOL(missing);
        windowThread = pthread_self();
        // The share is slow for the window's thread, through the program's own calls and Qt's.
        sharePrefix = QFile::encodeName(scratch.path() + QLatin1Char('/'));
        delayMs = ShareDelayMs;
        QElapsedTimer look;
        look.start();
        QVERIFY(!fileIdentity(scratch.filePath(QStringLiteral("none"))));
        QVERIFY(look.elapsed() >= ShareDelayMs);
        look.restart();
        QVERIFY(!QFileInfo::exists(scratch.filePath(QStringLiteral("none"))));
        QVERIFY(look.elapsed() >= ShareDelayMs);
        delayMs = 0;
        window = startJourneyProgram(qobject_cast<Application *>(qApp));
        QVERIFY(window);
        share = scratch.filePath(QStringLiteral("share"));
        const QString album = share + QStringLiteral("/Album");
        QVERIFY(makeJourneyFiles(album, {{"00.mp3", "Zero", "1", "Old", "Ann"}}));
        for (int i = 1; i < FileCount; ++i)
            QVERIFY(QFile::copy(album + QStringLiteral("/00.mp3"), album + QStringLiteral("/%1.mp3").arg(i, 2, 10, QLatin1Char('0'))));
        sharePrefix = QFile::encodeName(share + QLatin1Char('/'));
    }

    void init() { waits.emplace(); }

    void cleanup()
    {
        waits.reset();
        delayMs = 0;
        stallLooks = false;
        stallRenames = false;
        std::lock_guard lock(stallMutex);
        stalling = false;
        stallReleased.notify_all();
    }

    // Dropped on the table, the share's folder is searched, looked at and read with the window
    // answering throughout.
    void load()
    {
        delayMs = ShareDelayMs;
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(share)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->tableView()->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        dismissNextAutoTaggerHint();
        LoopProbe probe;
        QApplication::sendEvent(window->tableView()->viewport(), &drop);
        QTRY_COMPARE(shareFiles().size(), FileCount);
        QVERIFY2(probe.longest() < AnswerMs, qPrintable(QString::number(probe.longest())));
    }

    // Save all: the files are looked up and written beside the window.
    void save()
    {
        QCOMPARE(shareFiles().size(), FileCount);
        editTitles(QStringLiteral("Saved"));
        delayMs = ShareDelayMs;
        QToolButton *button = saveAllButton();
        QVERIFY(button);
        QStringList reports;
        acceptNextLogDialog(&reports);
        LoopProbe probe;
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(reports.size(), 1);
        QVERIFY2(probe.longest() < AnswerMs, qPrintable(QString::number(probe.longest())));
        QVERIFY2(reports.first().contains(QStringLiteral("%1 files saved").arg(FileCount)), qPrintable(reports.first()));
        delayMs = 0;
        for (AudioFile *file : shareFiles())
            QCOMPARE(titleOnDisk(file->filePath()), QStringLiteral("Saved"));
    }

    // The rename dialog: its preview after each change of the pattern, and OK.
    void rename()
    {
        QCOMPARE(shareFiles().size(), FileCount);
        selectAll();
        delayMs = ShareDelayMs;
        qint64 longest = 0;
        bool renamed = false;
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<RenameDialog *>(modal);
            if (!dialog || !dialog->isVisible())
                return false;
            LoopProbe probe;
            NamingPattern pattern;
            pattern.isSimple = false;
            pattern.levels = {{QStringLiteral("%title% %trackNumber%")}};
            dialog->patternEditor()->setPattern(pattern);
            QPushButton *ok = journeyOkButton(dialog);
            if (ok && QTest::qWaitFor([&] { return ok->isEnabled() && !dialog->targets().isEmpty(); }, 60000)) {
                acceptNextLogDialog();
                QTest::mouseClick(ok, Qt::LeftButton);
                renamed = QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 60000);
            }
            longest = probe.longest();
            if (dialog->isVisible())
                dialog->reject();
            return true;
        });
        LoopProbe opening;
        ToolsActions::renameAction()->trigger();
        QVERIFY(renamed);
        QVERIFY2(longest < AnswerMs, qPrintable(QString::number(longest)));
        QVERIFY2(opening.longest() < AnswerMs, qPrintable(QString::number(opening.longest())));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        delayMs = 0;
        for (AudioFile *file : shareFiles())
            QVERIFY2(QFile::exists(file->filePath()) && QFileInfo(file->filePath()).fileName().startsWith(QStringLiteral("Saved ")),
                     qPrintable(file->filePath()));
    }

    // Move to folder, into a folder of the share that does not exist yet.
    void move()
    {
        QCOMPARE(shareFiles().size(), FileCount);
        selectAll();
        const QString target = share + QStringLiteral("/Moved");
        delayMs = ShareDelayMs;
        qint64 longest = 0;
        int callsBeforeOk = -1;
        bool moved = false;
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<CopyMoveDialog *>(modal);
            if (!dialog || !dialog->isVisible())
                return false;
            LoopProbe probe;
            windowCalls = 0;
            dialog->patternEditor()->setRootPath(target);
            NamingPattern pattern = dialog->patternEditor()->pattern();
            pattern.isSimple = false;
            pattern.levels = {{QStringLiteral("%album%")}};
            dialog->patternEditor()->setPattern(pattern);
            QPushButton *ok = journeyOkButton(dialog);
            if (ok && QTest::qWaitFor([&] { return ok->isEnabled() && !dialog->previewPaths().isEmpty(); }, 60000)) {
                callsBeforeOk = windowCalls;
                acceptNextLogDialog();
                QTest::mouseClick(ok, Qt::LeftButton);
                moved = QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 60000);
            }
            longest = probe.longest();
            if (dialog->isVisible())
                dialog->reject();
            return true;
        });
        ToolsActions::moveToFolderAction()->trigger();
        QVERIFY(moved);
        // Its root, its preview and its validation asked the share beside the window only.
        QCOMPARE(callsBeforeOk, 0);
        QVERIFY2(longest < AnswerMs, qPrintable(QString::number(longest)));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        delayMs = 0;
        for (AudioFile *file : shareFiles())
            QVERIFY2(file->filePath().startsWith(target + QStringLiteral("/Old/")) && QFile::exists(file->filePath()),
                     qPrintable(file->filePath()));
    }

    // Cancel in the Rename dialog while a worker's call does not return, as its preview looks
    // at a target, and as its run renames a file: the progress closes at once and the window
    // answers. After the preview the dialog stays, showing nothing; after the run the files
    // renamed before the held one keep their new names, and the held one and those after it
    // their old ones, the held one named. Once the call returns, nothing of the dialog or the
    // run is touched, and the table holds what the disk holds.
    void renameCancelDuringStall_data()
    {
        QTest::addColumn<bool>("run");
        QTest::newRow("preview") << false;
        QTest::newRow("run") << true;
    }

    void renameCancelDuringStall()
    {
        QFETCH(bool, run);
        const QList<AudioFile *> files = shareFiles();
        QCOMPARE(files.size(), FileCount);
        const QString folder = QFileInfo(files.first()->filePath()).path();
        for (AudioFile *file : files)
            QCOMPARE(QFileInfo(file->filePath()).path(), folder);
        selectAll();
        const auto restoreDelay = showProgressAtOnce();
        // The name of the file whose target the run holds: one in the middle.
        const QString heldName = QStringLiteral("Held (%1).mp3").arg(FileCount / 2);
        std::optional<Stall> stall;
        AudioFile *held = nullptr;
        bool canceled = false;
        bool stayed = false;
        QStringList reports;
        const auto cancelWhenHeld = [&] {
            onNextModal(
                [&](QWidget *modal) {
                    auto *progress = qobject_cast<ProgressDialog *>(modal);
                    if (!progress || !progress->isVisible() || !stalledNow)
                        return false;
                    QTest::keyClick(progress, Qt::Key_Escape);
                    canceled = true;
                    return true;
                },
                60000);
        };
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<RenameDialog *>(modal);
            if (!dialog || !dialog->isVisible())
                return false;
            NamingPattern pattern;
            pattern.isSimple = false;
            pattern.levels = {{QStringLiteral("Held")}};
            if (!run) {
                // The preview's look at the first file's target waits.
                stallLooks = true;
                stall.emplace(folder + QStringLiteral("/Held.mp3"), 60);
                cancelWhenHeld();
                dialog->patternEditor()->setPattern(pattern);
                QTest::qWaitFor([&] { return canceled && !runningProgressDialog(); }, 60000);
                stayed = dialog->isVisible() && dialog->targets().isEmpty();
                dialog->reject();
                return true;
            }
            dialog->patternEditor()->setPattern(pattern);
            QPushButton *ok = journeyOkButton(dialog);
            if (!ok || !QTest::qWaitFor([&] { return ok->isEnabled() && dialog->targets().size() == FileCount; }, 60000))
                return true;
            for (auto it = dialog->targets().cbegin(); it != dialog->targets().cend(); ++it) {
                if (QFileInfo(it.value()).fileName() == heldName)
                    held = it.key();
            }
            if (!held)
                return true;
            // The run's rename of that file to its target waits.
            stallRenames = true;
            stall.emplace(folder + QLatin1Char('/') + heldName, 60);
            cancelWhenHeld();
            acceptNextLogDialog(&reports);
            QTest::mouseClick(ok, Qt::LeftButton);
            stayed = dialog->isVisible();
            if (stayed)
                dialog->reject();
            return true;
        });
        BufferedLogger all;
        LoopProbe probe;
        ToolsActions::renameAction()->trigger();
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(canceled);
        QVERIFY(stalledNow);
        // The judgement that the worker is stuck takes its second; the window answers meanwhile.
        QVERIFY2(probe.longest() < 2 * AnswerMs, qPrintable(QString::number(probe.longest())));
        QVERIFY(!runningProgressDialog());
        const QString heldPath = held ? held->filePath() : QString();
        if (run) {
            QVERIFY(held);
            QVERIFY(!stayed);
            QCOMPARE(reports.size(), 1);
            QVERIFY2(reports.first().contains(QStringLiteral("%1 of the files got their new names").arg(FileCount / 2 - 1)),
                     qPrintable(reports.first()));
            const QList<LogMessage> logged = all.messages();
            QVERIFY(std::any_of(logged.cbegin(), logged.cend(), [&](const LogMessage &message) {
                return message.code == FsLeftRunningTextId
                    && message.arguments.value(0).toString() == QDir::toNativeSeparators(heldPath);
            }));
            // The held file keeps its row at its old path.
            QVERIFY(shareFiles().contains(held));
        } else {
            QVERIFY(stayed);
            QCOMPARE(shareFiles(), files);
        }
        // The window takes input while the call still waits.
        selectAll();

        Stall::release();
        stall.reset();
        // Once no worker runs, the table and the folder list the same files.
        QTRY_VERIFY_WITH_TIMEOUT(returnFreedMemory(), 90000);
        QCoreApplication::processEvents();
        QStringList listed;
        for (AudioFile *file : shareFiles())
            listed.append(file->filePath());
        QStringList onDisk;
        for (const QString &name : QDir(folder).entryList({QStringLiteral("*.mp3")}, QDir::Files))
            onDisk.append(folder + QLatin1Char('/') + name);
        listed.sort();
        onDisk.sort();
        QCOMPARE(listed, onDisk);
        QCOMPARE(listed.size(), FileCount);
        if (run) {
            // Made once its call returned, the held rename was taken back.
            QVERIFY(QFile::exists(heldPath));
            QVERIFY(!QFile::exists(folder + QLatin1Char('/') + heldName));
        }
    }

    // The same through a share mounted over FUSE, where every call of every thread waits:
    // the files dropped on the table are read, and Save all writes them, with the window
    // answering throughout.
    void loadAndSaveThroughFuse()
    {
        TestShare fuse;
        if (!fuse.mount())
            MELO_SKIP_TOOL(fuse.whyNot());
        const int n = 40;
        QVERIFY(QDir().mkpath(fuse.backing(QStringLiteral("Album"))));
        const QString source = shareFiles().value(0) ? shareFiles().first()->filePath() : QString();
        QVERIFY(!source.isEmpty());
        for (int i = 0; i < n; ++i)
            QVERIFY(QFile::copy(source, fuse.backing(QStringLiteral("Album/%1.mp3").arg(i, 2, 10, QLatin1Char('0')))));
        fuse.setDelay(40);
        const auto inFuse = [&] {
            QList<AudioFile *> files;
            for (AudioFile *file : window->model()->audioFiles()) {
                if (file->filePath().startsWith(fuse.path()))
                    files.append(file);
            }
            return files;
        };
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(fuse.path())});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->tableView()->viewport(), &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        LoopProbe loading;
        QApplication::sendEvent(window->tableView()->viewport(), &drop);
        QTRY_COMPARE_WITH_TIMEOUT(inFuse().size(), n, 120000);
        QVERIFY2(loading.longest() < AnswerMs, qPrintable(QString::number(loading.longest())));

        auto *update = new ModelUpdateOperation(AudioFileSelection(window->model()));
        for (AudioFile *file : inFuse())
            update->workingTag(file)->setItemValue(TagItemType::Title, QStringLiteral("Over FUSE"));
        window->operationQueue()->apply(update);
        QStringList reports;
        acceptNextLogDialog(&reports);
        LoopProbe saving;
        QTest::mouseClick(saveAllButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 120000);
        QVERIFY2(saving.longest() < AnswerMs, qPrintable(QString::number(saving.longest())));
        fuse.setDelay(0);
        for (int i = 0; i < n; ++i)
            QCOMPARE(titleOnDisk(fuse.backing(QStringLiteral("Album/%1.mp3").arg(i, 2, 10, QLatin1Char('0')))),
                     QStringLiteral("Over FUSE"));
        // The share goes with this test: its rows first.
        window->operationQueue()->clear();
        window->model()->modelData()->removeAudioFiles(inFuse());
        window->operationQueue()->clear();
    }

    // Escape while a worker's call does not return: the progress closes at once, the window
    // answers, the file in hand is named, and once the call returns the table holds what
    // the disk holds: a file written after all is no longer marked, one not written still is.
    void cancelDuringStall()
    {
        const QList<AudioFile *> files = shareFiles();
        QCOMPARE(files.size(), FileCount);
        editTitles(QStringLiteral("Late"));
        AudioFile *held = files.at(FileCount / 2);
        Stall stall(held->filePath(), 30);
        const auto restoreDelay = showProgressAtOnce();
        QStringList reports;
        qint64 escapeToClosed = -1;
        onNextModal([&](QWidget *modal) {
            auto *progress = qobject_cast<ProgressDialog *>(modal);
            if (!progress || !progress->isVisible())
                return false;
            // Should the call never be held, the save's word is taken all the same: the test
            // fails on it instead of waiting for a box nobody closes.
            acceptNextLogDialog(&reports);
            if (!QTest::qWaitFor([] { return stalledNow.load(); }, 60000))
                return true;
            QElapsedTimer escape;
            escape.start();
            QTest::keyClick(progress, Qt::Key_Escape);
            QTest::qWaitFor([progress] { return !progress->isVisible(); }, 5000);
            escapeToClosed = escape.elapsed();
            return true;
        });
        BufferedLogger all;
        LoopProbe probe;
        QTest::mouseClick(saveAllButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 60000);
        QVERIFY(stalledNow);
        QVERIFY2(escapeToClosed >= 0 && escapeToClosed < AnswerMs, qPrintable(QString::number(escapeToClosed)));
        // The judgement that the worker is stuck takes its second; the window answers meanwhile.
        QVERIFY2(probe.longest() < 2 * AnswerMs, qPrintable(QString::number(probe.longest())));
        QVERIFY2(reports.first().contains(QStringLiteral("Saving was canceled")), qPrintable(reports.first()));
        const QList<LogMessage> logged = all.messages();
        QVERIFY(std::any_of(logged.cbegin(), logged.cend(), [held](const LogMessage &message) {
            return message.code == SaveLeftRunningTextId
                && message.arguments.value(0).toString() == QDir::toNativeSeparators(held->filePath());
        }));
        // The window takes input while the call still waits.
        QVERIFY(!QApplication::activeModalWidget());
        selectAll();

        Stall::release();
        ModifiedSelectionTracker *tracker = window->modifiedSelectionTracker();
        // The files whose marks disagree with the disk, each named with what the disk holds.
        const auto disagreeing = [&] {
            QStringList names;
            const auto marked = tracker->modifiedSelection().dataTypesByFile();
            for (AudioFile *file : files) {
                const bool written = titleOnDisk(file->filePath()) == QLatin1String("Late");
                if (written == marked.contains(file))
                    names.append(QFileInfo(file->filePath()).fileName() + (written ? QStringLiteral(" (written)") : QStringLiteral(" (not written)")));
            }
            return names.join(QStringLiteral(", "));
        };
        // The writer left behind ends once its call returns; until then the disk and the marks
        // change under the comparison, which may agree for a moment between its steps. The
        // memory goes back only once no worker runs.
        QTRY_VERIFY_WITH_TIMEOUT(returnFreedMemory(), 90000);
        QTRY_VERIFY2_WITH_TIMEOUT(disagreeing().isEmpty(), qPrintable(disagreeing()), 30000);
        QVERIFY2(titleOnDisk(held->filePath()) == QLatin1String("Late") || tracker->modifiedSelection().dataTypesByFile().contains(held),
                 "the held file");
    }

    // Cancel while the library wizard's preview waits for a call that does not return: the
    // wizard closes within a second or so, the window answers, and the files the preview
    // reads stay in the table until it has ended.
    void libraryPreviewCancelDuringStall()
    {
        const QList<AudioFile *> files = shareFiles();
        QCOMPARE(files.size(), FileCount);
        auto *library = new FsMusicLibrary;
        library->name = QStringLiteral("Stalled");
        library->rootPath = scratch.filePath(QStringLiteral("library"));
        library->store();
        selectAll();
        stallLooks = true;
        Stall stall(files.at(FileCount / 2)->filePath(), 60);
        qint64 cancelToClosed = -1;
        onNextModal([&](QWidget *modal) {
            auto *wizard = qobject_cast<AddToLibraryWizard *>(modal);
            if (!wizard || !wizard->isVisible())
                return false;
            if (!QTest::qWaitFor([] { return stalledNow.load(); }, 60000))
                return true;
            QElapsedTimer cancel;
            cancel.start();
            QTest::keyClick(wizard, Qt::Key_Escape);
            QTest::qWaitFor([wizard] { return !wizard->isVisible(); }, 10000);
            cancelToClosed = cancel.elapsed();
            return true;
        });
        LoopProbe probe;
        FileActions::moveToLibraryAction()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(cancelToClosed >= 0, 60000);
        QVERIFY2(cancelToClosed < 2 * AnswerMs, qPrintable(QString::number(cancelToClosed)));
        QVERIFY(stalledNow);
        QVERIFY2(probe.longest() < 2 * AnswerMs, qPrintable(QString::number(probe.longest())));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // The window takes input while the call still waits, its files still listed.
        selectAll();
        QCOMPARE(shareFiles().size(), FileCount);
        Stall::release();
        QTRY_VERIFY_WITH_TIMEOUT(!stalledNow, 30000);
        QCOMPARE(shareFiles().size(), FileCount);
        QVERIFY(!QFileInfo::exists(library->rootPath));
    }

    // The window manager's close button while a save waits on the share under its progress
    // (Qt drops a close request for a window that a modal dialog blocks): the progress says
    // that the window closes once the save has finished, and it closes after the report.
    // Last: the window is gone afterwards.
    void closeButtonDuringSave()
    {
        const QList<AudioFile *> files = shareFiles();
        QCOMPARE(files.size(), FileCount);
        editTitles(QStringLiteral("Closing"));
        Stall stall(files.at(FileCount / 2)->filePath(), 60);
        const auto restoreDelay = showProgressAtOnce();
        QString note;
        bool openDuringSave = false;
        QStringList reports;
        onNextModal([&](QWidget *modal) {
            auto *progress = qobject_cast<ProgressDialog *>(modal);
            if (!progress || !progress->isVisible())
                return false;
            if (!QTest::qWaitFor([] { return stalledNow.load(); }, 60000)) {
                acceptNextLogDialog(&reports);
                return true;
            }
            sendCloseRequest(window);
            QTest::qWaitFor([progress] { return progress->noteLabel->isVisible(); }, 10000);
            note = progress->noteLabel->isVisible() ? progress->noteLabel->text() : QString();
            openDuringSave = window->isVisible();
            acceptNextLogDialog(&reports);
            Stall::release();
            return true;
        });
        QTest::mouseClick(saveAllButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, 60000);
        QCOMPARE(note, QStringLiteral("The window closes once this has finished"));
        QVERIFY(openDuringSave);
        QVERIFY2(reports.first().contains(QStringLiteral("%1 files saved").arg(FileCount)), qPrintable(reports.first()));
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 20000);
        for (AudioFile *file : files)
            QCOMPARE(titleOnDisk(file->filePath()), QStringLiteral("Closing"));
    }
};

MELO_ACCEPTANCE_MAIN_WITH(Application, TestJourneySlowShare)
#include "tst_journeyslowshare.moc"
