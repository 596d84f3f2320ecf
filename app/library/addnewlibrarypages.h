#pragma once

#include "libgui/dialogs/commondialogpage.h"

class QRadioButton;

enum AddNewLibraryTextId : quint32 {
    NewLibraryWizardTitleTextId = 0xb6a06e0du,
    NewLibraryCloseQuestionTextId = 0x85e30798u,
    NewLibraryWelcomeTextId = 0x6a1eb863u,
    SetUpLibraryNowTextId = 0xb8c5d5d2u,
    SkipLibrarySetUpTextId = 0x30a45786u,
    NewLibraryNextTextId = 0x9c83a127u,
    NewLibraryConfigTitleTextId = 0x8f7ab53du,
    NewLibraryConfigTextId = 0x8bf99153u,
    UseTemplateSettingsTextId = 0xa3410ebdu,
    ConfigureLibraryTextId = 0xdbf00c40u,
    NewLibraryFinishTitleTextId = 0xf5138d7au,
    NewLibraryFinishTextId = 0x7b34a8ddu, // [OK button, move command, copy command]
    NewLibraryNotSavedTextId = 2219416272u,
};

// The welcome page of creating a library; the start-up wizard also offers to skip it.
class AddNewLibraryStartPage : public CommonDialogPage
{
    Q_OBJECT
public:
    explicit AddNewLibraryStartPage(bool offerSkip, QWidget *parent = nullptr);

    bool isSkipLibrarySelected() const;

    QRadioButton *setUpButton = nullptr;
    QRadioButton *skipButton = nullptr;
};

// The template settings or a configuration page by page.
class AddNewLibraryConfigPage : public CommonDialogPage
{
    Q_OBJECT
public:
    explicit AddNewLibraryConfigPage(QWidget *parent = nullptr);

    bool useDefaultSettings() const;

    QRadioButton *defaultButton;
    QRadioButton *customButton;
};

class AddNewLibraryFinishPage : public CommonDialogPage
{
    Q_OBJECT
public:
    explicit AddNewLibraryFinishPage(QWidget *parent = nullptr);
};
