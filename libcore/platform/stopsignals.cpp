#include "libcore/platform/stopsignals.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <signal.h>
#include <unistd.h>

namespace {

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> saves{0};
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler only touches lock-free atomics");

void onStopSignal(int signal)
{
    if (saves.load() > 0) {
        // The first one counts; the save in hand is finished or rolled back either way.
        int none = 0;
        stopSignal.compare_exchange_strong(none, signal);
        return;
    }
    // Nothing to finish: the signal ends the process as it would have.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

} // namespace

namespace StopSignals {

void install()
{
    static const bool installed = [] {
        struct sigaction action { };
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        // Calls the signal lands in go on: nothing in the program expects to be interrupted.
        action.sa_flags = SA_RESTART;
        for (const int signal : stopSignals) {
            struct sigaction before { };
            // A signal the process was started with ignoring (nohup) stays ignored.
            if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
                continue;
            ::sigaction(signal, &action, nullptr);
        }
        return true;
    }();
    (void)installed;
}

int pending()
{
    return stopSignal.load();
}

SaveScope::SaveScope()
{
    ++saves;
}

SaveScope::~SaveScope()
{
    --saves;
}

void endProcess()
{
    const int signal = stopSignal.load();
    std::fflush(stdout);
    std::fflush(stderr);
    if (signal > 0) {
        ::signal(signal, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signal);
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(signal);
    }
    std::_Exit(128 + signal);
}

QString name(int signal)
{
    switch (signal) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

} // namespace StopSignals
