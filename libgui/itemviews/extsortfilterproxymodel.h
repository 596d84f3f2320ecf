#pragma once

#include <QCollatorSortKey>
#include <QSortFilterProxyModel>
#include <QVariant>

#include <optional>
#include <vector>

// A sort and filter proxy that filters by equality with one value and sorts every value
// type it meets, images and byte arrays included. Sorting is not dynamic: the proxy sorts
// when sort() is called, not on its own when values change.
class ExtSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit ExtSortFilterProxyModel(QObject *parent = nullptr);

    QVariant filterValue() const { return m_filterValue; }
    // An invalid value hands filtering back to the base class's expression filter.
    void setFilterValue(const QVariant &value);

    void setSourceModel(QAbstractItemModel *model) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Invalid values first; numbers as numbers, dates and times as such, texts by the sort's
    // locale awareness or case sensitivity; values of different kinds by their texts.
    static bool variantLessThan(const QVariant &left, const QVariant &right, bool localeAware,
                                Qt::CaseSensitivity caseSensitivity);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    // A sort reads every value of the column once into this cache and compares the copies:
    // the base class compares about n·log n pairs, and reading a value can cost far more
    // than comparing two. Texts sorted by the locale keep their collation key. The base class
    // also sorts on its own when it lays out the rows again after a reset of the source, so
    // the first comparison fills the cache; any change of the source drops it, and it is let
    // go once the event loop runs again.
    struct SortEntry {
        QVariant value;
        std::optional<QCollatorSortKey> key;
    };
    // Fills the cache for the index's column unless it holds it; false for an index it cannot.
    bool ensureSortCache(const QModelIndex &index) const;
    const SortEntry *sortEntry(const QModelIndex &index) const;
    bool holdsSortCache(int sourceColumn) const;
    void fillSortCache(int sourceColumn) const;
    void dropSortCache() const;

    QVariant m_filterValue;
    mutable std::vector<SortEntry> m_sortCache;
    mutable int m_sortCacheColumn = -1;
    mutable int m_sortCacheRole = -1;
    mutable bool m_sortCacheLocaleAware = false;
    mutable bool m_sortCacheDropQueued = false;
    QList<QMetaObject::Connection> m_sourceConnections;
};
