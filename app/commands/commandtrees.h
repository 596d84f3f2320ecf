#pragma once

class ActionTree;
class QMenu;
class QWidget;
class RibbonBar;

// The main window's command trees under its root tree, in menu order; the window is their
// QObject parent and holds their actions, so shortcuts work with menus and ribbon alike.
// The artwork editor's tree (owned by its editor), when given, comes after the edit commands.
void addCommandTrees(ActionTree *root, QWidget *window, ActionTree *artworkTree = nullptr);
// The commands of the ribbon's quick-access bar.
void addQuickAccessCommands(RibbonBar *ribbon);
// The commands of the file table's cell menu.
void fillCellContextMenu(QMenu *menu);
