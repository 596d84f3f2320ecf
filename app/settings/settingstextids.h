/*
 * Gives the settings pages and editors names for the numeric ids of their catalogue texts, and one
 * helper that turns an id into a string ready to show. A page passes an id to settingsText(),
 * which fetches the text, fills in the arguments and raises the first letter last. Code that wants
 * the plain wording, for instance to place it inside another text, calls textForId() with the same
 * id. The number is the link to the text, so it must stay as it is when a name is changed or an
 * entry is moved.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

// Texts of the settings dialog, its pages and its setting editors.
enum SettingsTextId : quint32 {
    // Each entry carries its own value, because one without would take the number of the entry
    // above plus one and so ask for a different text. The order of the entries has no effect.
    // Values go past 2147483647, for example 4243641614, so the enum needs quint32 beneath it and
    // not a signed 32-bit type. A bracketed note names the arguments to hand to settingsText(), in
    // their order.
    SettingsDialogTitleTextId = 1889535493u,
    RestoreDefaultsButtonTextId = 1609384208u,
    RestorePageDefaultsTextId = 2851561405u,
    RestoreAllDefaultsTextId = 1605802319u,
    RestoreAllDefaultsQuestionTextId = 2296042598u,
    ArtworkDownloadNeedsInternetTextId = 266710574u, // [page identifier of the link]
    SettingsSaveFailedTextId = 2698751353u,
    IdentificationNavigationTextId = 581182438u,
    UserInterfaceNavigationTextId = 2411517342u,
    TaggingNavigationTextId = 702380814u,
    InternetAccessPageTextId = 1621306770u,
    InternetAccessTextId = 2831021768u,
    InternetAccessDescriptionTextId = 44829762u,
    VersionCheckTextId = 1043899202u,
    VersionCheckDescriptionTextId = 3088252362u,
    AudioFilePageTextId = 805564811u,
    TrimSeparatorsTextId = 1155341760u,
    TrimSeparatorsDescriptionTextId = 4192613800u,
    RelatedFilesTextId = 2293628668u,
    RelatedFilesDescriptionTextId = 816180993u,
    AddSuffixToolTipTextId = 2644101860u,   // shared with the toolkit and other dialogs
    RemoveSuffixToolTipTextId = 393093025u, // shared with the toolkit and other dialogs
    AddSuffixTitleTextId = 2558869611u,
    AddSuffixPromptTextId = 1949921300u,
    ImageSize250TextId = 2556136002u,
    ImageSize500TextId = 1988938436u,
    ImageSize1000TextId = 2508872979u,
    ImageSizeCustomTextId = 862902192u,
    ImageSizePixelsTextId = 1674304522u,
    ImageQualityKeepTextId = 3143276831u,
    ImageQualitySetTextId = 1940855324u,
    ImageQualityLowTextId = 1307369018u,
    ImageQualityHighTextId = 3813826366u,
    ArtworkDownloadPageTextId = 2658456816u,
    ArtworkSizePageTextId = 4124311891u,
    ArtworkFormattingPageTextId = 483158290u,
    ArtworkImageFormatPageTextId = 1884978267u,
    ArtworkResizingPageTextId = 803621208u,
    ArtworkDownloadEnabledTextId = 831109478u,
    ArtworkDownloadEnabledDescriptionTextId = 1039282890u, // [link to the notes on artwork downloads]
    ArtworkDownloadTypesTextId = 1305568202u,
    ArtworkDownloadTypesDescriptionTextId = 1872911025u,
    ArtworkSizeDescriptionTextId = 2810968579u,
    ArtworkReprocessFileTextId = 2911241220u,
    ArtworkReprocessFileDescriptionTextId = 578431568u,
    ArtworkReprocessDownloadTextId = 3604224600u,
    ArtworkReprocessDownloadDescriptionTextId = 185088417u,
    ArtworkKeepFormatTextId = 1782040274u,
    ArtworkFormatOptionTextId = 3002665707u, // [format name]
    ArtworkImageFormatDescriptionTextId = 81810088u,
    ArtworkQualityTextId = 3064353543u,
    ArtworkQualityDescriptionTextId = 340196372u,
    ArtworkForcePreferredSizeTextId = 1339205943u,
    ArtworkForcePreferredSizeDescriptionTextId = 447823270u, // [page identifier of the link]
    ArtworkForceSquareTextId = 2099947800u,
    ArtworkForceSquareDescriptionTextId = 2197333699u,
    ArtworkDistortTextId = 176710070u,
    ArtworkNoDistortTextId = 3095332432u,
    ArtworkDistortSectionTextId = 279159829u,
    ArtworkDistortDescriptionTextId = 916705605u,
    ArtworkFormattingNoteTextId = 2465844975u,
    ArtworkFormattingLinkNoteTextId = 1450381692u, // [page identifier of the link]
    // The tagging pages fetch their titles with textForId() and not settingsText(), as
    // setUpTaggingPage() raises the first letter itself.
    TaggingGeneralPageTextId = 2681062200u,
    // Serves both as the title of the page and as the title of the one editor on it.
    TaggingFormatsPageTextId = 1824400388u,
    MultiArtistsTextId = 3917497181u,
    MultiArtistsDescriptionTextId = 602214367u,
    UpdateTaggingDateTextId = 2898742920u,
    UpdateTaggingDateDescriptionTextId = 2972993019u,
    UpdateWriteProtectedTextId = 1084865388u,
    UpdateWriteProtectedDescriptionTextId = 1376430722u,
    // TaggingFormatsSettingsPage::validate() returns this as a warning at every call, whatever the
    // cells hold.
    TaggingFormatsWarningTextId = 368980763u,
    TaggingFormatsDescriptionTextId = 3249072244u,
    // Both the page title and the name filled into CoverArtTypeDescriptionTextId, so the wording
    // has to suit a heading and a description.
    VorbisPageTextId = 1096326574u,
    // Shared by the ID3v1, ID3v2, Wave and AIFF pages; the tag name given to the description tells
    // them apart.
    TextEncodingTextId = 4243641614u,
    TextEncodingDescriptionTextId = 2563040708u, // [tag type name]
    Id3VersionTextId = 2542445611u,
    Id3VersionDescriptionTextId = 298728408u,
    // This and the AIFF entry below are arguments for TextEncodingDescriptionTextId and not labels
    // of their own.
    RiffId3TagTextId = 1423613796u,
    AiffId3TagTextId = 4100742577u,
    UnsyncTextId = 2213307722u,
    UnsyncDescriptionTextId = 2076858817u,
    ITunesTagsTextId = 524640111u,
    ITunesTagsDescriptionTextId = 2852789034u,
    // The ID3v2, FLAC, ASF and MP4 pages show both padding sizes, the Wave and AIFF pages the
    // maximum alone.
    PreferredPaddingTextId = 150939158u,
    PreferredPaddingDescriptionTextId = 2655001728u,
    MaximumPaddingTextId = 498642199u,
    MaximumPaddingDescriptionTextId = 4145137057u,
    WriteCountSeparatelyTextId = 2616426956u,
    WriteCountSeparatelyDescriptionTextId = 3072945952u,
    CoverArtTypeTextId = 787665904u,
    CoverArtTypeDescriptionTextId = 3925564471u, // [file type name]
    // The formats editor reaches the three mode texts through its Modes table, where the position
    // and not the number here decides which mode a text belongs to.
    WriteModeTextId = 2648772081u,
    KeepModeTextId = 3371420593u,
    RemoveModeTextId = 3157582156u,
    LanguagePageTextId = 3926957871u, // shared with the toolkit and other dialogs
    ColumnsPageTextId = 3723436729u,  // shared with the toolkit and other dialogs
    ColorsPageTextId = 2709463219u,
    MenuStylePageTextId = 1348973290u,
    LanguageSectionTextId = 1461005186u,
    LanguageDescriptionTextId = 2129857328u,
    LanguageRestartTextId = 3086789866u,
    ColumnsDescriptionTextId = 1551953649u,
    ModifiedColorTextId = 2967706674u,
    ModifiedColorDescriptionTextId = 268581906u,
    DeletedColorTextId = 1644447320u,
    DeletedColorDescriptionTextId = 2149025232u,
    SearchResultColorTextId = 1126696959u,
    SearchResultColorDescriptionTextId = 2091187697u,
    UseRibbonTextId = 1742540294u,
    UseRibbonDescriptionTextId = 850105047u,
    SystemLanguageTextId = 1093417703u,
    ColumnsNeedFileNameTextId = 3625950303u, // [name of the file name column]
    ArtistNamePageTextId = 1246578544u,
    AlbumPageTextId = 4010401494u,
    CapitalizationPageTextId = 1295570324u,
    ChangedTagsPageTextId = 1582367411u,
    LocalizationPageTextId = 1633906109u,
    ArtistNameAsWrittenTextId = 629633021u,
    ArtistNameArticleAtEndTextId = 1810487305u,
    ArtistSortNameTextId = 3587888132u,
    ArtistSortNameArticleAtEndTextId = 1036691241u,
    ArtistNameFormatTextId = 1501507305u,
    SortableArtistNameFormatTextId = 1618329870u,
    // Takes two arguments, filled in list order, so swapping them in the call swaps the names in
    // the text.
    ArtistNameFormatDescriptionTextId = 2493821744u, // [item type name, item type name]
    LocalizeArtistNamesTextId = 161609789u,
    LocalizeArtistNamesDescriptionTextId = 1666176981u, // [page identifier of the link]
    ArtistNamesWrittenAsIsTextId = 2523892435u,
    LocalizeSpecialArtistNamesTextId = 2921469715u,
    LocalizeSpecialArtistNamesDescriptionTextId = 1519762988u, // [page identifier of the link]
    StandardizeArtistNameChangesTextId = 356758829u,
    StandardizeArtistNameChangesDescriptionTextId = 1091501954u,
    RemoveContributingArtistNamesTextId = 2960444577u,
    RemoveContributingArtistNamesDescriptionTextId = 1944750932u,
    ReleaseBestFitTextId = 158681386u,
    ReleaseOriginalTextId = 1844732662u,
    ReleaseLatestTextId = 1270642280u,
    PreferredReleaseTextId = 682325936u,
    PreferredReleaseDescriptionTextId = 2209534827u,
    OriginalReleaseDateTextId = 1004350424u,
    OriginalReleaseDateDescriptionTextId = 825867380u,
    ConsiderPreferredCountryTextId = 3391020630u,
    ConsiderPreferredCountryDescriptionTextId = 2002038192u, // [page identifier of the link]
    CapitalizationTitleCaseTextId = 4075873297u,
    CapitalizationUnchangedTextId = 4069498479u,
    CapitalizationLowerCaseTextId = 2546269716u,
    CapitalizationFirstLetterTextId = 1184646555u,
    CapitalizationEachWordTextId = 3908769575u,
    CapitalizationUpperCaseTextId = 3784888907u,
    CapitalizationDescriptionTextId = 1453144288u,
    CapitalizationFieldsDescriptionTextId = 4195797507u,
    ChangedTagsDescriptionTextId = 777313620u,
    PreferredLocaleDescriptionTextId = 2414776860u, // [page identifier of the link]
};

#include <QString>

#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"

// A catalogue text as the pages show it: first letter upper-cased, placeholders filled in turn.
inline QString settingsText(quint32 id, const QStringList &args = {})
{
    QString text = textForId(id);
    // With no arguments the loop does nothing and a placeholder would stay visible, so the ids
    // with a bracketed note must be given theirs.
    for (const QString &arg : args)
        argInPlace(text, arg);
    // Comes after the filling so that a text opening with a placeholder is covered too: "%1 files"
    // with "wave" gives "Wave files".
    return upperCaseFirst(text);
}
