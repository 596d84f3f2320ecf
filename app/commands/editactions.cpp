/*
 * Provides the edit commands: one shared action for each, their grouping for menus and tool bar,
 * and the slots that run them. The accessors create an action on first use, the constructor
 * connects it, and updateActions enables it according to the selection, the undo queue and the
 * search. The slots take the main window's current state when they run. Changes to tags go through
 * the operation queue as undoable steps, either here or in the clipboard and tag functions that
 * the slots call.
 */
#include "app/commands/editactions.h"

#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/commands/cellclipboard.h"
#include "app/commands/commandstextids.h"
#include "app/commands/selectedtags.h"
#include "app/dialogs/findreplacedialog.h"
#include "app/dialogs/modeldatatypetreeview.h"
#include "app/model/iaudiofilemodel.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/operation.h"
#include "app/operations/operationqueue.h"
#include "app/search/searchhandler.h"
#include "app/shell/appmainwindow.h"
#include "app/tageditors/multitageditordialog.h"
#include "libcore/text/counttext.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/platform/platformidentity.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/dialogs/commondialog.h"
#include "libgui/icons/icons.h"
#include "libgui/layout/layoututil.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"

namespace {
QString text(quint32 id)
{
    return upperCaseFirst(textForId(id));
}

// A helpId of 0 leaves the help empty; undo and redo use that, because their help names the
// operation at hand and is set in updateActions.
QAction *makeAction(const char *icon, quint32 textId, quint32 helpId, const QKeySequence &shortcut = {})
{
    return ActionTree::createAction(loadIcon(QLatin1String(icon)), text(textId),
                                    helpId ? text(helpId) : QString(), shortcut);
}

ActionTree *group(QObject *parent, quint32 titleId, bool inToolBar)
{
    auto *tree = new ActionTree(text(titleId), parent);
    tree->inToolBar = inToolBar;
    return tree;
}

// The swap command's question: a label over the tree of the other fields.
class SwapDialog : public CommonDialog
{
public:
    using CommonDialog::CommonDialog;
    using CommonDialog::setContentLayout;
};

// Runs a clipboard command with its own logger; a failure shows what it logged.
template<typename Command>
void runLogged(Command command)
{
    // Declared outside the try block so that it still exists, with what it collected, when the
    // handler shows it. A command that only logs a warning, as a partly failed paste does, returns
    // normally and opens nothing here.
    BufferedLogger logger;
    try {
        command();
    } catch (const Exception &) {
        AppMainWindow::instance()->showLogMessages(&logger);
    }
}
} // namespace

// The function-local static creates the action on the first call and returns that same object
// afterwards, which lets trees, ribbon and menus share its state. Text and help are looked up at
// that moment only.
#define EDIT_ACTION(name, ...)                                                                               \
    QAction *EditActions::name()                                                                             \
    {                                                                                                        \
        static QAction *action = makeAction(__VA_ARGS__);                                                    \
        return action;                                                                                       \
    }

EDIT_ACTION(undoAction, "undo", UndoTextId, 0, QKeySequence::Undo)

QAction *EditActions::redoAction()
{
    static QAction *action = [] {
        QAction *redo = makeAction("redo", RedoTextId, 0, QKeySequence::Redo);
        // Ctrl+Y redoes as it does on Windows, beside this platform's own keys (Ctrl+Shift+Z).
        QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Redo);
        const QKeySequence ctrlY(Qt::CTRL | Qt::Key_Y);
        if (!keys.contains(ctrlY))
            keys.append(ctrlY);
        // Replaces the whole list, including the key makeAction set, so the list must hold the
        // platform's own keys as well as Ctrl+Y.
        redo->setShortcuts(keys);
        return redo;
    }();
    return action;
}
EDIT_ACTION(cutAction, "cut", CutTextId, CutHelpTextId, QKeySequence::Cut)
EDIT_ACTION(copyAction, "copy", CopyTextId, CopyHelpTextId, QKeySequence::Copy)
EDIT_ACTION(pasteAction, "paste", PasteTextId, PasteHelpTextId, QKeySequence::Paste)
EDIT_ACTION(selectAllAction, "selectAll", SelectAllTextId, SelectAllHelpTextId, QKeySequence::SelectAll)
EDIT_ACTION(invertSelectionAction, "invertSelection", InvertSelectionTextId, InvertSelectionHelpTextId)
EDIT_ACTION(clearSelectionAction, "clearSelection", ClearSelectionTextId, ClearSelectionHelpTextId)
EDIT_ACTION(findAction, "find", FindCommandTextId, FindHelpTextId, QKeySequence::Find)
QAction *EditActions::replaceAction()
{
    static QAction *action = [] {
        QAction *replace =
            makeAction("replace", ReplaceCommandTextId, ReplaceHelpTextId, QKeySequence::Replace);
        // X11 without a desktop's key scheme binds no key to replace: Ctrl+H, as elsewhere.
        if (replace->shortcut().isEmpty())
            replace->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
        return replace;
    }();
    return action;
}
EDIT_ACTION(previousMatchAction, "up", PreviousMatchTextId, PreviousMatchHelpTextId,
            QKeySequence::FindPrevious)
EDIT_ACTION(nextMatchAction, "down", NextMatchTextId, NextMatchHelpTextId, QKeySequence::FindNext)
EDIT_ACTION(editAction, "edit", EditActionsTitleTextId, EditHelpTextId)
EDIT_ACTION(editSelectionAction, "edit", EditSelectionTextId, EditSelectionHelpTextId)
EDIT_ACTION(editTagAction, "editTag", EditTagCommandTextId, EditTagHelpTextId)
EDIT_ACTION(swapAction, "refresh", SwapTextId, SwapHelpTextId)
EDIT_ACTION(revertAction, "revert", RevertTextId, RevertHelpTextId)
EDIT_ACTION(revertSelectionAction, "revert", RevertSelectionTextId, RevertSelectionHelpTextId)
EDIT_ACTION(revertTagAction, "revertTag", RevertTagTextId, RevertTagHelpTextId)
EDIT_ACTION(removeAction, "remove", RemoveTextId, RemoveHelpTextId)
EDIT_ACTION(deleteSelectionAction, "remove", DeleteSelectionTextId, DeleteSelectionHelpTextId,
            QKeySequence::Delete)
EDIT_ACTION(deleteTagAction, "removeTag", DeleteTagTextId, DeleteTagHelpTextId)

#undef EDIT_ACTION

EditActions::EditActions(QObject *parent)
    : ActionTree(text(EditActionsTitleTextId), parent)
{
    // The groups get the same parent as this tree; what makes them its children in the menus is
    // the childTrees list set at the end.
    ActionTree *undo = group(parent, UndoGroupTextId, true);
    undo->addAction(undoAction(), this, SLOT(onUndo()));
    undo->addAction(redoAction(), this, SLOT(onRedo()));
    ActionTree *clipboard = group(parent, ClipboardGroupTextId, true);
    clipboard->addAction(cutAction(), this, SLOT(onCut()));
    clipboard->addAction(copyAction(), this, SLOT(onCopy()));
    clipboard->addAction(pasteAction(), this, SLOT(onPaste()));
    ActionTree *select = group(parent, SelectionGroupTextId, false);
    select->addAction(selectAllAction(), this, SLOT(onSelectAll()));
    select->addAction(invertSelectionAction(), this, SLOT(onInvertSelection()));
    select->addAction(clearSelectionAction(), this, SLOT(onClearSelection()));
    ActionTree *find = group(parent, FindGroupTextId, false);
    find->addAction(findAction(), this, SLOT(onFind()));
    find->addAction(replaceAction(), this, SLOT(onReplace()));
    find->addAction(previousMatchAction(), this, SLOT(onPreviousMatch()));
    find->addAction(nextMatchAction(), this, SLOT(onNextMatch()));
    ActionTree *edit = group(parent, EditActionsTitleTextId, true);
    // The holders added next without a slot do nothing themselves: their menus, attached here,
    // offer the commands.
    makeMenus();
    edit->addAction(editAction());
    edit->addAction(swapAction(), this, SLOT(onSwap()));
    edit->addAction(revertAction());
    edit->addAction(removeAction());
    // These six are menu entries and belong to no group, so no addAction call connects them;
    // without these lines they would show but do nothing.
    connectCommand(editSelectionAction(), this, &EditActions::onEditSelection);
    connectCommand(editTagAction(), this, &EditActions::onEditTag);
    connectCommand(revertSelectionAction(), this, &EditActions::onRevertSelection);
    connectCommand(revertTagAction(), this, &EditActions::onRevertTag);
    connectCommand(deleteSelectionAction(), this, &EditActions::onDeleteSelection);
    connectCommand(deleteTagAction(), this, &EditActions::onDeleteTag);
    // The order of this list is the order in which the groups are walked.
    childTrees = {undo, clipboard, select, find, edit};
    inToolBar = true;
}

void EditActions::makeMenus()
{
    const struct {
        QAction *holder;
        QAction *first;
        QAction *second;
    } menus[] = {{editAction(), editSelectionAction(), editTagAction()},
                 {revertAction(), revertSelectionAction(), revertTagAction()},
                 {removeAction(), deleteSelectionAction(), deleteTagAction()}};
    // Each holder opens a menu of two commands, the first for the selected cells and the second
    // for the tag.
    for (const auto &entry : menus) {
        // The actions are static and outlive an EditActions object. A second one finds the menus
        // in place and must not build them again.
        if (entry.holder->menu())
            continue;
        // An action does not own the menu set on it, so the main window is made the parent that
        // deletes it.
        auto *menu = new QMenu(AppMainWindow::instance());
        menu->addAction(entry.first);
        menu->addAction(entry.second);
        entry.holder->setMenu(menu);
        // QAction has no popup mode of its own, so the wish to open the menu on a plain click
        // travels as a dynamic property, stored as an int.
        entry.holder->setProperty("popupMode", int(QToolButton::InstantPopup));
    }
    // The static initializer runs once, so building another EditActions does not set the key
    // again. The key is chosen here because it depends on the platform: Return where platformId()
    // is 1, F2 elsewhere.
    static const bool shortcutSet = [] {
        editSelectionAction()->setShortcut(platformId() == 1 ? QKeySequence(Qt::Key_Return)
                                                             : QKeySequence(Qt::Key_F2));
        return true;
    }();
    Q_UNUSED(shortcutSet)
}

void EditActions::updateActions()
{
    AppMainWindow *window = AppMainWindow::instance();
    const AudioFileSelection &selection = *window->selection();
    const bool empty = selection.isEmpty();
    const auto &byType = selection.filesByDataType();
    // Becomes true when at least one selected column is a tag field; the loop stops at the first
    // one it finds.
    bool tagColumn = false;
    for (auto it = byType.cbegin(); it != byType.cend() && !tagColumn; ++it)
        tagColumn = it.key().isTagItem();
    OperationQueue *queue = window->operationQueue();
    Operation *undoOperation = queue->undoOperation();
    Operation *redoOperation = queue->redoOperation();
    // A null operation means there is nothing to undo, or below nothing to redo, and so disables
    // the action.
    undoAction()->setEnabled(undoOperation);
    redoAction()->setEnabled(redoOperation);
    const auto help = [](quint32 id, Operation *operation) {
        if (!operation)
            return QString();
        // The description goes in before the first letter is raised, and literalText comes last so
        // that it covers the inserted file names too.
        QString help = textForId(id);
        argInPlace(help, operation->description());
        return literalText(upperCaseFirst(help)); // the description names files
    };
    undoAction()->setWhatsThis(help(UndoHelpTextId, undoOperation));
    redoAction()->setWhatsThis(help(RedoHelpTextId, redoOperation));
    // These need only some selected cell, whatever its column. Paste does not look at the
    // clipboard here; pasteClipboardCells reports it when there is nothing to paste.
    for (QAction *action :
         {cutAction(), copyAction(), pasteAction(), editAction(), editSelectionAction(), editTagAction(),
          revertAction(), revertTagAction(), removeAction(), deleteTagAction()})
        action->setEnabled(!empty);
    const bool query = window->searchHandler()->state() != 0;
    previousMatchAction()->setEnabled(query);
    nextMatchAction()->setEnabled(query);
    // Swap needs exactly one selected data type, and that a tag field: cells of a single field in
    // ten files qualify, cells of two fields in one file do not. onSwap checks the same condition
    // again.
    swapAction()->setEnabled(tagColumn && byType.size() == 1);
    // Unlike their whole-tag counterparts, these two work on the selected fields, so a selection
    // without a tag column gives them nothing to act on.
    revertSelectionAction()->setEnabled(tagColumn);
    deleteSelectionAction()->setEnabled(tagColumn);
}

void EditActions::onUndo()
{
    AppMainWindow *window = AppMainWindow::instance();
    window->setBusyCursor(true);
    window->operationQueue()->undo();
    window->setBusyCursor(false);
}

void EditActions::onRedo()
{
    AppMainWindow *window = AppMainWindow::instance();
    window->setBusyCursor(true);
    window->operationQueue()->redo();
    window->setBusyCursor(false);
}

void EditActions::onCut()
{
    // Copying comes first: if the selection is not rectangular it throws, the removal is skipped
    // and no value is lost. Both steps share one logger.
    runLogged([] {
        copySelectedCells();
        removeSelectedTags(SelectedTagsMode::Cut);
    });
}

void EditActions::onCopy()
{
    runLogged(copySelectedCells);
}

void EditActions::onPaste()
{
    runLogged(pasteClipboardCells);
}

void EditActions::onSelectAll()
{
    AppMainWindow::instance()->tableView()->selectAll();
}

void EditActions::onInvertSelection()
{
    AudioFileTableView *view = AppMainWindow::instance()->tableView();
    // The qualified call asks for QTableView's own model(), the plain item model whose rows and
    // columns are counted here.
    QAbstractItemModel *model = view->QTableView::model();
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    // In an empty table the last index would be built from -1 and be invalid.
    if (rows == 0 || columns == 0)
        return;
    const QItemSelection all(model->index(0, 0), model->index(rows - 1, columns - 1));
    // Toggling one range over the whole table flips each cell in it: with 3 of 80 selectable cells
    // selected, the other 77 are selected afterwards.
    view->selectionModel()->select(all, QItemSelectionModel::Toggle);
}

void EditActions::onClearSelection()
{
    AppMainWindow::instance()->tableView()->clearSelection();
}

void EditActions::onFind()
{
    // Find and replace share this dialog and differ only in its mode, which is set before it is
    // shown. Showing it does not block, so the slot returns while the dialog stays open.
    FindReplaceDialog *dialog = AppMainWindow::instance()->findReplaceDialog();
    dialog->setFindMode(true);
    dialog->setVisible(true);
}

void EditActions::onReplace()
{
    FindReplaceDialog *dialog = AppMainWindow::instance()->findReplaceDialog();
    dialog->setFindMode(false);
    dialog->setVisible(true);
}

void EditActions::onPreviousMatch()
{
    AppMainWindow::instance()->searchHandler()->findPrevious();
}

void EditActions::onNextMatch()
{
    AppMainWindow::instance()->searchHandler()->findNext();
}

void EditActions::onEditSelection()
{
    AudioFileTableView *view = AppMainWindow::instance()->tableView();
    // Without a current cell there is nothing to edit.
    if (view->currentIndex().isValid())
        view->edit(view->currentIndex());
}

void EditActions::onEditTag()
{
    AppMainWindow *window = AppMainWindow::instance();
    // The dialog gets the queue to apply its changes itself, so the result of exec() is not needed
    // here.
    MultiTagEditorDialog dialog(*window->selection(), window->operationQueue(), window);
    dialog.exec();
}

void EditActions::onSwap()
{
    AppMainWindow *window = AppMainWindow::instance();
    // A copy, because the window's selection can change while the dialog runs or when the
    // operation is applied. byType refers into this copy and stays valid to the end of the method.
    const AudioFileSelection selection = *window->selection();
    const auto &byType = selection.filesByDataType();
    if (byType.size() != 1 || !byType.cbegin().key().isTagItem())
        return;
    const int first = byType.cbegin().key().id;

    SwapDialog dialog(window);
    dialog.setWindowIcon(swapAction()->icon());
    dialog.setWindowTitle(swapAction()->text());
    auto *layout = new QVBoxLayout();
    QString label = textForId(SwapLabelTextId);
    argInPlace(label, TagItem::typeName(first));
    layout->addWidget(new QLabel(upperCaseFirst(label), &dialog));
    auto *view = new ModelDataTypeTreeView(0, 0, &dialog);
    view->setMinimumSize(500, 500);
    QList<ModelDataType> others = dataTypesOfCategories({ModelDataType::CategoryTagItem});
    // The field itself is taken out of the choice, since swapping it with itself would change
    // nothing.
    others.removeAll(ModelDataType(ModelDataType::CategoryTagItem, first));
    view->setDataTypes(others);
    layout->addWidget(view);
    dialog.setContentLayout(layout);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QList<ModelDataType> chosen = view->selectedDataTypes();
    // Accepting the dialog with nothing chosen, or with something other than one tag field, ends
    // the command without a change.
    if (chosen.size() != 1 || !chosen.first().isTagItem())
        return;
    const int second = chosen.first().id;

    // Created after the last early return, so that from here on the normal path leads to the
    // queue. All files go into this one operation and are undone together.
    auto *operation = new ModelUpdateOperation(selection);
    // Walks the files rather than the cells, as a swap must happen once for each file.
    AudioFileSelection::Iterator it(selection);
    while (it.hasNextFile()) {
        AudioTag *tag = operation->workingTag(it.nextFile());
        // A file without a working tag is passed over; the others are still swapped.
        if (!tag)
            continue;
        // Both lists are read before either is written. With A in the first field and B in the
        // second, writing B to the first and only then reading it would put B into both.
        const QVariantList firstValues = tag->itemValues(first);
        const QVariantList secondValues = tag->itemValues(second);
        tag->setItemValues(first, secondValues, false);
        tag->setItemValues(second, firstValues, false);
    }
    QString description =
        textForCount(byType.cbegin().value().size(), SwapDescriptionOneTextId, SwapDescriptionTextId);
    // The placeholders are filled in order, %1 and %2 with the field names and %3 with the number
    // of files, so these three calls must not change places.
    argInPlace(description, TagItem::typeName(first));
    argInPlace(description, TagItem::typeName(second));
    argInPlace(description, QString::number(byType.cbegin().value().size()));
    operation->setDescription(description);
    operation->selectChangedCells = true;
    window->operationQueue()->apply(operation);
}

// This slot and the three below differ only in whether they revert or remove and in the mode they
// pass. The modes match the rules in updateActions: Selection needs a tag column, WholeTag only a
// selected cell.
void EditActions::onRevertSelection()
{
    revertSelectedTags(SelectedTagsMode::Selection);
}

void EditActions::onRevertTag()
{
    revertSelectedTags(SelectedTagsMode::WholeTag);
}

void EditActions::onDeleteSelection()
{
    removeSelectedTags(SelectedTagsMode::Selection);
}

void EditActions::onDeleteTag()
{
    removeSelectedTags(SelectedTagsMode::WholeTag);
}
