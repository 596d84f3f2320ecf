/*
 * Passes the loading and storing of one setting on to a selector widget and reports the selector's
 * changes as its own valueChanged.
 */
#include "app/settings/updatesetsettingeditorwidget.h"

#include <QVBoxLayout>

#include "app/settings/updatesetselectorwidget.h"
#include "libgui/layout/layoututil.h"

UpdateSetSettingEditorWidget::UpdateSetSettingEditorWidget(const QString &key, int viewOptions,
                                                           int modelOptions, QWidget *parent)
    : SettingEditorWidget(key, parent),
      m_selector(new UpdateSetSelectorWidget(viewOptions, modelOptions))
{
    setLayout(wrapInLayout(m_selector));
    connect(m_selector, &UpdateSetSelectorWidget::selectionChanged, this, &SettingEditorWidget::valueChanged);
}

void UpdateSetSettingEditorWidget::setDataTypes(const QList<ModelDataType> &dataTypes)
{
    m_selector->setDataTypes(dataTypes);
    // Clears the checks, including those of a setting already loaded, so the data types must be
    // set before load.
    m_selector->onUnselectAllButtonClicked();
}

void UpdateSetSettingEditorWidget::load()
{
    m_selector->loadSetting(key());
}

void UpdateSetSettingEditorWidget::store()
{
    m_selector->storeSetting(key());
}
