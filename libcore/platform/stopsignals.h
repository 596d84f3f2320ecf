#pragma once

#include <QString>

// SIGINT, SIGTERM and SIGHUP while files are saved: the save finishes or rolls back the file in
// hand, stops, says which files it saved, and the process ends as the signal asks (its status
// is the signal's). Outside a save they end the process at once, as they always do.
namespace StopSignals {
// Takes the three signals over, once per process.
void install();
// The signal that asked the running save to stop, or 0.
int pending();
// While one lives (a save runs), the signals wait for the save to stop.
class SaveScope
{
public:
    SaveScope();
    ~SaveScope();
    SaveScope(const SaveScope &) = delete;
    SaveScope &operator=(const SaveScope &) = delete;
};
// Ends the process with the pending signal's own status; standard output and error are
// flushed first.
[[noreturn]] void endProcess();
// The signal's name, such as "SIGTERM".
QString name(int signal);
} // namespace StopSignals
