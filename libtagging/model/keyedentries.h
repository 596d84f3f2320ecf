#pragma once

#include <QList>
#include <QVarLengthArray>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <type_traits>
#include <utility>

// Values by int key in ascending key order, with the calls of QMap the tagging code uses, held
// in one block instead of a tree node per key: what every loaded file keeps per tag and per
// stream. With Inline above 0 the first Inline entries live inside the object itself.
template<typename V, qsizetype Inline = 0>
class KeyedEntries
{
public:
    struct Entry {
        int key;
        V value;
    };

    // Walks the entries like QMap's iterators: * and -> give the value.
    template<typename E, typename T>
    class Iterator
    {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using difference_type = qptrdiff;
        using value_type = V;
        using pointer = T *;
        using reference = T &;

        Iterator() = default;
        explicit Iterator(E *entry)
            : m_entry(entry)
        {
        }
        // A const iterator from an iterator.
        template<typename OE, typename OT>
        Iterator(const Iterator<OE, OT> &other)
            : m_entry(other.entry())
        {
        }

        int key() const { return m_entry->key; }
        T &value() const { return m_entry->value; }
        T &operator*() const { return m_entry->value; }
        T *operator->() const { return &m_entry->value; }
        E *entry() const { return m_entry; }

        Iterator &operator++()
        {
            ++m_entry;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++m_entry;
            return before;
        }
        Iterator &operator--()
        {
            --m_entry;
            return *this;
        }
        Iterator operator+(qptrdiff n) const { return Iterator(m_entry + n); }
        qptrdiff operator-(const Iterator &other) const { return m_entry - other.m_entry; }
        template<typename OE, typename OT>
        bool operator==(const Iterator<OE, OT> &other) const
        {
            return m_entry == other.entry();
        }
        template<typename OE, typename OT>
        bool operator!=(const Iterator<OE, OT> &other) const
        {
            return m_entry != other.entry();
        }

    private:
        E *m_entry = nullptr;
    };
    using iterator = Iterator<Entry, V>;
    using const_iterator = Iterator<const Entry, const V>;
    using ConstIterator = const_iterator;

    KeyedEntries() = default;
    KeyedEntries(std::initializer_list<std::pair<int, V>> values)
    {
        m_entries.reserve(qsizetype(values.size()));
        for (const auto &[key, value] : values)
            insert(key, value);
    }

    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    qsizetype count() const { return m_entries.size(); }
    bool contains(int key) const { return constFind(key) != cend(); }
    V value(int key, const V &fallback = V()) const
    {
        const const_iterator it = constFind(key);
        return it != cend() ? *it : fallback;
    }
    QList<int> keys() const
    {
        QList<int> keys;
        keys.reserve(m_entries.size());
        for (const Entry &entry : m_entries)
            keys.append(entry.key);
        return keys;
    }
    QList<V> values() const
    {
        QList<V> values;
        values.reserve(m_entries.size());
        for (const Entry &entry : m_entries)
            values.append(entry.value);
        return values;
    }

    // Puts the value under the key, in place of the one it held.
    iterator insert(int key, const V &value)
    {
        const qsizetype at = lowerBound(key);
        if (at < m_entries.size() && m_entries.at(at).key == key)
            m_entries[at].value = value;
        else
            m_entries.insert(at, Entry{key, value});
        return iterator(m_entries.data() + at);
    }
    // The same; a hint at the end spares the search where the keys come in ascending order.
    iterator insert(const_iterator hint, int key, const V &value)
    {
        if (hint == cend() && (m_entries.isEmpty() || m_entries.at(m_entries.size() - 1).key < key)) {
            m_entries.append(Entry{key, value});
            return iterator(m_entries.data() + m_entries.size() - 1);
        }
        return insert(key, value);
    }
    qsizetype remove(int key)
    {
        const qsizetype at = indexOf(key);
        if (at < 0)
            return 0;
        m_entries.remove(at);
        return 1;
    }
    V take(int key)
    {
        const qsizetype at = indexOf(key);
        if (at < 0)
            return V();
        V taken = std::move(m_entries[at].value);
        m_entries.remove(at);
        return taken;
    }
    iterator erase(const_iterator at)
    {
        const qsizetype index = at.entry() - m_entries.constData();
        m_entries.remove(index);
        return iterator(m_entries.data() + index);
    }
    void clear() { m_entries.clear(); }
    // The value under the key, inserted as V() when there is none.
    V &operator[](int key)
    {
        const qsizetype at = lowerBound(key);
        if (at >= m_entries.size() || m_entries.at(at).key != key)
            m_entries.insert(at, Entry{key, V()});
        return m_entries[at].value;
    }
    V operator[](int key) const { return value(key); }
    // Room for that many entries, for a reader that knows how many it adds.
    void reserve(qsizetype count) { m_entries.reserve(count); }
    // Gives back the room left after the last entry, for a record kept long.
    void squeeze() { m_entries.squeeze(); }

    iterator find(int key)
    {
        const qsizetype at = indexOf(key);
        return at < 0 ? end() : iterator(m_entries.data() + at);
    }
    const_iterator find(int key) const { return constFind(key); }
    const_iterator constFind(int key) const
    {
        const qsizetype at = indexOf(key);
        return at < 0 ? cend() : const_iterator(m_entries.constData() + at);
    }

    iterator begin() { return iterator(m_entries.data()); }
    iterator end() { return iterator(m_entries.data() + m_entries.size()); }
    const_iterator begin() const { return cbegin(); }
    const_iterator end() const { return cend(); }
    const_iterator cbegin() const { return const_iterator(m_entries.constData()); }
    const_iterator cend() const { return const_iterator(m_entries.constData() + m_entries.size()); }
    const_iterator constBegin() const { return cbegin(); }
    const_iterator constEnd() const { return cend(); }

    friend bool operator==(const KeyedEntries &a, const KeyedEntries &b)
    {
        return std::equal(a.m_entries.cbegin(), a.m_entries.cend(), b.m_entries.cbegin(), b.m_entries.cend(),
                          [](const Entry &x, const Entry &y) { return x.key == y.key && x.value == y.value; });
    }
    friend bool operator!=(const KeyedEntries &a, const KeyedEntries &b) { return !(a == b); }

private:
    // The first entry whose key is not below the key.
    qsizetype lowerBound(int key) const
    {
        const auto it = std::lower_bound(m_entries.cbegin(), m_entries.cend(), key,
                                         [](const Entry &entry, int k) { return entry.key < k; });
        return it - m_entries.cbegin();
    }
    // The entry of the key; -1 when there is none.
    qsizetype indexOf(int key) const
    {
        const qsizetype at = lowerBound(key);
        return at < m_entries.size() && m_entries.at(at).key == key ? at : -1;
    }

    std::conditional_t<Inline == 0, QList<Entry>, QVarLengthArray<Entry, (Inline > 0 ? Inline : 1)>> m_entries;
};
