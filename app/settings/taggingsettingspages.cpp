/*
 * Builds the tagging pages of the settings dialog. Each constructor sets only title and icon; the
 * editors are made in setupGui() through a short-lived PageBuilder, which joins a setting's name
 * to the page's key prefix and adds the editor with its texts. Choices and size ranges are not
 * written here but read from the setting's declaration under that same key, so a name must agree
 * with the declaration. The formats page differs: it holds a single grid editor and adds a warning
 * on validation.
 */
#include "app/settings/taggingsettingspages.h"

#include "app/settings/settingstextids.h"
#include "app/settings/taggingformatssettingeditorwidget.h"
#include "libcore/log/logmessage.h"
#include "libcore/settings/settingsvaluecheck.h"
#include "libgui/icons/icons.h"
#include "libgui/settings/booleansettingeditorwidget.h"
#include "libgui/settings/bytesizesettingeditorwidget.h"
#include "libgui/settings/enumsettingeditorwidget.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/filetype.h"
#include "libtagging/model/taggingsettings.h"

namespace {

// Tag types and file types are numbered separately: 3 means ID3v2 to AudioTag::tagTypeName() but
// FLAC to FileType::typeName(), so the two kinds of constant must not be mixed.
constexpr int Id3v1TagType = 2;
constexpr int Id3v2TagType = 3;
constexpr int FlacFileType = 3;
constexpr int SpeexFileType = 4;
constexpr int AsfFileType = 5;
constexpr int Mp4FileType = 6;
constexpr int WaveFileType = 13;
constexpr int AiffFileType = 14;

// Loaded at the first call, when the first of these pages is made, and not during static
// initialisation, when no application object need exist yet. Later pages reuse the same icon.
const QIcon &taggingIcon()
{
    static const QIcon icon = loadIcon(QStringLiteral("tag"));
    return icon;
}

// The page's sections, each under the page's key prefix.
class PageBuilder
{
public:
    // Keeps a plain pointer and owns nothing, so a builder can be a local or a temporary inside
    // setupGui().
    explicit PageBuilder(CommonDialogSettingsPage *page)
        : m_page(page)
    {
    }

    // With the prefix "tagging", the name "updateTaggingDate" gives "tagging/updateTaggingDate".
    QString key(const char *name) const
    {
        return m_page->settingsPrefix + QLatin1Char('/') + QLatin1String(name);
    }

    // The title is used twice, on the switch itself and as the heading under which the page adds
    // it.
    void check(const char *name, quint32 titleId, quint32 descriptionId)
    {
        m_page->addSettingEditor(new BooleanSettingEditorWidget(key(name), settingsText(titleId)),
                                 settingsText(titleId), settingsText(descriptionId));
    }

    // The values offered and the range are those the setting's declaration allows.
    void choice(const char *name, QString (*optionName)(int), quint32 titleId, const QString &description)
    {
        // Takes a finished description instead of an id, because some descriptions need an
        // argument filled in first.
        auto *editor = new EnumSettingEditorWidget(key(name), EnumSettingEditorWidget::RadioButtons);
        const QString values = SettingsValueCheck::declaration(key(name), QStringLiteral("values"));
        // A declaration of "0,1,3" makes three radio buttons storing 0, 1 and 3, each labelled
        // with what optionName returns for that number. Empty parts are skipped, as toInt() would
        // turn them into a false 0; an empty declaration therefore offers nothing.
        for (const QString &value : values.split(u',', Qt::SkipEmptyParts))
            editor->addOption(upperCaseFirst(optionName(value.toInt())), value.toInt());
        m_page->addSettingEditor(editor, settingsText(titleId), description);
    }

    void byteSize(const char *name, quint32 titleId, quint32 descriptionId)
    {
        auto *editor = new ByteSizeSettingEditorWidget(key(name));
        m_page->addSettingEditor(editor, settingsText(titleId), settingsText(descriptionId));
        // Both limits pass through toInt(), which gives 0 for text that is not a number or does
        // not fit an int.
        editor->setRange(SettingsValueCheck::declaration(key(name), QStringLiteral("min")).toInt(),
                         SettingsValueCheck::declaration(key(name), QStringLiteral("max")).toInt());
    }

    // Pass false for a format that offers the maximum alone, as the Wave and AIFF pages do.
    void paddingSizes(bool preferred)
    {
        if (preferred)
            byteSize("preferredPaddingSize", PreferredPaddingTextId, PreferredPaddingDescriptionTextId);
        byteSize("maximumPaddingSize", MaximumPaddingTextId, MaximumPaddingDescriptionTextId);
    }

    // The name is a parameter because the key differs: "version" on the ID3v2 page, "id3Version"
    // on the Wave and AIFF pages.
    void id3Version(const char *name)
    {
        choice(name, &TaggingSettings::id3v2VersionName, Id3VersionTextId,
               settingsText(Id3VersionDescriptionTextId));
    }

    // tagName goes into the description's placeholder and affects neither the key nor the choices.
    void id3v2TextEncoding(const char *name, const QString &tagName)
    {
        choice(name, &TaggingSettings::id3v2TextEncodingName, TextEncodingTextId,
               settingsText(TextEncodingDescriptionTextId, {tagName}));
    }

    // The setting's name is fixed, so the Vorbis and Speex pages are told apart by their prefixes;
    // formatName only fills the description.
    void coverArtType(const QString &formatName)
    {
        choice("coverArtType", &TaggingSettings::coverArtTypeName, CoverArtTypeTextId,
               settingsText(CoverArtTypeDescriptionTextId, {formatName}));
    }

private:
    CommonDialogSettingsPage *m_page;
};

// Raises the first letter itself, so callers pass type names and catalogue texts as they come.
void setUpTaggingPage(CommonDialogSettingsPage *page, const QString &title)
{
    page->setTitle(upperCaseFirst(title));
    page->icon = taggingIcon();
}

} // namespace

TaggingGeneralSettingsPage::TaggingGeneralSettingsPage(const QString &keyPrefix, QWidget *parent)
    : CommonDialogSettingsPage(keyPrefix, parent)
{
    setUpTaggingPage(this, textForId(TaggingGeneralPageTextId));
}

void TaggingGeneralSettingsPage::setupGui()
{
    PageBuilder build(this);
    build.check("multiArtistsInExtraField", MultiArtistsTextId, MultiArtistsDescriptionTextId);
    build.check("updateTaggingDate", UpdateTaggingDateTextId, UpdateTaggingDateDescriptionTextId);
    build.check("updateWriteProtectedFiles", UpdateWriteProtectedTextId,
                UpdateWriteProtectedDescriptionTextId);
}

TaggingFormatsSettingsPage::TaggingFormatsSettingsPage(const QString &keyPrefix, QWidget *parent)
    : CommonDialogSettingsPage(keyPrefix, parent)
{
    setUpTaggingPage(this, textForId(TaggingFormatsPageTextId));
}

void TaggingFormatsSettingsPage::setupGui()
{
    // The temporary builder is used for its key alone. The grid loads and stores under this one
    // key, so all its cells form a single setting.
    addSettingEditor(new TaggingFormatsSettingEditorWidget(PageBuilder(this).key("writtenTagTypes")),
                     settingsText(TaggingFormatsPageTextId), settingsText(TaggingFormatsDescriptionTextId));
}

// The warning does not depend on what the cells hold; it is returned at each call.
ValidationResult TaggingFormatsSettingsPage::validate()
{
    ValidationResult result;
    result.messages.append(ValidationMessage(Warning, settingsText(TaggingFormatsWarningTextId)));
    return result;
}

TaggingId3v1SettingsPage::TaggingId3v1SettingsPage(const QString &keyPrefix, QWidget *parent)
    : CommonDialogSettingsPage(keyPrefix, parent)
{
    setUpTaggingPage(this, AudioTag::tagTypeName(Id3v1TagType));
}

void TaggingId3v1SettingsPage::setupGui()
{
    // Calls choice() directly, since ID3v1 takes its encoding names from a function of its own and
    // not the one id3v2TextEncoding() passes.
    PageBuilder(this).choice(
        "textEncoding", &TaggingSettings::id3v1TextEncodingName, TextEncodingTextId,
        settingsText(TextEncodingDescriptionTextId, {AudioTag::tagTypeName(Id3v1TagType)}));
}

TaggingId3v2SettingsPage::TaggingId3v2SettingsPage(const QString &keyPrefix, QWidget *parent)
    : CommonDialogSettingsPage(keyPrefix, parent)
{
    setUpTaggingPage(this, AudioTag::tagTypeName(Id3v2TagType));
}

void TaggingId3v2SettingsPage::setupGui()
{
    // These settings belong to the ID3v2 page's prefix. The Wave and AIFF pages have their own
    // version and encoding settings for the ID3 tags in those files.
    PageBuilder build(this);
    build.id3Version("version");
    build.id3v2TextEncoding("textEncoding", AudioTag::tagTypeName(Id3v2TagType));
    build.check("useUnsync", UnsyncTextId, UnsyncDescriptionTextId);
    build.check("iTunesTags", ITunesTagsTextId, ITunesTagsDescriptionTextId);
    build.paddingSizes(true);
}

TaggingVorbisSettingsPage::TaggingVorbisSettingsPage(const QString &keyPrefix, QWidget *parent)
    : CommonDialogSettingsPage(keyPrefix, parent)
{
    setUpTaggingPage(this, textForId(VorbisPageTextId));
}

void TaggingVorbisSettingsPage::setupGui()
{
    // Uses the plain catalogue text, without the raised first letter that the same text gets as
    // the page title.
    PageBuilder(this).coverArtType(textForId(VorbisPageTextId));
}

TaggingFlacSettingsPage::TaggingFlacSettingsPage(const QString &keyPrefix, QWidget *parent)
    : CommonDialogSettingsPage(keyPrefix, parent)
{
    setUpTaggingPage(this, FileType::typeName(FlacFileType));
}

void TaggingFlacSettingsPage::setupGui()
{
    PageBuilder(this).paddingSizes(true);
}

TaggingSpeexSettingsPage::TaggingSpeexSettingsPage(const QString &keyPrefix, QWidget *parent)
    : CommonDialogSettingsPage(keyPrefix, parent)
{
    setUpTaggingPage(this, FileType::typeName(SpeexFileType));
}

void TaggingSpeexSettingsPage::setupGui()
{
    PageBuilder(this).coverArtType(FileType::typeName(SpeexFileType));
}

TaggingAsfSettingsPage::TaggingAsfSettingsPage(const QString &keyPrefix, QWidget *parent)
    : CommonDialogSettingsPage(keyPrefix, parent)
{
    setUpTaggingPage(this, FileType::typeName(AsfFileType));
}

void TaggingAsfSettingsPage::setupGui()
{
    PageBuilder build(this);
    build.paddingSizes(true);
    // Set up here directly and not through a shared builder method, as none of the other pages has
    // this switch.
    build.check("writeCountSeparately", WriteCountSeparatelyTextId, WriteCountSeparatelyDescriptionTextId);
}

TaggingMp4SettingsPage::TaggingMp4SettingsPage(const QString &keyPrefix, QWidget *parent)
    : CommonDialogSettingsPage(keyPrefix, parent)
{
    setUpTaggingPage(this, FileType::typeName(Mp4FileType));
}

void TaggingMp4SettingsPage::setupGui()
{
    PageBuilder(this).paddingSizes(true);
}

TaggingRiffSettingsPage::TaggingRiffSettingsPage(const QString &keyPrefix, QWidget *parent)
    : CommonDialogSettingsPage(keyPrefix, parent)
{
    setUpTaggingPage(this, FileType::typeName(WaveFileType));
}

void TaggingRiffSettingsPage::setupGui()
{
    // Reuses the ID3v2 version and encoding choices, but under this page's prefix, so a change
    // here leaves the ID3v2 page's settings alone.
    PageBuilder build(this);
    build.paddingSizes(false);
    build.id3Version("id3Version");
    build.id3v2TextEncoding("id3TextEncoding", textForId(RiffId3TagTextId));
}

TaggingAiffSettingsPage::TaggingAiffSettingsPage(const QString &keyPrefix, QWidget *parent)
    : CommonDialogSettingsPage(keyPrefix, parent)
{
    setUpTaggingPage(this, FileType::typeName(AiffFileType));
}

void TaggingAiffSettingsPage::setupGui()
{
    // Mirrors the Wave page: the setting names are the same, and the prefix and the tag name in
    // the encoding description differ.
    PageBuilder build(this);
    build.paddingSizes(false);
    build.id3Version("id3Version");
    build.id3v2TextEncoding("id3TextEncoding", textForId(AiffId3TagTextId));
}
