/*
 * Shows two check boxes, the second of which can be used only while the first is checked. The
 * editors do not exist until setupGui() has run, so the other methods test for them first. The
 * first editor's change signal leads to updateGui(), which passes its state on to the second
 * editor's row.
 */
#include "app/settings/internetaccesssettingspage.h"

#include "app/settings/settingstextids.h"
#include "libgui/icons/icons.h"
#include "libgui/layout/layoututil.h"
#include "libgui/settings/booleansettingeditorwidget.h"

InternetAccessSettingsPage::InternetAccessSettingsPage(QWidget *parent)
    : CommonDialogSettingsPage(QString(), parent)
{
    setTitle(settingsText(InternetAccessPageTextId));
    icon = loadIcon(QStringLiteral("internet"));
    identifier = QStringLiteral("internetAccess");
}

void InternetAccessSettingsPage::setupGui()
{
    internetAccessEditor =
        new BooleanSettingEditorWidget(QStringLiteral("internetAccess"), settingsText(InternetAccessTextId));
    addSettingEditor(internetAccessEditor, settingsText(InternetAccessTextId),
                     settingsText(InternetAccessDescriptionTextId));
    connect(internetAccessEditor, &SettingEditorWidget::valueChanged, this,
            &InternetAccessSettingsPage::updateGui);
    versionCheckEditor =
        new BooleanSettingEditorWidget(QStringLiteral("versionCheck"), settingsText(VersionCheckTextId));
    addSettingEditor(versionCheckEditor, settingsText(VersionCheckTextId),
                     settingsText(VersionCheckDescriptionTextId));
    updateGui();
}

void InternetAccessSettingsPage::updateGui()
{
    // The signal is connected before the second editor is created, so a change reported during the
    // setup would find that pointer still null.
    if (!internetAccessEditor || !versionCheckEditor)
        return;
    // Works on the layout around the editor, so the widgets beside it follow too. The editor's own
    // check mark is not changed here.
    setLayoutWidgetsEnabled(parentLayoutOf(versionCheckEditor), internetAccessEditor->isChecked());
}

bool InternetAccessSettingsPage::isInternetAccessChecked()
{
    return isInitialized() && internetAccessEditor && internetAccessEditor->isChecked();
}
