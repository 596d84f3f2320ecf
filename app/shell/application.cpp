/*
 * Runs the program from its first log line to its exit code. applicationMain calls run, which
 * calls start; start prepares logging, resources, settings, texts and recovery in a fixed order,
 * shows the window and enters the event loop. Exceptions from event handlers are caught in notify,
 * kept, and thrown again by start after the loop, so that applicationMain reports them like any
 * other. A version check may run in a thread beside this; its pointer is set while the check is
 * open, and start and the destructor wait for it.
 */
#include "app/shell/application.h"

#include "app/shell/applicationresources.h"

#include <cstdio>
#include <cstring>
#include <tuple>
#include <exception>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStyle>
#include <QStyleOption>
#include <QTranslator>

#include "app/commands/autotagger.h"
#include "app/commands/settingstransfer.h"
#include "app/library/libraryrelocationrecovery.h"
#include "app/settings/settingsdialog.h"
#include "app/shell/appmainwindow.h"
#include "app/shell/shelltextids.h"
#include "app/shell/startupwizard.h"
#include "app/shell/tageditorrouting.h"
#include "app/shell/versioncheckthread.h"
#include "app/webservice/servicecheckthread.h"
#include "libgui/icons/icons.h"
#include "libcore/io/filetransfer.h"
#include "libcore/io/filetree.h"
#include "libcore/io/halfdonerenames.h"
#include "libcore/io/paths.h"
#include "libcore/io/rollbackjournal.h"
#include "libcore/locale/localetables.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/platform/platformservices.h"
#include "libcore/log/consolelogger.h"
#include "libcore/log/exception.h"
#include "libcore/log/filelogger.h"
#include "libcore/log/logger.h"
#include "libcore/log/logmessage.h"
#include "libcore/platform/stopsignals.h"
#include "libcore/platform/userfolders.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/counttext.h"
#include "libcore/text/formatting.h"
#include "libcore/text/joinedlist.h"
#include "libcore/text/resourcepackage.h"
#include "libcore/text/textcatalogue.h"
#include "libcore/text/texttable.h"
#include "libcore/util/random.h"
#include "libcore/util/variants.h"
#include "libgui/logviews/logmessagedialog.h"

namespace {
const QString ApplicationName = QStringLiteral("Melotaxonic");
const QString OrganizationDomain = QStringLiteral("melotaxonic.org");
// 24 * 60 * 60 * 1000.
constexpr qint64 MsecsPerDay = 86400000;
constexpr int VersionCheckIntervalDays = 7;

bool hasArgument(const QStringList &arguments, const char *argument)
{
    return arguments.contains(QLatin1String(argument));
}
} // namespace

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // Set in the constructor, because run already prints the name and version before anything else
    // is prepared.
    setApplicationName(ApplicationName);
    setApplicationVersion(QStringLiteral("%1.%2.%3").arg(VersionMajor).arg(VersionMinor).arg(VersionPatch));
    setOrganizationDomain(OrganizationDomain);
}

Application::~Application()
{
    // A thread object must not be destroyed while its thread runs, and the check is a child of
    // this object.
    waitForVersionCheck();
}

int Application::run()
{
    // Answered before start, so asking for the version creates no log file and reads no settings.
    if (hasArgument(arguments(), "--version")) {
        std::printf("%s %s\n", qPrintable(applicationName()), qPrintable(applicationVersion()));
        std::fflush(stdout);
        return 0;
    }
    // An exception from start passes through here without an exit line in the log; applicationMain
    // handles it.
    const int code = start();
    if (code != 0)
        Logger::error(ExitFailedTextId, {applicationName(), applicationVersion(), code});
    else
        Logger::info(ExitedTextId, {applicationName(), applicationVersion()});
    return code;
}

int Application::start()
{
    // The order matters: the log comes first so that the later steps can report, and the resources
    // come before the settings and texts, which are read from them.
    initLogging();
    initResources();
    initSettings();
    initTranslation();
    initCountries();
    recoverStoppedSaves();
    installVariantHandler(true);
    // The cast keeps the lower 32 bits of the time in milliseconds, which is the part that differs
    // from start to start.
    processRandomGenerator().seed(quint32(QDateTime::currentMSecsSinceEpoch()));
    TagEditorRouting::installEventFilter();
    installSettingsPageOpener();
    initStyle();
    // Shown before the wizard in checkFirstStart, which uses the main window as its parent.
    showMainWindow();
    // A library move the last run was stopped in is finished or taken back before any work.
    resumeStoppedRelocations();
    checkFirstStart();
    const int code = exec();
    // The check has to end before the exception below leaves this function, since nothing else
    // here would wait for it.
    waitForVersionCheck();
    // notify kept the exception because it must not pass through Qt's event loop; here the loop
    // has ended. The flag is cleared first, so that the exception is thrown once.
    if (hasEscapedException) {
        hasEscapedException = false;
        throw escapedException;
    }
    return code;
}

void Application::initLogging()
{
    const QString path = logFilePath();
    const QString folder = parentPath(path);
    // The folder may be missing at a first start, and the log file needs it.
    if (!QFileInfo(folder).isDir())
        makePath(folder);
    new FileLogger(path, this);
    if (hasArgument(arguments(), "--stdout-logging"))
        new ConsoleLogger(this);
}

void Application::loadTextsForReport()
{
    // Set once initTranslation has applied the language, so this does its work only when the start
    // failed before that point.
    if (textsLoaded)
        return;
    try {
        initResources();
        TextCatalogue::applyLanguage(uiLocale(), QLocale(QLocale::English, QLocale::UnitedStates));
        textsLoaded = true;
    } catch (const Exception &) {
        // The report names the packages that could not be loaded.
    }
}

void Application::initResources()
{
    // The same mounting as the tools, benchmarks and tests: a missing package or an empty
    // data table ends the start here.
    registerApplicationResources();
    static const QIcon appIcon = loadIcon(QStringLiteral("appIcon"));
    // Set after the resources are registered; windows without an icon of their own take this one.
    setWindowIcon(appIcon);
}

void Application::initSettings()
{
    // Loaded before the user's file and even without one, so that a first start, which returns
    // below, still has values.
    SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
    const QString path = settingsFilePath();
    const QString folder = parentPath(path);
    if (!QFileInfo(folder).isDir())
        makePath(folder);
    if (!QFileInfo::exists(path))
        return;
    // Created before the file is read, so that it collects the messages which the dialog then
    // shows.
    BufferedLogger logger;
    try {
        SettingsStore::loadFile(path);
        // A value the program cannot use is named once, with what it uses instead.
        if (SettingsTransfer::checkValues() > 0)
            showLogMessageDialog(&logger, nullptr);
    } catch (const Exception &) {
        // Defaults apply and the next save writes over the file: the user's file is kept
        // first, under a name the warning gives.
        const QString kept = keepUnreadableSettingsFile(path);
        // An empty name means that the file could neither be moved nor copied, so the warning
        // cannot promise a kept one.
        if (kept.isEmpty())
            Logger::warning(SettingsUnreadableTextId, {QDir::toNativeSeparators(path)});
        else
            Logger::warning(SettingsUnreadableKeptTextId,
                            {QDir::toNativeSeparators(path), QDir::toNativeSeparators(kept)});
        showLogMessageDialog(&logger, nullptr);
    }
}

void Application::recoverStoppedSaves()
{
    // Installed before the recovery begins, as that already changes files.
    StopSignals::install();
    BufferedLogger logger;
    recoverRollbackJournals();
    // A rename that a stop or a share gone away left with the file under both names loses the
    // name it added.
    HalfDoneRenames::endAll(true);
    // Work that an earlier run had to leave behind, one path for each entry under the key.
    if (const int left = SettingsStore::count(LeftWorkSettingsKey); left > 0) {
        QStringList names;
        for (int i = 0; i < left; ++i)
            names.append(QDir::toNativeSeparators(SettingsStore::value(LeftWorkSettingsKey, i)));
        // The wording depends on the count, and the joined paths are held within the length a log
        // argument may have.
        Logger::warning(countTextId(left, LeftWorkAtStartOneTextId, LeftWorkAtStartTextId),
                        {left, joinedWithin(names, LogMessage::MaxArgumentLength)});
        // Said once.
        SettingsStore::remove(LeftWorkSettingsKey);
        try {
            SettingsStore::saveFile(settingsFilePath());
        } catch (const Exception &) {
            // Logged; said again at the next start.
        }
    }
    // Mere information from the recovery opens no dialog; a warning or an error does.
    if (logger.lastErrorOrWarning().level != LogLevel::NoLevel)
        showLogMessageDialog(&logger, nullptr);
}

void Application::initTranslation()
{
    const QLocale primary = uiLocale();
    TextCatalogue::applyLanguage(primary, QLocale(QLocale::English, QLocale::UnitedStates));
    // Tells loadTextsForReport that the texts are there and need no second loading.
    textsLoaded = true;
    // Qt's own texts are English in its source, so English needs no translator.
    if (primary.language() == QLocale::English)
        return;
    auto *translator = new QTranslator(this);
    // For German in Germany the name is "qt_de_DE". QTranslator also tries shorter names when that
    // file is missing, here "qt_de", so one file can serve several countries.
    if (translator->load(QStringLiteral(":/app/text/qt_%1").arg(primary.name())))
        installTranslator(translator);
    else
        Logger::info(QtTranslationMissingTextId, {primary.name()});
}

void Application::initCountries()
{
    // A reference to the shared table: the entries are added for the whole program, and a second
    // call would add them twice.
    QList<CountryInfo> &table = countryTable();
    table.append(CountryInfo(QStringLiteral("XC"), QString(), QStringLiteral("Czechoslovakia"), 0));
    table.append(CountryInfo(QStringLiteral("XG"), QString(), QStringLiteral("East Germany"), 0));
    table.append(CountryInfo(QStringLiteral("XE"), QString(), QStringLiteral("Europe"), 0));
    // Qt 6 has no country for these two any more: "any" (0).
    table.append(
        CountryInfo(QStringLiteral("CS"), QStringLiteral("SCG"), QStringLiteral("Serbia and Montenegro"), 0));
    table.append(CountryInfo(QStringLiteral("SU"), QStringLiteral("SUN"), QStringLiteral("Soviet Union"), 0));
    table.append(CountryInfo(QStringLiteral("XW"), QString(), QStringLiteral("Worldwide"), 0));
    table.append(CountryInfo(QStringLiteral("YU"), QStringLiteral("YUG"), QStringLiteral("Yugoslavia"), 0));
}

// Works from the palette and style it is given and not from the application's, so the result
// depends on the arguments alone.
QString Application::styleSheet(const QPalette &palette, const QStyle *style)
{
    const QString baseColor = palette.color(QPalette::Base).name();
    QStyleOption option;
    option.palette = palette;
    // The style hint returns the colour as a plain integer; the QRgb cast makes QColor read it as
    // red, green and blue and not as one of its named colours.
    const QString gridColor = QColor(QRgb(style->styleHint(QStyle::SH_Table_GridLineColor, &option))).name();
    // Runs from left to right, from the background to the grid colour, so that a line drawn with
    // it fades in; vGradient does the same from top to bottom.
    const QString hGradient =
        QStringLiteral("qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 %1, stop: 1 %2)")
            .arg(baseColor, gridColor);
    const QString vGradient =
        QStringLiteral("qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 %1, stop: 1 %2)")
            .arg(baseColor, gridColor);
    QString sheet =
        QStringLiteral("QGroupBox {font-weight: bold;}"
                       "QTableView QTableCornerButton::section {background-color: $baseColor;border: none;"
                       "border-bottom: 1px solid $hGradient;border-right: 1px solid $vGradient;}"
                       "QHeaderView {background-color: $baseColor;}"
                       "QHeaderView::section {background-color: $baseColor;padding: 4px;border: none;}"
                       "QHeaderView::section:hover {background-color: #d9ebf9;}"
                       "QHeaderView::section:horizontal {border-bottom: 1px solid $gridColor;border-right: "
                       "1px solid $vGradient;}"
                       "QHeaderView::section:vertical {border-bottom: 1px solid $hGradient;border-right: 1px "
                       "solid $gridColor;}");
    // The gradients already hold finished colours, so the replacements bring in no new "$" names
    // and their order does not matter.
    sheet.replace(QLatin1String("$baseColor"), baseColor);
    sheet.replace(QLatin1String("$gridColor"), gridColor);
    sheet.replace(QLatin1String("$hGradient"), hGradient);
    sheet.replace(QLatin1String("$vGradient"), vGradient);
    return sheet;
}

void Application::initStyle()
{
    setStyleSheet(styleSheet(palette(), style()));
}

void Application::showMainWindow()
{
    AppMainWindow *window = AppMainWindow::instance();
    window->showMaximized();
    Logger::info(MainWindowShownTextId, {applicationName(), applicationVersion()});
}

void Application::checkFirstStart()
{
    // A first start runs the wizard and no version check; the wizard turns "firstStart" off.
    if (SettingsStore::boolValue(QStringLiteral("firstStart"))) {
        StartupWizard wizard(AppMainWindow::instance());
        wizard.exec();
        return;
    }
    if (!SettingsStore::boolValue(QStringLiteral("internetAccess")))
        return;
    if (!SettingsStore::boolValue(QStringLiteral("versionCheck")))
        return;
    // Whole days since 1970 in UTC: 1700000000000 ms gives 19675.
    const int today = int(QDateTime::currentMSecsSinceEpoch() / MsecsPerDay);
    // A missing or unreadable value becomes 0, which makes a check due.
    const int last = SettingsStore::value(QStringLiteral("lastVersionCheck")).trimmed().toInt();
    // On day 19675 a last check on day 19669 is 6 days old and still counts, while one on day
    // 19668 is 7 days old and a new check starts. The 64-bit subtraction cannot overflow, whatever
    // number the settings hold.
    if (qint64(today) - last < VersionCheckIntervalDays)
        return;
    checkForNewVersion();
    // Stored when the check starts and not when it succeeds, so a failed check is also tried again
    // only after the interval.
    SettingsStore::setValue(QStringLiteral("lastVersionCheck"), QString::number(today));
    try {
        SettingsStore::saveFile(settingsFilePath());
    } catch (const Exception &) {
        // The check goes on regardless; without a later save, the next start finds the old day in
        // the file.
        Logger::error(VersionCheckSaveFailedTextId);
    }
}

void Application::checkForNewVersion()
{
    // One check at a time: the pointer stays set until onVersionCheckEnded has dealt with the
    // result.
    if (versionCheck)
        return;
    Logger::info(VersionCheckStartedTextId);
    versionCheck = new VersionCheckThread(this);
    connect(versionCheck, &QThread::finished, this, &Application::onVersionCheckEnded);
    // One that cannot be had (no descriptor for its own) fails, and says so, instead of
    // ending the process.
    connect(versionCheck, &ProgressThread::failed, this, &Application::onVersionCheckEnded);
    versionCheck->startWhenPossible(KeptSpareDescriptors);
}

bool Application::isCheckingVersion() const
{
    // True from the creation of the thread object, so also while the thread still waits to start.
    return versionCheck;
}

void Application::waitForVersionCheck()
{
    if (!versionCheck)
        return;
    versionCheck->waitForRun();
    // Called directly, because the thread's finished signal waits in the event queue and the loop
    // may have ended. If the signal is still delivered later, it finds no open check and does
    // nothing.
    onVersionCheckEnded();
}

void Application::onVersionCheckEnded()
{
    VersionCheckThread *thread = versionCheck;
    // Both signals and the waiting function lead here, so the check may already be dealt with. One
    // that still runs is left alone until it ends.
    if (!thread || thread->isRunning())
        return;
    versionCheck = nullptr;
    // The object is deleted once control returns to the event loop, so its results can still be
    // read below.
    thread->deleteLater();
    if (!thread->succeeded()) {
        Logger::error(VersionCheckFailedTextId, {serviceAddressForMessages()});
        return;
    }
    if (!isNewerVersion(thread->major(), thread->minor(), thread->patch())) {
        Logger::info(VersionUpToDateTextId, {applicationVersion()});
        return;
    }
    const QString version =
        QStringLiteral("%1.%2.%3").arg(thread->major()).arg(thread->minor()).arg(thread->patch());
    const QString date = thread->releaseDate().toString(QStringLiteral("yyyy-MM-dd"));
    Logger::info(NewerVersionLoggedTextId, {version, date});
    QString text = textForId(NewerVersionMessageTextId);
    // Each call fills the next placeholder, so the order must be that of the text: application,
    // version, date, domain.
    argInPlace(text, applicationName());
    argInPlace(text, version);
    argInPlace(text, date);
    argInPlace(text, upperCaseFirst(organizationDomain()));
    // Without a main window, for example while the program ends, the log entry above is the only
    // notice.
    if (IAppMainWindow *window = IAppMainWindow::instance())
        window->showInformation(upperCaseFirst(text));
}

// Every event passes through here, which makes it the one place to catch what handlers throw. Qt's
// event loop does not support exceptions passing through it, so the first one is stored and the
// loop is told to end.
bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Exception &e) {
        // A later exception, thrown while the loop winds down, does not replace the first.
        if (!hasEscapedException) {
            hasEscapedException = true;
            escapedException = e;
        }
    } catch (const std::exception &e) {
        if (!hasEscapedException) {
            hasEscapedException = true;
            // Wrapped in the program's own type, so that start and applicationMain deal with one
            // kind; what() gives bytes in the local encoding.
            escapedException = Exception(EventHandlerExceptionTextId, {QString::fromLocal8Bit(e.what())});
        }
    }
    // Ends exec in start, which then throws the stored exception instead of returning this code.
    exit(1);
    return false;
}

void installSettingsPageOpener()
{
    // Code that wants to open a settings page calls the registered function and needs no knowledge
    // of the dialog.
    setSettingsPageOpener([](QWidget *parent, const QString &page) { runSettingsDialog(parent, page); });
}

bool isNewerVersion(int major, int minor, int patch)
{
    // Tuples compare from the first number on, and as numbers: against a running 1.9.5, version
    // 1.10.0 is newer because 10 is greater than 9. The same version is not newer.
    return std::make_tuple(major, minor, patch)
        > std::make_tuple(Application::VersionMajor, Application::VersionMinor, Application::VersionPatch);
}

QString logFilePath()
{
    // Static, so the time is that of the first call and all later calls in this run name the same
    // file.
    static const QString path = withTrailingSlash(applicationConfigDirectory(true)) + QStringLiteral("log/")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss"))
        + QStringLiteral(".txt");
    return path;
}

QString keepUnreadableSettingsFile(const QString &path)
{
    QString kept = path + QStringLiteral(".bak");
    // Tries ".bak", then ".bak.1", ".bak.2" and so on until a name is free, so that copies kept
    // earlier survive. The link test is needed because exists is false for a link whose target is
    // gone.
    for (int n = 1; QFileInfo::exists(kept) || QFileInfo(kept).isSymLink(); ++n)
        kept = QStringLiteral("%1.bak.%2").arg(path).arg(n);
    // Moved rather than copied: the store then finds no unreadable file to keep at its save.
    if (renameWithoutReplacing(path, kept) == 0)
        return kept;
    // Where moving fails a copy is tried, and the unreadable file then stays in place too. An
    // empty result tells the caller that nothing was kept.
    try {
        copyFileWhole(path, kept);
    } catch (const Exception &) {
        return QString();
    }
    return kept;
}

// Returns -1 when the start may go on, otherwise the exit code. It has to run before an
// Application is made, since it creates a core application of its own and only one may exist at a
// time.
int earlyExitCode(int argc, char **argv)
{
    bool platformGiven = false;
    // Starts at 1 to pass over the program's name.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0)
            platformGiven = true;
    }
    // One sign of a display or of a chosen platform is enough; whether it works is left to Qt.
    if (platformGiven || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return -1;
    // Qt would abort in its platform plug-in; a core application is enough to say why.
    QCoreApplication core(argc, argv);
    core.setApplicationName(ApplicationName);
    QString text;
    try {
        // Registers just the packages the message needs, as the normal start with its settings and
        // language is not reached.
        registerResourceFile(QStringLiteral("libcore.rcc"), QStringLiteral(":/libcore"));
        registerResourceFile(QStringLiteral("%1.rcc").arg(ApplicationName.toLower()),
                             QStringLiteral(":/app"));
        text = textForId(NoDisplayTextId);
        argInPlace(text, ApplicationName);
    } catch (const Exception &e) {
        // If the texts cannot be loaded either, the reason for that is printed instead.
        text = e.message();
    }
    std::fprintf(stderr, "%s\n", qPrintable(upperCaseFirst(text)));
    return 1;
}

int applicationMain(Application &application)
{
    int code = 0;
    {
        // Created before run, so that it holds what was logged up to the failure. The inner block
        // ends its life before the code is returned.
        BufferedLogger runLog;
        try {
            code = application.run();
        } catch (const Exception &) {
            // The failure may have come before the texts were loaded, and the dialog needs them.
            // The exception itself is not read; the dialog shows what the log collected.
            application.loadTextsForReport();
            showLogMessageDialog(&runLog, nullptr);
            code = 1;
        }
    }
    return code;
}
