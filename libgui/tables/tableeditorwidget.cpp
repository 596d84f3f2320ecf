/*
 * Edits a table of texts with buttons to add, edit, remove and move rows. Cells have two kinds of
 * emptiness: no item at all, which value() reports as an invalid QVariant, and an item with empty
 * text; the delegate keeps them apart while editing and drawing. rowOrigins runs parallel to the
 * table rows and says which starting row each one came from, so every insert, removal or move has
 * to change both. Row signals are emitted after both have been changed.
 */
#include "libgui/tables/tableeditorwidget.h"

#include <QHBoxLayout>
#include <QItemSelection>
#include <QLineEdit>
#include <QVBoxLayout>

#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/itemviews/selectiongeometry.h"
#include "libgui/layout/layoututil.h"

TableEditorWidget::TableEditorWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    table = new ExtTableWidget();
    layout->addWidget(table, 0);
    // Replaces the NoEditTriggers that ExtTableWidget sets for itself.
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                           | QAbstractItemView::EditKeyPressed);
    auto *delegate = new TableEditorDelegate(table);
    table->setItemDelegate(delegate);
    // updateGui() uses all five buttons, which do not exist yet. The table has no cells here, so
    // neither signal can fire before they are made.
    connect(table, &QTableWidget::currentCellChanged, this, &TableEditorWidget::updateGui);
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TableEditorWidget::updateGui);
    // The view connects to commitData within setItemDelegate(), so its slot runs first and
    // rowEdited goes out once the new text is in the table.
    connect(delegate, &QAbstractItemDelegate::commitData, this, &TableEditorWidget::onRowDataChanged);

    auto *buttons = new QVBoxLayout();
    layout->addLayout(buttons, 0);
    const auto makeButton = [&](const char *iconName, quint32 tipId, void (TableEditorWidget::*slot)()) {
        auto *button = new QToolButton(this);
        button->setIcon(loadIcon(QString::fromLatin1(iconName)));
        button->setToolTip(upperCaseFirst(textForId(tipId)));
        connect(button, &QToolButton::clicked, this, slot);
        buttons->addWidget(button);
        return button;
    };
    addRowButton = makeButton("add", TableEditorAddTextId, &TableEditorWidget::onAddButtonClicked);
    editRowButton = makeButton("edit", TableEditorEditTextId, &TableEditorWidget::onEditButtonClicked);
    removeRowButton =
        makeButton("remove", TableEditorRemoveTextId, &TableEditorWidget::onRemoveButtonClicked);
    moveUpButton = makeButton("up", TableEditorUpTextId, &TableEditorWidget::onUpButtonClicked);
    moveDownButton = makeButton("down", TableEditorDownTextId, &TableEditorWidget::onDownButtonClicked);
    buttons->addStretch();
    updateGui();
}

TableEditorWidget::~TableEditorWidget()
{
    // The table outlives this part of the object while QWidget deletes the children, and
    // its selection changes must not reach the slots of a half-destroyed editor.
    disconnect(table, nullptr, this, nullptr);
    disconnect(table->selectionModel(), nullptr, this, nullptr);
    disconnect(table->itemDelegate(), nullptr, this, nullptr);
}

int TableEditorWidget::columnCount() const
{
    return table->columnCount();
}

void TableEditorWidget::setColumns(const QStringList &labels)
{
    table->setColumnCount(int(labels.size()));
    // Labels beyond the column count are ignored, so the count has to be set first.
    table->setHorizontalHeaderLabels(labels);
    updateGui();
}

int TableEditorWidget::rowCount() const
{
    return table->rowCount();
}

// Starts a new baseline: each row is its own origin from here on. For three rows rowOrigins is 0,
// 1, 2; removing the first gives 1, 2, and adding one gives 1, 2, -1.
void TableEditorWidget::setRowCount(int rows)
{
    rowOrigins.clear();
    for (int i = 0; i < rows; ++i)
        rowOrigins.append(i);
    table->setRowCount(rows);
    updateGui();
}

QVariant TableEditorWidget::value(int row, int column) const
{
    const QTableWidgetItem *it = table->item(row, column);
    // A missing item is not the same as empty text, which comes back as a valid empty string.
    if (!it)
        return QVariant();
    return QVariant(it->data(Qt::DisplayRole).toString());
}

void TableEditorWidget::setValue(int row, int column, const QVariant &value)
{
    if (value.isValid()) {
        auto *it = new QTableWidgetItem();
        it->setData(Qt::DisplayRole, value.toString());
        table->setItem(row, column, it);
    } else {
        // takeItem() hands over ownership, so the item is deleted here; deleting null for an
        // already missing item does nothing.
        delete table->takeItem(row, column);
    }
}

void TableEditorWidget::resizeColumnsToContents()
{
    fitViewColumnsToContents(table);
}

void TableEditorWidget::updateGui()
{
    const int row = table->currentRow();
    addRowButton->setEnabled(true);
    editRowButton->setEnabled(row != -1);
    removeRowButton->setEnabled(row != -1);
    moveUpButton->setEnabled(row > 0);
    moveDownButton->setEnabled(row != -1 && row < table->rowCount() - 1);
}

void TableEditorWidget::onAddButtonClicked()
{
    const int index = table->rowCount();
    table->insertRow(index);
    // Each new cell gets an item, so it counts as empty text and not as a missing value.
    for (int c = 0; c < table->columnCount(); ++c)
        table->setItem(index, c, new QTableWidgetItem());
    // Marks a row that has no starting row.
    rowOrigins.append(-1);
    // currentColumn() is -1 while no cell is current, and column 0 is used then.
    table->setCurrentCell(index, qMax(0, table->currentColumn()));
    table->selectRow(index);
    updateGui();
    onEditButtonClicked();
    Q_EMIT rowInserted(index);
}

void TableEditorWidget::onEditButtonClicked()
{
    table->edit(table->currentIndex());
}

void TableEditorWidget::onRemoveButtonClicked()
{
    const int row = table->currentRow();
    if (row < 0)
        return;
    table->removeRow(row);
    rowOrigins.removeAt(row);
    // Signals raised during the removal can reach updateGui() before the row count has dropped, so
    // the buttons are worked out again here.
    updateGui();
    Q_EMIT rowRemoved(row);
}

void TableEditorWidget::onUpButtonClicked()
{
    moveCurrentRow(-1);
}

void TableEditorWidget::onDownButtonClicked()
{
    moveCurrentRow(1);
}

// Swaps the current row with its neighbour, step being -1 for up and 1 for down. Nothing happens
// without a current row or at the edge of the table.
void TableEditorWidget::moveCurrentRow(int step)
{
    const int row = table->currentRow();
    const int target = row + step;
    if (row < 0 || target < 0 || target >= table->rowCount())
        return;
    for (int c = 0; c < table->columnCount(); ++c) {
        // Both items are taken out before either is set, because setItem() deletes an item still
        // in the cell. A missing item comes back as null, and setting null leaves the cell without
        // an item, so missing values move along too.
        QTableWidgetItem *moving = table->takeItem(row, c);
        QTableWidgetItem *other = table->takeItem(target, c);
        table->setItem(target, c, moving);
        table->setItem(row, c, other);
    }
    rowOrigins.move(row, target);

    // The selection travels with the row.
    QItemSelectionModel *selection = table->selectionModel();
    const QItemSelection shifted = offsetSelection(selection->selection(), QPoint(0, step));
    selection->select(shifted, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves only the current cell and keeps the selection made just above.
    selection->setCurrentIndex(table->model()->index(target, qMax(0, table->currentColumn())),
                               QItemSelectionModel::NoUpdate);
    updateGui();
    Q_EMIT rowMoved(row, target);
}

void TableEditorWidget::onRowDataChanged()
{
    // Follows each commit of a cell editor, even when the delegate left the cell unchanged.
    Q_EMIT rowEdited(table->currentRow());
}

TableEditorDelegate::TableEditorDelegate(QTableWidget *table)
    : ExtItemDelegate(table),
      table(table)
{
}

void TableEditorDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                       const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        // Opening an editor on a missing cell and leaving it blank must not create an item, or the
        // missing value would turn into empty text.
        if (edit->text().isEmpty() && !table->item(index.row(), index.column()))
            return;
    }
    ExtItemDelegate::setModelData(editor, model, index);
}

void TableEditorDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    ExtItemDelegate::initStyleOption(option, index);
    // Cells with an item, even one with empty text, keep the normal look. Missing ones get
    // disabled colours and a placeholder text.
    if (table->item(index.row(), index.column()))
        return;
    const QPalette &palette = table->palette();
    option->palette.setBrush(QPalette::All, QPalette::Text,
                             palette.color(QPalette::Disabled, QPalette::Text));
    option->backgroundBrush = palette.brush(QPalette::Disabled, QPalette::Base);
    // The base class sets this flag only when the cell has display data; without it the
    // placeholder would not be drawn.
    option->features |= QStyleOptionViewItem::HasDisplay;
    option->text = upperCaseFirst(textForId(TableEditorEmptyCellTextId));
}
