#include "libtagging/model/earliertexts.h"

#include <algorithm>

#include <QHash>
#include <QMutex>
#include <QSet>

void EarlierTexts::add(const SpanPointer &span)
{
    if (!span || (!m_spans.isEmpty() && m_spans.constLast() == span))
        return;
    // A new list, not the held one grown: grown, it stays in the heap of the thread that made
    // it (a reader's or a writer's), where one small block keeps a whole page of that heap.
    QList<SpanPointer> spans;
    spans.reserve(std::min(m_spans.size() + 1, MaxSpans));
    for (qsizetype i = std::max<qsizetype>(0, m_spans.size() + 1 - MaxSpans); i < m_spans.size(); ++i)
        spans.append(m_spans.at(i));
    spans.append(span);
    m_spans = spans;
}

void EarlierTexts::resetTo(const SpanPointer &span)
{
    m_spans = QList<SpanPointer>();
    add(span);
}

void EarlierTexts::replace(const Span *from, const SpanPointer &to)
{
    QList<SpanPointer> spans;
    spans.reserve(m_spans.size());
    for (const SpanPointer &span : std::as_const(m_spans))
        spans.append(span.data() == from ? to : span);
    m_spans = spans;
}

QList<EarlierTexts::Texts> EarlierTexts::texts(const Span *current) const
{
    QList<Texts> versions;
    for (auto it = m_spans.crbegin(); it != m_spans.crend(); ++it) {
        if (it->data() != current && !(*it)->texts.isEmpty())
            versions.append((*it)->texts);
    }
    return versions;
}

namespace {
QString ownCopy(const QString &text)
{
    return QString(text.constData(), text.size());
}
// A list comes new from interned(), made in this thread.
const EarlierTexts::Texts &ownCopy(const EarlierTexts::Texts &texts)
{
    return texts;
}

// A pool of values shared by the files' spans. Past twice its size after the last sweep, the
// values only the pool holds go.
template<typename T>
class InternPool
{
public:
    // The pool's value equal to `value`; a value new to the pool goes in as a copy of this
    // thread's memory.
    T shared(const T &value)
    {
        if (const auto it = m_values.constFind(value); it != m_values.cend())
            return *it;
        if (m_values.size() > 2 * m_swept) {
            m_values.removeIf([](const T &held) { return held.isDetached(); });
            m_swept = std::max<qsizetype>(64, m_values.size());
        }
        return *m_values.insert(ownCopy(value));
    }

private:
    QSet<T> m_values;
    qsizetype m_swept = 64;
};

// Saves run in worker threads.
QMutex internMutex;
InternPool<QString> internedTexts;
InternPool<EarlierTexts::Texts> internedLists;
} // namespace

EarlierTexts::Texts EarlierTexts::interned(const Texts &texts)
{
    if (texts.isEmpty())
        return {};
    QMutexLocker lock(&internMutex);
    Texts shared;
    shared.reserve(texts.size());
    for (const auto &[name, text] : texts) {
        // Names and short texts ("3/12", "Rock", "TRCK") recur from file to file, long ones (a
        // lyrics text that a format hands on) from save to save of a file.
        shared.append({internedTexts.shared(name), internedTexts.shared(text)});
    }
    return internedLists.shared(shared);
}

EarlierTexts::Texts
EarlierTexts::formsAndBlanks(const Texts &texts,
                             const std::function<bool(const QString &, const QString &)> &keep,
                             Qt::CaseSensitivity names)
{
    const auto key = [names](const QString &name) {
        return names == Qt::CaseSensitive ? name : name.toCaseFolded();
    };
    QSet<QString> withBlank;
    for (const auto &[name, text] : texts) {
        if (text.trimmed().isEmpty())
            withBlank.insert(key(name));
    }
    Texts kept;
    for (const auto &field : texts) {
        if (keep(field.first, field.second) || (!withBlank.isEmpty() && withBlank.contains(key(field.first))))
            kept.append(field);
    }
    return kept;
}
