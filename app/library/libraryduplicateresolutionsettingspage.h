#pragma once

#include <QList>

#include "app/library/duplicateresolutioncondition.h"
#include "app/library/libraryeditordialogpage.h"

class QListWidget;
class QToolButton;

// The library's ordered duplicate resolution conditions: the first one that tells two
// duplicates apart decides which is kept. Conditions are added, removed and reordered
// here; a condition is changed by removing it and adding a new one.
class LibraryDuplicateResolutionSettingsPage : public LibraryEditorDialogPage
{
    Q_OBJECT
public:
    explicit LibraryDuplicateResolutionSettingsPage(MusicLibrary *library, QWidget *parent = nullptr);

    void setupGui() override;
    void loadFromLibrary() override;
    void storeToLibrary() override;

    // The list line of the condition at index; empty for an index out of range.
    QString conditionText(int index) const;

    QList<DuplicateResolutionCondition> conditions;
    QListWidget *conditionList = nullptr;
    QToolButton *addButton = nullptr;
    QToolButton *removeButton = nullptr;
    QToolButton *upButton = nullptr;
    QToolButton *downButton = nullptr;

private Q_SLOTS:
    void updateGui();
    void onAddButtonClicked();
    void onRemoveButtonClicked();
    void onUpButtonClicked();
    void onDownButtonClicked();

private:
    void rebuildList();
};
