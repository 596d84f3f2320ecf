#pragma once

#include <functional>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include "libcore/io/filereplacement.h"

// A save that stops while its new files wait for the disk: a child process runs `edit` inside
// a replacement batch that is never committed, then waits to be killed. Returns the child's
// process id once the edit is done (its temporary files exist and are held), or -1.
inline pid_t startHeldSave(const std::function<void()> &edit)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        ReplacementBatch batch;
        edit();
        const char done = 1;
        if (::write(ready[1], &done, 1) != 1)
            _exit(1);
        for (;;)
            ::pause();
    }
    char done = 0;
    const bool started = child > 0 && ::read(ready[0], &done, 1) == 1;
    ::close(ready[0]);
    ::close(ready[1]);
    if (!started && child > 0)
        ::kill(child, SIGKILL);
    return started ? child : -1;
}
