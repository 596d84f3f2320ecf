#pragma once

#include <QtGlobal>

// The texts of the main window's commands. Some are shared with the docks and dialogs
// that name the same thing; those are marked and live in the other areas' tables.
enum CommandsTextId : quint32 {
    // File commands
    FileActionsTitleTextId = 772835859u,
    AddGroupTextId = 3529914307u,
    SaveGroupTextId = 1488318708u, // also the save command's text
    AutoTagGroupTextId = 505206165u,
    RemoveGroupTextId = 718230955u,
    OpenGroupTextId = 1786684455u,
    AddFileTextId = 1983882188u,
    AddFileHelpTextId = 3366186078u,
    AddFolderTextId = 143355437u,
    AddFolderHelpTextId = 2602225097u,
    AddSubfolderTextId = 682836366u,
    AddSubfolderHelpTextId = 1477394202u,
    SaveHelpTextId = 3216558600u,
    SaveAllTextId = 3354961383u,
    SaveAllHelpTextId = 977780919u,
    AutoTagTextId = 3482557335u,
    AutoTagHelpTextId = 1917808095u,
    RemoveFileTextId = 128811157u,
    RemoveFileHelpTextId = 3666630149u,
    RemoveAllFilesTextId = 2882033612u,
    RemoveAllFilesHelpTextId = 2490349581u,
    OpenInFileManagerTextId = 376835958u,
    OpenInFileManagerHelpTextId = 2367647659u,
    OpenInMusicPlayerTextId = 1234812809u,
    OpenInMusicPlayerHelpTextId = 2152603070u,
    MoveToLibraryTextId = 166988818u,
    MoveToLibraryHelpTextId = 3313287084u,
    CopyToLibraryTextId = 3214362719u,
    CopyToLibraryHelpTextId = 2859780330u,
    PropertiesTextId = 1740985371u,
    PropertiesHelpTextId = 1595972430u,
    AddToLibraryHintTextId = 2340303541u,
    AddToLibraryHintNotSavedTextId = 4148781535u,
    AudioFilesFilterTextId = 2081966603u,
    RemoveFilesQuestionTextId = 3388693656u, // [selected files]
    RemoveFilesQuestionOneTextId =
        3385557398u, // the same for one: "remove the %1 selected file from the list?"
    RemoveAllFilesQuestionTextId = 1433477390u,   // [loaded files]
    RemoveAllFilesQuestionOneTextId = 846110227u, // the same for one: "remove the %1 file from the list?"
    RemoveUnsavedTextId = 2478003256u,            // [files with unsaved changes]
    RemoveUnsavedOneTextId =
        2010125854u, // the same for one: "%1 of them has unsaved changes, which are lost with it once the removal can no longer be undone."
    RemoveFilesDescriptionTextId = 4227366083u, // [files caption]
    FilesRemovedTextId = 346405412u,            // [files]
    FilesRemovedOneTextId = 2205027323u,        // the same for one: "%1 file removed from the list."
    NoFileManagerTextId = 2751843019u,          // [path]
    NoMusicPlayerTextId = 1043928760u,          // [path]

    // Automatic tagger
    InternetAccessQuestionTextId = 1985319976u,
    InternetAccessOffTextId = 3125937784u,
    AutoTaggerStartedTextId = 277463590u,     // [selected files]
    AutoTaggerStartedOneTextId = 2814217148u, // the same for one: "automatic tagger started for %1 file."
    PingFailedTextId = 2213074670u,           // [the service address, serviceAddressForMessages]
    AutoTaggerCanceledTextId = 938457810u,
    AutoTaggerDoneTextId = 1568736918u,    // [selected files]
    AutoTaggerDoneOneTextId = 1405867473u, // the same for one: "automatic tagger finished for %1 file."
    AutoTaggerErrorsTextId = 3015137696u,
    AutoTaggerImagesLeftOutTextId = 3015137697u, // [the reasons, one a line]

    // Edit commands
    EditActionsTitleTextId = 89773677u, // also the edit group's and menu's title
    UndoGroupTextId = 1008789565u,
    ClipboardGroupTextId = 1686018723u,
    SelectionGroupTextId = 3672761932u,
    FindGroupTextId = 2687347401u,
    UndoTextId = 4016189524u,
    RedoTextId = 1592577677u,
    UndoHelpTextId = 1929141874u, // [operation]
    RedoHelpTextId = 1957645036u, // [operation]
    CutTextId = 1239844435u,
    CutHelpTextId = 4096311369u,
    CopyTextId = 2019393065u,
    CopyHelpTextId = 2386835886u,
    PasteTextId = 1130829087u,
    PasteHelpTextId = 281621993u,
    SelectAllTextId = 2957385585u,
    SelectAllHelpTextId = 2898645377u,
    InvertSelectionTextId = 2621569632u,
    InvertSelectionHelpTextId = 1465979050u,
    ClearSelectionTextId = 2156547176u,
    ClearSelectionHelpTextId = 196087359u,
    FindCommandTextId = 3183276624u, // the find-and-replace dialog's
    FindHelpTextId = 3843871046u,
    ReplaceCommandTextId = 66440014u, // the find-and-replace dialog's
    ReplaceHelpTextId = 1756296768u,
    PreviousMatchTextId = 2073329477u,
    PreviousMatchHelpTextId = 923447553u,
    NextMatchTextId = 898303361u,
    NextMatchHelpTextId = 1248861365u,
    EditHelpTextId = 1403749121u,
    EditSelectionTextId = 2196855277u,
    EditSelectionHelpTextId = 2406477357u,
    EditTagCommandTextId = 3271260662u, // the multi-tag editor dialog's
    EditTagHelpTextId = 3372579125u,
    SwapTextId = 2099654716u,
    SwapHelpTextId = 3040954942u,
    RevertTextId = 3316515122u,
    RevertHelpTextId = 3547570796u,
    RevertSelectionTextId = 1335031797u,
    RevertSelectionHelpTextId = 1374194462u,
    RevertTagTextId = 1020070276u,
    RevertTagHelpTextId = 3862733890u,
    RemoveTextId = 3379003765u,
    RemoveHelpTextId = 2437286054u,
    DeleteSelectionTextId = 3490998243u, // also the undo step's name
    DeleteSelectionHelpTextId = 1447298569u,
    DeleteTagTextId = 4254316617u, // also the undo step's name
    DeleteTagHelpTextId = 3166096249u,
    SwapLabelTextId = 662063505u,           // [field]
    SwapDescriptionTextId = 2648781280u,    // [field, other field, files]
    SwapDescriptionOneTextId = 1776854620u, // the same for one: "swap %1 and %2 of %3 file"

    // Remove and revert
    CutDescriptionTextId = 510436571u,
    RevertSelectionDescriptionTextId = 1249525382u,
    RevertTagDescriptionTextId = 2004573248u,

    // Copy and paste
    NotRectangularTextId = 1667709650u,
    NothingToPasteTextId = 1721078993u,
    GridOnScatteredCellsTextId = 2933010793u,
    NoColumnTakesValuesTextId = 1118011854u,
    ColumnsFailedTextId = 3187853638u, // [column names]
    PasteDescriptionTextId = 3334988597u,

    // View commands
    ViewActionsTitleTextId = 3798227611u,
    DocksGroupTextId = 4195090083u,
    ChangeColumnsHelpTextId = 1188794398u,
    ChangeColorsHelpTextId = 1362146195u,
};
