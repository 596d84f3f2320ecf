/*
 * Shows a tree model in a combo box and translates between its current row and a data type or
 * script key. Rows are addressed by model index throughout, because in a tree a row number means
 * something only together with its parent. A row picked by the user passes through
 * onItemActivated(), which clears the choice if the row has no key.
 */
#include "app/dialogs/modeldatatypecombobox.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>

#include "app/model/datatypemodel.h"
#include "libcore/platform/platformidentity.h"
#include "libgui/layout/layoututil.h"

ModelDataTypeComboBox::ModelDataTypeComboBox(const QList<ModelDataType> &types, const int &options,
                                             QWidget *parent)
    : ExtComboBox(parent),
      m_model(new DataTypeModel(types, DataTypeModel::Options(options), this))
{
    setModel(m_model);
    setMaxVisibleItems(20);
    // This style property asks for a list popup instead of a menu-like one, for which Qt ignores
    // the limit on visible items.
    if (platformId() == 1)
        setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    // setModel() makes the first enabled row current; -1 returns the box to no choice.
    setCurrentIndex(-1);

    auto *view = new QTreeView(this);
    view->setHeaderHidden(true);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setView(view);
    // The tree is expanded before it is measured, so that rows inside groups count towards the
    // column width. The scroll bar's width is added so that it does not cover the text.
    view->expandAll();
    fitViewColumnsToContents(view);
    view->setMinimumWidth(view->header()->length() + view->verticalScrollBar()->sizeHint().width());
    setCurrentIndex(-1);

    // Groups collapsed by the user are open again the next time the popup shows.
    connect(this, &ExtComboBox::popupShown, view, &QTreeView::expandAll);
    connect(this, qOverload<int>(&QComboBox::activated), this, &ModelDataTypeComboBox::onItemActivated);
}

ModelDataTypeComboBox::~ModelDataTypeComboBox() = default;

QSize ModelDataTypeComboBox::sizeHint() const
{
    const QSize hint = QComboBox::sizeHint();
    // The closed box is at least as wide as its tree: a hint of 120 with a view minimum of 260
    // gives 260.
    return QSize(qMax(hint.width(), view()->minimumWidth()), hint.height());
}

ModelDataType ModelDataTypeComboBox::currentDataType() const
{
    const QVariant value = currentModelIndex(this).data(DataTypeModel::DataTypeRole);
    return value.isValid() ? value.value<ModelDataType>() : ModelDataType();
}

void ModelDataTypeComboBox::setCurrentDataType(const ModelDataType &type)
{
    setCurrentModelIndex(this, m_model->indexOf(type));
}

QString ModelDataTypeComboBox::currentKey() const
{
    return currentModelIndex(this).data(DataTypeModel::KeyRole).toString();
}

void ModelDataTypeComboBox::setCurrentKey(const QString &key)
{
    setCurrentModelIndex(this, m_model->indexOfKey(key));
}

void ModelDataTypeComboBox::onItemActivated()
{
    // A group or the entry without data type chooses nothing.
    const QModelIndex index = currentModelIndex(this);
    if (index.isValid() && index.data(DataTypeModel::KeyRole).toString().isEmpty())
        setCurrentModelIndex(this, QModelIndex());
}
