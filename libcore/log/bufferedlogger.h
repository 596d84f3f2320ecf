#pragma once

#include <QExplicitlySharedDataPointer>
#include <QHash>
#include <QList>
#include <QSharedData>

#include "libcore/log/logger.h"

// Keeps the messages in memory. Registers itself, so a command creates one on the stack to
// collect what its work logs, from any thread, and asks it afterwards.
class BufferedLogger : public Logger
{
    Q_OBJECT
public:
    explicit BufferedLogger(QObject *parent = nullptr);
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
    // What a kept message says, shared by the messages that say the same: a file's name comes
    // back in every read and save of the file.
    struct Content : QSharedData {
        quint32 code = 0;
        LogLevel level = NoLevel;
        QString text;
        QVariantList arguments;
    };
    // A message as kept: its time besides the shared content, so that a long run's log grows
    // by little with each file it reads or saves.
    struct Kept {
        qint64 time = 0;
        QExplicitlySharedDataPointer<Content> content;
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
    // Contents and argument lists by a hash of what they hold; one of two that meet under a
    // hash is simply not shared.
    QHash<size_t, QExplicitlySharedDataPointer<Content>> m_contents;
    QHash<size_t, QVariantList> m_argumentLists;
    qsizetype m_contentsSweptAt = 64;
    qsizetype m_listsSweptAt = 64;
    int m_maxCount = -1;
};
