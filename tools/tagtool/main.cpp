#include <cstdio>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStringList>
#include <QTimer>

#include "libcore/image/codedimage.h"
#include "libcore/io/folderlistingcache.h"
#include "libcore/io/folderwalk.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/platform/platformservices.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "app/shell/applicationresources.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "tools/tagtool/folderedit.h"
#include "tools/tagtool/identifyreport.h"
#include "tools/tagtool/scriptreport.h"
#include "tools/tagtool/tagedit.h"
#include "tools/tagtool/toolarguments.h"
#include "tools/tagtool/tagreport.h"
#include "tools/tagtool/tagtooltextids.h"
#include "tools/tagtool/toolloading.h"

#include <functional>
#include <memory>
#include <optional>

// tagtool reads and writes tags through AudioFile exactly as the program does:
//   tagtool read FILE|FOLDER...   one JSON object per line and file; exit code 1 when one failed
//   tagtool write FILE EDITS...   exit code 0 when the file was saved, 1 otherwise
//   tagtool script PATTERN FILE...  what a naming pattern makes of each file, one JSON line each
//   tagtool edit FOLDER --set ITEM=VALUE... [--undo] [--save]  load, update, undo, save; a line per file
//   tagtool edit FOLDER [--set ITEM=VALUE]... --save-all  the same, saving every file as "save all" does
//   tagtool identify [--service URL] FILE|FOLDER...  what identification finds and would write, a line per file
namespace {
void printJsonLine(const QJsonObject &object)
{
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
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
        if (QFileInfo(argument).isDir()) {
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
            const QJsonObject report = TagReport::read(path);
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

int usage()
{
    std::fprintf(stderr, "%s\n", upperCaseFirst(textForId(TagToolUsageTextId)).toLocal8Bit().constData());
    return 2;
}
} // namespace

int main(int argc, char *argv[])
{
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
    // The model's browse tree shows icons, as in the program; a missing one is a warning of
    // the load, which the verbs report.
    if (widgets) {
        for (const QString &root : {QStringLiteral(":/libgui/icons"), QStringLiteral(":/app/icons")})
            iconRootDirectories().append(root);
    }

    // The words as the system gave them (Qt's own options taken out): a path keeps its bytes.
    QList<QByteArray> words;
    for (int i = 1; i < argc; ++i)
        words.append(QByteArray(argv[i]));
    const QString command = QFile::decodeName(words.value(0));
    if (!words.isEmpty())
        words.removeFirst();
    const QStringList editOptions{QStringLiteral("--set"), QStringLiteral("--add"), QStringLiteral("--clear"),
                                  QStringLiteral("--picture")};
    const QStringList pathOptions{QStringLiteral("--picture")};
    // Bad usage exits 2, any other failure 1.
    const auto failed = [](const Exception &e) {
        printError(e.code, e.message());
        return isUsageError(e.code) ? 2 : 1;
    };
    try {
        if (command == u"read") {
            const ToolArguments arguments = ToolArguments::parse(words, {}, {});
            if (arguments.operands.isEmpty())
                return usage();
            return readReports(arguments) ? 0 : 1;
        }
        if (command == u"write") {
            const ToolArguments arguments = ToolArguments::parse(words, {}, editOptions, pathOptions);
            if (arguments.operands.size() != 1)
                return usage();
            if (!arguments.isFaithful(0))
                arguments.throwUndecodable(0);
            const QList<TagEdit> edits = TagEdit::parse(arguments.options);
            TagEdit::save(arguments.operands.first(), edits);
            return 0;
        }
        if (command == u"script") {
            const ToolArguments arguments = ToolArguments::parse(words, {}, {});
            if (arguments.operands.size() < 2)
                return usage();
            // The program's defaults, not the user's settings: the same pattern gives the
            // same names on every machine.
            SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
            ScriptReport report(arguments.operands.first(),
                                SettingsStore::boolValue(QStringLiteral("fileNaming/trimSeparators")));
            for (qsizetype i = 1; i < arguments.operands.size(); ++i) {
                if (arguments.isFaithful(i)) {
                    printJsonLine(report.evaluate(arguments.operands.at(i)));
                } else {
                    const QByteArray &bytes = arguments.operandBytes.at(i);
                    printJsonLine(
                        ScriptReport::failed(undecodablePathText(bytes),
                                             formatMessageText(ToolArguments::undecodableCode(bytes),
                                                               ToolArguments::undecodableArguments(bytes))));
                }
            }
            return 0;
        }
        if (command == u"edit") {
            const ToolArguments arguments = ToolArguments::parse(
                words, {QStringLiteral("--undo"), QStringLiteral("--save"), QStringLiteral("--save-all")},
                editOptions, pathOptions);
            if (arguments.operands.size() != 1 || arguments.options.isEmpty())
                return usage();
            if (!arguments.isFaithful(0))
                arguments.throwUndecodable(0);
            SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
            const FolderEdit edit = FolderEdit::parse(arguments.operands.first(), arguments.options);
            return runInEventLoop(application, [&] { return edit.run(printJsonLine) ? 0 : 1; });
        }
        if (command == u"identify") {
            const ToolArguments arguments = ToolArguments::parse(words, {}, {QStringLiteral("--service")});
            if (arguments.operands.isEmpty())
                return usage();
            SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
            const IdentifyReport report =
                IdentifyReport::parse(arguments.options, arguments.operands, arguments.operandBytes);
            return runInEventLoop(application, [&] { return report.run(printJsonLine) ? 0 : 1; });
        }
    } catch (const Exception &e) {
        return failed(e);
    }
    return usage();
}
