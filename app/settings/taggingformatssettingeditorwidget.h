#pragma once

#include <QList>
#include <QPoint>

#include "libgui/settings/settingeditorwidget.h"

class ExtTableWidget;
class QTableWidgetItem;

// Which tag types each file type writes, keeps untouched or removes on saving: one row per
// file type, one column per tag type, a click (or Space or F2 on the current cell) steps a
// cell Write, Keep, Remove. Only the cells that differ from the file types' defaults are
// stored.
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

    bool eventFilter(QObject *watched, QEvent *event) override;

    ExtTableWidget *table;
    QList<int> fileTypes;
    QList<int> tagTypes;

private Q_SLOTS:
    void onItemClicked(QTableWidgetItem *item);

private:
    void setupTable();
    // Column x, row y; x is -1 for none.
    QPoint nextEnabledCell(const QPoint &from, int key) const;
    void fitColumnsToViewport();

    // The widths fitted to the labels when the table was made.
    QList<int> m_fittedWidths;
};
