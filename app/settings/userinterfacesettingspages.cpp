/*
 * Builds four settings pages for the program's appearance. Each constructor sets only the title
 * and icon, and in three pages the identifier; the editors are made later in setupGui, each bound
 * to the settings key it is given. Two pages add a validate: the language page merely informs,
 * while the columns page can refuse the choice.
 */
#include "app/settings/userinterfacesettingspages.h"

#include "app/model/modeldatatype.h"
#include "app/settings/columnssettingeditorwidget.h"
#include "app/settings/settingstextids.h"
#include "libcore/locale/localetables.h"
#include "libcore/log/logmessage.h"
#include "libgui/icons/icons.h"
#include "libgui/settings/booleansettingeditorwidget.h"
#include "libgui/settings/colorsettingeditorwidget.h"
#include "libgui/settings/enumsettingeditorwidget.h"

UserInterfaceLanguageSettingsPage::UserInterfaceLanguageSettingsPage(QWidget *parent)
    : CommonDialogSettingsPage(QString(), parent)
{
    setTitle(settingsText(LanguagePageTextId));
    icon = loadIcon(QStringLiteral("comment"));
    identifier = QStringLiteral("userInterfaceLanguage");
}

// The code from the program's own language table comes first, and Qt's table steps in when that
// one has none. German, for example, is stored as "de", its ISO 639-1 code.
QString UserInterfaceLanguageSettingsPage::languageCode(QLocale::Language language)
{
    const QString code = languageByQLocaleLanguage(language).iso639_1;
    return code.isEmpty() ? QLocale::languageToCode(language, QLocale::ISO639Part1) : code;
}

void UserInterfaceLanguageSettingsPage::setupGui()
{
    // The option values are what the "locale" setting holds; the names are for display and can
    // change without touching stored settings.
    auto *editor =
        new EnumSettingEditorWidget(QStringLiteral("locale"), EnumSettingEditorWidget::RadioButtons);
    // The empty value follows the system's language at every start.
    editor->addOption(settingsText(SystemLanguageTextId), QString());
    // Each language under its own name, so that it can be found whatever is shown now.
    editor->addOption(QStringLiteral("English"), languageCode(QLocale::English));
    editor->addOption(QStringLiteral("Deutsch"), languageCode(QLocale::German));
    addSettingEditor(editor, settingsText(LanguageSectionTextId),
                     settingsText(LanguageDescriptionTextId) + QLatin1Char(' ')
                         + settingsText(LanguageRestartTextId));
}

ValidationResult UserInterfaceLanguageSettingsPage::validate()
{
    // valid is left as it is constructed: the restart note is information and does not mark the
    // page as wrong.
    ValidationResult result;
    result.messages.append(ValidationMessage(Info, settingsText(LanguageRestartTextId)));
    return result;
}

UserInterfaceColumnsSettingsPage::UserInterfaceColumnsSettingsPage(QWidget *parent)
    : CommonDialogSettingsPage(QString(), parent)
{
    setTitle(settingsText(ColumnsPageTextId));
    icon = loadIcon(QStringLiteral("column"));
    identifier = QStringLiteral("userInterfaceColumns");
}

void UserInterfaceColumnsSettingsPage::setupGui()
{
    // Made here and not in the constructor, so the member is null until the page is set up.
    columnsEditor = new ColumnsSettingEditorWidget(QStringLiteral("appMainWindow/columns/column"));
    addSettingEditor(columnsEditor, settingsText(ColumnsPageTextId), settingsText(ColumnsDescriptionTextId));
    // Lets the dialog refresh itself at each change of the columns, not just when the user leaves
    // the page.
    connect(columnsEditor, &ColumnsSettingEditorWidget::selectedColumnsChanged, this,
            &CommonDialogPage::updateDialogGui);
}

ValidationResult UserInterfaceColumnsSettingsPage::validate()
{
    ValidationResult result;
    // Before setupGui there is no selection to judge, so the result stays as constructed.
    if (!columnsEditor)
        return result;
    // Looks for the column by its data type, wherever it stands in the selection. With only title
    // and artist selected, the result is invalid and the error gives the display name of the
    // missing column.
    if (!columnsEditor->selectedColumns().contains(ModelDataType(FileProperty::fileName))) {
        result.valid = false;
        result.messages.append(ValidationMessage(
            Error,
            settingsText(ColumnsNeedFileNameTextId, {filePropertyDisplayName(FileProperty::fileName)})));
    }
    return result;
}

UserInterfaceColorsSettingsPage::UserInterfaceColorsSettingsPage(QWidget *parent)
    : CommonDialogSettingsPage(QString(), parent)
{
    setTitle(settingsText(ColorsPageTextId));
    icon = loadIcon(QStringLiteral("color"));
    identifier = QStringLiteral("userInterfaceColors");
}

void UserInterfaceColorsSettingsPage::setupGui()
{
    // The three editors are independent, each with its own key under "colors/"; renaming a key
    // would lose the colour a user has stored under it.
    addSettingEditor(new ColorSettingEditorWidget(QStringLiteral("colors/modified")),
                     settingsText(ModifiedColorTextId), settingsText(ModifiedColorDescriptionTextId));
    addSettingEditor(new ColorSettingEditorWidget(QStringLiteral("colors/deleted")),
                     settingsText(DeletedColorTextId), settingsText(DeletedColorDescriptionTextId));
    addSettingEditor(new ColorSettingEditorWidget(QStringLiteral("colors/searchResult")),
                     settingsText(SearchResultColorTextId), settingsText(SearchResultColorDescriptionTextId));
}

UserInterfaceMenuStyleSettingsPage::UserInterfaceMenuStyleSettingsPage(QWidget *parent)
    : CommonDialogSettingsPage(QString(), parent)
{
    setTitle(settingsText(MenuStylePageTextId));
    icon = loadIcon(QStringLiteral("menu"));
}

void UserInterfaceMenuStyleSettingsPage::setupGui()
{
    // The same text serves as the label of the check box and as the title of the section.
    addSettingEditor(new BooleanSettingEditorWidget(QStringLiteral("appMainWindow/useRibbonBar"),
                                                    settingsText(UseRibbonTextId)),
                     settingsText(UseRibbonTextId), settingsText(UseRibbonDescriptionTextId));
}
