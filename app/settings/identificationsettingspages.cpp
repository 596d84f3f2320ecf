/*
 * Builds five pages for the automatic identification settings, with small helpers that create the
 * editors and compose their texts. The constructors set title and icon, and setupGui() adds the
 * editors as sections. Only the artist name page has state that links its sections: its two format
 * editors report changes to updateGui(), which decides whether three further sections are enabled.
 * The artist name and localization pages carry identifiers, which description texts here use to
 * refer to them.
 */
#include "app/settings/identificationsettingspages.h"

#include "app/model/modeldatatype.h"
#include "app/settings/settingstextids.h"
#include "app/settings/updatesetsettingeditorwidget.h"
#include "libgui/icons/icons.h"
#include "libgui/layout/layoututil.h"
#include "libgui/settings/booleansettingeditorwidget.h"
#include "libgui/settings/enumsettingeditorwidget.h"
#include "libgui/settings/localesettingeditorwidget.h"
#include "libtagging/model/tagitem.h"

namespace {

// Serves as the identifier of the localization page and as the argument of the descriptions that
// refer to it, so one change here covers both.
const QString LocalizationPage = QStringLiteral("autoTaggerLocalization");

// The view and model options of the two update set editors: the changed-tags editor chooses
// a value per data type and lists the non-textual items too.
constexpr int CapitalizationViewOptions = 0;
// Both option values are zero here, so this editor has neither of the extras described above.
constexpr int CapitalizationModelOptions = 0;
constexpr int ChangedTagsViewOptions = 2;
// Same value as ColumnModelOptions in the columns editor, which admits non-textual tag items too.
constexpr int ChangedTagsModelOptions = 4;

// The key is read as Latin-1, so it should be a plain ASCII literal.
BooleanSettingEditorWidget *booleanEditor(const char *key, quint32 textId)
{
    return new BooleanSettingEditorWidget(QLatin1String(key), settingsText(textId));
}

// Each pair is the option's value followed by its text id, while addOption() takes the text first.
// The radio buttons appear in the order of the list.
EnumSettingEditorWidget *choiceEditor(const char *key, const QList<QPair<int, quint32>> &options)
{
    auto *editor = new EnumSettingEditorWidget(QLatin1String(key), EnumSettingEditorWidget::RadioButtons);
    // The value is an int, which firstSelected() later reads back from the QVariant.
    for (const auto &option : options)
        editor->addOption(settingsText(option.second), option.first);
    return editor;
}

// A description that ends with the note of the sections that follow the written name.
QString withNameNote(quint32 id, const QStringList &args = {})
{
    // Starts from the raw text and fills in the arguments one after the other, in list order; the
    // first letter is raised only after that, so it is right even if the text begins with an
    // argument.
    QString text = textForId(id);
    for (const QString &arg : args)
        argInPlace(text, arg);
    // Two sentences: each starts with a capital.
    return upperCaseFirst(text) + QLatin1Char(' ') + settingsText(ArtistNamesWrittenAsIsTextId);
}

// Gives 0 when nothing is selected or the value is no number. For the artist name editor 0 is also
// the "as written" option, so no selection counts as that; the sortable editor has no option 0, so
// there it matches nothing.
int firstSelected(const EnumSettingEditorWidget *editor)
{
    const QList<QVariant> values = editor->selectedValues();
    return values.isEmpty() ? 0 : values.first().toInt();
}

// Both update set editors offer the same data types, those of the tag item category; they differ
// in key and options only.
UpdateSetSettingEditorWidget *updateSetEditor(const char *key, int viewOptions, int modelOptions)
{
    auto *editor = new UpdateSetSettingEditorWidget(QLatin1String(key), viewOptions, modelOptions);
    editor->setDataTypes(dataTypesOfCategories({ModelDataType::CategoryTagItem}));
    return editor;
}

} // namespace

AutoTaggerArtistNameSettingsPage::AutoTaggerArtistNameSettingsPage(QWidget *parent)
    : CommonDialogSettingsPage(QString(), parent)
{
    setTitle(settingsText(ArtistNamePageTextId));
    icon = loadIcon(QStringLiteral("user"));
    // The localization page repeats this string in its description, so the two must stay equal.
    identifier = QStringLiteral("autoTaggerArtistName");
}

void AutoTaggerArtistNameSettingsPage::setupGui()
{
    // The numbers matter beyond this list: updateGui() tests for 0 and 1, the two forms based on
    // the artist's name rather than the sort name.
    artistNameFormatEditor = choiceEditor("identification/artistNameFormat",
                                          {{0, ArtistNameAsWrittenTextId},
                                           {1, ArtistNameArticleAtEndTextId},
                                           {2, ArtistSortNameTextId},
                                           {3, ArtistSortNameArticleAtEndTextId}});
    // The two format sections share one description text; the names of the tag fields passed in
    // tell them apart.
    addSettingEditor(
        artistNameFormatEditor, settingsText(ArtistNameFormatTextId),
        settingsText(ArtistNameFormatDescriptionTextId,
                     {TagItem::typeName(TagItemType::Artist), TagItem::typeName(TagItemType::AlbumArtist)}));
    // Offers just the two forms with the article at the end and keeps their numbers, 1 and 3, from
    // the list above, so updateGui() can read both editors on the same scale.
    sortableArtistNameFormatEditor =
        choiceEditor("identification/sortableArtistNameFormat",
                     {{1, ArtistNameArticleAtEndTextId}, {3, ArtistSortNameArticleAtEndTextId}});
    addSettingEditor(sortableArtistNameFormatEditor, settingsText(SortableArtistNameFormatTextId),
                     settingsText(ArtistNameFormatDescriptionTextId,
                                  {TagItem::typeName(TagItemType::ArtistSortName),
                                   TagItem::typeName(TagItemType::AlbumArtistSortName)}));
    localizeArtistNamesEditor =
        booleanEditor("identification/localizeArtistNames", LocalizeArtistNamesTextId);
    // withNameNote() is used for the three sections that updateGui() may disable, so the reader is
    // told which names they cover.
    addSettingEditor(localizeArtistNamesEditor, settingsText(LocalizeArtistNamesTextId),
                     withNameNote(LocalizeArtistNamesDescriptionTextId, {LocalizationPage}));
    localizeSpecialArtistNamesEditor =
        booleanEditor("identification/localizeSpecialArtistNames", LocalizeSpecialArtistNamesTextId);
    addSettingEditor(localizeSpecialArtistNamesEditor, settingsText(LocalizeSpecialArtistNamesTextId),
                     withNameNote(LocalizeSpecialArtistNamesDescriptionTextId, {LocalizationPage}));
    standardizeArtistNameChangesEditor =
        booleanEditor("identification/standardizeArtistNameChanges", StandardizeArtistNameChangesTextId);
    addSettingEditor(standardizeArtistNameChangesEditor, settingsText(StandardizeArtistNameChangesTextId),
                     withNameNote(StandardizeArtistNameChangesDescriptionTextId));
    // This section is left out of updateGui() and stays usable whatever formats are chosen, which
    // is why its description lacks the note.
    removeContributingArtistNamesEditor =
        booleanEditor("identification/removeContributingArtistNames", RemoveContributingArtistNamesTextId);
    addSettingEditor(removeContributingArtistNamesEditor, settingsText(RemoveContributingArtistNamesTextId),
                     settingsText(RemoveContributingArtistNamesDescriptionTextId));
    // Connected after all the editors have been created, so a later change finds every section
    // that updateGui() switches.
    connect(artistNameFormatEditor, &SettingEditorWidget::valueChanged, this,
            &AutoTaggerArtistNameSettingsPage::updateGui);
    connect(sortableArtistNameFormatEditor, &SettingEditorWidget::valueChanged, this,
            &AutoTaggerArtistNameSettingsPage::updateGui);
    // Sets the first state of the dependent sections, since no change signal may have come yet.
    updateGui();
}

void AutoTaggerArtistNameSettingsPage::updateGui()
{
    if (!artistNameFormatEditor || !sortableArtistNameFormatEditor)
        return;
    // Format 2 with sortable format 3 uses sort names in both places and disables the three
    // sections; 2 with 1 enables them, and so does 0 with 3.
    const int format = firstSelected(artistNameFormatEditor);
    const int sortableFormat = firstSelected(sortableArtistNameFormatEditor);
    // These apply to names written as the artist's name, which one of the two fields still is.
    const bool enabled = format == 0 || format == 1 || sortableFormat == 1;
    for (SettingEditorWidget *editor :
         {static_cast<SettingEditorWidget *>(localizeArtistNamesEditor),
          static_cast<SettingEditorWidget *>(localizeSpecialArtistNamesEditor),
          static_cast<SettingEditorWidget *>(standardizeArtistNameChangesEditor)}) {
        // Switches the layout that holds the editor, not the editor alone. The checkbox keeps its
        // value, so disabling a section does not turn its setting off.
        if (editor)
            setLayoutWidgetsEnabled(parentLayoutOf(editor), enabled);
    }
}

AutoTaggerAlbumSettingsPage::AutoTaggerAlbumSettingsPage(QWidget *parent)
    : CommonDialogSettingsPage(QString(), parent)
{
    setTitle(settingsText(AlbumPageTextId));
    icon = loadIcon(QStringLiteral("disc"));
}

void AutoTaggerAlbumSettingsPage::setupGui()
{
    // A three-way choice despite a key that reads like a yes-or-no setting: its values are 0, 1
    // and 2.
    addSettingEditor(
        choiceEditor("identification/preferOriginalReleases",
                     {{0, ReleaseBestFitTextId}, {1, ReleaseOriginalTextId}, {2, ReleaseLatestTextId}}),
        settingsText(PreferredReleaseTextId), settingsText(PreferredReleaseDescriptionTextId));
    addSettingEditor(booleanEditor("identification/originalReleaseDate", OriginalReleaseDateTextId),
                     settingsText(OriginalReleaseDateTextId),
                     settingsText(OriginalReleaseDateDescriptionTextId));
    // The description takes the localization page's identifier, as this option depends on the
    // country chosen there.
    addSettingEditor(booleanEditor("identification/considerPreferredCountry", ConsiderPreferredCountryTextId),
                     settingsText(ConsiderPreferredCountryTextId),
                     settingsText(ConsiderPreferredCountryDescriptionTextId, {LocalizationPage}));
}

AutoTaggerCapitalizationSettingsPage::AutoTaggerCapitalizationSettingsPage(QWidget *parent)
    : CommonDialogSettingsPage(QString(), parent)
{
    setTitle(settingsText(CapitalizationPageTextId));
    icon = loadIcon(QStringLiteral("capitalize"));
}

void AutoTaggerCapitalizationSettingsPage::setupGui()
{
    // Value 0 is title case, not "unchanged", which is 1; keep the numbers when reordering the
    // options, or saved choices will change their meaning.
    addSettingEditor(choiceEditor("identification/capitalization/style",
                                  {{0, CapitalizationTitleCaseTextId},
                                   {1, CapitalizationUnchangedTextId},
                                   {2, CapitalizationLowerCaseTextId},
                                   {3, CapitalizationFirstLetterTextId},
                                   {4, CapitalizationEachWordTextId},
                                   {5, CapitalizationUpperCaseTextId}}),
                     settingsText(CapitalizationPageTextId), settingsText(CapitalizationDescriptionTextId));
    // This set has its own key, apart from "identification/updateSet" on the changed tags page,
    // although both sections carry the same title.
    addSettingEditor(updateSetEditor("identification/capitalization/updateSet", CapitalizationViewOptions,
                                     CapitalizationModelOptions),
                     settingsText(ChangedTagsPageTextId),
                     settingsText(CapitalizationFieldsDescriptionTextId));
}

AutoTaggerChangedTagsSettingsPage::AutoTaggerChangedTagsSettingsPage(QWidget *parent)
    : CommonDialogSettingsPage(QString(), parent)
{
    setTitle(settingsText(ChangedTagsPageTextId));
    icon = loadIcon(QStringLiteral("editTag"));
}

void AutoTaggerChangedTagsSettingsPage::setupGui()
{
    // Uses the richer view and model options, unlike the capitalization set, which is built by the
    // same helper with zeros.
    addSettingEditor(
        updateSetEditor("identification/updateSet", ChangedTagsViewOptions, ChangedTagsModelOptions),
        settingsText(ChangedTagsPageTextId), settingsText(ChangedTagsDescriptionTextId));
}

AutoTaggerLocalizationSettingsPage::AutoTaggerLocalizationSettingsPage(QWidget *parent)
    : CommonDialogSettingsPage(QString(), parent)
{
    setTitle(settingsText(LocalizationPageTextId));
    icon = loadIcon(QStringLiteral("comment"));
    identifier = LocalizationPage;
}

void AutoTaggerLocalizationSettingsPage::setupGui()
{
    // Writes the key that preferredLocale() reads; the language of the interface is under "locale"
    // and is not touched here. The description refers back to the artist name page by its
    // identifier.
    addSettingEditor(
        new LocaleSettingEditorWidget(QStringLiteral("preferredLocale")),
        settingsText(LocalizationPageTextId),
        settingsText(PreferredLocaleDescriptionTextId, {QStringLiteral("autoTaggerArtistName")}));
}
