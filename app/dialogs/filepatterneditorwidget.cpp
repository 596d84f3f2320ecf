/*
 * Sets up the combined pattern editor with an audio file icon and its first row.
 */
#include "app/dialogs/filepatterneditorwidget.h"

#include "libgui/icons/icons.h"

FilePatternEditorWidget::FilePatternEditorWidget(QWidget *parent)
    : CombinedPatternEditorWidget(false, parent)
{
    setIcon(loadIcon(QStringLiteral("audioFile")));
    addRow();
}

FilePatternEditorWidget::~FilePatternEditorWidget() = default;
