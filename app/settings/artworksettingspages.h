/*
 * Declares settings pages that share one pattern: a constructor for the page's title and icon, and
 * an overridden setupGui() for its editors. Pages with a private updateGui() slot keep pointers to
 * their editors, because one editor's state decides whether another section is enabled. Pages that
 * override validate() use it to supply an informational note.
 */
#pragma once

#include "libgui/dialogs/commondialogsettingspage.h"

class BooleanSettingEditorWidget;
class EnumSettingEditorWidget;

// The artwork pages: download, preferred size, formatting and, below formatting, the image
// format and the resizing rules.

class ArtworkDownloadSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit ArtworkDownloadSettingsPage(QWidget *parent = nullptr);

    // Both pointers are null until setupGui() has run, so code that reads them from outside must
    // check first.
    BooleanSettingEditorWidget *downloadEditor = nullptr;
    EnumSettingEditorWidget *typesEditor = nullptr;

protected:
    void setupGui() override;

private Q_SLOTS:
    void updateGui();
    void onPageLinkActivated(const QString &link);
};

class ArtworkSizeSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit ArtworkSizeSettingsPage(QWidget *parent = nullptr);

protected:
    void setupGui() override;
};

class ArtworkFormattingSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit ArtworkFormattingSettingsPage(QWidget *parent = nullptr);

    ValidationResult validate() override;

protected:
    void setupGui() override;
};

class ArtworkImageFormatSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit ArtworkImageFormatSettingsPage(QWidget *parent = nullptr);

    ValidationResult validate() override;

protected:
    void setupGui() override;
};

class ArtworkResizingSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit ArtworkResizingSettingsPage(QWidget *parent = nullptr);

    ValidationResult validate() override;

    BooleanSettingEditorWidget *forcePreferredSizeEditor = nullptr;
    BooleanSettingEditorWidget *forceSquareEditor = nullptr;
    // Its section is enabled only while forceSquareEditor is checked.
    EnumSettingEditorWidget *distortEditor = nullptr;

protected:
    void setupGui() override;

private Q_SLOTS:
    void updateGui();
};
