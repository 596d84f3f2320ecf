#pragma once

#include "libgui/actions/actiontree.h"

// The edit commands: undo and redo, cut, copy and paste of cells, the selection commands,
// find and replace with stepping through matches, editing, swapping two fields, reverting
// and deleting values or whole tags. The actions are process-wide and outlive the tree.
class EditActions : public ActionTree
{
    Q_OBJECT
public:
    explicit EditActions(QObject *parent);

    void updateActions() override;

    static QAction *undoAction();
    static QAction *redoAction();
    static QAction *cutAction();
    static QAction *copyAction();
    static QAction *pasteAction();
    static QAction *selectAllAction();
    static QAction *invertSelectionAction();
    static QAction *clearSelectionAction();
    static QAction *findAction();
    static QAction *replaceAction();
    static QAction *previousMatchAction();
    static QAction *nextMatchAction();
    static QAction *editAction();
    static QAction *editSelectionAction();
    static QAction *editTagAction();
    static QAction *swapAction();
    static QAction *revertAction();
    static QAction *revertSelectionAction();
    static QAction *revertTagAction();
    static QAction *removeAction();
    static QAction *deleteSelectionAction();
    static QAction *deleteTagAction();

private Q_SLOTS:
    void onUndo();
    void onRedo();
    void onCut();
    void onCopy();
    void onPaste();
    void onSelectAll();
    void onInvertSelection();
    void onClearSelection();
    void onFind();
    void onReplace();
    void onPreviousMatch();
    void onNextMatch();
    void onEditSelection();
    void onEditTag();
    void onSwap();
    void onRevertSelection();
    void onRevertTag();
    void onDeleteSelection();
    void onDeleteTag();

private:
    void makeMenus();
};
