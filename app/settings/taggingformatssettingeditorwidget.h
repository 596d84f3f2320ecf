#pragma once

#include <QList>

#include "libgui/settings/settingeditorwidget.h"

class ExtTableWidget;
class QTableWidgetItem;

// Which tag types each file type writes, keeps untouched or removes on saving: one row per
// file type, one column per tag type, a click steps a cell Write, Keep, Remove. Only the
// cells that differ from the file types' defaults are stored.
class TaggingFormatsSettingEditorWidget : public SettingEditorWidget
{
    Q_OBJECT
public:
    explicit TaggingFormatsSettingEditorWidget(const QString &key, QWidget *parent = nullptr);

    void load() override;
    void store() override;

    // Keep for a missing or greyed cell.
    static int cellMode(const QTableWidgetItem *item);
    // Does nothing to a missing or greyed cell.
    static void setCellMode(QTableWidgetItem *item, int mode);
    QTableWidgetItem *cell(int fileType, int tagType) const;

    ExtTableWidget *table;
    QList<int> fileTypes;
    QList<int> tagTypes;

private Q_SLOTS:
    void onItemClicked(QTableWidgetItem *item);

private:
    void setupTable();
};
