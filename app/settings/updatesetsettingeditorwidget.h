#pragma once

#include <QList>

#include "app/model/modeldatatype.h"
#include "libgui/settings/settingeditorwidget.h"

class UpdateSetSelectorWidget;

// Binds an update set selector to a setting that names a stored set or holds a custom one.
class UpdateSetSettingEditorWidget : public SettingEditorWidget
{
    Q_OBJECT
public:
    UpdateSetSettingEditorWidget(const QString &key, int viewOptions, int modelOptions,
                                 QWidget *parent = nullptr);

    // The data types of the custom choice, all unchecked until load.
    void setDataTypes(const QList<ModelDataType> &dataTypes);

    void load() override;
    void store() override;

    UpdateSetSelectorWidget *selector() const { return m_selector; }

private:
    UpdateSetSelectorWidget *m_selector;
};
