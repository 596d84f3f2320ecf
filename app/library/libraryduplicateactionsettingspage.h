#pragma once

#include <QList>

#include "app/library/libraryeditordialogpage.h"

class ExtLineEdit;
class QLabel;
class QRadioButton;

enum LibraryDuplicateActionTextId : quint32 {
    DuplicateActionTitleTextId = 0x16ce7a27u,
    DuplicateActionDescriptionTextId = 0x7780fe9du,
    DuplicateFolderTitleTextId = 0x16c506d7u,
    DuplicateFolderDescriptionTextId = 0xb14328c8u,
    DuplicatesDeletedWarningTextId = 0xb5c8dcf9u,
};

// What happens to a file that loses against a duplicate, and the subfolder that receives
// such files.
class LibraryDuplicateActionSettingsPage : public LibraryEditorDialogPage
{
    Q_OBJECT
public:
    explicit LibraryDuplicateActionSettingsPage(MusicLibrary *library, QWidget *parent = nullptr);

    void setupGui() override;
    void loadFromLibrary() override;
    void storeToLibrary() override;
    ValidationResult validate() override;

    // The strategy checked; 4 when none is.
    int selectedAction() const;
    QString subfolderText() const;

    QString rootPath;
    QList<QRadioButton *> actionButtons;
    QLabel *rootPathLabel = nullptr;
    ExtLineEdit *duplicateSubfolderEdit = nullptr;

public Q_SLOTS:
    void onRootPathChanged(const QString &rootPath);

private Q_SLOTS:
    void updateGui();
};
