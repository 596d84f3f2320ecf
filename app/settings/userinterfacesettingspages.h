#pragma once

#include <QLocale>

#include "libgui/dialogs/commondialogsettingspage.h"

class ColumnsSettingEditorWidget;

// The pages of how the program looks: language, table columns, colours and menu style.

class UserInterfaceLanguageSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit UserInterfaceLanguageSettingsPage(QWidget *parent = nullptr);

    ValidationResult validate() override;
    // The stored value of a language choice: its ISO 639-1 code.
    static QString languageCode(QLocale::Language language);

protected:
    void setupGui() override;
};

class UserInterfaceColumnsSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit UserInterfaceColumnsSettingsPage(QWidget *parent = nullptr);

    // The file name column cannot be left out: without it no row says which file it is.
    ValidationResult validate() override;

    ColumnsSettingEditorWidget *columnsEditor = nullptr;

protected:
    void setupGui() override;
};

class UserInterfaceColorsSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit UserInterfaceColorsSettingsPage(QWidget *parent = nullptr);

protected:
    void setupGui() override;
};

class UserInterfaceMenuStyleSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit UserInterfaceMenuStyleSettingsPage(QWidget *parent = nullptr);

protected:
    void setupGui() override;
};
