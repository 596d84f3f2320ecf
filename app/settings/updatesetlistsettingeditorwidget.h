#pragma once

#include <QList>

#include "app/identification/updateset.h"
#include "libgui/settings/settingeditorwidget.h"

class QListWidget;
class QToolButton;

enum UpdateSetListTextId : quint32 {
    UpdateSetListAddTextId = 0x9D99CAE4u,
    UpdateSetListEditTextId = 0x0559D66Du,
    UpdateSetListRemoveTextId = 0x176E1FA1u,
    UpdateSetListNewSetTitleTextId = 0xFB96EF41u,
    UpdateSetListRemoveQuestionTextId = 0xCDE24248u, // [set name]
};

// The stored update sets as a list with add, edit and remove buttons. Changes stay in the
// widget until store, which deletes the removed sets and saves the listed ones (new ones get
// their ids then). The built-in default set is never listed.
class UpdateSetListSettingEditorWidget : public SettingEditorWidget
{
    Q_OBJECT
public:
    explicit UpdateSetListSettingEditorWidget(QWidget *parent = nullptr);

    void load() override;
    void store() override;

    const QList<UpdateSet> &listedSets() const { return sets; }
    QListWidget *listWidget() const { return list; }
    QToolButton *addToolButton() const { return addButton; }
    QToolButton *editToolButton() const { return editButton; }
    QToolButton *removeToolButton() const { return removeButton; }

public Q_SLOTS:
    void updateGui();
    void onAddButtonClicked();
    void onEditButtonClicked();
    void onRemoveButtonClicked();

private:
    void appendRow(const UpdateSet &set);

    QList<UpdateSet> sets;
    QList<UpdateSet> removedSets;
    QListWidget *list;
    QToolButton *addButton;
    QToolButton *editButton;
    QToolButton *removeButton;
};
