#pragma once

#include <QtGlobal>

// The texts of the program's start, its main window, the file table and the docks.
enum ShellTextId : quint32 {
    // Start and exit.
    ExitFailedTextId = 2146784109u,            // [application, version, exit code]
    ExitedTextId = 803546728u,                 // [application, version]
    SettingsUnreadableTextId = 552866103u,     // [native settings path]
    SettingsUnreadableKeptTextId = 552322445u, // [native settings path, native path of the copy]
    QtTranslationMissingTextId = 3393130625u,  // [locale name]
    MainWindowShownTextId = 2733124900u,       // [application, version]
    VersionCheckSaveFailedTextId = 4070931112u,
    VersionCheckStartedTextId = 3111965544u,
    VersionUpToDateTextId = 779133706u,        // [running version]
    NewerVersionLoggedTextId = 1940062342u,    // [version, release date]
    NewerVersionMessageTextId = 3273449764u,   // [application, version, release date, domain]
    VersionCheckFailedTextId = 782352274u,     // [the service address, serviceAddressForMessages]
    NoDisplayTextId = 1699492830u,             // [application]
    EventHandlerExceptionTextId = 2986025453u, // [what the exception said]
    // Main window.
    StatusBarTextId = 139764926u,     // [selected files, files in the table]
    StatusBarOneTextId = 2201409945u, // the same for one: "%1 of %2 file selected"
    // [files shown, files loaded, the browse node chosen]
    DisplayFilterShownTextId = 3278380731u,
    DisplayFilterShownOneTextId = 441379623u, // the same for one: "%1 of %2 file shown: %3"
    // [files shown, files loaded], when no node of the browse tree holds just those files
    DisplayFilterShownUnnamedTextId = 2012166203u,
    DisplayFilterShownUnnamedOneTextId = 2285430829u, // the same for one: "%1 of %2 file shown"
    ShowAllFilesTextId = 1328729098u,
    CloseQuestionTextId = 1414574700u, // [unsaved files]
    CloseQuestionOneTextId =
        2757881530u, // the same for one: "%1 file has unsaved changes. Save it before closing?"
    CloseSaveSettingsFailedTextId = 281199878u,
    // Under the progress of work that a close of the window met: "the window closes once
    // this has finished"
    CloseAfterWorkTextId = 3172514620u,
    // Work that a Cancel left running, at a close: [files, native paths].
    LeftWorkQuestionTextId = 4104300746u,
    LeftWorkQuestionOneTextId = 1101978734u, // the same for one
    LeftWorkWaitTextId = 2976151860u,        // its buttons: "wait"
    LeftWorkQuitTextId = 1213379925u,        // "quit anyway"
    LeftWorkWaitingTextId = 750232730u,      // the progress of the wait: [files]
    LeftWorkWaitingOneTextId = 1337332996u,  // the same for one
    LeftWorkQuitLoggedTextId = 872199673u,   // [files, native paths]
    // At the next start: [files, native paths].
    LeftWorkAtStartTextId = 1394053862u,
    LeftWorkAtStartOneTextId = 2310856086u, // the same for one
    // File table.
    SelectColumnTextId = 2958506151u,
    SortAscendingTextId = 3626750605u,
    SortDescendingTextId = 2552380182u,
    InPlaceEditNotSetTextId = 2155563062u, // [field, typed text, native path]
    // Find-and-replace dock.
    FindAllTextId = 3820931570u,
    SelectAllResultsTextId = 3878705940u,
    ReplaceAllTextId = 4221599464u,
    RemoveMatchesTextId = 1753146713u,
    StopFindReplaceTextId = 315692087u,
    RefreshResultTextId = 3489692440u,
    ResultDataTypeColumnTextId = 3965894304u,
    ResultTextColumnTextId = 1241876381u,
    ResultReplacementColumnTextId = 2635699439u,
    NotReplaceableTextId = 2796580549u, // [data type]
    FindReplaceIdleTitleTextId = 3996607110u,
    FindReplaceDockTitleTextId = 3320825979u,
    FindQueryTitleTextId = 3756889367u,        // [find text]
    ReplaceQueryTitleTextId = 2632826825u,     // [find text, replacement]
    FindResultTitleTextId = 4181101717u,       // [find text, matches]
    FindResultTitleOneTextId = 208283256u,     // the same for one: ""%1": %2 match"
    ReplaceResultTitleTextId = 2860215578u,    // [find text, replacement, matches]
    ReplaceResultTitleOneTextId = 2231122795u, // the same for one: "replace "%1" with "%2": %3 match"
    // The find-and-replace dialog's text (app/resources/text/textdialogs.xml).
    CellsReplacedTextId = 1807943050u,    // [cells, find text, replacement]
    CellsReplacedOneTextId = 3491415806u, // the same for one: "%1 cell changed: "%2" replaced by "%3"."
    // Log dock.
    LogErrorsTextId = 153254790u,
    LogWarningsTextId = 2257973100u,
    LogInfosTextId = 817954745u,
    LogSaveTextId = 4098964218u,
    LogCopyTextId = 130055219u,
    LogClearTextId = 199945841u,
    LogRowLimitTextId = 3497378758u,
    LogDockTitleTextId = 2357782741u,
    LogSaveCaptionTextId = 2291616253u,
    LogTextFilesTextId = 1760542118u,
    LogClearQuestionTextId = 1116348698u,
    LogRowLimitLabelTextId = 1005279984u,
    // Display-filter and tag editor docks.
    DisplayFilterDockTitleTextId = 465354227u,
    MultiTagEditorDockTitleTextId = 3946854553u,
};
