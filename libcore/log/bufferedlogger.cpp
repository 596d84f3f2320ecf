/*
 * Keeps messages in two lists: m_kept, in compact form with shared arguments, and m_foreign, as
 * other threads logged them. The logger's own thread converts the foreign ones before it adds its
 * own, so whatever is in m_kept arrived before what is in m_foreign, and an index runs through the
 * first list and on into the second. The pool of shared arguments belongs to one thread and has no
 * lock, so log() parks messages of other threads, and takeOverMessages() is to be called in the
 * logger's own thread.
 */
#include "libcore/log/bufferedlogger.h"

#include <QHash>
#include <QThread>

#include <algorithm>
#include <optional>

namespace {
// A hash of the arguments when each is a text or a whole number (names, counts), which are
// shared between messages; nullopt for any other.
std::optional<size_t> argumentsHash(const QVariantList &arguments)
{
    size_t hash = qHash(arguments.size());
    for (const QVariant &argument : arguments) {
        switch (argument.typeId()) {
        case QMetaType::QString:
            // The type goes into the hash along with the value, so the text "5" and the number 5
            // are normally kept apart.
            hash = qHashMulti(hash, argument.typeId(), argument.toString());
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
            // Only a hash is needed here, so it does not matter if a large unsigned value wraps;
            // sameArguments() compares the real values.
            hash = qHashMulti(hash, argument.typeId(), argument.toLongLong());
            break;
        default:
            return std::nullopt;
        }
    }
    return hash;
}

bool sameArguments(const QVariantList &a, const QVariantList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // QVariant can find an int and a long long equal. The type is compared too, so sharing
        // never changes the type of an argument.
        if (a.at(i).typeId() != b.at(i).typeId() || a.at(i) != b.at(i))
            return false;
    }
    return true;
}

// The argument lists kept by the loggers of one thread, by a hash of what they hold; one of two
// lists that meet under a hash is simply not shared. Past twice its size after the last sweep,
// the pool lets go of what only it holds.
struct ArgumentPool {
    QHash<size_t, QVariantList> lists;
    qsizetype sweptAt = 64;

    void sweep(bool always = false)
    {
        // With sweptAt at 64 the first sweep comes at 129 lists. If 100 survive it, the next comes
        // at 201.
        if (!always && lists.size() <= 2 * sweptAt)
            return;
        // A detached list has a single reference, the pool's own; one that a kept message still
        // uses has more and stays.
        lists.removeIf([](QHash<size_t, QVariantList>::iterator entry) { return entry.value().isDetached(); });
        // The lower bound keeps a nearly empty pool from being swept at almost every insertion.
        sweptAt = std::max<qsizetype>(64, lists.size());
    }
};

ArgumentPool &argumentPool()
{
    thread_local ArgumentPool pool;
    return pool;
}

// The list as kept: the pool's equal one, or the list itself (a copy of its texts, with
// `ownCopy`), which the pool then offers to the next message that names the same.
QVariantList sharedArguments(const QVariantList &arguments, bool ownCopy)
{
    const std::optional<size_t> hash = argumentsHash(arguments);
    ArgumentPool &pool = argumentPool();
    if (hash) {
        // Equal hashes do not prove equal lists, so the contents decide. On a hit the incoming
        // list is not copied, even with `ownCopy`.
        if (const auto found = pool.lists.constFind(*hash);
            found != pool.lists.cend() && sameArguments(*found, arguments))
            return *found;
    }
    QVariantList kept = arguments;
    if (ownCopy) {
        LogMessage copy;
        copy.arguments = arguments;
        kept = copy.detached().arguments;
    }
    if (hash) {
        pool.sweep();
        // After a collision this replaces the older list, which lives on in its messages but is no
        // longer offered to new ones.
        pool.lists.insert(*hash, kept);
    }
    return kept;
}
} // namespace

BufferedLogger::BufferedLogger(QObject *parent, bool registered)
    : Logger(parent)
{
    if (registered)
        setRegistered(true);
}

BufferedLogger::~BufferedLogger()
{
    // Must happen here, while log() and the lists still exist. It waits for the registry mutex, so
    // a dispatch running in another thread ends first and later ones no longer find this logger.
    setRegistered(false);
}

void BufferedLogger::log(const LogMessage &message)
{
    QMutexLocker lock(&m_mutex);
    if (QThread::currentThread() != thread()) {
        m_foreign.append(message);
    } else {
        // In arrival order: what other threads logged before goes first.
        takeOverForeign();
        keep(message, false);
    }
    dropOverflow();
    Q_EMIT changed();
}

// The caller holds m_mutex and runs in the logger's thread, whose pool is used.
void BufferedLogger::keep(const LogMessage &message, bool ownCopy)
{
    Kept kept;
    kept.time = message.time;
    kept.code = message.code;
    kept.level = message.level;
    if (message.code == 0) {
        // The text goes last, where messageAt() looks for it: arguments {"a"} with text "t" are
        // kept as {"a", "t"}. Appending detaches this list, so the message's own stays as it was.
        QVariantList withText = message.arguments;
        withText.append(message.m_text);
        kept.arguments = sharedArguments(withText, ownCopy);
    } else {
        kept.arguments = sharedArguments(message.arguments, ownCopy);
    }
    m_kept.push_back(std::move(kept));
}

void BufferedLogger::takeOverForeign()
{
    if (m_foreign.isEmpty())
        return;
    for (const LogMessage &message : std::as_const(m_foreign))
        keep(message, true);
    // A new list gives the memory back, where clear() would keep the capacity.
    m_foreign = QList<LogMessage>();
}

void BufferedLogger::takeOverMessages()
{
    // Messages only move from one list to the other, so the count stays the same and neither
    // dropOverflow() nor changed() is needed.
    QMutexLocker lock(&m_mutex);
    takeOverForeign();
}

// The caller holds m_mutex and passes an index from 0 to count() - 1. With three kept and two
// foreign messages, index 3 is the first foreign one.
LogMessage BufferedLogger::messageAt(qsizetype index) const
{
    if (index >= qsizetype(m_kept.size()))
        return m_foreign.at(index - qsizetype(m_kept.size()));
    const Kept &kept = m_kept[index];
    LogMessage message;
    message.time = kept.time;
    message.code = kept.code;
    message.level = kept.level;
    if (kept.code == 0 && !kept.arguments.isEmpty()) {
        message.m_text = kept.arguments.constLast().toString();
        message.arguments = kept.arguments.first(kept.arguments.size() - 1);
    } else {
        message.arguments = kept.arguments;
    }
    return message;
}

QList<LogMessage> BufferedLogger::messages() const
{
    QMutexLocker lock(&m_mutex);
    QList<LogMessage> all;
    all.reserve(count());
    for (qsizetype i = 0; i < count(); ++i)
        all.append(messageAt(i));
    return all;
}

LogMessage BufferedLogger::lastMessage() const
{
    QMutexLocker lock(&m_mutex);
    return count() == 0 ? LogMessage() : messageAt(count() - 1);
}

LogMessage BufferedLogger::lastMessageOfLevels(const QList<LogLevel> &levels) const
{
    QMutexLocker lock(&m_mutex);
    // Foreign messages are the newer ones, so they are searched first, each list from its end.
    for (auto it = m_foreign.crbegin(); it != m_foreign.crend(); ++it) {
        if (levels.contains(it->level))
            return *it;
    }
    for (qsizetype i = qsizetype(m_kept.size()) - 1; i >= 0; --i) {
        if (levels.contains(m_kept[i].level))
            return messageAt(i);
    }
    return LogMessage();
}

LogMessage BufferedLogger::lastErrorOrWarning() const
{
    // The later of the two kinds wins, not the more severe: a warning after an error is returned.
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
    return std::any_of(m_kept.cbegin(), m_kept.cend(),
                       [code](const Kept &m) { return m.code == code; })
        || std::any_of(m_foreign.cbegin(), m_foreign.cend(),
                       [code](const LogMessage &m) { return m.code == code; });
}

bool BufferedLogger::containsLevel(LogLevel level) const
{
    QMutexLocker lock(&m_mutex);
    return std::any_of(m_kept.cbegin(), m_kept.cend(),
                       [level](const Kept &m) { return m.level == level; })
        || std::any_of(m_foreign.cbegin(), m_foreign.cend(),
                       [level](const LogMessage &m) { return m.level == level; });
}

void BufferedLogger::clear()
{
    QMutexLocker lock(&m_mutex);
    // Both lists are emptied before the sweep, which spares any argument list a message still
    // holds.
    m_kept = QList<Kept>();
    m_foreign = QList<LogMessage>();
    // What only this log held goes now, not at the pool's next sweep.
    argumentPool().sweep(true);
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
    if (m_maxCount < 0)
        return;
    // The oldest messages are in m_kept, so it is cut first: with a bound of 3, two kept and two
    // foreign messages lose one kept. A bound of 0 keeps nothing, though changed() is still
    // emitted.
    while (count() > m_maxCount) {
        if (!m_kept.empty())
            m_kept.removeFirst();
        else
            m_foreign.removeFirst();
    }
}
