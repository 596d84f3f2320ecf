#pragma once

#include <QList>

#include "libcore/log/logger.h"

// Keeps the messages in memory. Registers itself, so a command creates one on the stack to
// collect what its work logs, from any thread, and asks it afterwards. One made unregistered
// receives only what is routed to it (the log of work left running, see Logger).
class BufferedLogger : public Logger
{
    Q_OBJECT
public:
    explicit BufferedLogger(QObject *parent = nullptr, bool registered = true);
    ~BufferedLogger() override;

    void log(const LogMessage &message) override;
    void takeOverMessages() override;

    // Queries return copies; "nothing found" is the empty message (level NoLevel).
    QList<LogMessage> messages() const;
    LogMessage lastMessage() const;
    LogMessage lastMessageOfLevels(const QList<LogLevel> &levels) const;
    LogMessage lastErrorOrWarning() const;
    LogMessage lastError() const;
    LogMessage lastWarning() const;
    bool containsCode(quint32 code) const;
    bool containsLevel(LogLevel level) const;

    void clear();
    // -1: unbounded. Otherwise the oldest messages beyond the bound are dropped.
    int maxCount() const;
    void setMaxCount(int maxCount);

Q_SIGNALS:
    // Emitted with the logger's lock (and during dispatch the registry's) held.
    void changed();

private:
    // A message as kept: its arguments shared with the other messages and logs of this thread
    // that name the same (a file's name comes back in every read and save of the file, and in
    // the run's log and the window's alike), so that a long run's log grows by little with each
    // file it reads or saves. A message without a code keeps its free text as its last argument.
    struct Kept {
        qint64 time = 0;
        quint32 code = 0;
        LogLevel level = NoLevel;
        QVariantList arguments;
    };

    void keep(const LogMessage &message, bool ownCopy);
    void takeOverForeign();
    LogMessage messageAt(qsizetype index) const;
    qsizetype count() const { return qsizetype(m_kept.size()) + m_foreign.size(); }
    void dropOverflow();

    // One block, grown by doubling: in small blocks, each placed among what a load or a save
    // used for a while, the log kept pages of that memory after every one of them.
    QList<Kept> m_kept;
    // Messages logged by other threads since takeOverMessages() last ran, as they came: their
    // texts are in those threads' memory until this thread copies them.
    QList<LogMessage> m_foreign;
    int m_maxCount = -1;
};
