/*
 * Lets the user put together an ordered list of data types with buttons to add, remove and move
 * them. The order is held twice, in m_list and in the rows of the list widget, and row i of one
 * must stand for entry i of the other, so every change is made to both. Handlers work on the
 * selected block of rows, then restore or refresh the selection state and emit
 * selectedDataTypesChanged(). updateGui() derives the button states from the selection alone.
 */
#include "app/dialogs/modeldatatypelistwidget.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/dialogs/modeldatatypetreeview.h"
#include "libgui/icons/icons.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/dialogs/commondialog.h"
#include "libgui/itemviews/selectiongeometry.h"
#include "libgui/tables/tableeditorwidget.h"

namespace {

// The dialog of the add button, with the tree as its content.
class AddDataTypesDialog : public CommonDialog
{
public:
    AddDataTypesDialog(QWidget *parent, QWidget *content)
        : CommonDialog(parent)
    {
        setWindowIcon(loadIcon(QStringLiteral("add")));
        setWindowTitle(upperCaseFirst(textForId(AddDataTypesTitleTextId)));
        setContentWidget(content);
    }
};

QToolButton *makeButton(QWidget *parent, const char *icon, quint32 toolTip)
{
    auto *button = new QToolButton(parent);
    button->setIcon(loadIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(defaultIconSize(), defaultIconSize()));
    button->setToolTip(upperCaseFirst(textForId(toolTip)));
    return button;
}

} // namespace

ModelDataTypeListWidget::ModelDataTypeListWidget(QWidget *parent)
    : QWidget(parent),
      m_listWidget(new QListWidget(this)),
      m_addButton(makeButton(this, "add", TableEditorAddTextId)),
      m_removeButton(makeButton(this, "remove", TableEditorRemoveTextId)),
      m_upButton(makeButton(this, "up", TableEditorUpTextId)),
      m_downButton(makeButton(this, "down", TableEditorDownTextId))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Contiguous selection makes the selected rows one block, so the top and bottom of its
    // bounding rectangle name exactly those rows. Removing and moving rely on this.
    m_listWidget->setSelectionMode(QAbstractItemView::ContiguousSelection);
    connect(m_listWidget, &QListWidget::currentRowChanged, this, &ModelDataTypeListWidget::updateGui);
    connect(m_listWidget->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ModelDataTypeListWidget::updateGui);
    layout->addWidget(m_listWidget);
    auto *buttons = new QVBoxLayout;
    buttons->setAlignment(Qt::AlignTop);
    for (QToolButton *button : {m_addButton, m_removeButton, m_upButton, m_downButton})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    connect(m_addButton, &QToolButton::clicked, this, &ModelDataTypeListWidget::onAddButtonClicked);
    connect(m_removeButton, &QToolButton::clicked, this, &ModelDataTypeListWidget::onRemoveButtonClicked);
    connect(m_upButton, &QToolButton::clicked, this, &ModelDataTypeListWidget::onUpButtonClicked);
    connect(m_downButton, &QToolButton::clicked, this, &ModelDataTypeListWidget::onDownButtonClicked);
    updateGui();
}

ModelDataTypeListWidget::~ModelDataTypeListWidget() = default;

// Replaces the whole list and emits the signal even if the new list equals the old one.
void ModelDataTypeListWidget::setDataTypes(const QList<ModelDataType> &types)
{
    m_list = types;
    m_listWidget->clear();
    for (const ModelDataType &type : types)
        m_listWidget->addItem(upperCaseFirst(dataTypeDisplayName(type)));
    // Adding rows can change which row is last without changing the selection, so the buttons are
    // refreshed explicitly.
    updateGui();
    Q_EMIT selectedDataTypesChanged();
}

void ModelDataTypeListWidget::updateGui()
{
    // With rows 1 to 2 of 5 selected, up is enabled (1 > 0) and so is down (2 < 4). Without a
    // selection the rectangle is invalid and just the add button stays enabled.
    const QRect rect = selectionBoundingRect(m_listWidget->selectionModel()->selection());
    const bool selected = rect.isValid();
    m_removeButton->setEnabled(selected);
    m_upButton->setEnabled(selected && rect.top() > 0);
    m_downButton->setEnabled(selected && rect.bottom() < m_listWidget->count() - 1);
    m_addButton->setEnabled(true);
}

// Selects rows first to last, both of which must exist, and makes the last one current.
void ModelDataTypeListWidget::selectBlock(int first, int last)
{
    QItemSelectionModel *selection = m_listWidget->selectionModel();
    const QItemSelection block(m_listWidget->model()->index(first, 0), m_listWidget->model()->index(last, 0));
    selection->select(block, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current row without touching the selection, which would otherwise shrink
    // to that single row.
    selection->setCurrentIndex(m_listWidget->model()->index(last, 0), QItemSelectionModel::NoUpdate);
}

void ModelDataTypeListWidget::onAddButtonClicked()
{
    // Types already in the list are left out of the offer, so they cannot be added a second time.
    QList<ModelDataType> offered;
    for (const ModelDataType &type : std::as_const(m_available)) {
        if (!m_list.contains(type))
            offered.append(type);
    }
    auto *view = new ModelDataTypeTreeView(ModelDataTypeTreeView::Checkable, m_modelOptions);
    view->setMinimumSize(500, 500);
    view->setDataTypes(offered);
    auto *dialog = new AddDataTypesDialog(this, view);
    const int result = dialog->exec();
    // The choice is copied out before the dialog is deleted, because the view is the dialog's
    // content.
    const QList<ModelDataType> chosen = view->selectedDataTypes();
    delete dialog;
    // Cancelling, or accepting with nothing chosen, changes nothing and emits nothing.
    if (result != QDialog::Accepted || chosen.isEmpty())
        return;
    // The old size is the row of the first new entry: 3 entries plus 2 chosen ones select rows 3
    // to 4.
    const int first = int(m_list.size());
    for (const ModelDataType &type : chosen) {
        m_list.append(type);
        m_listWidget->addItem(upperCaseFirst(dataTypeDisplayName(type)));
    }
    selectBlock(first, int(m_list.size()) - 1);
    updateGui();
    Q_EMIT selectedDataTypesChanged();
}

void ModelDataTypeListWidget::onRemoveButtonClicked()
{
    const QRect rect = selectionBoundingRect(m_listWidget->selectionModel()->selection());
    if (!rect.isValid())
        return;
    // Going from the bottom up keeps the numbers of the rows still to be removed valid. The
    // rectangle was taken beforehand, as the selection changes while rows disappear.
    for (int row = rect.bottom(); row >= rect.top(); --row) {
        m_list.removeAt(row);
        // takeItem() hands the item over to the caller, who has to delete it.
        delete m_listWidget->takeItem(row);
    }
    updateGui();
    Q_EMIT selectedDataTypesChanged();
}

// Swaps the entries and the shown texts, while the list items themselves stay in place. The
// selection therefore does not follow the move, and the callers set it anew with selectBlock().
void ModelDataTypeListWidget::swapRows(int a, int b)
{
    m_list.swapItemsAt(a, b);
    const QString text = m_listWidget->item(a)->text();
    m_listWidget->item(a)->setText(m_listWidget->item(b)->text());
    m_listWidget->item(b)->setText(text);
}

void ModelDataTypeListWidget::onUpButtonClicked()
{
    const QRect rect = selectionBoundingRect(m_listWidget->selectionModel()->selection());
    if (!rect.isValid() || rect.top() <= 0)
        return;
    // Top down, the row above the block sinks through it to its end. Moving C and D up in A B C D
    // gives A C B D, then A C D B, and the block now covers rows 1 to 2.
    for (int row = rect.top(); row <= rect.bottom(); ++row)
        swapRows(row, row - 1);
    // The changed selection triggers updateGui() through its signal, so it needs no call here.
    selectBlock(rect.top() - 1, rect.bottom() - 1);
    Q_EMIT selectedDataTypesChanged();
}

void ModelDataTypeListWidget::onDownButtonClicked()
{
    const QRect rect = selectionBoundingRect(m_listWidget->selectionModel()->selection());
    if (!rect.isValid() || rect.bottom() >= m_listWidget->count() - 1)
        return;
    // Here the order must be bottom up. Moving A and B down in A B C gives A C B, then C A B;
    // starting at the top would carry A past B and end as B C A.
    for (int row = rect.bottom(); row >= rect.top(); --row)
        swapRows(row, row + 1);
    selectBlock(rect.top() + 1, rect.bottom() + 1);
    Q_EMIT selectedDataTypesChanged();
}
