#pragma once

// Deleting and restoring tag values of the main window's selection, each call one undo step.
// Nothing is written to the files until they are saved.

namespace SelectedTagsMode {
enum Id : int {
    Cut = 0,       // the selected values, after they were copied
    Selection = 1, // the selected values
    WholeTag = 2,  // every value of the selected files
};
}

void removeSelectedTags(int mode);
// The values the files had when they were loaded or last saved: of the selected item types
// (Selection) or the whole tag (WholeTag).
void revertSelectedTags(int mode);
