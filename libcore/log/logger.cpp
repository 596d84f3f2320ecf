/*
 * Holds the process-wide list of loggers and passes each message to them under one recursive
 * mutex. Whether a message is late is settled at dispatch: an open LateScope of the calling thread
 * counts first, then a mark set by setLateThread(). Registering, unregistering and marking take
 * the same mutex, so when such a call returns, no dispatch in another thread still works with the
 * old state.
 */
#include "libcore/log/logger.h"

#include <QList>
#include <QThread>

namespace {
struct Registry {
    // Recursive, because a logger may log or unregister from inside its log() while this thread is
    // dispatching.
    std::recursive_mutex mutex;
    QList<Logger *> loggers;
    // The threads whose messages are late, each with the log of its work (or null); few, and
    // mostly none.
    QList<std::pair<QThread *, Logger *>> lateThreads;
};

// Counted apart from the log pointer, since a scope without a log still makes messages late. Being
// per thread, neither needs a lock.
thread_local int lateScopes = 0;
thread_local Logger *lateScopeLog = nullptr;

Registry &registry()
{
    // Never freed: static destructors may still log.
    static auto *r = new Registry();
    return *r;
}
} // namespace

Logger::Logger(QObject *parent)
    : QObject(parent)
{
}

Logger::~Logger()
{
    // The registered kinds leave the registry in their own destructors already; this only
    // catches a plain logger registered by hand.
    setRegistered(false);
}

void Logger::setRegistered(bool registered)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    if (registered) {
        if (!r.loggers.contains(this))
            r.loggers.append(this);
    } else {
        r.loggers.removeAll(this);
    }
}

bool Logger::isRegistered() const
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.loggers.contains(const_cast<Logger *>(this));
}

bool Logger::showTimestamp() const
{
    QMutexLocker lock(&m_mutex);
    return m_showTimestamp;
}

bool Logger::showCode() const
{
    QMutexLocker lock(&m_mutex);
    return m_showCode;
}

bool Logger::showLevel() const
{
    QMutexLocker lock(&m_mutex);
    return m_showLevel;
}

void Logger::setShowTimestamp(bool show)
{
    QMutexLocker lock(&m_mutex);
    m_showTimestamp = show;
}

void Logger::setShowCode(bool show)
{
    QMutexLocker lock(&m_mutex);
    m_showCode = show;
}

void Logger::setShowLevel(bool show)
{
    QMutexLocker lock(&m_mutex);
    m_showLevel = show;
}

void Logger::setLateThread(QThread *thread, bool late, Logger *own)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // The old mark goes first, so a thread has at most one entry and marking it again replaces its
    // log.
    r.lateThreads.removeIf(
        [thread](const std::pair<QThread *, Logger *> &entry) { return entry.first == thread; });
    if (late && thread)
        r.lateThreads.append({thread, own});
}

Logger::LateScope::LateScope(Logger *own)
    : m_enclosing(lateScopeLog)
{
    ++lateScopes;
    if (own)
        lateScopeLog = own;
}

Logger::LateScope::~LateScope()
{
    --lateScopes;
    // Restores the log of the enclosing scope, which is right only if scopes end in reverse order,
    // as objects on the stack do.
    lateScopeLog = m_enclosing;
}

void Logger::logToAll(const LogMessage &message)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // An open scope hides the thread's mark altogether: if the scope has no log, the one given to
    // setLateThread() is not used either.
    bool late = lateScopes > 0;
    Logger *own = late ? lateScopeLog : nullptr;
    if (!late && !r.lateThreads.isEmpty()) {
        QThread *current = QThread::currentThread();
        for (const auto &[thread, log] : std::as_const(r.lateThreads)) {
            if (thread == current) {
                late = true;
                own = log;
                break;
            }
        }
    }
    // A copy, so that a logger that (un)registers from inside its log() cannot invalidate
    // the walk.
    const QList<Logger *> loggers = r.loggers;
    for (Logger *logger : loggers) {
        if (!late || logger->takesLateMessages())
            logger->log(message);
    }
    // The work's own log is served here unless the loop already did so, which takes both being
    // registered and taking late messages. This avoids a second delivery.
    if (own && !(own->takesLateMessages() && loggers.contains(own)))
        own->log(message);
}

void Logger::takeOverMessagesOfThread()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const QList<Logger *> loggers = r.loggers;
    for (Logger *logger : loggers) {
        // Loggers of other threads are skipped, as the copies must be made in the thread that owns
        // the logger.
        if (logger->thread() == QThread::currentThread())
            logger->takeOverMessages();
    }
}

void Logger::info(quint32 code, const QVariantList &arguments)
{
    logToAll(LogMessage(code, Info, flattenArguments(arguments)));
}

void Logger::warning(quint32 code, const QVariantList &arguments)
{
    logToAll(LogMessage(code, Warning, flattenArguments(arguments)));
}

void Logger::error(quint32 code, const QVariantList &arguments)
{
    logToAll(LogMessage(code, Error, flattenArguments(arguments)));
}
