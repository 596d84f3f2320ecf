/*
 * Runs the real program inside a test process and supplies what a journey needs around it: private
 * home folders, encoded audio files, a started main window and readers for tables and tags. A
 * journey sets the folders first, then starts the window, encodes its files and adds their folder
 * through the dialog. Dialogs are answered by handlers registered before the action that opens
 * them. Waits on the window's focus compare Qt's view with the X server's, over Qt's own
 * connection, and print the state of the windows when they give up.
 */
#include "app/acceptance/support_journeyprogram.h"

#include <algorithm>
#include <cstdlib>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QWindow>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include "app/commands/fileactions.h"
#include "app/model/iaudiofilemodel.h"
#include "app/shell/application.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/tageditorrouting.h"
#include "libcore/log/exception.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libcore/util/random.h"
#include "libgui/dialogs/commondialog.h"
#include "libgui/logviews/logmessagedialog.h"
#include "libcore/util/variants.h"
#include "shared/support_filedialog.h"
#include "shared/support_tools.h"
#include "libtagging/model/audiofile.h"

bool useOwnJourneyHome()
{
    // Static, so the folder is made on the first call and removed when the process ends; a second
    // call sets the same paths again.
    static QTemporaryDir home;
    if (!home.isValid())
        return false;
    const struct {
        const char *variable;
        const char *folder;
    } folders[] = {{"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"}};
    for (const auto &folder : folders) {
        const QString path = home.filePath(QLatin1String(folder.folder));
        // mkpath also succeeds for a folder that exists, so only a real failure to create one ends
        // the set-up.
        if (!QDir().mkpath(path))
            return false;
        qputenv(folder.variable, path.toLocal8Bit());
    }
    qputenv("HOME", home.path().toLocal8Bit());
    // No session bus: the journeys' own X server has none, and libdbus's failed attempt
    // leaves a block the leak checker reports.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    return true;
}

AppMainWindow *startJourneyProgram(Application *application)
{
    // An Exception from any of these steps becomes a null return. Its message goes to the warning
    // alone, so a caller can report only that there is no window.
    try {
        application->initLogging();
        application->initResources();
        application->initSettings();
        application->initTranslation();
        application->initCountries();
        installVariantHandler(true);
        // The milliseconds are cut to their low 32 bits, which still differ from run to run, so
        // random choices are not repeatable between runs.
        processRandomGenerator().seed(quint32(QDateTime::currentMSecsSinceEpoch()));
        TagEditorRouting::installEventFilter();
        installSettingsPageOpener();
        application->initStyle();
        application->showMainWindow();
    } catch (const Exception &exception) {
        qWarning("the start-up failed: %s", qPrintable(exception.message()));
        return nullptr;
    }
    AppMainWindow *window = AppMainWindow::instance();
    // Exposed means the window is on the screen, not that it has the focus: the activation below
    // is only a request and is not waited for. A step that needs the focus goes through
    // activateJourneyWindow.
    if (!QTest::qWaitForWindowExposed(window))
        return nullptr;
    window->activateWindow();
    return window;
}

QString missingJourneyTool()
{
    for (const char *tool : {"lame", "flac", "oggenc"}) {
        if (!hasTool(QLatin1String(tool)))
            return QStringLiteral("%1 is missing").arg(QLatin1String(tool));
    }
    // The import is tried with the same interpreter that mutagenValues starts, so a module
    // installed for another Python does not count.
    if (!run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import mutagen")}))
        return QStringLiteral("python3-mutagen is missing");
    return {};
}

bool makeJourneyFiles(const QString &folder, const QList<JourneyFile> &files)
{
    if (!QDir().mkpath(folder))
        return false;
    // One tone is the source of every file in the list. It lies in the target folder itself and is
    // removed after the loop, before a journey adds the folder.
    const QString wav = QDir(folder).filePath(QStringLiteral(".tone.wav"));
    if (!writeToneWav(wav))
        return false;
    bool ok = true;
    for (const JourneyFile &file : files) {
        const QString target = QDir(folder).filePath(file.name);
        const QString suffix = QFileInfo(file.name).suffix();
        // The encoders' options for title, track number, album and artist.
        QStringList options[4];
        QString program;
        QStringList arguments;
        // The comparison is case-sensitive: "a.mp3" is encoded, while "a.MP3" matches no branch
        // and makes the whole call false.
        if (suffix == QLatin1String("mp3")) {
            program = QStringLiteral("lame");
            options[0] = {"--tt"}, options[1] = {"--tn"}, options[2] = {"--tl"}, options[3] = {"--ta"};
            arguments = {"--quiet"};
        } else if (suffix == QLatin1String("flac")) {
            program = QStringLiteral("flac");
            options[0] = {"-T", "TITLE="}, options[1] = {"-T", "TRACKNUMBER="}, options[2] = {"-T", "ALBUM="},
            options[3] = {"-T", "ARTIST="};
            arguments = {"--silent", "-o", target};
        } else if (suffix == QLatin1String("ogg")) {
            program = QStringLiteral("oggenc");
            options[0] = {"-t"}, options[1] = {"-N"}, options[2] = {"-l"}, options[3] = {"-a"};
            arguments = {"--quiet", "-o", target};
        } else {
            return false;
        }
        // The order must match that of the options above: index 0 is the title, 1 the track
        // number, 2 the album, 3 the artist.
        const QString values[4] = {file.title, file.trackNumber, file.album, file.artist};
        for (int i = 0; i < 4; ++i) {
            if (values[i].isEmpty())
                continue;
            // The value joins the last part of the option ("-T TITLE=value") or follows it.
            QStringList option = options[i];
            // With the title "Song", flac's "-T", "TITLE=" becomes "-T", "TITLE=Song", while
            // lame's "--tt" becomes "--tt", "Song". Each part is an argument of its own, so spaces
            // in a value need no quoting.
            if (option.last().endsWith(QLatin1Char('=')))
                option.last() += values[i];
            else
                option.append(values[i]);
            arguments += option;
        }
        arguments.append(wav);
        // lame takes its output as a second positional argument, so the target must follow the
        // tone; the other two were given it with -o.
        if (program == QLatin1String("lame"))
            arguments.append(target);
        // After the first failure no further encoder is started, but the loop runs on to its end,
        // so that the tone is still removed.
        ok = ok && run(program, arguments);
    }
    QFile::remove(wav);
    return ok;
}

bool addFolderThroughDialog(AppMainWindow *window, const QString &folder, int count)
{
    // Registered before the action is triggered, since a modal dialog may hold up trigger() until
    // it is answered. False for a widget that is not a file dialog means that this one was not the
    // window waited for.
    onNextModal([folder](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            return false;
        answerFileDialog(dialog, folder);
        return true;
    });
    dismissNextAutoTaggerHint();
    FileActions::addFolderAction()->trigger();
    // The count must match exactly: a table with more files than expected runs into the 30 seconds
    // just as one with fewer does.
    if (!QTest::qWaitFor([window, count] { return window->model()->audioFiles().size() == count; }, 30000)) {
        qWarning("the table holds %d files, not %d", int(window->model()->audioFiles().size()), count);
        describeWindows();
        return false;
    }
    // Without a window manager nothing gives the window the focus back after the dialog,
    // and the shortcuts act only in the active window.
    return activateJourneyWindow(window);
}

namespace {
xcb_connection_t *xConnection()
{
    // Null when the application does not run on Qt's xcb platform; the callers below then skip
    // their question to the server.
    const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

bool serverFocusIsOn(const QWidget *window)
{
    xcb_connection_t *connection = xConnection();
    if (!connection)
        return false;
    // Waits for the server's answer. The reply is allocated by xcb and belongs to the caller; it
    // is null on an error, which counts as no focus and which free() accepts.
    xcb_get_input_focus_reply_t *reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const bool on = reply && reply->focus == xcb_window_t(window->winId());
    std::free(reply);
    return on;
}

void takeServerFocusAway()
{
    if (xcb_connection_t *connection = xConnection()) {
        // With the focus on no window, the next request for it is a real change, for which the
        // server sends an event. The flush sends the request at once instead of leaving it in
        // xcb's buffer.
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
        xcb_flush(connection);
    }
}
} // namespace

bool activateJourneyWindow(QWidget *window, int withinMs)
{
    QElapsedTimer clock;
    clock.start();
    if (!QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, withinMs)) {
        qWarning("a modal widget stayed open");
        describeWindows();
        return false;
    }
    // Both waits share one limit: if the modal widgets took 50000 of 120000 ms, 70000 are left for
    // the focus. At least 1000 ms remain, so a late close still gets one full attempt.
    return focusJourneyWindow(window, int(std::max<qint64>(1000, withinMs - clock.elapsed())));
}

bool focusJourneyWindow(QWidget *window, int withinMs)
{
    QElapsedTimer clock;
    clock.start();
    // Each round asks once and waits up to a second. The limit is checked only after an attempt,
    // so even a very small one gives one try, and the total may exceed the limit by about a
    // second.
    for (bool first = true;; first = false) {
        // A focus the server gave the window while a modal box was up went on to the box, and
        // where the box closed before it had it, the server still gives the focus to the window
        // that Qt holds inactive: asking for it again is no change to the server, which sends no
        // event. After a first request that did not do, the focus is taken away first, as a
        // click elsewhere would (the server's focus may be on the window with its event still
        // on the way: that is left its moment).
        if (!first && !window->isActiveWindow() && serverFocusIsOn(window)) {
            qInfo("the server's focus was on the window unseen: taken away and asked for again");
            takeServerFocusAway();
        }
        window->activateWindow();
        if (QTest::qWaitForWindowActive(window, 1000))
            return true;
        if (clock.hasExpired(withinMs)) {
            qWarning("the window did not become active");
            describeWindows();
            return false;
        }
    }
}

void describeWindows()
{
    // Accepts null, since there may be no modal, active or focused widget. The text is filled in
    // for message boxes and log dialogs only and stays empty for others.
    const auto describe = [](const char *what, const QWidget *widget) {
        if (!widget) {
            qWarning("%s: none", what);
            return;
        }
        QString text;
        if (const auto *box = qobject_cast<const QMessageBox *>(widget))
            text = box->text();
        else if (const auto *log = qobject_cast<const LogMessageDialog *>(widget))
            text = log->textLabel->text();
        // The id is that of the widget's top-level window, also for a focused child, so it can be
        // compared with the id the server reports below.
        qWarning("%s: %s \"%s\" window 0x%x visible %d modal %d %s", what, widget->metaObject()->className(),
                 qPrintable(widget->windowTitle()), unsigned(widget->window()->winId()), int(widget->isVisible()),
                 int(widget->isModal()), qPrintable(text));
    };
    describe("modal", QApplication::activeModalWidget());
    describe("active", QApplication::activeWindow());
    describe("focus", QApplication::focusWidget());
    const QWindow *focusWindow = QGuiApplication::focusWindow();
    qWarning("focus window: %s", focusWindow ? qPrintable(focusWindow->objectName()) : "none");
    if (xcb_connection_t *connection = xConnection()) {
        xcb_get_input_focus_reply_t *reply =
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        // 0x0 stands both for a missing reply and for a focus on no window.
        qWarning("the server's focus: window 0x%x", reply ? unsigned(reply->focus) : 0u);
        std::free(reply);
    }
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (const QWidget *window : windows) {
        if (window->isVisible())
            describe("window", window);
    }
}

void dismissNextAutoTaggerHint()
{
    // With the hint switched off no such window is expected, so no handler is left waiting for
    // one.
    if (!SettingsStore::boolValue(QStringLiteral("showHints/showAutoTaggerHint")))
        return;
    onNextWindow(
        [](QWidget *window) {
            auto *hint = qobject_cast<DidYouKnowDialog *>(window);
            if (!hint)
                return false;
            // Ticked before the dialog is accepted, so the choice is in place when the dialog
            // closes.
            hint->showAgainCheckBox->setChecked(true);
            // Queued, so the dialog closes from the event loop after this handler has returned,
            // not while it is still running.
            QMetaObject::invokeMethod(hint, "accept", Qt::QueuedConnection);
            return true;
        },
        60000);
}

bool hintShown()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [](QWidget *window) {
        // Visibility counts as well as the type, because a closed hint may still exist as a
        // top-level widget.
        return qobject_cast<DidYouKnowDialog *>(window) && window->isVisible();
    });
}

void acceptNextLogDialog(QStringList *texts)
{
    // QFAIL marks the test as failed and returns from this function only: no handler is
    // registered, and the caller runs on unless it checks for the failure.
    if (texts && !ModalWaitScope::active())
        QFAIL("acceptNextLogDialog with texts needs a ModalWaitScope that ends with the test function");
    onNextModal(
        [texts](QWidget *modal) {
            auto *log = qobject_cast<LogMessageDialog *>(modal);
            if (!log)
                return false;
            // Read before the dialog is accepted, while its label surely exists. The handler runs
            // after this function has returned, so the list must still be alive then.
            if (texts)
                texts->append(log->textLabel->text());
            QMetaObject::invokeMethod(log, "accept", Qt::QueuedConnection);
            return true;
        },
        120000); // a save under the sanitizers on a busy machine may take longer than the default wait
}

void saveDialogPicture(QWidget *dialog, const QString &name)
{
    const QString folder = qEnvironmentVariable("MELO_JOURNEY_PICTURES");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // The frame and title bar too: grabbed from the screen where the window stands.
    QTest::qWait(200);
    QScreen *screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    const QRect frame = dialog->frameGeometry();
    // Window 0 is the whole screen, so whatever covers the dialog is in the picture too.
    screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

QPushButton *journeyOkButton(QDialog *dialog)
{
    // Built from the text table in the language in use, so the search works in a translated
    // program. The label must match exactly, letter case included; null when no button does.
    const QString ok = upperCaseFirst(textForId(CommonDialogOkTextId));
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == ok)
            return button;
    }
    return nullptr;
}

QStringList mutagenValues(const QString &path, const QStringList &keys, QString *error)
{
    QStringList arguments{QStringLiteral("-c"),
                          QStringLiteral("import sys,mutagen\nf=mutagen.File(sys.argv[1],easy=True)\n"
                                         "print('\\n'.join('/'.join(f[k]) if k in f else '<none>' "
                                         "for k in sys.argv[2:]))"),
                          path};
    arguments += keys;
    QProcess mutagen;
    mutagen.start(QStringLiteral("/usr/bin/python3"), arguments);
    // A python3 that cannot be started also ends up here, without any error output, which is why a
    // text of its own is filled in below.
    if (!mutagen.waitForFinished(60000) || mutagen.exitCode() != 0) {
        *error = QString::fromUtf8(mutagen.readAllStandardError());
        if (error->isEmpty())
            *error = QStringLiteral("python3 did not finish");
        return {};
    }
    QStringList values = QString::fromUtf8(mutagen.readAllStandardOutput()).split(QLatin1Char('\n'));
    if (!values.isEmpty() && values.last().isEmpty())
        values.removeLast();
    return values;
}

int journeyColumn(AppMainWindow *window, const ModelDataType &type)
{
    // A type's position in the model's list of data types is taken as its column number.
    return int(window->model()->dataTypes().indexOf(type));
}

QStringList journeyColumnTexts(AppMainWindow *window, int column)
{
    QAbstractItemModel *items = window->model()->itemModel();
    QStringList texts;
    // Reads the text for display, in the order the model holds its rows; a cell without one gives
    // an empty string, so the list has an entry for every row.
    for (int row = 0; row < items->rowCount(); ++row)
        texts.append(items->index(row, column).data().toString());
    return texts;
}
