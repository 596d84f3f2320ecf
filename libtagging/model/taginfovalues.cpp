/*
 * Implements an ordered map from int key to QVariant on one sorted run of entries. Lookups,
 * insertions and removals by key find their place by binary search in lowerBound, and a new entry
 * goes in there, or at the end when its key is the largest, so keys stay ascending and unique.
 * Iterators and references point straight into the entries, so a later insertion or removal can
 * leave them dangling.
 */
#include "libtagging/model/taginfovalues.h"

#include <algorithm>

// Each pair goes through insert, so the list may come in any order, and a repeated key keeps its
// last value.
TagInfoValues::TagInfoValues(std::initializer_list<std::pair<int, QVariant>> values)
{
    m_entries.reserve(qsizetype(values.size()));
    for (const auto &[key, value] : values)
        insert(key, value);
}

// Index of the first entry whose key is not below key, or size() when there is none, so callers
// check the bound before they compare the key. With keys 0, 2, 4, key 3 gives 2 and key 5 gives 3.
qsizetype TagInfoValues::lowerBound(int key) const
{
    const auto it = std::lower_bound(m_entries.cbegin(), m_entries.cend(), key,
                                     [](const Entry &entry, int k) { return entry.key < k; });
    return it - m_entries.cbegin();
}

QVariant TagInfoValues::value(int key, const QVariant &fallback) const
{
    const const_iterator it = constFind(key);
    return it != cend() ? *it : fallback;
}

QList<int> TagInfoValues::keys() const
{
    QList<int> keys;
    keys.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        keys.append(entry.key);
    return keys;
}

TagInfoValues::iterator TagInfoValues::insert(int key, const QVariant &value)
{
    const qsizetype at = lowerBound(key);
    if (at < m_entries.size() && m_entries.at(at).key == key) {
        m_entries[at].value = value;
    } else {
        m_entries.insert(at, Entry{key, value});
    }
    return iterator(m_entries.data() + at);
}

// The hint counts only when it is cend() and key is above the last one, which saves the search.
// With any other hint the ordinary insert runs, so a wrong hint cannot break the order.
TagInfoValues::iterator TagInfoValues::insert(const_iterator hint, int key, const QVariant &value)
{
    if (hint == cend() && (m_entries.isEmpty() || m_entries.constLast().key < key)) {
        m_entries.append(Entry{key, value});
        return iterator(m_entries.data() + m_entries.size() - 1);
    }
    return insert(key, value);
}

qsizetype TagInfoValues::remove(int key)
{
    const qsizetype at = lowerBound(key);
    if (at >= m_entries.size() || m_entries.at(at).key != key)
        return 0;
    m_entries.remove(at);
    return 1;
}

// An absent key gives an invalid QVariant, the same answer as for a stored invalid value.
QVariant TagInfoValues::take(int key)
{
    const qsizetype at = lowerBound(key);
    if (at >= m_entries.size() || m_entries.at(at).key != key)
        return QVariant();
    QVariant taken = std::move(m_entries[at].value);
    m_entries.remove(at);
    return taken;
}

TagInfoValues::iterator TagInfoValues::erase(const_iterator at)
{
    // The index outlasts the removal, after which it names the entry that followed, or the end. at
    // must point to an entry, not to cend().
    const qsizetype index = at.entry() - m_entries.constData();
    m_entries.remove(index);
    return iterator(m_entries.data() + index);
}

// Reading an absent key through this adds it with an invalid value; value() and constFind() leave
// the map as it is.
QVariant &TagInfoValues::operator[](int key)
{
    const qsizetype at = lowerBound(key);
    if (at >= m_entries.size() || m_entries.at(at).key != key)
        m_entries.insert(at, Entry{key, QVariant()});
    return m_entries[at].value;
}

TagInfoValues::iterator TagInfoValues::find(int key)
{
    const qsizetype at = lowerBound(key);
    if (at >= m_entries.size() || m_entries.at(at).key != key)
        return end();
    return iterator(m_entries.data() + at);
}

TagInfoValues::const_iterator TagInfoValues::constFind(int key) const
{
    const qsizetype at = lowerBound(key);
    if (at >= m_entries.size() || m_entries.at(at).key != key)
        return cend();
    return const_iterator(m_entries.constData() + at);
}

TagInfoValues::iterator TagInfoValues::begin()
{
    return iterator(m_entries.data());
}

TagInfoValues::iterator TagInfoValues::end()
{
    return iterator(m_entries.data() + m_entries.size());
}

bool operator==(const TagInfoValues &a, const TagInfoValues &b)
{
    // The form with both ends compares the lengths too, so a map that is only the start of the
    // other is not equal.
    return std::equal(a.m_entries.cbegin(), a.m_entries.cend(), b.m_entries.cbegin(), b.m_entries.cend(),
                      [](const TagInfoValues::Entry &x, const TagInfoValues::Entry &y) {
                          return x.key == y.key && x.value == y.value;
                      });
}
