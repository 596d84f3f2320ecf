#pragma once

#include <QList>
#include <QVariant>

#include <initializer_list>
#include <iterator>
#include <utility>

// The values of a TagInfo by key, in ascending key order, as a map with the calls of QMap the
// format code uses. Every loaded file keeps a record per tag: held in one block instead of a
// tree node per key, a record of fifteen keys takes half the memory and one allocation.
class TagInfoValues
{
public:
    struct Entry {
        int key;
        QVariant value;
    };

    // Walks the entries like QMap's iterators: * and -> give the value.
    template<typename E, typename V>
    class Iterator
    {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using difference_type = qptrdiff;
        using value_type = QVariant;
        using pointer = V *;
        using reference = V &;

        Iterator() = default;
        explicit Iterator(E *entry)
            : m_entry(entry)
        {
        }
        // A const iterator from an iterator.
        template<typename OE, typename OV>
        Iterator(const Iterator<OE, OV> &other)
            : m_entry(other.entry())
        {
        }

        int key() const { return m_entry->key; }
        V &value() const { return m_entry->value; }
        V &operator*() const { return m_entry->value; }
        V *operator->() const { return &m_entry->value; }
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
        template<typename OE, typename OV>
        bool operator==(const Iterator<OE, OV> &other) const
        {
            return m_entry == other.entry();
        }
        template<typename OE, typename OV>
        bool operator!=(const Iterator<OE, OV> &other) const
        {
            return m_entry != other.entry();
        }

    private:
        E *m_entry = nullptr;
    };
    using iterator = Iterator<Entry, QVariant>;
    using const_iterator = Iterator<const Entry, const QVariant>;
    using ConstIterator = const_iterator;

    TagInfoValues() = default;
    TagInfoValues(std::initializer_list<std::pair<int, QVariant>> values);

    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    qsizetype count() const { return m_entries.size(); }
    bool contains(int key) const { return constFind(key) != cend(); }
    QVariant value(int key, const QVariant &fallback = QVariant()) const;
    QList<int> keys() const;

    // Puts the value under the key, in place of the one it held.
    iterator insert(int key, const QVariant &value);
    // The same; a hint at the end spares the search where the keys come in ascending order.
    iterator insert(const_iterator hint, int key, const QVariant &value);
    qsizetype remove(int key);
    QVariant take(int key);
    iterator erase(const_iterator at);
    void clear() { m_entries.clear(); }
    // The value under the key, inserted invalid when there is none.
    QVariant &operator[](int key);
    QVariant operator[](int key) const { return value(key); }
    // Room for that many entries, for a reader that knows how many it adds.
    void reserve(qsizetype count) { m_entries.reserve(count); }
    // Gives back the room left after the last entry, for a record kept long.
    void squeeze() { m_entries.squeeze(); }

    iterator find(int key);
    const_iterator find(int key) const { return constFind(key); }
    const_iterator constFind(int key) const;

    iterator begin();
    iterator end();
    const_iterator begin() const { return cbegin(); }
    const_iterator end() const { return cend(); }
    const_iterator cbegin() const { return const_iterator(m_entries.constData()); }
    const_iterator cend() const { return const_iterator(m_entries.constData() + m_entries.size()); }
    const_iterator constBegin() const { return cbegin(); }
    const_iterator constEnd() const { return cend(); }

    friend bool operator==(const TagInfoValues &a, const TagInfoValues &b);
    friend bool operator!=(const TagInfoValues &a, const TagInfoValues &b) { return !(a == b); }

private:
    // The first entry whose key is not below the key.
    qsizetype lowerBound(int key) const;

    QList<Entry> m_entries;
};
