#pragma once

#include <QtGlobal>

// The texts of the database tagger wizard and its pages.
enum DbTaggerTextId : quint32 {
    // The wizard.
    DbTaggerAlbumTitleTextId = 0xba89e3bcu,
    DbTaggerArtworkTitleTextId = 0x04d1c036u,
    DbTaggerErrorPageTitleTextId = 0xdd36e476u,
    DbTaggerServerUnreachableTextId = 0xff258ae8u, // [the service address, organisation domain]
    // The search page and the dead ends.
    DbTaggerAlbumInstructionTextId = 0xd6df811du,
    DbTaggerArtworkInstructionTextId = 0x33f834aau,
    DbTaggerNoResultTitleTextId = 0x5e0593c0u,
    DbTaggerNoResultTextId = 0x8c5940f5u,
    DbTaggerTooManyTitleTextId = 0xc79ce3e5u,
    DbTaggerTooManyTextId = 0xca6564f1u,
    // The release selection page.
    DbTaggerSelectionTitleTextId = 0x220e5b01u,
    DbTaggerAllArtistsTextId = 0xf3487207u,
    DbTaggerSeveralArtistsTextId = 0x9a240d1du,
    DbTaggerUnknownTextId = 326964684u,
    DbTaggerVersionsLabelTextId = 0x6884a89du, // [group title]
    DbTaggerFormatTextId = 0x7409f991u,
    DbTaggerCountriesTextId = 0x1d409011u,
    DbTaggerTypeTextId = 2676413868u,
    DbTaggerArtistsBoxTextId = 0xb35439bbu,
    DbTaggerAlbumsBoxTextId = 0x8c5bb138u,
    DbTaggerYearTextId = 0x658ad621u,
    DbTaggerOfficialOnlyTextId = 0xdde0ba71u,
    DbTaggerDetailsBoxTextId = 0x2359be4cu,
    DbTaggerNoAlbumTextId = 4079418809u,
    DbTaggerReleasesFailedTextId = 0x4b1e6c27u,   // [release group title, reason]
    DbTaggerReleasesCanceledTextId = 0x91d3a5e4u, // [release group title]
    DbTaggerRetryReleasesTextId = 0x91d3a5e5u,
    DbTaggerSeveralVersionsTextId = 0xe27baf6fu,
    DbTaggerShowVersionsTextId = 0x84bfaffcu,
    DbTaggerTracksBoxTextId = 0x61defb06u,
    // The track assignment page.
    DbTaggerAssignmentTitleTextId = 0xa5e12372u,
    DbTaggerFileColumnTextId = 0x2e108a13u, // "file", shared with the tagging preview
    DbTaggerEditTextId = 0x4f1d28b6u,
    DbTaggerRemoveTextId = 0x5a3e91c7u,
    DbTaggerUpTextId = 0xc948213du,
    DbTaggerDownTextId = 0x14a1ac17u,
    DbTaggerEditorLabelTextId = 0x2a19139au,
    // The tag change preview.
    DbTaggerPreviewTitleTextId = 0x598c9d2au,
    DbTaggerNoChangeTextId = 0x6b2d04f9u,
    // The artwork pages.
    DbTaggerImageSelectionTitleTextId = 0x9ec30690u,
    DbTaggerImageSelectionInfoTextId = 0x6e11348cu,
    DbTaggerImageSizeTextId = 3859797476u,        // [width, height]
    DbTaggerImagesMissingTextId = 0x2d967874u,    // [count]
    DbTaggerImagesMissingOneTextId = 0xC3C3EE5Au, // the same for one: "%1 image is not downloaded yet."
    DbTaggerDownloadLinkTextId = 0x7d435844u,
    DbTaggerImagePreviewTitleTextId = 0xc5b262c6u,
    DbTaggerImageSkippedTextId = 0x7c19e5a2u,      // [provider, description, width, height]
    DbTaggerCandidatesDroppedTextId = 0x3e8b57d1u, // [kept, found]
};
