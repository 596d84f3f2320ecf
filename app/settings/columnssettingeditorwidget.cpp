/*
 * Edits an ordered list of columns through a ModelDataTypeListWidget, which holds the only copy of
 * the selection. load() turns stored script names into data types and store() turns them back,
 * while changes in the list widget are passed on as signals.
 */
#include "app/settings/columnssettingeditorwidget.h"

#include <QVBoxLayout>

#include "app/dialogs/modeldatatypelistwidget.h"
#include "app/tagscript/scriptvariables.h"
#include "libcore/settings/settingsstore.h"
#include "libgui/layout/layoututil.h"

namespace {
// Non-textual tag items (artwork) may be columns too.
constexpr int ColumnModelOptions = 4;
} // namespace

ColumnsSettingEditorWidget::ColumnsSettingEditorWidget(const QString &key, QWidget *parent)
    : SettingEditorWidget(key, parent)
{
    listWidget = new ModelDataTypeListWidget(this);
    listWidget->setAvailableDataTypes(allDataTypes());
    listWidget->setModelOptions(ColumnModelOptions);
    setLayout(wrapInLayout(listWidget));
    // One change in the list is passed on twice: first as selectedColumnsChanged, then as the
    // valueChanged that all setting editors have.
    connect(listWidget, &ModelDataTypeListWidget::selectedDataTypesChanged, this,
            &ColumnsSettingEditorWidget::selectedColumnsChanged);
    connect(listWidget, &ModelDataTypeListWidget::selectedDataTypesChanged, this,
            &SettingEditorWidget::valueChanged);
}

void ColumnsSettingEditorWidget::load()
{
    QList<ModelDataType> columns;
    const int count = SettingsStore::count(key());
    for (int i = 0; i < count; ++i) {
        const ModelDataType type = variableNames().value(SettingsStore::value(key(), i).trimmed().toLower());
        // A name skipped here is missing from the list, so the next store() drops it from the
        // setting as well.
        if (type.category != ModelDataType::CategoryNone)
            columns.append(type);
    }
    listWidget->setDataTypes(columns);
}

void ColumnsSettingEditorWidget::store()
{
    // Without this, saving two columns over five would leave the old entries 2 to 4 behind.
    SettingsStore::remove(key());
    int index = 0;
    for (const ModelDataType &type : listWidget->dataTypes()) {
        const QString name = dataTypeNames().value(type);
        // The index advances only for names that are written, so entries stay contiguous: if the
        // second of three types has no name, the others get 0 and 1.
        if (!name.isEmpty())
            SettingsStore::setValue(key(), name, index++);
    }
}

QList<ModelDataType> ColumnsSettingEditorWidget::selectedColumns() const
{
    return listWidget->dataTypes();
}
