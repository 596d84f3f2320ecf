/*
 * Filters rows by equality with one value and orders them with a comparison that knows value
 * types, working on copies of one source column's values. sort() fills that cache, lets the base
 * class compare through lessThan(), and releases it. A sort that the base class starts itself
 * fills it at the first comparison and queues the release. Entries are found by source row number,
 * so setSourceModel() connects the source's change signals to dropping them. The cache members are
 * mutable because the comparison path is const.
 */
#include "libgui/itemviews/extsortfilterproxymodel.h"

#include <QCollator>
#include <QDateTime>
#include <QImage>

#include <cstring>

#include "libcore/util/variants.h"

namespace {

bool bytesLessThan(const uchar *left, qsizetype leftSize, const uchar *right, qsizetype rightSize)
{
    // memcmp orders by unsigned byte value over the common length; when that part is equal the
    // shorter array goes first. So {1, 2} comes before {1, 2, 0}, and {1, 255} comes after both.
    const int order = std::memcmp(left, right, size_t(std::min(leftSize, rightSize)));
    return order != 0 ? order < 0 : leftSize < rightSize;
}

bool isFloatingPoint(int type)
{
    return type == QMetaType::Double || type == QMetaType::Float;
}

bool isNumber(const QVariant &value)
{
    return isIntegerVariant(value) || isFloatingPoint(value.typeId());
}

bool textLessThan(const QString &left, const QString &right, bool localeAware, Qt::CaseSensitivity cs)
{
    // The case sensitivity has no effect on a locale-aware comparison.
    return (localeAware ? left.localeAwareCompare(right) : left.compare(right, cs)) < 0;
}

} // namespace

ExtSortFilterProxyModel::ExtSortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // QSortFilterProxyModel is dynamic by default and would sort and filter again by itself when
    // source data changes.
    setDynamicSortFilter(false);
}

void ExtSortFilterProxyModel::setFilterValue(const QVariant &value)
{
    m_filterValue = value;
    // Runs the row filter again over the source without sorting the accepted rows anew.
    invalidateFilter();
}

bool ExtSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!m_filterValue.isValid())
        return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
    const QAbstractItemModel *model = sourceModel();
    if (!model)
        return true;
    const int role = filterRole();
    // A key column of -1 stands for all columns: one equal cell is enough to keep the row, and a
    // row without columns is rejected.
    if (filterKeyColumn() == -1) {
        const int columns = model->columnCount(sourceParent);
        for (int column = 0; column < columns; ++column) {
            if (model->index(sourceRow, column, sourceParent).data(role) == m_filterValue)
                return true;
        }
        return false;
    }
    // A key column the source does not have yields an invalid index, and the row is then kept
    // rather than hidden.
    const QModelIndex index = model->index(sourceRow, filterKeyColumn(), sourceParent);
    if (!index.isValid())
        return true;
    return index.data(role) == m_filterValue;
}

void ExtSortFilterProxyModel::setSourceModel(QAbstractItemModel *model)
{
    // Without this the previous model's signals would go on dropping values cached from the new
    // one.
    for (const QMetaObject::Connection &connection : std::as_const(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    dropSortCache();
    QSortFilterProxyModel::setSourceModel(model);
    if (!model)
        return;
    // Any change of the source makes the cached values stale; dropping them at the "about to"
    // signals as well keeps them from the base class's own re-sort after the change.
    const auto drop = [this] { dropSortCache(); };
    using M = QAbstractItemModel;
    // Qt calls slots in the order they were connected, and the base class connected its own in the
    // call above, so its slots see a signal before this drop runs. The handles are kept so that
    // the next call can undo exactly these connections.
    m_sourceConnections = {
        connect(model, &M::modelAboutToBeReset, this, drop),
        connect(model, &M::modelReset, this, drop),
        connect(model, &M::layoutAboutToBeChanged, this, drop),
        connect(model, &M::layoutChanged, this, drop),
        connect(model, &M::dataChanged, this, drop),
        connect(model, &M::rowsAboutToBeInserted, this, drop),
        connect(model, &M::rowsInserted, this, drop),
        connect(model, &M::rowsAboutToBeRemoved, this, drop),
        connect(model, &M::rowsRemoved, this, drop),
        connect(model, &M::rowsAboutToBeMoved, this, drop),
        connect(model, &M::rowsMoved, this, drop),
        connect(model, &M::columnsAboutToBeInserted, this, drop),
        connect(model, &M::columnsAboutToBeRemoved, this, drop),
        connect(model, &M::columnsAboutToBeMoved, this, drop),
    };
}

void ExtSortFilterProxyModel::sort(int column, Qt::SortOrder order)
{
    const QAbstractItemModel *model = sourceModel();
    // The cache is keyed by source columns, so the proxy column is mapped through the first proxy
    // row. With no rows in the proxy the mapping gives -1 and nothing is read. A negative column
    // asks the base class for the source's own order, which needs no values either.
    const int sourceColumn = column < 0 || !model ? -1 : mapToSource(index(0, column)).column();
    // The values the base class's own sort after a reset has just read are still current:
    // any change since would have dropped them.
    if (sourceColumn >= 0 && !holdsSortCache(sourceColumn))
        fillSortCache(sourceColumn);
    QSortFilterProxyModel::sort(column, order);
    dropSortCache();
}

void ExtSortFilterProxyModel::fillSortCache(int sourceColumn) const
{
    // Callers make sure that a source model is set. Only top-level rows are read, including those
    // the filter hides, so that entry n belongs to source row n.
    const QAbstractItemModel *model = sourceModel();
    const int rows = model->rowCount();
    const bool localeAware = isSortLocaleAware();
    const int role = sortRole();
    // The default collator is the one QString::localeAwareCompare uses.
    QCollator collator;
    m_sortCache.clear();
    m_sortCache.reserve(size_t(rows));
    for (int row = 0; row < rows; ++row) {
        SortEntry entry{model->index(row, sourceColumn).data(role), std::nullopt};
        // A collation key does the costly part of a locale comparison once per text. Values of
        // other types get no key, and lessThan() then compares the values themselves.
        if (localeAware && entry.value.typeId() == QMetaType::QString)
            entry.key = collator.sortKey(entry.value.toString());
        m_sortCache.push_back(std::move(entry));
    }
    // The settings the entries were read under. A changed role or locale awareness makes
    // holdsSortCache() fail and leads to a refill. Case sensitivity is not recorded because it is
    // applied at each comparison.
    m_sortCacheColumn = sourceColumn;
    m_sortCacheRole = role;
    m_sortCacheLocaleAware = localeAware;
}

bool ExtSortFilterProxyModel::holdsSortCache(int sourceColumn) const
{
    return sourceColumn == m_sortCacheColumn && sortRole() == m_sortCacheRole
        && isSortLocaleAware() == m_sortCacheLocaleAware;
}

void ExtSortFilterProxyModel::dropSortCache() const
{
    // clear() alone would keep the vector's capacity, hence the shrink. The column of -1 marks the
    // cache as empty, since callers ask holdsSortCache() about columns from 0 up.
    m_sortCache.clear();
    m_sortCache.shrink_to_fit();
    m_sortCacheColumn = -1;
}

bool ExtSortFilterProxyModel::ensureSortCache(const QModelIndex &index) const
{
    const QAbstractItemModel *model = sourceModel();
    // The cache covers top-level rows of the source; lessThan() reads child rows directly.
    if (!model || index.model() != model || index.parent().isValid() || index.column() < 0)
        return false;
    if (holdsSortCache(index.column()))
        return true;
    // A sort the base class started by itself: every value is read once, here.
    fillSortCache(index.column());
    // The flag keeps several fills before the next event loop pass from queuing more than one
    // release. The call is bound to this object, so Qt discards it if the proxy is destroyed
    // first.
    if (!m_sortCacheDropQueued) {
        m_sortCacheDropQueued = true;
        auto *self = const_cast<ExtSortFilterProxyModel *>(this);
        QMetaObject::invokeMethod(
            self,
            [self] {
                self->m_sortCacheDropQueued = false;
                self->dropSortCache();
            },
            Qt::QueuedConnection);
    }
    return true;
}

const ExtSortFilterProxyModel::SortEntry *ExtSortFilterProxyModel::sortEntry(const QModelIndex &index) const
{
    // Null tells lessThan() to read the values itself. A returned pointer is valid until the cache
    // is next filled or dropped.
    if (index.model() != sourceModel() || index.parent().isValid() || index.column() != m_sortCacheColumn
        || index.row() < 0 || size_t(index.row()) >= m_sortCache.size())
        return nullptr;
    return &m_sortCache[size_t(index.row())];
}

bool ExtSortFilterProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (ensureSortCache(left)) {
        const SortEntry *a = sortEntry(left);
        const SortEntry *b = sortEntry(right);
        if (a && b) {
            // Both entries have keys only when both are texts and the sort is locale-aware; a
            // number beside a text goes through variantLessThan().
            if (a->key && b->key)
                return a->key->compare(*b->key) < 0;
            return variantLessThan(a->value, b->value, isSortLocaleAware(), sortCaseSensitivity());
        }
    }
    // An index without a model counts as an invalid value and so sorts first.
    const QVariant l = left.model() ? left.data(sortRole()) : QVariant();
    const QVariant r = right.model() ? right.data(sortRole()) : QVariant();
    return variantLessThan(l, r, isSortLocaleAware(), sortCaseSensitivity());
}

bool ExtSortFilterProxyModel::variantLessThan(const QVariant &left, const QVariant &right, bool localeAware,
                                              Qt::CaseSensitivity caseSensitivity)
{
    // The right side is checked first, so two invalid values are not less than each other in
    // either direction, as a sort requires. The null image and empty array checks below follow the
    // same order.
    if (!right.isValid())
        return false;
    if (!left.isValid())
        return true;
    const int lt = left.typeId();
    const int rt = right.typeId();

    // Numbers compare as numbers also across widths (an int column cell beside a 64-bit one).
    if (isNumber(left) && isNumber(right)) {
        if (isFloatingPoint(lt) || isFloatingPoint(rt))
            return left.toDouble() < right.toDouble();
        const bool leftUnsigned = isUnsignedIntegerVariant(left);
        const bool rightUnsigned = isUnsignedIntegerVariant(right);
        if (leftUnsigned && rightUnsigned)
            return left.toULongLong() < right.toULongLong();
        if (!leftUnsigned && !rightUnsigned)
            return left.toLongLong() < right.toLongLong();
        // One signed, one unsigned: a negative value is below every unsigned one.
        if (!leftUnsigned)
            return left.toLongLong() < 0 || left.toULongLong() < right.toULongLong();
        // Left is unsigned and right is signed here. Left 5 against right -1 gives false at the
        // first test; without it -1 would convert to the largest unsigned value and 5 would
        // wrongly count as less. Against 7 the result is 5 < 7, true.
        return right.toLongLong() >= 0 && left.toULongLong() < right.toULongLong();
    }

    // Comparing as text means that the number 10 goes before the text "9" in a plain comparison,
    // because "1" is below "9".
    if (lt != rt)
        return textLessThan(left.toString(), right.toString(), localeAware, caseSensitivity);

    switch (lt) {
    case QMetaType::QImage: {
        const QImage a = left.value<QImage>();
        const QImage b = right.value<QImage>();
        if (b.isNull())
            return false;
        if (a.isNull())
            return true;
        // Equal cache keys mean that both images share the same data, which saves walking through
        // the pixels.
        if (a.cacheKey() == b.cacheKey())
            return false;
        // The order of raw pixel bytes has no visual meaning, but it is repeatable and puts images
        // with the same bytes side by side.
        return bytesLessThan(a.constBits(), a.sizeInBytes(), b.constBits(), b.sizeInBytes());
    }
    case QMetaType::QByteArray: {
        const QByteArray a = left.toByteArray();
        const QByteArray b = right.toByteArray();
        if (b.isEmpty())
            return false;
        if (a.isEmpty())
            return true;
        return bytesLessThan(reinterpret_cast<const uchar *>(a.constData()), a.size(),
                             reinterpret_cast<const uchar *>(b.constData()), b.size());
    }
    case QMetaType::Bool:
        return !left.toBool() && right.toBool();
    case QMetaType::QDate:
        return left.toDate() < right.toDate();
    case QMetaType::QTime:
        return left.toTime() < right.toTime();
    case QMetaType::QDateTime:
        return left.toDateTime() < right.toDateTime();
    case QMetaType::QChar:
        return left.toChar() < right.toChar();
    default:
        return textLessThan(left.toString(), right.toString(), localeAware, caseSensitivity);
    }
}
