/*
 * Forwards calls from code that knows only QWidget to the tag editor classes. Editors are handed
 * out as plain widgets and cast back on each later call, so callers need no editor headers. An
 * in-place editor is created first, then given its cells, and finally asked to write its changes
 * into an operation.
 */
#include "app/shell/tageditorrouting.h"

#include <QObject>
#include <QtGlobal>

#include "app/tageditors/tageditorregistration.h"
#include "app/tageditors/multitageditordialog.h"
#include "app/tageditors/singletageditordialog.h"
#include "app/tageditors/tageditorwidget.h"
#include "app/tageditors/tageditorwidgeteventfilter.h"

namespace TagEditorRouting {

// Registers the editors before the filter is switched on, so the filter does not run without them.
void installEventFilter()
{
    registerTagEditors();
    TagEditorWidgetEventFilter::instance()->setEnabled(true);
}

bool hasEditor(int itemType, int mode)
{
    return TagEditorWidget::hasEditor(itemType, mode);
}

bool isMultiValueItemType(int itemType)
{
    return TagEditorWidget::isMultiValueItemType(itemType);
}

QWidget *createInPlaceEditor(int itemType, QWidget *parent, QObject *receiver)
{
    TagEditorWidget *editor = TagEditorWidget::createEditor(itemType, TagEditorWidget::InlineMode, parent);
    // The receiver is a bare QObject, so its slots are found by name at run time. Queued delivery
    // lets the editor finish its own event handling before the receiver reacts.
    if (editor && receiver) {
        QObject::connect(editor, SIGNAL(editingFinished(TagEditorWidget *)), receiver,
                         SLOT(acceptSendingEditor()), Qt::QueuedConnection);
        QObject::connect(editor, SIGNAL(editingCanceled(TagEditorWidget *)), receiver,
                         SLOT(cancelSendingEditor()), Qt::QueuedConnection);
    }
    return editor;
}

// A null pointer or a widget of another class fails the cast and is ignored; the functions below
// treat such widgets the same way, and those with a result return false.
void setEditorSelection(QWidget *editor, const AudioFileSelection &cells)
{
    if (auto *tagEditor = qobject_cast<TagEditorWidget *>(editor))
        tagEditor->setSelection(cells, -1, -1);
}

bool isEditorModified(QWidget *editor)
{
    auto *tagEditor = qobject_cast<TagEditorWidget *>(editor);
    return tagEditor && tagEditor->isModified();
}

bool explainRefusedInput(QWidget *editor)
{
    auto *tagEditor = qobject_cast<TagEditorWidget *>(editor);
    return tagEditor && tagEditor->explainRefusedInput();
}

void applyEditor(QWidget *editor, ModelUpdateOperation *operation)
{
    if (auto *tagEditor = qobject_cast<TagEditorWidget *>(editor))
        tagEditor->applyTo(operation);
}

bool runSingleTagEditorDialog(int itemType, int mode, const AudioFileSelection &cells, OperationQueue *queue,
                              QWidget *parent)
{
    if (!TagEditorWidget::hasEditor(itemType, mode))
        return false;
    SingleTagEditorDialog dialog(itemType, mode, cells, queue, parent);
    dialog.exec();
    // True means that the dialog was shown, not that the user accepted it.
    return true;
}

bool runMultiTagEditorDialog(const AudioFileSelection &cells, OperationQueue *queue, QWidget *parent)
{
    MultiTagEditorDialog dialog(cells, queue, parent);
    dialog.exec();
    return true;
}

} // namespace TagEditorRouting
