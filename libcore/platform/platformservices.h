#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

class QProcess;

enum PlatformServicesTextId : quint32 {
    FlushFileNotAFileTextId = 2553308118u,    // "cannot write %1 to disk: it is not a file"
    FlushFileOpenFailedTextId = 1072145764u,  // "cannot open %1 to write it to disk"
    FlushFileFailedTextId = 2182063945u,      // "cannot write %1 to disk"
    FlushFolderNotAFolderTextId = 348573331u, // "cannot write folder %1 to disk: it is not a folder"
};

// Drive-type codes as callers know them from the Windows API.
enum DriveType : uint {
    DriveUnknown = 0,
    DriveNoRootDir = 1,
    DriveRemovable = 2,
    DriveFixed = 3,
    DriveRemote = 4,
    DriveCdRom = 5,
    DriveRamDisk = 6,
};

// Scope 0: the per-user configuration folder ($XDG_CONFIG_HOME, else ~/.config).
// Scope 1: the folder shared by all users (first entry of $XDG_CONFIG_DIRS, else /etc/xdg).
// Any other scope gives a null text.
QString specialFolderPath(int scope);

// The type of the file system that holds the path: the nearest existing folder above a
// path that does not exist yet decides, so a destination on a network mount counts as
// remote before it is created.
uint driveType(const QString &path);

// Starts a child process without system error dialogs (there are none to suppress here).
void startProcess(QProcess *process, const QString &program, const QStringList &arguments,
                  QIODevice::OpenMode mode = QIODevice::ReadWrite);

// A reverse-domain identifier such as "com.example.Tagger" from the prefix, or from the
// application's organisation domain or name, followed by the application name.
QString applicationBundleId(const QString &prefix = QString());

// Lets the process open as many files as the system allows it (the soft limit raised to the
// hard one), as desktop programs do at start: a save of many files on many threads keeps
// files open beside the ones it works on.
void raiseOpenFileLimit();
// The process's limit of open descriptors (its soft limit), -1 without one.
qint64 openFileLimit();
// The descriptors the process holds open now.
int openDescriptorCount();
// What work that opens files on several threads leaves of the spare descriptors for the rest
// of the process: the window's and the log's own, the journal, a thread started meanwhile.
constexpr int KeptSpareDescriptors = 12;
// How many more descriptors the process may open now: its limit less those open (INT_MAX
// without a limit, 0 when it cannot even look). Work that opens files on several threads takes
// as much of it as it may hold at once, and keeps what the rest of the process needs.
int spareDescriptors();

// Lets the allocator keep freed memory of a few MiB for the next buffers instead of handing it
// back to the system at once: reading and saving files with covers allocates and frees buffers
// of hundreds of KiB per file, and each one mapped afresh costs a page fault per 4 KiB, more
// than copying the bytes. Thresholds set from the environment (GLIBC_TUNABLES) are left alone.
void keepFreedMemoryForReuse();
// Hands what the allocator keeps freed back to the system: after work on threads of their own
// (a load's readers), each thread's heap would otherwise keep the buffers it freed, so that the
// memory left after a load grew with the number of threads it ran on. The calling thread's
// loggers first take over what workers logged (Logger::takeOverMessagesOfThread). The
// allocator's tuning that this takes is not safe while another thread allocates: while a worker
// thread of ours may still run (a cancelled one winding down), nothing is handed back, and a
// later call does it (the event loop of the application's thread makes one soon, when it is
// called there). The free pages inside the heaps go back on a thread of their own, which the
// caller does not wait for (see waitForFreedMemoryReturned). Answers whether the memory was
// handed back.
bool returnFreedMemory();
// Waits until the pages that returnFreedMemory() handed back are the system's again: for
// whoever measures the memory the process holds.
void waitForFreedMemoryReturned();
// The same once the event loop of the application's thread runs again: what the caller and
// those that called it free on their way back (a log's dialog, the lists a load or a save
// made) goes back too, not only what was freed before the call. Calls made before that one
// runs are one.
void returnFreedMemoryLater();
// Whether a worker thread of ours may still run, for returnFreedMemory(); the worker threads'
// base class sets it.
void setWorkerThreadsCheck(bool (*mayRun)());
// Called by a worker thread as it ends: the next returnFreedMemory() then also hands back what
// that thread's heap holds free at its top.
void markThreadHeapForReturn();

// Write a file's data, or a folder's entries, through to the disk.
void flushFile(const QString &path);
void flushDirectory(const QString &path);
