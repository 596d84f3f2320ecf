/*
 * Builds five settings pages that edit keys under "artwork/". The constructors set the title, the
 * icon and, on three pages, an identifier; setupGui() then creates the editors and adds each as a
 * section. On the download and resizing pages a change of one checkbox reaches updateGui() through
 * valueChanged and enables or disables another section. The formatting, image format and resizing
 * pages use validate() to return a fixed note.
 */
#include "app/settings/artworksettingspages.h"

#include "app/settings/imagequalitysettingeditorwidget.h"
#include "app/settings/imagesizesettingeditorwidget.h"
#include "app/settings/settingstextids.h"
#include "app/dialogs/legalinfodialog.h"
#include "app/webservice/dbalbumimage.h"
#include "libcore/image/codedimage.h"
#include "libcore/log/logmessage.h"
#include "libgui/icons/icons.h"
#include "libgui/layout/layoututil.h"
#include "libgui/settings/booleansettingeditorwidget.h"
#include "libgui/settings/enumsettingeditorwidget.h"

namespace {

// The key is read as Latin-1, so pass plain ASCII literals. The widget is made without a parent,
// and the callers hand it to addSettingEditor().
BooleanSettingEditorWidget *booleanEditor(const char *key, quint32 textId)
{
    return new BooleanSettingEditorWidget(QLatin1String(key), settingsText(textId));
}

// A note with a link to a page is rich text; the link opens the page.
ValidationResult informationNote(const QString &text, bool isRichText = false)
{
    ValidationResult result;
    result.messages.append(ValidationMessage(Info, text, isRichText));
    return result;
}

// Used both as the argument of the download description and as the value onPageLinkActivated()
// compares with, so the two cannot drift apart.
const QString LegalInfoLink = QStringLiteral("dialogs://legalInfo");
} // namespace

ArtworkDownloadSettingsPage::ArtworkDownloadSettingsPage(QWidget *parent)
    : CommonDialogSettingsPage(QString(), parent)
{
    setTitle(settingsText(ArtworkDownloadPageTextId));
    icon = loadIcon(QStringLiteral("download"));
    identifier = QStringLiteral("artworkDownload");
}

void ArtworkDownloadSettingsPage::setupGui()
{
    downloadEditor = booleanEditor("artwork/download/enabled", ArtworkDownloadEnabledTextId);
    addSettingEditor(downloadEditor, settingsText(ArtworkDownloadEnabledTextId),
                     settingsText(ArtworkDownloadEnabledDescriptionTextId, {LegalInfoLink}));
    // qOverload picks the version of the signal that carries the link text, which the slot needs
    // to tell its own link from others.
    connect(this, qOverload<const QString &>(&CommonDialogPage::pageLinkActivated), this,
            &ArtworkDownloadSettingsPage::onPageLinkActivated);
    // Connected before typesEditor exists, so a change signalled while the page is still being
    // built finds a null pointer in updateGui(); the check there covers this.
    connect(downloadEditor, &SettingEditorWidget::valueChanged, this,
            &ArtworkDownloadSettingsPage::updateGui);
    typesEditor = new EnumSettingEditorWidget(QStringLiteral("artwork/download/types"),
                                              EnumSettingEditorWidget::CheckBoxes);
    // The catch-all type 8 ("other") comes last.
    QList<int> types;
    // Gives 1 to 13; after the two steps below the order is 1 to 7, 9 to 13, then 8. The option
    // value is the type number itself, so the order moves a checkbox without changing what it
    // stands for.
    for (int type = 1; type <= 13; ++type)
        types.append(type);
    // Removes the value 8, not the element at index 8, which holds 9.
    types.removeOne(8);
    types.append(8);
    for (int type : std::as_const(types))
        typesEditor->addOption(upperCaseFirst(albumImageTypeName(type)), type);
    addSettingEditor(typesEditor, settingsText(ArtworkDownloadTypesTextId),
                     settingsText(ArtworkDownloadTypesDescriptionTextId));
    // The signal reports changes, so the first state of the types section has to be set here, once
    // both editors have been added.
    updateGui();
}

void ArtworkDownloadSettingsPage::onPageLinkActivated(const QString &link)
{
    // The dialog ignores this target: it names no page.
    if (link != LegalInfoLink)
        return;
    // exec() returns when the dialog is closed, so the dialog can live on the stack although it
    // has this page as parent.
    LegalInfoDialog dialog(this);
    dialog.exec();
}

void ArtworkDownloadSettingsPage::updateGui()
{
    if (!downloadEditor || !typesEditor)
        return;
    // Switches the layout around the types editor rather than the editor alone. The ticked types
    // are left as they are, so they are still there when downloading is enabled again.
    setLayoutWidgetsEnabled(parentLayoutOf(typesEditor), downloadEditor->isChecked());
}

ArtworkSizeSettingsPage::ArtworkSizeSettingsPage(QWidget *parent)
    : CommonDialogSettingsPage(QString(), parent)
{
    setTitle(settingsText(ArtworkSizePageTextId));
    icon = loadIcon(QStringLiteral("resizeImage"));
    // The resizing page passes the same string to the description of its preferred size section;
    // change both together.
    identifier = QStringLiteral("artworkSize");
}

void ArtworkSizeSettingsPage::setupGui()
{
    addSettingEditor(new ImageSizeSettingEditorWidget(QStringLiteral("artwork/size/preferredSize")),
                     settingsText(ArtworkSizePageTextId), settingsText(ArtworkSizeDescriptionTextId));
}

ArtworkFormattingSettingsPage::ArtworkFormattingSettingsPage(QWidget *parent)
    : CommonDialogSettingsPage(QString(), parent)
{
    setTitle(settingsText(ArtworkFormattingPageTextId));
    icon = loadIcon(QStringLiteral("convertImage"));
    // The notes of the image format and resizing pages link to this identifier, so a new name must
    // be entered there too.
    identifier = QStringLiteral("artworkFormatting");
}

void ArtworkFormattingSettingsPage::setupGui()
{
    addSettingEditor(booleanEditor("artwork/reprocess/file", ArtworkReprocessFileTextId),
                     settingsText(ArtworkReprocessFileTextId),
                     settingsText(ArtworkReprocessFileDescriptionTextId));
    addSettingEditor(booleanEditor("artwork/reprocess/download", ArtworkReprocessDownloadTextId),
                     settingsText(ArtworkReprocessDownloadTextId),
                     settingsText(ArtworkReprocessDownloadDescriptionTextId));
}

ValidationResult ArtworkFormattingSettingsPage::validate()
{
    // No setting is checked: the same single Info message comes back on each call, whatever the
    // editors hold.
    return informationNote(settingsText(ArtworkFormattingNoteTextId));
}

ArtworkImageFormatSettingsPage::ArtworkImageFormatSettingsPage(QWidget *parent)
    : CommonDialogSettingsPage(QString(), parent)
{
    setTitle(settingsText(ArtworkImageFormatPageTextId));
    icon = loadIcon(QStringLiteral("convertImage"));
}

void ArtworkImageFormatSettingsPage::setupGui()
{
    auto *format = new EnumSettingEditorWidget(QStringLiteral("artwork/format/forcedFormat"),
                                               EnumSettingEditorWidget::RadioButtons);
    // Added ahead of the loop, so keeping the format is the first choice and remains available
    // even if the list of writer formats is empty.
    format->addOption(settingsText(ArtworkKeepFormatTextId), QString());
    // Only what this system's image writers can produce (there is no GIF writer).
    for (const QString &name : preferredImageWriterFormats())
        format->addOption(settingsText(ArtworkFormatOptionTextId, {name.toUpper()}), name);
    addSettingEditor(format, settingsText(ArtworkImageFormatPageTextId),
                     settingsText(ArtworkImageFormatDescriptionTextId));
    addSettingEditor(new ImageQualitySettingEditorWidget(QStringLiteral("artwork/format/forcedQuality")),
                     settingsText(ArtworkQualityTextId), settingsText(ArtworkQualityDescriptionTextId));
}

ValidationResult ArtworkImageFormatSettingsPage::validate()
{
    // The final true marks the note as rich text, which its link to the "artworkFormatting" page
    // needs.
    return informationNote(
        settingsText(ArtworkFormattingLinkNoteTextId, {QStringLiteral("artworkFormatting")}), true);
}

ArtworkResizingSettingsPage::ArtworkResizingSettingsPage(QWidget *parent)
    : CommonDialogSettingsPage(QString(), parent)
{
    setTitle(settingsText(ArtworkResizingPageTextId));
    icon = loadIcon(QStringLiteral("resizeImage"));
}

void ArtworkResizingSettingsPage::setupGui()
{
    forcePreferredSizeEditor =
        booleanEditor("artwork/size/forcePreferredSize", ArtworkForcePreferredSizeTextId);
    addSettingEditor(
        forcePreferredSizeEditor, settingsText(ArtworkResizingPageTextId),
        settingsText(ArtworkForcePreferredSizeDescriptionTextId, {QStringLiteral("artworkSize")}));
    forceSquareEditor = booleanEditor("artwork/size/forceSquare", ArtworkForceSquareTextId);
    addSettingEditor(forceSquareEditor, settingsText(ArtworkForceSquareTextId),
                     settingsText(ArtworkForceSquareDescriptionTextId));
    // Of the two checkboxes here, the square one alone is connected: forcing the preferred size
    // has no effect on the distort section.
    connect(forceSquareEditor, &SettingEditorWidget::valueChanged, this,
            &ArtworkResizingSettingsPage::updateGui);
    distortEditor = new EnumSettingEditorWidget(QStringLiteral("artwork/size/distort"),
                                                EnumSettingEditorWidget::RadioButtons);
    // The option values are the strings "true" and "false", not bools, so the two radio buttons
    // are two labels for one yes-or-no key.
    distortEditor->addOption(settingsText(ArtworkDistortTextId), QStringLiteral("true"));
    distortEditor->addOption(settingsText(ArtworkNoDistortTextId), QStringLiteral("false"));
    addSettingEditor(distortEditor, settingsText(ArtworkDistortSectionTextId),
                     settingsText(ArtworkDistortDescriptionTextId));
    updateGui();
}

void ArtworkResizingSettingsPage::updateGui()
{
    // distortEditor is created after the connection in setupGui(), so a signal arriving in between
    // must be ignored.
    if (!forceSquareEditor || !distortEditor)
        return;
    setLayoutWidgetsEnabled(parentLayoutOf(distortEditor), forceSquareEditor->isChecked());
}

ValidationResult ArtworkResizingSettingsPage::validate()
{
    return informationNote(
        settingsText(ArtworkFormattingLinkNoteTextId, {QStringLiteral("artworkFormatting")}), true);
}
