#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/shell/application.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/logdockwidget.h"
#include "app/shell/startupwizard.h"
#include "app/shell/startupwizardstartpage.h"
#include "app/library/addnewlibrarypages.h"
#include "app/library/libraryrelocationrecord.h"
#include <QRadioButton>
#include "libcore/io/halfdonerenames.h"
#include "libcore/log/exception.h"
#include "libgui/logviews/logmessagedialog.h"
#include "shared/support_skip.h"

// The start-up runs in a child: this test's own executable with "--child", which makes the
// real application object and entry point and plays the user: it prints and closes every
// modal dialog, and closes the main window once it has been shown.
namespace {
int runChild(int argc, char **argv)
{
    Application application(argc, argv);
    const bool throwInSlot = application.arguments().contains(QStringLiteral("--throw-in-slot"));
    const bool finishWizard = application.arguments().contains(QStringLiteral("--finish-wizard"));
    const bool skipLibrary = application.arguments().contains(QStringLiteral("--skip-library"));
    QElapsedTimer shown;
    auto *user = new QTimer(&application);
    user->setInterval(50);
    QObject::connect(user, &QTimer::timeout, &application, [&shown, throwInSlot, finishWizard, skipLibrary] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // The start-up wizard is gone through page by page, or cancelled and the
            // question confirmed.
            if (auto *wizard = qobject_cast<StartupWizard *>(modal); wizard && finishWizard) {
                if (wizard->currentPage() == wizard->startPage()) {
                    std::printf("child: modal: %s\n", qPrintable(wizard->windowTitle()));
                    std::fflush(stdout);
                }
                if (skipLibrary && wizard->currentPage() == wizard->libraryStartPage())
                    wizard->libraryStartPage()->skipButton->click();
                for (QPushButton *button : wizard->findChildren<QPushButton *>()) {
                    if (button->isVisible() && button->isEnabled() && button->isDefault()) {
                        button->click();
                        break;
                    }
                }
                return;
            }
            QString text = modal->windowTitle();
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                text = box->text();
            else if (auto *log = qobject_cast<LogMessageDialog *>(modal))
                text = log->textLabel->text();
            std::printf("child: modal: %s\n", qPrintable(text));
            if (qobject_cast<LogMessageDialog *>(modal)) {
                QString labels;
                for (QPushButton *button : modal->findChildren<QPushButton *>()) {
                    if (button->isVisible())
                        labels += QLatin1Char('[') + button->text() + QLatin1Char(']');
                }
                std::printf("child: buttons: %s\n", qPrintable(labels));
            }
            std::fflush(stdout);
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                // The wizard's question is confirmed with a click, so that it answers Yes.
                if (qobject_cast<StartupWizard *>(box->parentWidget()) && box->button(QMessageBox::Yes))
                    box->button(QMessageBox::Yes)->click();
                else
                    box->done(QMessageBox::Discard);
            } else if (auto *dialog = qobject_cast<QDialog *>(modal))
                // Queued: a question the rejection asks is answered by a later tick, which
                // cannot come while this one runs.
                QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
            return;
        }
        AppMainWindow *window = AppMainWindow::existingInstance();
        if (!window || !window->isVisible())
            return;
        if (!shown.isValid()) {
            shown.start();
            std::printf("child: window shown, log %s\n", window->logDock()->isVisible() ? "shown" : "hidden");
            std::fflush(stdout);
            if (throwInSlot)
                QTimer::singleShot(0, window, [] { throw Exception(0x5EEDu, {}, true); });
        } else if (shown.elapsed() > 300) {
            window->close();
        }
    });
    user->start();
    return applicationMain(application);
}

struct ChildRun {
    int exitCode = -1;
    QString out;
    QString err;
};
} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir home;

    QString configFolder() const { return home.filePath(QStringLiteral("config/Melotaxonic")); }
    QString settingsPath() const { return configFolder() + QStringLiteral("/config/settings.xml"); }

    ChildRun run(const QStringList &arguments, const QString &program = QString(),
                 const QProcessEnvironment &extra = QProcessEnvironment())
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const QString &key : extra.keys())
            env.insert(key, extra.value(key));
        process.setProcessEnvironment(env);
        // Packages are looked for in the working folder too: a program of its own runs in its own.
        if (!program.isEmpty())
            process.setWorkingDirectory(QFileInfo(program).absolutePath());
        process.start(program.isEmpty() ? QCoreApplication::applicationFilePath() : program,
                      QStringList({QStringLiteral("--child")}) + arguments);
        ChildRun result;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }

    void writeSettings(const QByteArray &content)
    {
        QDir().mkpath(configFolder() + QStringLiteral("/config"));
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QStringList logFiles() const
    {
        return QDir(configFolder() + QStringLiteral("/log")).entryList(QDir::Files, QDir::Name);
    }

private Q_SLOTS:
    void cleanup() { QDir(home.filePath(QStringLiteral("config"))).removeRecursively(); }

    // A start on empty folders: the log file of the run is made, with --stdout-logging every
    // line also reaches standard output; closing the window ends the run with exit code 0
    // and writes the settings file.
    void normalStart()
    {
        const ChildRun result = run({QStringLiteral("--stdout-logging")});
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.out.contains(QStringLiteral("child: window shown")), qPrintable(result.out));
        QVERIFY(result.out.contains(QStringLiteral("[INFO] Melotaxonic 3.4.7 started")));
        QVERIFY(result.out.contains(QStringLiteral("[INFO] Melotaxonic 3.4.7 ended")));
        // Empty folders are a first start: the wizard, cancelled and confirmed, and nothing else.
        QVERIFY2(result.out.contains(
                     QStringLiteral("child: modal: Start-up wizard\nchild: modal: Do you want to leave")),
                 qPrintable(result.out));
        QCOMPARE(result.out.count(QStringLiteral("child: modal")), 2);
        const QStringList logs = logFiles();
        QCOMPARE(logs.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d\\.txt$"))
                     .match(logs.first())
                     .hasMatch(),
                 qPrintable(logs.first()));
        QFile log(configFolder() + QStringLiteral("/log/") + logs.first());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logText = QString::fromUtf8(log.readAll());
        QVERIFY(logText.contains(QStringLiteral("Melotaxonic 3.4.7 started")));
        QVERIFY(QFile::exists(settingsPath()));

        // Without the option nothing is logged to standard output.
        const ChildRun quiet = run({});
        QCOMPARE(quiet.exitCode, 0);
        QVERIFY2(!quiet.out.contains(QStringLiteral("[INFO]")), qPrintable(quiet.out));
    }

    // A first start on empty folders runs the start-up wizard, gone through to its end or
    // cancelled and confirmed: either way "firstStart" is saved as false at once, the log
    // dock stays hidden, and the second start shows no wizard and brings back the layout
    // stored at the close (the log dock still hidden, where a start without a stored layout
    // shows it).
    void firstStartJourney_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("artworkStored");
        QTest::addColumn<bool>("libraryStored");
        QTest::newRow("library created") << QStringList{QStringLiteral("--finish-wizard")} << true << true;
        QTest::newRow("library skipped")
            << QStringList{QStringLiteral("--finish-wizard"), QStringLiteral("--skip-library")} << true
            << false;
        QTest::newRow("cancelled") << QStringList() << false << false;
    }

    void firstStartJourney()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, artworkStored);
        QFETCH(bool, libraryStored);
        const ChildRun first = run(arguments);
        QCOMPARE(first.exitCode, 0);
        QVERIFY2(first.out.contains(QStringLiteral("child: modal: Start-up wizard")), qPrintable(first.out));
        QVERIFY2(first.out.contains(QStringLiteral("child: window shown, log hidden")),
                 qPrintable(first.out));
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        file.close();
        QVERIFY2(saved.contains("<firstStart>false</firstStart>"), saved.constData());
        QCOMPARE(saved.contains("<download>"), artworkStored);
        QCOMPARE(saved.contains("<libraries>"), libraryStored);
        QVERIFY(saved.contains("<windowState>"));

        const ChildRun second = run({});
        QCOMPARE(second.exitCode, 0);
        QVERIFY2(!second.out.contains(QStringLiteral("child: modal")), qPrintable(second.out));
        QVERIFY2(second.out.contains(QStringLiteral("child: window shown, log hidden")),
                 qPrintable(second.out));
    }

    // The user's settings are read at the start and written back at the close.
    void settingsLoaded()
    {
        writeSettings("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings><firstStart>false</firstStart>"
                      "<mine>kept value</mine></settings>\n");
        const ChildRun result = run({});
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(!result.out.contains(QStringLiteral("child: modal")), qPrintable(result.out));
        // Not a first start, and no layout stored: the default layout, log dock shown.
        QVERIFY2(result.out.contains(QStringLiteral("child: window shown, log shown")),
                 qPrintable(result.out));
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        QVERIFY2(saved.contains("<mine>kept value</mine>"), saved.constData());
        QVERIFY(saved.contains("<windowState>"));
        QVERIFY(!QFile::exists(settingsPath() + QStringLiteral(".bak")));
    }

    // A malformed file: the start goes on with the defaults, the user's file is kept as
    // settings.xml.bak and the warning says so; the close writes a good file.
    void malformedSettings()
    {
        const QByteArray broken = "<settings><mine>half";
        writeSettings(broken);
        const ChildRun result = run({QStringLiteral("--stdout-logging")});
        QCOMPARE(result.exitCode, 0);
        const QString backup = QDir::toNativeSeparators(settingsPath() + QStringLiteral(".bak"));
        QVERIFY2(result.out.contains(QStringLiteral("[WARNING] The settings file")), qPrintable(result.out));
        QVERIFY2(result.out.contains(QStringLiteral("kept as %1").arg(backup)), qPrintable(result.out));
        QVERIFY2(result.out.contains(QStringLiteral("child: modal: <p>The settings file")),
                 qPrintable(result.out));
        QFile kept(settingsPath() + QStringLiteral(".bak"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), broken);
        QFile saved(settingsPath());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("<windowState>"));
        // The store keeps no second copy of its own.
        QCOMPARE(QDir(configFolder() + QStringLiteral("/config")).entryList(QDir::Files).size(), 2);
    }

    // Values of the settings file that the program cannot use: each is named once, in the
    // log and in the start-up report, with what is used instead, which the close writes.
    void unusableSettingValues()
    {
        writeSettings("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings><firstStart>false</firstStart>"
                      "<mine>kept value</mine><tagging><updateTaggingDate>maybe</updateTaggingDate>"
                      "<writtenTagTypes>1:4:0,garbled</writtenTagTypes>"
                      "<flac><maximumPaddingSize>104857600</maximumPaddingSize></flac>"
                      "<id3v2><version>abc</version><textEncoding>99</textEncoding>"
                      "<preferredPaddingSize>-5</preferredPaddingSize></id3v2>"
                      "<mp4><preferredPaddingSize>lots</preferredPaddingSize></mp4></tagging></settings>\n");
        const ChildRun result = run({QStringLiteral("--stdout-logging")});
        QCOMPARE(result.exitCode, 0);
        const QStringList named{
            QStringLiteral(
                "tagging/updateTaggingDate holds \"maybe\", which is neither true nor false; true is used"),
            QStringLiteral("tagging/writtenTagTypes holds \"garbled\""),
            QStringLiteral(
                "tagging/flac/maximumPaddingSize holds 104857600, outside 0 to 16777216; 16777216 is used"),
            QStringLiteral("tagging/id3v2/version holds \"abc\", which is not a whole number; 3 is used"),
            QStringLiteral(
                "tagging/id3v2/textEncoding holds 99, which is none of 0, 1, 2, 3, 4, 5, 6; 6 is used"),
            QStringLiteral("tagging/id3v2/preferredPaddingSize holds -5, outside 0 to 16777216; 0 is used"),
            QStringLiteral(
                "tagging/mp4/preferredPaddingSize holds \"lots\", which is not a whole number; 2048 is used"),
        };
        for (const QString &text : named) {
            const QString line = QStringLiteral("[WARNING] The setting ") + text;
            QVERIFY2(result.out.count(line) == 1, qPrintable(line + QStringLiteral("\n") + result.out));
        }
        QCOMPARE(result.out.count(QStringLiteral("[WARNING] The setting")), named.size());
        // One report at the start, naming them.
        QCOMPARE(result.out.count(QStringLiteral("child: modal: <p>The setting")), 1);
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        QVERIFY2(saved.contains("<maximumPaddingSize>16777216</maximumPaddingSize>"), saved.constData());
        QVERIFY(saved.contains("<writtenTagTypes>1:4:0</writtenTagTypes>"));
        QVERIFY(saved.contains("<mine>kept value</mine>"));
    }

    // Without its resource packages the program cannot start: the run log is shown and the
    // exit code is 1.
    void missingResourcePackage()
    {
        QTemporaryDir bare;
        const QString copy = bare.filePath(QStringLiteral("melotaxonic-test"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const ChildRun result = run({QStringLiteral("--stdout-logging")}, copy);
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.out.contains(QStringLiteral("child: modal")), qPrintable(result.out));
        QVERIFY2(result.out.contains(QStringLiteral("[ERROR]")), qPrintable(result.out));
        QVERIFY(!result.out.contains(QStringLiteral("child: window shown")));
    }

    // A log folder that cannot be made (on a full disk; a file stands in its place here) ends
    // the start before any text was loaded: the report still names the folder and the system's
    // reason in words, and its buttons are labelled.
    void logFolderCannotBeMade()
    {
        QVERIFY(QDir().mkpath(configFolder()));
        QFile blocker(configFolder() + QStringLiteral("/log"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const ChildRun result = run({});
        QCOMPARE(result.exitCode, 1);
        const QString folder = QDir::toNativeSeparators(configFolder() + QStringLiteral("/log"));
        // The report lets a long path break after its separators.
        const QString out = QString(result.out).remove(QChar(0x200B));
        QVERIFY2(out.contains(QStringLiteral("child: modal: ")), qPrintable(out));
        QVERIFY2(out.contains(folder), qPrintable(out));
        QVERIFY2(out.contains(qt_error_string(EEXIST)), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("child: buttons: [")), qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("[]")), qPrintable(out));
    }

    // An exception thrown by a slot is caught at the event boundary: the run ends with the
    // run log shown and exit code 1.
    void exceptionInSlot()
    {
        const ChildRun result = run({QStringLiteral("--throw-in-slot")});
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.out.contains(QStringLiteral("child: window shown")), qPrintable(result.out));
        QVERIFY2(result.out.contains(QStringLiteral("child: modal")), qPrintable(result.out));
    }

    // The version check waits for the service away from the GUI thread: the window goes on
    // working while the service keeps silent, and the failure is logged afterwards.
    void versionCheckDoesNotBlock()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> held;
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *socket = silent.nextPendingConnection())
                held.append(socket);
        });
        writeSettings("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings><firstStart>false</firstStart>"
                      "<internetAccess>true</internetAccess><versionCheck>true</versionCheck></settings>\n");
        QProcessEnvironment env;
        env.insert(QStringLiteral("MELO_SERVICE_ENDPOINT"),
                   QStringLiteral("http://127.0.0.1:%1/api").arg(silent.serverPort()));
        QProcess process;
        // The server must answer connections while the child runs: wait with the event loop.
        ChildRun result;
        QTimer::singleShot(0, this,
                           [&] { result = run({QStringLiteral("--stdout-logging")}, QString(), env); });
        QTRY_VERIFY_WITH_TIMEOUT(result.exitCode != -1, 60000);
        QCOMPARE(result.exitCode, 0);
        const qsizetype started = result.out.indexOf(QStringLiteral("[INFO] Looking for a newer version"));
        const qsizetype shown = result.out.indexOf(QStringLiteral("child: window shown"));
        const qsizetype failed = result.out.indexOf(QStringLiteral("[ERROR] The version check failed"));
        QVERIFY2(started >= 0 && shown >= 0 && failed >= 0, qPrintable(result.out));
        QVERIFY2(shown < failed, qPrintable(result.out));
        QFile saved(settingsPath());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("<lastVersionCheck>"));
    }

    // The version is compared as one tuple: 3.3.9 and 2.9.9 are older than 3.4.7.
    void newerVersion_data()
    {
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("patch");
        QTest::addColumn<bool>("newer");
        QTest::newRow("same") << 3 << 4 << 7 << false;
        QTest::newRow("next patch") << 3 << 4 << 8 << true;
        QTest::newRow("next minor") << 3 << 5 << 0 << true;
        QTest::newRow("next major") << 4 << 0 << 0 << true;
        QTest::newRow("older minor, higher patch") << 3 << 3 << 9 << false;
        QTest::newRow("older major, higher minor") << 2 << 9 << 9 << false;
        QTest::newRow("older patch") << 3 << 4 << 6 << false;
    }

    void newerVersion()
    {
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, patch);
        QFETCH(bool, newer);
        QCOMPARE(isNewerVersion(major, minor, patch), newer);
    }

    // A library move that a kill stopped between two files: the start asks about it, naming
    // both folders and how many files each holds, before the window is in use; the answer
    // that is not Yes takes the files back below the old root, which the settings file keeps.
    void stoppedLibraryMove()
    {
        const QString source = home.filePath(QStringLiteral("lib"));
        const QString target = home.filePath(QStringLiteral("moved"));
        const QString state = home.filePath(QStringLiteral("state"));
        const QStringList files{"a/1.bin", "a/2.bin", "b/3.bin"};
        for (const QString &file : files) {
            const QString path = (file == files.first() ? target : source) + QLatin1Char('/') + file;
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file.toUtf8()) > 0);
        }
        writeSettings("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings><firstStart>false</firstStart>"
                      "<libraries><library><id>1</id><type>fs</type><name>Main</name><rootPath>"
                      + source.toUtf8() + "</rootPath></library><nextId>2</nextId></libraries></settings>\n");
        const QByteArray stateBefore = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(state));
        {
            LibraryRelocationRecord record;
            record.libraryId = 1;
            record.libraryName = QStringLiteral("Main");
            record.sourceRoot = source;
            record.targetRoot = target;
            record.folders = {"a", "b"};
            record.files = files;
            record.write();
        }
        qputenv("XDG_STATE_HOME", stateBefore);
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("XDG_STATE_HOME"), state);
        const ChildRun result = run({}, QString(), extra);
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.out.contains(
                     QStringLiteral(
                         "child: modal: Moving the files of the library \"Main\" from %1 to %2 was stopped "
                         "before it ended. Files below %2: 1. Files still below %1: 2.")
                         .arg(source, target)),
                 qPrintable(result.out));
        QDir below(source);
        for (const QString &file : files)
            QVERIFY2(below.exists(file), qPrintable(file));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(QDir(state + QStringLiteral("/melotaxonic/journal"))
                    .entryList({QStringLiteral("*.relocation")}, QDir::Files)
                    .isEmpty());
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        QVERIFY2(saved.contains("<rootPath>" + source.toUtf8() + "</rootPath>"), saved.constData());
    }

    // Renames that a stopped run left with a file under both names: the next start takes the name
    // each added away where both names are still one file, and leaves a name that holds another
    // file now, saying so.
    void halfDoneRenamesEndedAtStart()
    {
        const QString state = home.filePath(QStringLiteral("state"));
        const QString music = home.filePath(QStringLiteral("music"));
        QVERIFY(QDir().mkpath(music));
        const auto write = [](const QString &path, const QByteArray &bytes) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        const QString song = music + QStringLiteral("/t05.mp3");
        const QString added = music + QStringLiteral("/5 - Song.mp3");
        const QString other = music + QStringLiteral("/t06.mp3");
        const QString theirs = music + QStringLiteral("/6 - Song.mp3");
        QVERIFY(write(song, "song") && write(other, "other") && write(theirs, "theirs"));
        QVERIFY(::link(QFile::encodeName(song).constData(), QFile::encodeName(added).constData()) == 0);
        // The stopped run: its records stay, no longer locked.
        const QByteArray stateBefore = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(state));
        std::fflush(nullptr);
        const pid_t stopped = ::fork();
        if (stopped == 0) {
            HalfDoneRenames::note(song, added);
            HalfDoneRenames::note(other, theirs);
            _exit(0);
        }
        qputenv("XDG_STATE_HOME", stateBefore);
        int status = -1;
        QVERIFY(stopped > 0 && ::waitpid(stopped, &status, 0) == stopped && WIFEXITED(status));
        const QString records = state + QStringLiteral("/melotaxonic/journal");
        QCOMPARE(QDir(records).entryList({QStringLiteral("*.halfrename")}, QDir::Files).size(), 2);

        QProcessEnvironment extra;
        extra.insert(QStringLiteral("XDG_STATE_HOME"), state);
        const ChildRun result = run({}, QString(), extra);
        QCOMPARE(result.exitCode, 0);
        QVERIFY(!QFileInfo::exists(added));
        QFile kept(song);
        QVERIFY(kept.open(QIODevice::ReadOnly) && kept.readAll() == "song");
        QFile left(theirs);
        QVERIFY(left.open(QIODevice::ReadOnly) && left.readAll() == "theirs");
        QString logged;
        for (const QString &name : logFiles()) {
            QFile log(configFolder() + QStringLiteral("/log/") + name);
            QVERIFY(log.open(QIODevice::ReadOnly));
            logged += QString::fromUtf8(log.readAll());
        }
        QVERIFY2(logged.contains(QStringLiteral("5 - Song.mp3 too, which a rename of the program that stopped half-done had "
                                                "given it: that name was taken away again")),
                 qPrintable(logged));
        QVERIFY2(logged.contains(QStringLiteral("6 - Song.mp3 was left alone")), qPrintable(logged));
        // Said in a box before the window is in use.
        QVERIFY2(result.out.contains(QStringLiteral("child: modal: <p>")), qPrintable(result.out));
        QVERIFY(QDir(records).entryList({QStringLiteral("*.halfrename")}, QDir::Files).isEmpty());
    }

    // Without any display the program says so in one line and ends with exit code 1.
    void noDisplay()
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/melotaxonic");
        if (!QFile::exists(program))
            MELO_SKIP_TOOL("the program is not built");
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(env);
        process.start(program, {});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 1);
        const QStringList lines = QString::fromLocal8Bit(process.readAllStandardError())
                                      .split(u'\n', Qt::SkipEmptyParts)
                                      .filter(QRegularExpression(QStringLiteral("^(?!==)")));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QStringLiteral("needs a graphical display"))
                     && lines.first().contains(QStringLiteral("QT_QPA_PLATFORM=offscreen")),
                 qPrintable(lines.first()));
        QVERIFY(logFiles().isEmpty());
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QCoreApplication application(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
