#pragma once

#include <QGroupBox>

class ExtTableWidget;
class QCheckBox;
class QRadioButton;

enum TaggingPreviewTextId : quint32 {
    TaggingPreviewTitleTextId = 473477883u,
    TaggingPreviewShowNewTextId = 3421051512u,
    TaggingPreviewShowOldTextId = 18501604u,
    TaggingPreviewHighlightTextId = 3522574203u,
    TaggingPreviewUpdateSetTextId = 483008198u,
    TaggingPreviewFileColumnTextId = 772835859u,
    TaggingPreviewArtworkModeTextId = 4083581668u,
};

// The table of a tagging preview with its choices: changed cells show the new or the current
// value, highlighted in the modified colour or not. Its owner fills the table.
class TaggingPreviewTableWidget : public QGroupBox
{
    Q_OBJECT
public:
    explicit TaggingPreviewTableWidget(QWidget *parent = nullptr);

    QRadioButton *showNewButton;
    QRadioButton *showOldButton;
    QCheckBox *highlightBox;
    ExtTableWidget *table;

Q_SIGNALS:
    // A choice was clicked.
    void previewChanged();
};

// The solid brush of setting "colors/modified".
class QBrush;
QBrush modifiedCellBrush();
