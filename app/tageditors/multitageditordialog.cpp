/*
 * Builds a dialog with one tag editor page per category and, when accepted, gathers the changes of
 * all pages into one operation for the queue. The pages share the same selection. accept first
 * lets each editor object to its input, then closes the dialog, and only then collects and applies
 * the changes.
 */
#include "app/tageditors/multitageditordialog.h"

#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "app/tageditors/multitageditordialogpage.h"
#include "app/tageditors/multitageditorwidget.h"
#include "libgui/icons/icons.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/progress/dialogsizehints.h"
#include "libtagging/model/tagitem.h"

namespace {
// Pages are made for categories 0 to 17; a category numbered 18 would get no page until this is
// raised.
constexpr int CategoryCount = 18;
}

MultiTagEditorDialog::MultiTagEditorDialog(const AudioFileSelection &selection, OperationQueue *queue,
                                           QWidget *parent, Qt::WindowFlags flags)
    : TreeViewDialog(parent, flags),
      selection(selection),
      operationQueue(queue)
{
    setWindowIcon(loadIcon(QStringLiteral("editTag")));
    setWindowTitle(upperCaseFirst(textForId(EditTagsTitleTextId)));
    QList<CommonDialogPage *> pages;
    for (int category = 0; category < CategoryCount; ++category) {
        auto *page = new MultiTagEditorDialogPage(selection, category);
        page->setTitle(upperCaseFirst(TagItem::categoryName(category)));
        page->icon = loadIcon(QStringLiteral("tag"));
        multiTagEditors.append(page->tagEditor());
        pages.append(page);
    }
    setPages(pages);
}

QSize MultiTagEditorDialog::sizeHint() const
{
    return wideDialogSizeHint();
}

void MultiTagEditorDialog::accept()
{
    // Checked for all editors before anything closes or is written, so one refused input keeps the
    // dialog open with every edit intact.
    for (MultiTagEditorWidget *editor : std::as_const(multiTagEditors)) {
        if (editor->explainRefusedInput())
            return;
    }
    QDialog::accept();
    if (!operationQueue)
        return;
    try {
        // Parent of the operation, so the operation is also destroyed if an editor throws while
        // adding its changes.
        QObject holder;
        ModelUpdateOperation *operation = nullptr;
        for (MultiTagEditorWidget *editor : std::as_const(multiTagEditors)) {
            if (!editor->isModified())
                continue;
            // Created at the first modified editor and shared by the rest, so accepting without
            // changes queues nothing.
            if (!operation)
                operation = new ModelUpdateOperation(selection, &holder);
            editor->applyTo(operation);
        }
        if (!operation)
            return;
        operation->selectChangedCells = true;
        operation->clearDescription(true);
        operationQueue->apply(operation);
    } catch (...) {
        // The queue reports what failed while applying; nothing may leave a slot.
    }
}
