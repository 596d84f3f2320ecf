#include "libcore/log/bufferedlogger.h"

#include <QThread>

#include <algorithm>

BufferedLogger::BufferedLogger(QObject *parent)
    : Logger(parent)
{
    setRegistered(true);
}

BufferedLogger::~BufferedLogger()
{
    setRegistered(false);
}

void BufferedLogger::log(const LogMessage &message)
{
    QMutexLocker lock(&m_mutex);
    m_messages.append(message);
    if (m_foreignFrom < 0 && QThread::currentThread() != thread())
        m_foreignFrom = m_messages.size() - 1;
    dropOverflow();
    Q_EMIT changed();
}

void BufferedLogger::takeOverMessages()
{
    QMutexLocker lock(&m_mutex);
    if (m_foreignFrom < 0)
        return;
    // Every copy is made before an original goes, so that no copy takes the memory of one.
    QList<LogMessage> copies;
    copies.reserve(m_messages.size() - m_foreignFrom);
    for (qsizetype i = m_foreignFrom; i < m_messages.size(); ++i)
        copies.append(m_messages.at(i).detached());
    for (qsizetype i = 0; i < copies.size(); ++i)
        m_messages[m_foreignFrom + i] = std::move(copies[i]);
    m_foreignFrom = -1;
}

QList<LogMessage> BufferedLogger::messages() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

LogMessage BufferedLogger::lastMessage() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages.isEmpty() ? LogMessage() : m_messages.last();
}

LogMessage BufferedLogger::lastMessageOfLevels(const QList<LogLevel> &levels) const
{
    QMutexLocker lock(&m_mutex);
    for (auto it = m_messages.crbegin(); it != m_messages.crend(); ++it) {
        if (levels.contains(it->level))
            return *it;
    }
    return LogMessage();
}

LogMessage BufferedLogger::lastErrorOrWarning() const
{
    return lastMessageOfLevels({Error, Warning});
}

LogMessage BufferedLogger::lastError() const
{
    return lastMessageOfLevels({Error});
}

LogMessage BufferedLogger::lastWarning() const
{
    return lastMessageOfLevels({Warning});
}

bool BufferedLogger::containsCode(quint32 code) const
{
    QMutexLocker lock(&m_mutex);
    for (const LogMessage &m : m_messages) {
        if (m.code == code)
            return true;
    }
    return false;
}

bool BufferedLogger::containsLevel(LogLevel level) const
{
    QMutexLocker lock(&m_mutex);
    for (const LogMessage &m : m_messages) {
        if (m.level == level)
            return true;
    }
    return false;
}

void BufferedLogger::clear()
{
    QMutexLocker lock(&m_mutex);
    m_messages.clear();
    m_foreignFrom = -1;
    Q_EMIT changed();
}

int BufferedLogger::maxCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_maxCount;
}

void BufferedLogger::setMaxCount(int maxCount)
{
    QMutexLocker lock(&m_mutex);
    if (maxCount == m_maxCount)
        return;
    m_maxCount = maxCount;
    dropOverflow();
    Q_EMIT changed();
}

void BufferedLogger::dropOverflow()
{
    if (m_maxCount >= 0 && m_messages.size() > m_maxCount) {
        const qsizetype dropped = m_messages.size() - m_maxCount;
        m_messages.remove(0, dropped);
        if (m_foreignFrom >= 0)
            m_foreignFrom = std::max<qsizetype>(0, m_foreignFrom - dropped);
    }
}
