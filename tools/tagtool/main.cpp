#include <cstdio>

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStringList>
#include <QTimer>

#include "libcore/image/codedimage.h"
#include "libcore/io/folderlistingcache.h"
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

    const QStringList arguments = application.arguments().mid(1);
    const QString command = arguments.value(0);
    if (command == u"read" && arguments.size() > 1) {
        // Files of one folder are read in turn and share its listing.
        FolderListingCache::Scope batch;
        bool allRead = true;
        for (const QString &argument : arguments.mid(1)) {
            QStringList paths{argument};
            if (QFileInfo(argument).isDir()) {
                try {
                    paths = TagReport::audioFilesUnder(argument);
                } catch (const Exception &e) {
                    printError(e.code, e.message());
                    allRead = false;
                    continue;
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
        return allRead ? 0 : 1;
    }
    if (command == u"write" && arguments.size() > 1) {
        try {
            TagEdit::save(arguments.at(1), TagEdit::parse(arguments.mid(2)));
        } catch (const Exception &e) {
            printError(e.code, e.message());
            return 1;
        }
        return 0;
    }
    if (command == u"script" && arguments.size() > 2) {
        std::optional<ScriptReport> report;
        try {
            // The program's defaults, not the user's settings: the same pattern gives the
            // same names on every machine.
            SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
            report.emplace(arguments.at(1),
                           SettingsStore::boolValue(QStringLiteral("fileNaming/trimSeparators")));
        } catch (const Exception &e) {
            printError(e.code, e.message());
            return 1;
        }
        for (const QString &path : arguments.mid(2))
            printJsonLine(report->evaluate(path));
        return 0;
    }
    if (command == u"edit" && arguments.size() > 2) {
        try {
            SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
            const FolderEdit edit = FolderEdit::parse(arguments.at(1), arguments.mid(2));
            return runInEventLoop(application, [&] { return edit.run(printJsonLine) ? 0 : 1; });
        } catch (const Exception &e) {
            printError(e.code, e.message());
            return 1;
        }
    }
    if (command == u"identify" && arguments.size() > 1) {
        try {
            SettingsStore::loadDefaultsFile(QStringLiteral(":/app/settings/defaults.xml"));
            const IdentifyReport report = IdentifyReport::parse(arguments.mid(1));
            return runInEventLoop(application, [&] { return report.run(printJsonLine) ? 0 : 1; });
        } catch (const Exception &e) {
            printError(e.code, e.message());
            return 1;
        }
    }
    return usage();
}
