#pragma once

#include <QWidget>

class LibraryListWidget;
class QToolButton;

enum LibraryListEditorTextId : quint32 {
    AddLibraryTextId = 0x9d99cae4u,
    EditLibraryTextId = 0x0559d66du,
    RemoveLibraryTextId = 0x176e1fa1u,
    DefaultLibraryTextId = 0x97cc3810u,
    RemoveLibraryQuestionTextId = 0x5ac9fa9du,
    LibrarySettingsNotSavedTextId = 0x7660f9e5u,
};

// The libraries beside buttons to add, edit, remove and make default one. Every command
// takes effect at once: it changes the registry and saves the settings file.
class LibraryListSettingEditorWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LibraryListSettingEditorWidget(QWidget *parent = nullptr);

    LibraryListWidget *listWidget;
    QToolButton *addButton;
    QToolButton *editButton;
    QToolButton *removeButton;
    QToolButton *defaultButton;

public Q_SLOTS:
    void updateGui();
    void onAddButtonClicked();
    void onEditButtonClicked();
    void onRemoveButtonClicked();
    void onToggleDefaultButtonClicked();

private:
    void saveSettingsFile();
    void refresh();
};
