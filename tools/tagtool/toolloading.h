#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "libcore/log/logger.h"
#include "libcore/log/logmessage.h"

class AudioFile;
class HeadlessMainWindow;

// The files a verb loads into the headless main window's model, as the program loads them.
struct ToolLoad {
    // Runs `load` (addFolders or openPaths) with the window registered. The user named what
    // is loaded, so a load of more than 5,000 files is not asked about. Throws a coded
    // Exception when nothing was loaded: the load's own last error or warning (a folder that
    // could not be listed, files that could not be read; the ones before it are printed), or
    // "there are no audio files in `named`" when nothing was found.
    static ToolLoad run(HeadlessMainWindow &window, const std::function<void()> &load, const QString &named);

    QList<AudioFile *> files; // in path order
    // What the window's report of the load would list: the files that could not be read and
    // the count of them.
    QList<LogMessage> problems;
};

// Throws unless the path names a regular file the user may read: a pipe or a device named like
// an audio file is named and never read, and a path that cannot be opened says why.
void requireRegularFile(const QString &path);
// "Error CODE: message" on standard error.
void printError(quint32 code, const QString &message);
// "Warning CODE: message": what the user learns without the run failing.
void printWarning(quint32 code, const QString &message);
void printProblems(const QList<LogMessage> &problems);

// While it lives, says on standard error what the program says of the files a stopped save
// left in a folder that a verb reads or loads (removed, or left there with why), as warning
// lines: the window's reports name them, and the run does not fail for them.
class SaveLeftoverWarnings : public Logger
{
public:
    SaveLeftoverWarnings();
    ~SaveLeftoverWarnings() override;
    void log(const LogMessage &message) override;
};
