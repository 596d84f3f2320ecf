#pragma once

class ActionTree;
class QMenu;
class QWidget;
class RibbonBar;

// The main window's command trees under its root tree, in menu order; the window is their
// QObject parent and holds their actions, so shortcuts work with menus and ribbon alike.
void addCommandTrees(ActionTree *root, QWidget *window);
// The commands of the ribbon's quick-access bar.
void addQuickAccessCommands(RibbonBar *ribbon);
// The commands of the file table's cell menu.
void fillCellContextMenu(QMenu *menu);
