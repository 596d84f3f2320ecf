/*
 * Runs a load through the headless window, collects the loaded files with the problems shown on
 * the way, and prints problems and warnings to standard error. All printing passes one
 * process-wide record of lines, so a repeated message appears once whichever path brings it.
 * Messages on leftovers of a stopped save are kept out of a load's problems and are printed by
 * SaveLeftoverWarnings while such an object lives.
 */
#include "tools/tagtool/toolloading.h"

#include <QDir>
#include <QMessageBox>

#include <QSet>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

#include <fcntl.h>

#include "app/model/audiofileloading.h"
#include "app/model/audiofilemodeldata.h"
#include "app/shell/headlessmainwindow.h"
#include "libcore/io/filedescriptor.h"
#include "libcore/io/filereplacement.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/regularfile.h"
#include "libcore/log/exception.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/audiofile.h"
#include "tools/tagtool/tagtooltextids.h"

namespace {
// What a load or save says of the files a stopped save left in a folder: said on its own
// (SaveLeftoverWarnings), never a problem of the run.
bool isSaveLeftoverMessage(quint32 code)
{
    return code == SaveLeftoversRemovedTextId || code == SaveLeftoversKeptTextId || code == SaveLeftoversNotRemovedTextId;
}
} // namespace

ToolLoad ToolLoad::run(HeadlessMainWindow &window, const std::function<void()> &load, const QString &named)
{
    window.answer = QMessageBox::Yes;
    // The window's list keeps growing over several loads. With three entries there before, reading
    // starts at index 3, so older messages are not counted as problems of this load.
    const qsizetype shownBefore = window.shownMessages.size();
    load();
    ToolLoad result;
    for (qsizetype i = shownBefore; i < window.shownMessages.size(); ++i) {
        for (const LogMessage &message : window.shownMessages.at(i)) {
            if ((message.level == LogLevel::Error || message.level == LogLevel::Warning)
                && !isSaveLeftoverMessage(message.code))
                result.problems.append(message);
        }
    }
    result.files = window.store()->loadedFiles().values();
    if (result.files.isEmpty()) {
        if (result.problems.isEmpty())
            throw Exception(TagToolNoAudioFilesTextId, {QDir::toNativeSeparators(named)}, false);
        // With nothing loaded, the last problem becomes the exception and the earlier ones are
        // printed first: of A, B and C, A and B are printed and C is thrown. Taking it off the
        // list keeps it from being printed here as well.
        const LogMessage last = result.problems.takeLast();
        printProblems(result.problems);
        throw Exception(last.code, last.arguments, false);
    }
    // Sorted by path, so that the result does not depend on the order in which the store hands out
    // its files.
    std::sort(result.files.begin(), result.files.end(), audioFilePathLessThan);
    return result;
}

namespace {
// Whether the line was printed before: what several layers log of one failure, or a failure
// met again for each try, is said once.
bool printedBefore(quint32 code, const QString &message)
{
    // The lock covers both the lookup and the insertion: of two threads with the same line, only
    // one is told that it is new.
    static std::mutex mutex;
    static QSet<std::pair<quint32, QString>> printed;
    std::lock_guard lock(mutex);
    // Errors and warnings share this record, so a line printed as one is not printed again as the
    // other. The same words under another code count as a new line.
    const std::pair<quint32, QString> line{code, message};
    if (printed.contains(line))
        return true;
    printed.insert(line);
    return false;
}
} // namespace

void requireRegularFile(const QString &path)
{
    int error = 0;
    // The file is opened only as a test, which shows that it can be read as well as that it is a
    // regular file. The descriptor is not handed on.
    const FileDescriptor fd(openRegularFile(path, O_RDONLY, &error));
    if (fd.isValid())
        return;
    if (error == NotRegularFileError)
        throw Exception(FileNotRegularTextId, {QDir::toNativeSeparators(path)}, true);
    throw Exception(FileUnreachableTextId, {QDir::toNativeSeparators(path), openFailureText(error)}, true);
}

void printError(quint32 code, const QString &message)
{
    if (printedBefore(code, message))
        return;
    QString line = textForId(TagToolErrorLineTextId);
    argLongLong(line, code);
    // The message goes in last, so no later filling can touch a percent sign within it.
    argInPlace(line, message);
    std::fprintf(stderr, "%s\n", upperCaseFirst(line).toLocal8Bit().constData());
}

void printWarning(quint32 code, const QString &message)
{
    if (printedBefore(code, message))
        return;
    QString line = textForId(TagToolWarningLineTextId);
    argLongLong(line, code);
    argInPlace(line, message);
    // The line is passed as an argument and not as the format, so percent signs in file names are
    // printed as they are.
    std::fprintf(stderr, "%s\n", upperCaseFirst(line).toLocal8Bit().constData());
}

void printProblems(const QList<LogMessage> &problems)
{
    for (const LogMessage &problem : problems)
        printError(problem.code, problem.text());
}

SaveLeftoverWarnings::SaveLeftoverWarnings()
{
    setRegistered(true);
}

SaveLeftoverWarnings::~SaveLeftoverWarnings()
{
    setRegistered(false);
}

void SaveLeftoverWarnings::log(const LogMessage &message)
{
    // Other messages are ignored here, since ToolLoad::run returns the errors and warnings among
    // those shown to its caller.
    if (isSaveLeftoverMessage(message.code))
        printWarning(message.code, message.text());
}
