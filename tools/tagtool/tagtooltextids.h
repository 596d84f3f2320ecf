#pragma once

#include <QtGlobal>

// Texts of the tag tool's usage and errors; the arguments in brackets.
enum TagToolTextId : quint32 {
    TagToolUsageTextId = 3088732134u,
    TagToolErrorLineTextId = 430664857u,        // [error code, message]
    TagToolUnknownOptionTextId = 3879518214u,   // [option]
    TagToolMissingArgumentTextId = 2648380825u, // [option]
    TagToolNotAnAssignmentTextId = 694970146u,  // [argument]
    TagToolUnknownItemTypeTextId = 2309981304u, // [item type]
    TagToolUnsuitableValueTextId = 257538827u,  // [item type, value]
    TagToolNotAPictureTextId = 1014136918u,     // [path]
    TagToolNoEditsTextId = 3702911845u,
    TagToolNoAudioFilesTextId = 1276904733u, // [folder or paths]
    TagToolNoPathsTextId = 2437005162u,
    TagToolNoCommandTextId = 1863925402u,
    TagToolUnknownCommandTextId = 3159266347u, // [command]
    TagToolReadNeedsPathsTextId = 1467012389u,
    TagToolWriteNeedsFileTextId = 2983411071u,
    TagToolWriteNoEditsTextId = 714265503u,
    TagToolScriptNeedsFilesTextId = 3302711876u,
    TagToolEditNeedsFolderTextId = 1595580245u,
    TagToolWarningLineTextId = 3458871297u,  // [code, message]
    TagToolOutputFailedTextId = 2011534121u, // [the system's reason]
    // The window's words of a file not saved, which send the user to its menus, as the tool
    // says them: [native path]
    TagToolChangedOnDiskTextId = 3456399675u, // "%1 changed on disk after it was loaded and ..."
    TagToolLinkedTextId = 869669882u,         // "%1 got another name (a hard link or a mount) ..."
    // Values set that the file does not hold after the save, its format unable to store them:
    // [item type, native path, the values lost, quoted, the values it holds instead, quoted];
    // the same when it holds none of that item type (no fourth argument).
    TagToolValuesNotStoredTextId = 850844519u,
    TagToolValuesNotStoredNoneTextId = 1743948593u,
};
