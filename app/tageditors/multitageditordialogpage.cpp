/*
 * Wraps one multi tag editor as a dialog page and puts off the costly part: the constructor only
 * makes an empty editor widget and keeps the selection, and the first initialize() builds and
 * loads the category's editors.
 */
#include "app/tageditors/multitageditordialogpage.h"

#include <QVBoxLayout>

#include "app/tageditors/multitageditorwidget.h"

MultiTagEditorDialogPage::MultiTagEditorDialogPage(const AudioFileSelection &selection, int category,
                                                   QWidget *parent)
    : CommonDialogPage(parent),
      selection(selection),
      category(category)
{
    multiTagEditor = new MultiTagEditorWidget;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(multiTagEditor);
}

bool MultiTagEditorDialogPage::isInitialized()
{
    return initialized;
}

void MultiTagEditorDialogPage::initialize()
{
    if (initialized)
        return;
    // The editors must exist before the selection is set, since setSelection() reaches only those
    // already added.
    multiTagEditor->addCategory(category);
    multiTagEditor->setSelection(selection);
    initialized = true;
}

bool MultiTagEditorDialogPage::usesOwnFrame()
{
    return true;
}
