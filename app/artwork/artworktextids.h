#pragma once

#include <QtGlobal>

// The texts of the artwork editor, its commands, its details and its tools.
enum ArtworkTextId : quint32 {
    // command groups and widgets of the editor
    ArtworkGetGroupTextId = 1368841013u,
    ArtworkEditTextId = 89773677u, // also the edit buttons' tool tip
    ArtworkToolsGroupTextId = 1893925260u,
    ArtworkInfoTextId = 2035464585u, // the info group and command
    ArtworkPreviousTextId = 1682773040u,
    ArtworkNextTextId = 1151381134u,
    ArtworkTasksTitleTextId = 3871409929u,
    ArtworkNoArtworkTextId = 3244580363u,
    ArtworkDimensionsTextId = 2441136697u, // %1 width, %2 height
    ArtworkPositionTextId = 4224827815u,   // %1 row, %2 rows
    ArtworkUndoTextId = 72934912u,
    // actions: text, what's this
    ArtworkDownloadTextId = 1745309982u,
    ArtworkDownloadHelpTextId = 2754470762u,
    ArtworkImportTextId = 4058019121u,
    ArtworkImportHelpTextId = 3229094310u,
    ArtworkExportTextId = 1435429615u,
    ArtworkExportHelpTextId = 2390417775u,
    ArtworkCutTextId = 2596247978u,
    ArtworkCutHelpTextId = 1121432053u,
    ArtworkCopyTextId = 2824255632u,
    ArtworkCopyHelpTextId = 1640713110u,
    ArtworkPasteTextId = 3499133769u,
    ArtworkPasteHelpTextId = 898234776u,
    ArtworkRemoveTextId = 1782487068u,
    ArtworkRemoveHelpTextId = 2011809042u,
    ArtworkResizeTextId = 1379703463u,
    ArtworkResizeHelpTextId = 3329684430u,
    ArtworkConvertTextId = 4232909518u,
    ArtworkConvertHelpTextId = 3732789053u,
    ArtworkReorderTextId = 874597498u,
    ArtworkReorderHelpTextId = 3966995887u,
    ArtworkRelocateTextId = 3780820435u, // also the storage dialog's title
    ArtworkRelocateHelpTextId = 3845701106u,
    ArtworkInfoHelpTextId = 3159566454u,
    ArtworkShowImageTextId = 1992855199u,
    ArtworkShowImageHelpTextId = 3632300207u,
    ArtworkDragHintTextId = 432353481u,
    ArtworkDragHintHelpTextId = 1946986645u,
    // details
    ArtworkPictureTypeTextId = 797013921u,
    ArtworkDescriptionTextId = 3380564588u,
    ArtworkWidthTextId = 2486467801u,
    ArtworkHeightTextId = 3369755784u,
    ArtworkByteSizeTextId = 3812760777u,
    ArtworkLinkedFileTextId = 4097642407u,
    ArtworkFormatTextId = 1946810769u,
    ArtworkQualityTextId = 4170456028u,
    ArtworkPixelsTextId = 2196766742u, // %1 pixels
    ArtworkInTagTextId = 666515029u,
    ArtworkDefaultQualityTextId = 3717936700u,
    ArtworkCountTextId = 1897401248u,    // %1 files with an image, %2 files
    ArtworkCountOneTextId = 1671354110u, // the same for one: "%1 of %2 file has an image here"
    // converter
    ArtworkConverterTitleTextId = 793907244u,
    ArtworkConverterFormatTextId = 1884978267u,
    ArtworkKeepFormatTextId = 721261829u,
    ArtworkConverterQualityTextId = 3429752522u,
    ArtworkKeepQualityTextId = 426743462u,
    ArtworkCustomQualityTextId = 1793689717u,
    ArtworkLowQualityTextId = 828080812u,
    ArtworkHighQualityTextId = 3813826366u,
    ArtworkKeptFormatsNoQualityTextId = 2903449711u,
    ArtworkFormatNoQualityTextId = 459160638u,
    ArtworkConvertFailedTextId = 2957094821u, // %1 files
    ArtworkConvertFailedOneTextId =
        319909829u, // the same for one: "%1 picture could not be changed and stays as it was"
    // what a tool could not do for a file
    ArtworkPictureKeptTextId = 4241817384u,   // %1 path, %2 reason
    ArtworkTooManyPixelsTextId = 1629441693u, // %1 width, %2 height
    ArtworkUndecodableTextId = 3689544978u,
    ArtworkNoWriterTextId = 83315820u, // %1 format
    ArtworkUnknownFormatTextId = 2902944426u,
    ArtworkEncodeFailedTextId = 3459947481u, // %1 format
    ArtworkNotShownTextId = 465784776u,      // %1 reason
    ArtworkResizingTextId = 2797386440u,
    ArtworkConvertingTextId = 1912295920u,
    // resize
    ArtworkResizeTitleTextId = 354691665u,
    ArtworkResizeModeTextId = 2761900375u, // %1 the two modes
    ArtworkAbsoluteTextId = 1233921764u,
    ArtworkRelativeTextId = 2248355063u,
    ArtworkShrinkOnlyTextId = 3346826904u,
    ArtworkKeepAspectRatioTextId = 3919424528u,
    ArtworkMaxWidthTextId = 2260371607u,
    ArtworkMaxHeightTextId = 1410764971u,
    ArtworkPercentTextId = 3294267582u,
    ArtworkWidthPercentTextId = 1823469204u,
    ArtworkHeightPercentTextId = 3217575399u,
    // storage
    ArtworkKeepStorageTextId = 1428804997u,
    ArtworkKeepStorageHelpTextId = 1768554725u,
    ArtworkTagStorageTextId = 2280674923u,
    ArtworkTagStorageHelpTextId = 1758296131u,
    ArtworkFileStorageTextId = 1468241272u,
    ArtworkFileStorageHelpTextId = 2219309237u,
    ArtworkBrowseTextId = 2972857997u,
    ArtworkChooseFileTextId = 2827138956u,
    ArtworkImageFilesTextId = 2720956347u,
    ArtworkImagesDifferTextId = 1209709268u,
    ArtworkPathEmptyTextId = 1447465464u,
    ArtworkSuffixMismatchTextId = 2460615637u,
    ArtworkFilesWrittenOnSaveTextId = 3605300976u,
    ArtworkStorageOutsideFolderTextId = 2614803971u, // %1 the path, %2 an audio file's folder
    ArtworkKeptInTagTextId = 3183559406u,            // %1 count, %2 paths
    ArtworkKeptInTagOneTextId = 2260371608u,         // the same for one
    // descriptions of the changes, %1 the files' caption
    ArtworkPastedTextId = 2292927013u,
    // A picture pasted or dropped as data that could not be read.
    ArtworkPictureUnreadableTextId = 325235776u,
    ArtworkDroppedTextId = 2655029362u,
    ArtworkCutDescriptionTextId = 1624060175u,
    ArtworkRemovedTextId = 1826670157u,
    ArtworkReorderedTextId = 2268876236u,
    ArtworkImportedTextId = 2135978865u,
    ArtworkResizedTextId = 655057724u,
    ArtworkConvertedTextId = 3524627012u,
    ArtworkRelocatedTextId = 2005813808u,
    ArtworkDetailsChangedTextId = 251285203u,
    // other dialogs
    ArtworkReorderTitleTextId = 1137015356u,
    ArtworkReorderLabelTextId = 1419273302u, // %1 rows
    ArtworkImportCaptionTextId = 3671966749u,
    ArtworkExportCaptionTextId = 4137675502u,
    ArtworkDownloadDisabledTextId = 375711568u,
    ArtworkDetailsTitleTextId = 1580394002u,
    ArtworkImageTitleTextId = 40763982u,
    ArtworkCloseTextId = 814684667u,
};
