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
};
