#pragma once

#include <QList>

#include "app/model/modeldatatype.h"
#include "libgui/settings/settingeditorwidget.h"

class ModelDataTypeListWidget;

// The ordered columns of the file table under an indexed key, by the data types' script
// names; names are read in any letter case, and unknown ones are passed over.
class ColumnsSettingEditorWidget : public SettingEditorWidget
{
    Q_OBJECT
public:
    explicit ColumnsSettingEditorWidget(const QString &key, QWidget *parent = nullptr);

    void load() override;
    void store() override;
    QList<ModelDataType> selectedColumns() const;

    ModelDataTypeListWidget *listWidget;

Q_SIGNALS:
    void selectedColumnsChanged();
};
