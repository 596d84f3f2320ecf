/*
 * Builds the editors of a settings page once and then handles them as one list. initialize() calls
 * the subclass's setupGui(), which adds editors through addSettingEditor(), and loads them only
 * afterwards. Loading, storing and resetting all walk that list in the order of adding.
 */
#include "libgui/dialogs/commondialogsettingspage.h"

#include "libcore/settings/settingsstore.h"
#include "libgui/settings/settingeditorwidget.h"

CommonDialogSettingsPage::CommonDialogSettingsPage(const QString &settingsPrefix, QWidget *parent)
    : CommonDialogLayoutPage(parent),
      settingsPrefix(settingsPrefix)
{
}

bool CommonDialogSettingsPage::isInitialized()
{
    return initialized;
}

void CommonDialogSettingsPage::initialize()
{
    if (isInitialized())
        return;
    // Set before setupGui() because addSettingEditor() returns early on a page that is not
    // initialized; set afterwards, the editors added there would all be dropped.
    initialized = true;
    setupGui();
    loadEditors();
}

void CommonDialogSettingsPage::addSettingEditor(SettingEditorWidget *editor, const QString &title,
                                                const QString &description)
{
    if (!isInitialized())
        return;
    addSection(editor, title, description);
    connect(editor, &SettingEditorWidget::pageLinkActivated, this,
            qOverload<const QString &>(&CommonDialogPage::pageLinkActivated));
    editors.append(editor);
}

void CommonDialogSettingsPage::loadEditors()
{
    for (SettingEditorWidget *editor : std::as_const(editors))
        editor->load();
}

void CommonDialogSettingsPage::storeEditors()
{
    for (SettingEditorWidget *editor : std::as_const(editors))
        editor->store();
}

void CommonDialogSettingsPage::restoreDefaults()
{
    for (SettingEditorWidget *editor : std::as_const(editors)) {
        SettingsStore::remove(editor->key());
        editor->load();
    }
}
