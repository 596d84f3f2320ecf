/*
 * Builds the tree of tool commands in three groups (taggers, text and files) and carries the
 * commands out. The actions are function-local statics, made on first use and shared by whichever
 * trees exist; updateActions() enables them from the main window's current selection. A triggered
 * action reaches a slot here, which opens a dialog, starts the tagger or, for capitalisation,
 * edits the tags itself and hands the result to the operation queue. The capitalize menu is shared
 * as well, so capitalizeServer() remembers which tree its entries are connected to.
 */
#include "app/commands/toolsactions.h"

#include <QMenu>
#include <QMessageBox>
#include <QPointer>

#include "app/commands/autotagger.h"
#include "app/commands/commandstextids.h"
#include "app/dbtagger/dbtaggerwizard.h"
#include "app/dialogs/copymovedialog.h"
#include "app/dialogs/filetaggerdialog.h"
#include "app/dialogs/renamedialog.h"
#include "app/dialogs/textprocessingdialog.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/operationqueue.h"
#include "app/services/iappmainwindow.h"
#include "app/tagscript/capitalization.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/stringtagitem.h"
#include "libtagging/model/tagitem.h"

namespace {

// Looks the text up at the moment of the call. The static actions below call it once, so they keep
// the wording they were created with.
QString text(quint32 id)
{
    return upperCaseFirst(textForId(id));
}

QAction *toolAction(const char *icon, quint32 textId, const QString &whatsThis)
{
    return ActionTree::createAction(loadIcon(QLatin1String(icon)), text(textId), whatsThis);
}

// The template takes three arguments, and an arg() call fills the lowest-numbered marker still
// left, so the order of the calls matters: the action goes in twice, then the text for the file
// list. The first letter is raised last, because an inserted text may stand at the start of the
// sentence.
QString toFolderWhatsThis(quint32 doing, quint32 listed)
{
    QString whatsThis = textForId(ToFolderWhatsThisTextId);
    const QString action = textForId(doing);
    whatsThis = whatsThis.arg(action, 0, QLatin1Char(' '));
    whatsThis = whatsThis.arg(action, 0, QLatin1Char(' '));
    whatsThis = whatsThis.arg(textForId(listed), 0, QLatin1Char(' '));
    return upperCaseFirst(whatsThis);
}

// The tree whose slot the capitalize menu's entries reach.
QPointer<ToolsActions> &capitalizeServer()
{
    // A QPointer turns null when its tree is destroyed, so the constructor's check cannot meet a
    // dangling pointer.
    static QPointer<ToolsActions> server;
    return server;
}

IAppMainWindow *window()
{
    return IAppMainWindow::instance();
}

// Gives an empty selection when there is no window or the window has none, so callers can query
// the result without null checks.
AudioFileSelection currentSelection()
{
    IAppMainWindow *w = window();
    return w && w->selection() ? *w->selection() : AudioFileSelection();
}

QWidget *dialogParent()
{
    IAppMainWindow *w = window();
    return w ? w->dialogParent() : nullptr;
}

// Re-cases one text item; false for an item that holds no text.
void capitalizeItem(TagItem *item, int style)
{
    constexpr CapitalizationFlags flags = AllowLowerCase | AllowUpperCase;
    // A string item is changed through its value directly. Any other item makes the round trip
    // through the string form of its variant, and its own fromVariant() takes the text back.
    if (auto *text = dynamic_cast<StringTagItem *>(item))
        text->value = applyCapitalization(text->value, style, flags);
    else
        item->fromVariant(applyCapitalization(item->toVariant().toString(), style, flags));
}

} // namespace

// An action of its own beside the file commands' one: one action in both trees would start the
// tagger twice, once through each tree's connection.
QAction *ToolsActions::autoTagAction()
{
    static QAction *const action = toolAction("autoTag", AutoTagTextId, text(AutoTagHelpTextId));
    return action;
}

QAction *ToolsActions::onlineTagAction()
{
    static QAction *const action =
        toolAction("onlineTag", DatabaseTaggerActionTextId, text(DatabaseTaggerWhatsThisTextId));
    return action;
}

QAction *ToolsActions::fileTagAction()
{
    static QAction *const action = toolAction("fileTag", FileTagActionTextId, text(FileTagWhatsThisTextId));
    return action;
}

QAction *ToolsActions::capitalizeAction()
{
    static QAction *const action =
        toolAction("capitalize", CapitalizeActionTextId, text(CapitalizeWhatsThisTextId));
    return action;
}

QAction *ToolsActions::insertTextAction()
{
    static QAction *const action =
        toolAction("addText", InsertTextActionTextId, text(AddTextWhatsThisTextId));
    return action;
}

QAction *ToolsActions::overwriteTextAction()
{
    static QAction *const action =
        toolAction("overwriteText", OverwriteTextActionTextId, text(OverwriteTextWhatsThisTextId));
    return action;
}

QAction *ToolsActions::removeTextAction()
{
    static QAction *const action =
        toolAction("removeText", RemoveTextActionTextId, text(RemoveTextWhatsThisTextId));
    return action;
}

QAction *ToolsActions::moveToFolderAction()
{
    static QAction *const action =
        toolAction("moveToFolder", MoveToFolderActionTextId,
                   toFolderWhatsThis(ToFolderMovingTextId, ToFolderMovedListTextId));
    return action;
}

QAction *ToolsActions::copyToFolderAction()
{
    static QAction *const action =
        toolAction("copyToFolder", CopyToFolderActionTextId,
                   toFolderWhatsThis(ToFolderCopyingTextId, ToFolderCopiedListTextId));
    return action;
}

QAction *ToolsActions::renameAction()
{
    static QAction *const action = toolAction("rename", RenameActionTextId, text(RenameWhatsThisTextId));
    return action;
}

// Wires the shared actions to this tree's slots and sorts them into the three groups. Only the
// first tree that finds the capitalize action without a menu fills that menu; later ones just take
// over its entries.
ToolsActions::ToolsActions(QObject *parent)
    : ActionTree(text(ToolsTitleTextId), parent)
{
    // The groups belong to the window like the tree; a tree without parent keeps them itself.
    QObject *owner = parent ? parent : this;
    auto *taggers = new ActionTree(text(TaggersGroupTextId), owner);
    taggers->addAction(autoTagAction(), this, SLOT(onAutoTagger()));
    taggers->addAction(onlineTagAction(), this, SLOT(onDatabaseTagger()));
    taggers->addAction(fileTagAction(), this, SLOT(onFilenameTagger()));
    taggers->inToolBar = true;
    childTrees.append(taggers);

    auto *texts = new ActionTree(text(TextGroupTextId), owner);
    QAction *capitalize = capitalizeAction();
    // Put straight into the list, without a slot: the work starts from the entries of the action's
    // menu, not from the action itself.
    texts->actions.append(capitalize);
    if (!capitalize->menu()) {
        // One menu for the process, whichever tree is built first.
        auto *menu = new QMenu(dialogParent());
        // The menu has to be attached before the entries are made, since createCapitalizeMenu()
        // fetches it back from the action and uses it at once.
        capitalize->setMenu(menu);
        capitalize->setProperty("popupMode", 2);
        createCapitalizeMenu(text(TitleCaseTextId), TitleCase);
        createCapitalizeMenu(text(LowerCaseTextId), LowerCase);
        createCapitalizeMenu(text(FirstLetterUpperTextId), FirstLetterUpper);
        createCapitalizeMenu(text(EachWordUpperTextId), EachWordUpper);
        createCapitalizeMenu(text(UpperCaseTextId), UpperCase);
    }
    // The menu is the process's and outlives the trees: the newest tree serves it.
    for (QAction *entry : capitalize->menu()->actions()) {
        // The former tree is disconnected first; with both connected, one click would re-case the
        // selection twice. If that tree is already gone the pointer is null, and Qt has dropped
        // its connections by itself.
        if (capitalizeServer())
            disconnect(entry, &QAction::triggered, capitalizeServer(), nullptr);
        ActionTree::connectCommand(entry, this, &ToolsActions::onCapitalize);
    }
    // Set only after the loop, which still needs the former tree in order to disconnect it.
    capitalizeServer() = this;
    texts->addAction(insertTextAction(), this, SLOT(onInsertText()));
    texts->addAction(overwriteTextAction(), this, SLOT(onOverwriteText()));
    texts->addAction(removeTextAction(), this, SLOT(onRemoveText()));
    childTrees.append(texts);

    auto *files = new ActionTree(text(FilesGroupTextId), owner);
    files->addAction(moveToFolderAction(), this, SLOT(onMoveToFolder()));
    files->addAction(copyToFolderAction(), this, SLOT(onCopyToFolder()));
    files->addAction(renameAction(), this, SLOT(onRename()));
    childTrees.append(files);

    inToolBar = true;
}

void ToolsActions::createCapitalizeMenu(const QString &text, int style)
{
    QMenu *menu = capitalizeAction()->menu();
    QAction *entry = ActionTree::createAction(QIcon(), text, QString(), QKeySequence(), menu);
    // onCapitalize() reads the style back from here, so one slot serves all five entries.
    entry->setData(style);
    menu->addAction(entry);
}

// Splits the commands by what they need: tagging and file commands want a selection that is not
// empty, text commands at least one selected tag column. With files selected only in a column of
// another category, renaming is enabled and inserting text is not. As the actions are shared, the
// states set here show wherever the actions are used.
void ToolsActions::updateActions()
{
    const AudioFileSelection selection = currentSelection();
    const bool any = !selection.isEmpty();
    bool tagColumn = false;
    for (auto it = selection.filesByDataType().cbegin(); it != selection.filesByDataType().cend(); ++it) {
        if (it.key().category == ModelDataType::CategoryTagItem) {
            tagColumn = true;
            break;
        }
    }
    for (QAction *action : {autoTagAction(), onlineTagAction(), fileTagAction(), moveToFolderAction(),
                            copyToFolderAction(), renameAction()})
        action->setEnabled(any);
    for (QAction *action :
         {capitalizeAction(), insertTextAction(), overwriteTextAction(), removeTextAction()})
        action->setEnabled(tagColumn);
    ActionTree::updateActions();
}

void ToolsActions::onAutoTagger()
{
    startAutoTagger();
}

void ToolsActions::onDatabaseTagger()
{
    // When internet access is refused or missing, the command ends here and the wizard is not even
    // built.
    if (!ensureInternetAccess())
        return;
    DbTaggerWizard wizard(DbTaggerWizard::AlbumMode, dialogParent());
    wizard.exec();
}

void ToolsActions::onFilenameTagger()
{
    // The map is keyed by file, so its size is the number of files. Exactly 500 still open the
    // dialog; 501 bring the message instead.
    if (currentSelection().dataTypesByFile().size() > MaxFileTaggerFiles) {
        QWidget *parent = dialogParent();
        QMessageBox::information(parent, parent ? parent->windowTitle() : QString(),
                                 text(TooManyFilesForFileTaggerTextId), QMessageBox::Ok,
                                 QMessageBox::NoButton);
        return;
    }
    FileTaggerDialog dialog(dialogParent());
    dialog.exec();
}

// Changes the texts on the working tags of a new operation and queues that operation only if it
// met at least one text item. Without a window or a queue nothing is built at all.
void ToolsActions::onCapitalize()
{
    // The entry of the capitalize menu carries the style as its data.
    const auto *entry = qobject_cast<QAction *>(sender());
    // sender() is null when the slot is called directly instead of by a signal, and then there is
    // no style to apply.
    if (!entry)
        return;
    bool ok = false;
    // The flag tells an entry without a usable style from one whose style is 0.
    const int style = entry->data().toInt(&ok);
    if (!ok)
        return;
    IAppMainWindow *w = window();
    if (!w || !w->operationQueue())
        return;
    // Owns the operation until it is queued, so the early return below frees it without an
    // explicit delete.
    QObject scratch;
    const AudioFileSelection selection = currentSelection();
    auto *operation = new ModelUpdateOperation(selection, &scratch);
    bool visited = false;
    for (auto file = selection.dataTypesByFile().cbegin(); file != selection.dataTypesByFile().cend();
         ++file) {
        // A file without a working tag is passed over; the other files are still processed.
        AudioTag *tag = operation->workingTag(file.key());
        if (!tag)
            continue;
        for (const ModelDataType &type : file.value()) {
            // The selection may also cover columns that are not tag items, or tag items that do
            // not hold strings; those stay untouched.
            if (type.category != ModelDataType::CategoryTagItem
                || TagItem::dataTypeOf(type.id) != TagItemDataType::String)
                continue;
            for (TagItem *item : tag->items(type.id)) {
                capitalizeItem(item, style);
                // Counts items met, not items altered: texts already in the wanted style still
                // lead to a queued operation.
                visited = true;
            }
        }
    }
    if (!visited)
        return;
    // Has to happen before scratch goes out of scope, which would otherwise delete the operation
    // after it was handed to the queue.
    operation->setParent(nullptr);
    w->operationQueue()->apply(operation);
}

// Static, so it can be called without a tree. The mode is cast to TextProcessingMode::Id
// unchecked, so callers must pass a valid one. The selection is taken once, when the dialog is
// built, and without a window or a queue the call does nothing.
void ToolsActions::showTextProcessingDialog(int mode)
{
    IAppMainWindow *w = window();
    if (!w || !w->operationQueue())
        return;
    TextProcessingDialog dialog(TextProcessingMode::Id(mode), currentSelection(), w->operationQueue(),
                                dialogParent());
    dialog.exec();
}

void ToolsActions::onInsertText()
{
    showTextProcessingDialog(TextProcessingMode::Insert);
}

void ToolsActions::onOverwriteText()
{
    showTextProcessingDialog(TextProcessingMode::Overwrite);
}

void ToolsActions::onRemoveText()
{
    showTextProcessingDialog(TextProcessingMode::Remove);
}

void ToolsActions::onMoveToFolder()
{
    // The flag is all that separates this slot from onCopyToFolder(): false moves, true copies.
    CopyMoveDialog dialog(false, dialogParent());
    dialog.exec();
}

void ToolsActions::onCopyToFolder()
{
    CopyMoveDialog dialog(true, dialogParent());
    dialog.exec();
}

void ToolsActions::onRename()
{
    RenameDialog dialog(dialogParent());
    dialog.exec();
}
