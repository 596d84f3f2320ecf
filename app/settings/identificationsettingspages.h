/*
 * Declares settings pages that set their title and icon on construction and create their editors
 * in setupGui(). Only the artist name page keeps pointers to its editors, because its updateGui()
 * slot reads two of them to enable or disable others. The other pages need no such link and hand
 * their editors straight to the base class.
 */
#pragma once

#include "libgui/dialogs/commondialogsettingspage.h"

class BooleanSettingEditorWidget;
class EnumSettingEditorWidget;

// The pages of automatic identification: artist names, album releases, capitalisation, the
// fields identification may change and the preferred locale.

class AutoTaggerArtistNameSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit AutoTaggerArtistNameSettingsPage(QWidget *parent = nullptr);

    // The editor pointers stay null until setupGui() creates them; updateGui() tests those it
    // uses.
    EnumSettingEditorWidget *artistNameFormatEditor = nullptr;
    EnumSettingEditorWidget *sortableArtistNameFormatEditor = nullptr;
    BooleanSettingEditorWidget *localizeArtistNamesEditor = nullptr;
    BooleanSettingEditorWidget *localizeSpecialArtistNamesEditor = nullptr;
    BooleanSettingEditorWidget *standardizeArtistNameChangesEditor = nullptr;
    BooleanSettingEditorWidget *removeContributingArtistNamesEditor = nullptr;

protected:
    void setupGui() override;

private Q_SLOTS:
    // Runs once at the end of setupGui() and again whenever either format editor changes.
    void updateGui();
};

class AutoTaggerAlbumSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit AutoTaggerAlbumSettingsPage(QWidget *parent = nullptr);

protected:
    void setupGui() override;
};

class AutoTaggerCapitalizationSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit AutoTaggerCapitalizationSettingsPage(QWidget *parent = nullptr);

protected:
    void setupGui() override;
};

class AutoTaggerChangedTagsSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit AutoTaggerChangedTagsSettingsPage(QWidget *parent = nullptr);

protected:
    void setupGui() override;
};

class AutoTaggerLocalizationSettingsPage : public CommonDialogSettingsPage
{
    Q_OBJECT
public:
    explicit AutoTaggerLocalizationSettingsPage(QWidget *parent = nullptr);

protected:
    void setupGui() override;
};
