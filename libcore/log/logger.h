#pragma once

#include <QObject>
#include <QMutex>
#include <QVariantList>

#include <atomic>
#include <mutex>

#include "libcore/log/logmessage.h"

class QThread;

// Base of every logger. Registered loggers receive every message but late ones: those of work
// a Cancel left running behind the window (it waited for a call that may never return), of
// the window's handling of what such work made once it ended, and of putting back what a save
// stopped part-way left, which a later load or save does first. They arrive while other
// operations collect their own reports, so they reach only the loggers of the whole run (the
// run's log file, the console, the window's log) and the late work's own log, never one that
// collects for another operation: a late message is routed by the work that made it, not by
// whoever listens when it comes. Lock order: the registry mutex, then one logger's own mutex.
class Logger : public QObject
{
    Q_OBJECT
public:
    explicit Logger(QObject *parent = nullptr);
    ~Logger() override;

    virtual void log(const LogMessage &message) = 0;
    // A logger that keeps messages replaces those other threads logged with copies made in
    // the calling thread, its own: a message a worker made lies in that thread's heap among
    // what the worker frees, and kept for the whole run it would keep that memory from going
    // back (a page for each file a save wrote).
    virtual void takeOverMessages() {}
    // takeOverMessages() of every registered logger of the calling thread.
    static void takeOverMessagesOfThread();

    // Registration keeps the order of registration; a logger is in the registry at most once.
    void setRegistered(bool registered);
    bool isRegistered() const;

    // Whether the logger keeps the whole run's messages, late ones included; false (one
    // operation's) from construction.
    bool takesLateMessages() const { return m_takesLateMessages; }
    void setTakesLateMessages(bool takes) { m_takesLateMessages = takes; }
    // What the thread logs from now on is late, until it is unmarked (as it ends); it reaches
    // `own` too, the log of the work the thread does (none when null), which must outlive the
    // mark: whoever unmarks the thread (or whose registry lock is taken to unmark it) may free it.
    static void setLateThread(QThread *thread, bool late, Logger *own = nullptr);
    // While one lives, what the calling thread logs is late, and reaches `own` too (null: the
    // own log of the enclosing scope, if any), which outlives the scope.
    class LateScope
    {
    public:
        explicit LateScope(Logger *own = nullptr);
        ~LateScope();
        LateScope(const LateScope &) = delete;
        LateScope &operator=(const LateScope &) = delete;

    private:
        Logger *m_enclosing;
    };

    // Which parts of the line a line writer shows; all true from construction.
    bool showTimestamp() const;
    bool showCode() const;
    bool showLevel() const;
    void setShowTimestamp(bool show);
    void setShowCode(bool show);
    void setShowLevel(bool show);

    // Hands one message to every registered logger, oldest registration first, one message
    // at a time across all threads.
    static void logToAll(const LogMessage &message);
    static void info(quint32 code, const QVariantList &arguments = {});
    static void warning(quint32 code, const QVariantList &arguments = {});
    static void error(quint32 code, const QVariantList &arguments = {});

protected:
    mutable std::recursive_mutex m_mutex;

private:
    bool m_showTimestamp = true;
    bool m_showCode = true;
    bool m_showLevel = true;
    std::atomic<bool> m_takesLateMessages = false;
};
