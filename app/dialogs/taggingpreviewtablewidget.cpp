/*
 * Builds the group box around a tagging preview's table, with the choice of new or current values
 * and the highlight option above it, and makes the brush for changed cells. A click on a choice
 * only emits previewChanged; the owner then reads the buttons and refills the table.
 */
#include "app/dialogs/taggingpreviewtablewidget.h"

#include <QBrush>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/itemviews/extitemdelegate.h"
#include "libgui/tables/exttablewidget.h"

namespace {
constexpr int SectionSpacing = 14;
}

TaggingPreviewTableWidget::TaggingPreviewTableWidget(QWidget *parent)
    : QGroupBox(upperCaseFirst(textForId(TaggingPreviewTitleTextId)), parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *choices = new QHBoxLayout;
    showNewButton = new QRadioButton(upperCaseFirst(textForId(TaggingPreviewShowNewTextId)));
    // Radio buttons with the same parent exclude each other, so reading this one is enough to know
    // the choice.
    showNewButton->setChecked(true);
    showOldButton = new QRadioButton(upperCaseFirst(textForId(TaggingPreviewShowOldTextId)));
    highlightBox = new QCheckBox(upperCaseFirst(textForId(TaggingPreviewHighlightTextId)));
    highlightBox->setChecked(true);
    choices->addWidget(showNewButton);
    choices->addWidget(showOldButton);
    choices->addStretch();
    choices->addWidget(highlightBox);
    layout->addLayout(choices);
    layout->addSpacing(SectionSpacing);
    table = new ExtTableWidget;
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setItemDelegate(new ExtItemDelegate(table));
    layout->addWidget(table);

    // clicked is not sent for setChecked in code, and comes once per click, where toggled would
    // come from both radio buttons.
    connect(showNewButton, &QRadioButton::clicked, this, &TaggingPreviewTableWidget::previewChanged);
    connect(showOldButton, &QRadioButton::clicked, this, &TaggingPreviewTableWidget::previewChanged);
    connect(highlightBox, &QCheckBox::clicked, this, &TaggingPreviewTableWidget::previewChanged);
}

QBrush modifiedCellBrush()
{
    const QColor color = QColor::fromString(SettingsStore::value(QStringLiteral("colors/modified")));
    // A setting that is no colour gives an empty brush, which paints nothing.
    return color.isValid() ? QBrush(color) : QBrush();
}
