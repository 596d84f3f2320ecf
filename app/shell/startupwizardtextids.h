#pragma once

#include <QtGlobal>

// The texts of the start-up wizard and its pages.
enum StartupWizardTextId : quint32 {
    StartupWizardTitleTextId = 4065329517u,
    StartupWizardCancelQuestionTextId = 3250995284u,
    StartupWizardSaveFailedTextId = 1889137190u,
    StartupWelcomeTextId = 2311806056u,
    StartupIntroductionTextId = 1270293087u,
    StartupArtworkTitleTextId = 1258171095u,
    StartupDownloadArtworkTextId = 831109478u,
    StartupDownloadDescriptionTextId = 1039282890u, // [link to the notes on artwork downloads]
    StartupArtworkSizeTitleTextId = 4124311891u,
    StartupArtworkSizeDescriptionTextId = 2810968579u,
    StartupDownloadOnTextId = 106808852u,
    StartupDownloadOffTextId = 528125525u,
    StartupSuccessTitleTextId = 1042943140u,
    StartupSuccessTextId = 9419621u,
    StartupQuickStartTitleTextId = 2414285934u,
    StartupQuickStartTextId = 2480487960u,
    // The what's-this texts of the file commands' add file, add folder and add folder with
    // subfolders actions; they belong to the file commands' text table.
    AddFileWhatsThisTextId = 3366186078u,
    AddFolderWhatsThisTextId = 2602225097u,
    AddSubfolderWhatsThisTextId = 1477394202u,
};
