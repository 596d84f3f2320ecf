#include "libcore/log/bufferedlogger.h"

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
            hash = qHashMulti(hash, argument.typeId(), argument.toString());
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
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
        if (a.at(i).typeId() != b.at(i).typeId() || a.at(i) != b.at(i))
            return false;
    }
    return true;
}

// Past twice its size after the last sweep, a pool lets go of what only it holds.
template<typename Pool, typename OnlyHere>
void sweep(Pool &pool, qsizetype &sweptAt, OnlyHere onlyHere)
{
    if (pool.size() <= 2 * sweptAt)
        return;
    pool.removeIf([&](typename Pool::iterator entry) { return onlyHere(entry.value()); });
    sweptAt = std::max<qsizetype>(64, pool.size());
}
} // namespace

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

void BufferedLogger::keep(const LogMessage &message, bool ownCopy)
{
    Kept kept;
    kept.time = message.time;
    const std::optional<size_t> arguments =
        message.code == 0 ? std::nullopt : argumentsHash(message.arguments);
    const size_t hash = arguments ? qHashMulti(*arguments, message.code, int(message.level))
                                  : qHashMulti(qHash(message.m_text), message.code, int(message.level));
    const bool shareable = message.code == 0 || arguments;
    if (shareable) {
        if (const auto found = m_contents.constFind(hash); found != m_contents.cend()) {
            const Content &content = **found;
            if (content.code == message.code && content.level == message.level
                && content.text == message.m_text && sameArguments(content.arguments, message.arguments)) {
                kept.content = *found;
            }
        }
    }
    if (!kept.content) {
        kept.content = new Content;
        kept.content->code = message.code;
        kept.content->level = message.level;
        // What another thread logged gets texts of this thread's memory, so that nothing kept
        // here holds on to the other thread's.
        if (!message.m_text.isNull())
            kept.content->text =
                ownCopy ? QString(message.m_text.constData(), message.m_text.size()) : message.m_text;
        if (const auto list = arguments ? m_argumentLists.constFind(*arguments) : m_argumentLists.cend();
            list != m_argumentLists.cend() && sameArguments(*list, message.arguments)) {
            kept.content->arguments = *list;
        } else {
            kept.content->arguments = ownCopy ? message.detached().arguments : message.arguments;
            if (arguments) {
                sweep(m_argumentLists, m_listsSweptAt,
                      [](const QVariantList &held) { return held.isDetached(); });
                m_argumentLists.insert(*arguments, kept.content->arguments);
            }
        }
        if (shareable) {
            sweep(m_contents, m_contentsSweptAt, [](const QExplicitlySharedDataPointer<Content> &held) {
                return held->ref.loadRelaxed() == 1;
            });
            m_contents.insert(hash, kept.content);
        }
    }
    m_kept.push_back(std::move(kept));
}

void BufferedLogger::takeOverForeign()
{
    if (m_foreign.isEmpty())
        return;
    for (const LogMessage &message : std::as_const(m_foreign))
        keep(message, true);
    m_foreign = QList<LogMessage>();
}

void BufferedLogger::takeOverMessages()
{
    QMutexLocker lock(&m_mutex);
    takeOverForeign();
}

LogMessage BufferedLogger::messageAt(qsizetype index) const
{
    if (index >= qsizetype(m_kept.size()))
        return m_foreign.at(index - qsizetype(m_kept.size()));
    const Kept &kept = m_kept[index];
    LogMessage message;
    message.time = kept.time;
    message.code = kept.content->code;
    message.level = kept.content->level;
    message.m_text = kept.content->text;
    message.arguments = kept.content->arguments;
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
    for (auto it = m_foreign.crbegin(); it != m_foreign.crend(); ++it) {
        if (levels.contains(it->level))
            return *it;
    }
    for (qsizetype i = qsizetype(m_kept.size()) - 1; i >= 0; --i) {
        if (levels.contains(m_kept[i].content->level))
            return messageAt(i);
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
    return std::any_of(m_kept.cbegin(), m_kept.cend(),
                       [code](const Kept &m) { return m.content->code == code; })
        || std::any_of(m_foreign.cbegin(), m_foreign.cend(),
                       [code](const LogMessage &m) { return m.code == code; });
}

bool BufferedLogger::containsLevel(LogLevel level) const
{
    QMutexLocker lock(&m_mutex);
    return std::any_of(m_kept.cbegin(), m_kept.cend(),
                       [level](const Kept &m) { return m.content->level == level; })
        || std::any_of(m_foreign.cbegin(), m_foreign.cend(),
                       [level](const LogMessage &m) { return m.level == level; });
}

void BufferedLogger::clear()
{
    QMutexLocker lock(&m_mutex);
    m_kept = QList<Kept>();
    m_foreign = QList<LogMessage>();
    m_contents.clear();
    m_argumentLists.clear();
    m_contentsSweptAt = m_listsSweptAt = 64;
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
    while (count() > m_maxCount) {
        if (!m_kept.empty())
            m_kept.removeFirst();
        else
            m_foreign.removeFirst();
    }
}
