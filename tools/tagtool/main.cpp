#include <cstdio>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStringList>
#include <QTimer>

#include "libcore/image/codedimage.h"
#include "libcore/io/filereplacement.h"
#include "libcore/io/folderlistingcache.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/rollbackjournal.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/platform/platformservices.h"
#include "libcore/platform/stopsignals.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "app/model/audiofileloading.h"
#include "app/shell/applicationresources.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/progress/progressdialog.h"
#include "tools/tagtool/folderedit.h"
#include "tools/tagtool/identifyreport.h"
#include "tools/tagtool/savereasons.h"
#include "tools/tagtool/scriptreport.h"
#include "tools/tagtool/tagedit.h"
#include "tools/tagtool/toolarguments.h"
#include "tools/tagtool/tagreport.h"
#include "tools/tagtool/tagtooltextids.h"
#include "tools/tagtool/toolloading.h"

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

// tagtool reads and writes tags through AudioFile exactly as the program does:
//   tagtool read FILE|FOLDER...   one JSON object per line and file; exit code 1 when one failed
//   tagtool write FILE EDITS...   exit code 0 when the file was saved holding every value set, 1 otherwise
//   tagtool script PATTERN FILE...  what a naming pattern makes of each file, one JSON line each
//   tagtool edit FOLDER --set ITEM=VALUE... [--undo] [--save]  load, update, undo, save; a line per file
//   tagtool edit FOLDER [--set ITEM=VALUE]... --save-all  the same, saving every file as "save all" does
//   tagtool identify [--service URL] FILE|FOLDER...  what identification finds and would write, a line per file
namespace {
// The first error of a write to standard output, 0 while there is none: the run then fails.
std::atomic<int> outputError{0};

void noteOutputError(int error)
{
    int none = 0;
    outputError.compare_exchange_strong(none, error != 0 ? error : EIO);
}

// One line per call, whole: the writers of `edit --save` print from their threads.
void printJsonLine(const QJsonObject &object)
{
    if (outputError.load() != 0)
        return;
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    // Out at once, so that a reader of a long run sees each file as it is done.
    if (std::fwrite(line.constData(), 1, size_t(line.size()), stdout) != size_t(line.size())
        || std::fflush(stdout) != 0)
        noteOutputError(errno);
}

// Whether everything printed reached standard output; an error line says why not.
bool outputWritten()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        noteOutputError(errno);
    if (const int error = outputError.load()) {
        printError(TagToolOutputFailedTextId,
                   formatMessageText(TagToolOutputFailedTextId, {qt_error_string(error)}));
        return false;
    }
    return true;
}

// A descriptor of the three standard ones that is closed would be the next file the tool opens,
// an audio file perhaps, and the output would go into it: it is taken by /dev/null, and output
// meant for it counts as not written.
void holdStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
        if (fd == 1)
            noteOutputError(EBADF);
    }
}

// Qt's own warnings (no runtime folder without a login session, what the off-screen platform
// cannot do for the progress dialogs) say nothing about the files: a script or a cron job that
// reads standard error gets only the tool's own lines.
void dropQtWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// What a stopped save left part-way in place is put back before anything is read; each file put
// back is named on standard error.
void recoverStoppedSaves()
{
    BufferedLogger log;
    recoverRollbackJournals();
    for (const LogMessage &message : log.messages()) {
        if (message.level == LogLevel::Error)
            printError(message.code, message.text());
        else if (message.level == LogLevel::Warning)
            printWarning(message.code, message.text());
    }
}

// Runs the verb inside the event loop, as the program runs it: objects that worker threads
// release through the loop are released. An Exception is printed and gives exit code 1.
int runInEventLoop(QCoreApplication &application, const std::function<int()> &verb)
{
    int result = 1;
    QTimer::singleShot(0, &application, [&] {
        try {
            result = verb();
        } catch (const Exception &e) {
            printError(e.code, e.message());
        }
        application.quit();
    });
    application.exec();
    return result;
}

// `read`: a report per file, a folder standing for its audio files. What cannot be listed or
// read, or has no name that a text gives back, is reported; true when nothing was.
bool readReports(const ToolArguments &arguments)
{
    // Files of one folder are read in turn and share its listing.
    FolderListingCache::Scope batch;
    SaveLeftoverWarnings leftovers;
    bool allRead = true;
    for (qsizetype i = 0; i < arguments.operands.size(); ++i) {
        const QString &argument = arguments.operands.at(i);
        if (!arguments.isFaithful(i)) {
            const QByteArray &bytes = arguments.operandBytes.at(i);
            printError(ToolArguments::undecodableCode(bytes),
                       formatMessageText(ToolArguments::undecodableCode(bytes),
                                         ToolArguments::undecodableArguments(bytes)));
            allRead = false;
            continue;
        }
        QStringList paths{argument};
        // The files a walk found are read the way it reached them.
        QString walkTop;
        if (QFileInfo(argument).isDir()) {
            walkTop = argument;
            // What the walk logs: subfolders it cannot list, files it cannot name.
            BufferedLogger walk;
            try {
                paths = TagReport::audioFilesUnder(argument);
            } catch (const Exception &e) {
                if (!e.logged)
                    printError(e.code, e.message());
                paths.clear();
                allRead = false;
            }
            for (const LogMessage &message : walk.messages()) {
                if (message.level == LogLevel::Error || message.level == LogLevel::Warning) {
                    printError(message.code, message.text());
                    allRead = false;
                }
            }
        }
        for (const QString &path : std::as_const(paths)) {
            // What a stopped save left beside the file goes, as when the program loads it.
            removeSaveLeftoversBeside(path);
            const QJsonObject report = TagReport::read(path, walkTop);
            allRead = allRead && report.value(QStringLiteral("error")).isNull();
            printJsonLine(report);
            // The file is gone, and with it the last holder of its pictures but the pool:
            // nothing else lets go of them without the event loop, so the run would keep
            // every picture it read.
            CodedImage::releaseUnusedData();
        }
    }
    return allRead;
}

void printUsage()
{
    std::fprintf(stderr, "%s\n", upperCaseFirst(textForId(TagToolUsageTextId)).toLocal8Bit().constData());
}

// --help: the usage on standard output, exit status 0.
int printHelp()
{
    const QByteArray text = upperCaseFirst(textForId(TagToolUsageTextId)).toLocal8Bit() + '\n';
    if (std::fwrite(text.constData(), 1, size_t(text.size()), stdout) != size_t(text.size()))
        noteOutputError(errno);
    return outputWritten() ? 0 : 1;
}

// Bad usage: what is wrong, then how the tool is used; exit status 2.
int usage(quint32 code, const QVariantList &arguments = {})
{
    printError(code, formatMessageText(code, arguments));
    printUsage();
    return 2;
}

// `write`: the save of one file. What the save logged as the cause of a failure is printed
// before the failure itself, each line once. A value set that the file does not hold once
// saved is named, with what it holds instead, and fails the run; another value it held before
// and holds no more as it was is a warning.
int writeFile(const ToolArguments &arguments)
{
    if (!arguments.isFaithful(0))
        arguments.throwUndecodable(0);
    const QList<TagEdit> edits = TagEdit::parse(arguments.options);
    if (edits.isEmpty())
        return usage(TagToolWriteNoEditsTextId);
    const QString &path = arguments.operands.first();
    int status = 0;
    int saved = 0;
    {
        BufferedLogger log;
        // A signal waits until the file is saved or put back.
        StopSignals::SaveScope saving;
        try {
            requireRegularFile(QFileInfo(path).absoluteFilePath());
            // Saved, but a value set that the file's format cannot hold is no value stored.
            const QList<LogMessage> notStored = TagEdit::save(path, edits);
            saved = 1;
            for (const LogMessage &message : notStored) {
                if (message.level == LogLevel::Error) {
                    printError(message.code, message.text());
                    status = 1;
                } else {
                    printWarning(message.code, message.text());
                }
            }
        } catch (const Exception &e) {
            QList<std::pair<quint32, QString>> printed;
            const auto printOnce = [&](quint32 code, const QString &text) {
                if (printed.contains(std::pair{code, text}))
                    return;
                printed.append({code, text});
                printError(code, text);
            };
            for (const LogMessage &message : log.messages()) {
                if (message.level == LogLevel::Error)
                    printOnce(message.code, toolText(message));
            }
            printOnce(e.code, toolText(e));
            status = isUsageError(e.code) ? 2 : 1;
        }
        // The journal of the write goes while a stop signal still waits: one that comes later
        // ends the process at once, without the destructors that would remove it.
        RollbackJournal::ofThisThread().release();
    }
    if (const int signal = StopSignals::pending()) {
        printError(SaveStoppedTextId,
                   formatMessageText(SaveStoppedTextId, {StopSignals::name(signal), saved, 1}));
        StopSignals::endProcess();
    }
    return status;
}
} // namespace

int main(int argc, char *argv[])
{
    holdStandardDescriptors();
    qInstallMessageHandler(dropQtWarnings);
    // Editing a folder runs the program's loading and saving, whose progress dialogs need
    // widgets; without a display they are drawn off screen.
    const bool widgets = argc > 1 && (qstrcmp(argv[1], "edit") == 0 || qstrcmp(argv[1], "identify") == 0);
    if (widgets && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    raiseOpenFileLimit();
    keepFreedMemoryForReuse();
    std::unique_ptr<QCoreApplication> app;
    if (widgets)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication &application = *app;
    try {
        registerApplicationResources({QStringLiteral("tagtool.rcc")});
    } catch (const Exception &e) {
        // Without the text tables the message has no words; the code still says what failed.
        printError(e.code, e.arguments.value(0).toString());
        return 1;
    }
    // A save stopped by SIGINT, SIGTERM or SIGHUP finishes or puts back the file in hand first.
    StopSignals::install();
    // The model's browse tree shows icons, as in the program; a missing one is a warning of
    // the load, which the verbs report.
    if (widgets) {
        for (const QString &root : {QStringLiteral(":/libgui/icons"), QStringLiteral(":/app/icons")})
            iconRootDirectories().append(root);
    }
    // Nobody sees a progress dialog drawn off screen: none is shown, so that none is painted
    // either. Painting starts threads of Qt's own pool, whose descriptors no budget of the
    // tool's counts: under a low limit of open files GLib ended the process for want of one.
    if (widgets && QGuiApplication::platformName() == u"offscreen")
        ProgressDialog::setShowDelay([](ProgressDialog *) {});

    // The words as the system gave them (Qt's own options taken out): a path keeps its bytes.
    QList<QByteArray> words;
    for (int i = 1; i < argc; ++i)
        words.append(QByteArray(argv[i]));
    const QString command = decodedFileName(words.value(0));
    if (!words.isEmpty())
        words.removeFirst();
    if (command == u"--help")
        return printHelp();
    const QStringList verbs{QStringLiteral("read"), QStringLiteral("write"), QStringLiteral("script"),
                            QStringLiteral("edit"), QStringLiteral("identify")};
    if (command.isEmpty())
        return usage(TagToolNoCommandTextId);
    if (!verbs.contains(command))
        return usage(TagToolUnknownCommandTextId, {command});
    // A verb's --help, among its options, is asked for help and nothing else.
    for (const QByteArray &word : std::as_const(words)) {
        if (word == "--")
            break;
        if (word == "--help")
            return printHelp();
    }
    recoverStoppedSaves();
    const QStringList editOptions{QStringLiteral("--set"), QStringLiteral("--add"), QStringLiteral("--clear"),
                                  QStringLiteral("--picture")};
    const QStringList pathOptions{QStringLiteral("--picture")};
    // Bad usage exits 2, any other failure 1.
    const auto failed = [](const Exception &e) {
        printError(e.code, e.message());
        if (!isUsageError(e.code))
            return 1;
        printUsage();
        return 2;
    };
    try {
        if (command == u"read") {
            const ToolArguments arguments = ToolArguments::parse(words, {}, {});
            if (arguments.operands.isEmpty())
                return usage(TagToolReadNeedsPathsTextId);
            const bool allRead = readReports(arguments);
            return outputWritten() && allRead ? 0 : 1;
        }
        if (command == u"write") {
            const ToolArguments arguments = ToolArguments::parse(words, {}, editOptions, pathOptions);
            if (arguments.operands.size() != 1)
                return usage(TagToolWriteNeedsFileTextId);
            return writeFile(arguments);
        }
        if (command == u"script") {
            const ToolArguments arguments = ToolArguments::parse(words, {}, {});
            if (arguments.operands.size() < 2)
                return usage(TagToolScriptNeedsFilesTextId);
            // The program's defaults, not the user's settings: the same pattern gives the
            // same names on every machine.
            SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
            ScriptReport report(arguments.operands.first(),
                                SettingsStore::boolValue(QStringLiteral("fileNaming/trimSeparators")));
            bool allEvaluated = true;
            for (qsizetype i = 1; i < arguments.operands.size(); ++i) {
                QJsonObject line;
                if (arguments.isFaithful(i)) {
                    line = report.evaluate(arguments.operands.at(i));
                } else {
                    const QByteArray &bytes = arguments.operandBytes.at(i);
                    line =
                        ScriptReport::failed(undecodablePathText(bytes),
                                             formatMessageText(ToolArguments::undecodableCode(bytes),
                                                               ToolArguments::undecodableArguments(bytes)));
                }
                allEvaluated = allEvaluated && line.value(QStringLiteral("error")).isNull();
                printJsonLine(line);
            }
            return outputWritten() && allEvaluated ? 0 : 1;
        }
        if (command == u"edit") {
            const ToolArguments arguments = ToolArguments::parse(
                words, {QStringLiteral("--undo"), QStringLiteral("--save"), QStringLiteral("--save-all")},
                editOptions, pathOptions);
            if (arguments.operands.size() != 1)
                return usage(TagToolEditNeedsFolderTextId);
            if (!arguments.isFaithful(0))
                arguments.throwUndecodable(0);
            SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
            const FolderEdit edit = FolderEdit::parse(arguments.operands.first(), arguments.options);
            const int status = runInEventLoop(application, [&] { return edit.run(printJsonLine) ? 0 : 1; });
            return outputWritten() ? status : 1;
        }
        if (command == u"identify") {
            const ToolArguments arguments = ToolArguments::parse(words, {}, {QStringLiteral("--service")});
            if (arguments.operands.isEmpty())
                return usage(TagToolNoPathsTextId);
            SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
            const IdentifyReport report =
                IdentifyReport::parse(arguments.options, arguments.operands, arguments.operandBytes);
            const int status = runInEventLoop(application, [&] { return report.run(printJsonLine) ? 0 : 1; });
            return outputWritten() ? status : 1;
        }
    } catch (const Exception &e) {
        return failed(e);
    }
    return usage(TagToolUnknownCommandTextId, {command});
}
