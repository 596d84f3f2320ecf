/*
 * Shows a DataTypeModel as a tree and turns what is picked there into a list of data types or an
 * UpdateSet, and back. setDataTypes() sets a new model first, because the combo boxes and the
 * expanded groups belong to the model the view holds. A click on a check box arrives in
 * onItemChanged(), which passes the state down with setItemChecked() and up with
 * updateAncestorStates(). Those changes raise the model's signal again, so m_guard marks the time
 * in which it is ignored. Merge modes live only in the combo boxes, which toUpdateSet() reads and
 * setUpdateSet() sets.
 */
#include "app/dialogs/modeldatatypetreeview.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStandardItem>

#include "app/identification/updateset.h"
#include "app/model/datatypemodel.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/combos/extcombobox.h"
#include "libgui/layout/layoututil.h"

namespace {

// A row without a DataTypeRole value is treated as a group by the methods below.
bool isDataTypeRow(const QStandardItem *item)
{
    return item && item->data(DataTypeModel::DataTypeRole).isValid();
}

void makeCheckable(QStandardItem *item)
{
    for (int row = 0; row < item->rowCount(); ++row) {
        if (QStandardItem *child = item->child(row, 0)) {
            child->setCheckable(true);
            makeCheckable(child);
        }
    }
}

void collectChecked(const QStandardItem *item, QList<ModelDataType> &result)
{
    for (int row = 0; row < item->rowCount(); ++row) {
        const QStandardItem *child = item->child(row, 0);
        if (!child)
            continue;
        if (isDataTypeRow(child) && child->checkState() == Qt::Checked)
            result.append(child->data(DataTypeModel::DataTypeRole).value<ModelDataType>());
        // Descends whatever the state of the row: a partly checked group is not Qt::Checked itself
        // but holds checked data types.
        collectChecked(child, result);
    }
}

} // namespace

// Both options are copied, so a variable the caller changes later has no effect on this view.
ModelDataTypeTreeView::ModelDataTypeTreeView(const int &viewOptions, const int &modelOptions, QWidget *parent)
    : QTreeView(parent),
      m_viewOptions(viewOptions),
      m_modelOptions(modelOptions)
{
    setHeaderHidden(true);
    setUniformRowHeights(true);
}

ModelDataTypeTreeView::~ModelDataTypeTreeView() = default;

void ModelDataTypeTreeView::setDataTypes(const QList<ModelDataType> &types)
{
    auto *model = new DataTypeModel(types, DataTypeModel::Options(m_modelOptions), this);
    // Done before itemChanged is connected, so onItemChanged() does not see these changes.
    if (m_viewOptions & Checkable)
        makeCheckable(model->invisibleRootItem());
    DataTypeModel *previous = m_model;
    m_model = model;
    setModel(model);
    if (m_viewOptions & MergeModeBoxes)
        addComboBoxes(model->invisibleRootItem());
    // The view is the parent of its models, so an old one would stay as long as the view. It goes
    // only now that the view and m_model use the new one.
    delete previous;

    expandGroups(model->invisibleRootItem());
    fitViewColumnsToContents(this);

    if (m_viewOptions & Checkable) {
        connect(model, &QStandardItemModel::itemChanged, this, &ModelDataTypeTreeView::onItemChanged);
    } else {
        // setModel() brought a new selection model, so this connection has to follow it. The
        // target is the signal without arguments, which hides QTreeView's slot of the same name.
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &ModelDataTypeTreeView::selectionChanged);
    }
    Q_EMIT selectionChanged();
}

// Opens groups only and stops at data-type rows, so whatever lies below those stays closed.
void ModelDataTypeTreeView::expandGroups(QStandardItem *parent)
{
    for (int row = 0; row < parent->rowCount(); ++row) {
        QStandardItem *child = parent->child(row, 0);
        if (!child || isDataTypeRow(child))
            continue;
        expand(child->index());
        expandGroups(child);
    }
}

QList<ModelDataType> ModelDataTypeTreeView::selectedDataTypes() const
{
    QList<ModelDataType> result;
    if (!m_model)
        return result;
    if (m_viewOptions & Checkable) {
        collectChecked(m_model->invisibleRootItem(), result);
    } else {
        // The data type is stored in column 0, while the current cell may be the filler beside it.
        // With no current row, or a group as the current one, the value is invalid and the list
        // stays empty.
        const QModelIndex current = currentIndex().siblingAtColumn(0);
        const QVariant value = current.data(DataTypeModel::DataTypeRole);
        if (value.isValid())
            result.append(value.value<ModelDataType>());
    }
    return result;
}

// Changes the item and everything below it, but no group above. Callers raise m_guard first,
// because a changed check state makes the model emit itemChanged.
void ModelDataTypeTreeView::setItemChecked(QStandardItem *item, bool checked)
{
    if (item->flags() & Qt::ItemIsUserCheckable) {
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        if (isDataTypeRow(item)) {
            if (!checked)
                collapse(item->index());
            // Only the box is hidden, not its holder, so comboBoxOf() still finds it with its
            // chosen mode.
            if (ExtComboBox *box = comboBoxOf(item->index()))
                box->setVisible(checked);
        }
    }
    for (int row = 0; row < item->rowCount(); ++row) {
        if (QStandardItem *child = item->child(row, 0))
            setItemChecked(child, checked);
    }
}

void ModelDataTypeTreeView::setAllChecked(bool checked)
{
    if (!(m_viewOptions & Checkable) || !m_model)
        return;
    {
        // The blocker silences this view, not its model; the model's signals are what m_guard is
        // for. It ends with the block, so the selectionChanged() after it gets out.
        const QSignalBlocker blocker(this);
        const bool guard = m_guard;
        m_guard = true;
        QStandardItem *root = m_model->invisibleRootItem();
        for (int row = 0; row < root->rowCount(); ++row) {
            if (QStandardItem *child = root->child(row, 0))
                setItemChecked(child, checked);
        }
        m_guard = guard;
    }
    Q_EMIT selectionChanged();
}

void ModelDataTypeTreeView::addComboBoxes(QStandardItem *parent)
{
    // Room for the box in column 1 and a free column after it.
    for (int row = 0; row < parent->rowCount(); ++row) {
        // Missing cells get an item that is enabled but not selectable. Group rows keep it so;
        // data-type rows are made selectable in all columns further down.
        for (int column = 1; column < 3; ++column) {
            if (parent->child(row, column))
                continue;
            auto *filler = new QStandardItem;
            filler->setFlags(Qt::ItemIsEnabled);
            parent->setChild(row, column, filler);
        }
    }
    for (int row = 0; row < parent->rowCount(); ++row) {
        QStandardItem *child = parent->child(row, 0);
        if (!child)
            continue;
        if (!isDataTypeRow(child)) {
            addComboBoxes(child);
            continue;
        }
        for (int column = 0; column < parent->columnCount(); ++column) {
            if (QStandardItem *cell = parent->child(row, column))
                cell->setSelectable(true);
        }
        const ModelDataType type = child->data(DataTypeModel::DataTypeRole).value<ModelDataType>();
        const bool artwork = type.category == ModelDataType::CategoryTagItem && type.id == 16;
        auto *box = new ExtComboBox;
        // The number of an entry is its merge mode, not its position: mode 3 is at index 1 in an
        // ordinary box and at index 2 in an artwork box. The starting index 1 for artwork means
        // mode 2, and index 0 for the others means mode 1.
        box->addItem(upperCaseFirst(textForId(MergeReplaceTextId)), 1);
        if (artwork)
            box->addItem(upperCaseFirst(textForId(MergeLargerImagesTextId)), 2);
        box->addItem(upperCaseFirst(textForId(MergeKeepExistingTextId)), 3);
        if (artwork)
            box->addItem(upperCaseFirst(textForId(MergeAddImagesTextId)), 4);
        // A transparent style sheet here drew the box black on some platforms: the style draws it.
        box->setCurrentIndex(artwork ? 1 : 0);
        auto *holder = new QWidget;
        holder->setLayout(wrapInLayout(box));
        // Fixed before the box is ever hidden, so the holder keeps its height when
        // setItemChecked() hides it.
        holder->setFixedHeight(holder->sizeHint().height());
        setIndexWidget(m_model->indexFromItem(child).siblingAtColumn(1), holder);
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &ModelDataTypeTreeView::selectionChanged);
    }
}

// Takes an index from any column of the row. The view knows the holder only, so the box is fetched
// from the holder's layout.
ExtComboBox *ModelDataTypeTreeView::comboBoxOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    QWidget *holder = indexWidget(index.siblingAtColumn(1));
    if (!holder || !holder->layout() || holder->layout()->count() == 0)
        return nullptr;
    return qobject_cast<ExtComboBox *>(holder->layout()->itemAt(0)->widget());
}

void ModelDataTypeTreeView::onItemChanged(QStandardItem *item)
{
    if (m_guard || !(item->flags() & Qt::ItemIsUserCheckable))
        return;
    m_guard = true;
    setItemChecked(item, item->checkState() == Qt::Checked);
    updateAncestorStates(item);
    m_guard = false;
    Q_EMIT selectionChanged();
}

void ModelDataTypeTreeView::updateAncestorStates(QStandardItem *item)
{
    // Goes from the nearest group upwards, so each group reads states already updated below it.
    // The loop ends after a top-level item, whose parent() is null.
    for (QStandardItem *ancestor = item->parent(); ancestor; ancestor = ancestor->parent()) {
        if (!ancestor->hasChildren() || !(ancestor->flags() & Qt::ItemIsUserCheckable))
            continue;
        // The first row sets the expected state, and one row that differs makes it partial:
        // checked, checked, unchecked ends as partly checked at the third row.
        Qt::CheckState state = ancestor->child(0, 0)->checkState();
        for (int row = 1; row < ancestor->rowCount(); ++row) {
            if (ancestor->child(row, 0)->checkState() != state) {
                state = Qt::PartiallyChecked;
                break;
            }
        }
        ancestor->setCheckState(state);
    }
}

void ModelDataTypeTreeView::setUpdateSet(const UpdateSet &set)
{
    const bool checkable = m_viewOptions & Checkable;
    // The default set stands for all data types. A view without check boxes keeps its current row.
    if (set.id == UpdateSet::DefaultSetId) {
        if (checkable && m_model)
            setAllChecked(true);
        return;
    }
    if (!m_model)
        return;
    if (checkable)
        setAllChecked(false);
    for (auto it = set.dataTypes.cbegin(); it != set.dataTypes.cend(); ++it) {
        const QModelIndex index = m_model->indexOf(it.key());
        if (!index.isValid())
            continue;
        if (checkable) {
            m_guard = true;
            QStandardItem *item = m_model->itemFromIndex(index);
            setItemChecked(item, true);
            // The groups show that part of them is chosen.
            updateAncestorStates(item);
            m_guard = false;
        } else {
            setCurrentIndex(index);
        }
        if (m_viewOptions & MergeModeBoxes) {
            if (ExtComboBox *box = comboBoxOf(index)) {
                // Looked up by mode, not position. A mode the box does not offer, such as 2 or 4
                // outside artwork, leaves its choice as it was.
                const int entry = box->findData(it.value(), Qt::UserRole);
                if (entry >= 0)
                    box->setCurrentIndex(entry);
                Q_EMIT selectionChanged();
            }
        }
        if (!checkable)
            break;
    }
}

UpdateSet ModelDataTypeTreeView::toUpdateSet() const
{
    UpdateSet set;
    set.id = UpdateSet::UnstoredSetId;
    for (const ModelDataType &type : selectedDataTypes()) {
        // Stays 0 when the type has no box; the boxes themselves hold 1 to 4.
        int value = 0;
        if ((m_viewOptions & MergeModeBoxes) && m_model) {
            if (ExtComboBox *box = comboBoxOf(m_model->indexOf(type)))
                value = box->currentData(Qt::UserRole).toInt();
        }
        set.dataTypes.insert(type, value);
    }
    return set;
}
