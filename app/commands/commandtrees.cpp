/*
 * Builds the main window's command trees and picks from the same commands for the quick-access bar
 * and the cell menu. The actions come from static accessors, so each place shows the same object,
 * and enabling or disabling it once changes it everywhere.
 */
#include "app/commands/commandtrees.h"

#include <QMenu>
#include <QWidget>

#include "app/commands/appmenuactions.h"
#include "app/commands/editactions.h"
#include "app/commands/fileactions.h"
#include "app/commands/toolsactions.h"
#include "app/commands/viewactions.h"
#include "libgui/actions/actiontree.h"
#include "libgui/ribbon/ribbonbar.h"

void addCommandTrees(ActionTree *root, QWidget *window, ActionTree *artworkTree)
{
    // One line per tree, in the order of the menus.
    root->childTrees.append(new AppMenuActions(window));
    root->childTrees.append(new FileActions(window));
    root->childTrees.append(new EditActions(window));
    if (artworkTree)
        root->childTrees.append(artworkTree);
    root->childTrees.append(new ToolsActions(window));
    root->childTrees.append(new ViewActions(window));

    // Runs after the trees were built, because their constructors fill the groups and attach the
    // drop-down menus read here.
    for (const ActionTree *tree : std::as_const(root->childTrees)) {
        for (const ActionTree *group : tree->childTrees) {
            for (QAction *action : group->actions) {
                if (!window->actions().contains(action))
                    window->addAction(action);
                // Drop-down entries such as deleteSelectionAction are in no group of their own, so
                // they are fetched from the menu; otherwise the window would not hold them and
                // their keys. Only one menu level is followed.
                if (action->menu()) {
                    for (QAction *entry : action->menu()->actions()) {
                        if (!window->actions().contains(entry))
                            window->addAction(entry);
                    }
                }
            }
        }
    }
}

void addQuickAccessCommands(RibbonBar *ribbon)
{
    for (QAction *action : {FileActions::saveAction(), EditActions::undoAction(), EditActions::redoAction(),
                            FileActions::autoTagAction(), FileActions::moveToLibraryAction(),
                            FileActions::copyToLibraryAction()})
        ribbon->addQuickAccessAction(action);
}

void fillCellContextMenu(QMenu *menu)
{
    menu->addActions({FileActions::autoTagAction(), FileActions::moveToLibraryAction(),
                      FileActions::copyToLibraryAction()});
    menu->addSeparator();
    menu->addActions({EditActions::cutAction(), EditActions::copyAction(), EditActions::pasteAction()});
    menu->addSeparator();
    // Edit, revert and remove carry a menu of two entries each once EditActions exists, so they
    // appear here as submenus.
    menu->addActions({EditActions::editAction(), EditActions::swapAction(), EditActions::revertAction(),
                      EditActions::removeAction()});
    menu->addSeparator();
    menu->addAction(FileActions::propertiesAction());
}
