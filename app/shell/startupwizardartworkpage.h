/*
 * Declares a wizard page built around two setting editors, one boolean and one for an image size,
 * which callers reach through read-only accessors to work with the editors directly.
 */
#pragma once

#include "libgui/dialogs/commondialogpage.h"

class BooleanSettingEditorWidget;
class ImageSizeSettingEditorWidget;
class QBoxLayout;
class SettingEditorWidget;

// Whether artwork is downloaded; the page warns while downloads are off.
class StartupWizardArtworkPage : public CommonDialogPage
{
    Q_OBJECT
public:
    explicit StartupWizardArtworkPage(QWidget *parent = nullptr);

    ValidationResult validate() override;
    void storeEditors();

    BooleanSettingEditorWidget *downloadEditor() const { return m_downloadEditor; }
    ImageSizeSettingEditorWidget *sizeEditor() const { return m_sizeEditor; }

    static const QString LegalInfoLink;

public Q_SLOTS:
    void onLinkActivated(const QString &link);

private:
    void addSettingEditor(QBoxLayout *layout, SettingEditorWidget *editor, const QString &title,
                          const QString &description);

    // Both pointers start as null, so the accessors return null until the editors have been
    // assigned.
    BooleanSettingEditorWidget *m_downloadEditor = nullptr;
    ImageSizeSettingEditorWidget *m_sizeEditor = nullptr;
};
