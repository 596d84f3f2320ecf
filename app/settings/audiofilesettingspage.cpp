/*
 * Builds a page with two independent sections, a checkbox and a suffix list, each bound to its own
 * settings key.
 */
#include "app/settings/audiofilesettingspage.h"

#include "app/settings/filesuffixsettingeditorwidget.h"
#include "app/settings/settingstextids.h"
#include "libgui/icons/icons.h"
#include "libgui/settings/booleansettingeditorwidget.h"

AudioFileSettingsPage::AudioFileSettingsPage(QWidget *parent)
    : CommonDialogSettingsPage(QString(), parent)
{
    setTitle(settingsText(AudioFilePageTextId));
    icon = loadIcon(QStringLiteral("audioFile"));
}

void AudioFileSettingsPage::setupGui()
{
    // The text id is used twice, for the label of the checkbox and for the title of its section.
    addSettingEditor(new BooleanSettingEditorWidget(QStringLiteral("fileNaming/trimSeparators"),
                                                    settingsText(TrimSeparatorsTextId)),
                     settingsText(TrimSeparatorsTextId), settingsText(TrimSeparatorsDescriptionTextId));
    // This key is indexed, one entry per suffix, unlike the single value above.
    addSettingEditor(new FileSuffixSettingEditorWidget(QStringLiteral("relatedFiles/suffix")),
                     settingsText(RelatedFilesTextId), settingsText(RelatedFilesDescriptionTextId));
}
