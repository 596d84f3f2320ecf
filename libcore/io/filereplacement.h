#pragma once

#include <QString>

class EditOverlay;
class QFileDevice;

// Error ids, with their texts ("%1" ... are the arguments in order).
enum FileReplacementTextId : quint32 {
    FileReplacementCreateFailedTextId = 2658029751u, // "cannot create the temporary file %1 to save %2: %3"
    FileReplacementWriteFailedTextId = 3158024706u,  // "cannot write the temporary file %1 to save %2: %3"
    FileReplacementRenameFailedTextId = 2931382115u, // "cannot put the temporary file %1 in the place of %2: %3"
};

// A save whose edits move bytes of a file writes the new file beside the old one and renames it
// over the old one, so that whatever stops the program, the path holds either file whole.

// Whether the name is one a save gives the new file while it is being written. Such files
// are left behind only by a save that was stopped; they are no files of the user's.
bool isSaveTemporaryName(const QString &name);

// Whether the open file may be replaced by a new one: a regular file of ours (or we may give
// the new one its owner), the only link to its data, directly at its path, in a folder we may
// write. Otherwise it is edited in place, so that its links and owner stay.
bool canReplaceFile(QFileDevice *file);

// Writes the overlay's content beside its source file under a temporary name, with the old
// file's permissions, owner and group where allowed and access time, flushes it to disk and
// renames it over the old file; the source device is then open on the new file. On failure
// the temporary file is removed, the old file is untouched, and a coded error is thrown.
void replaceFileWith(EditOverlay &overlay, qint64 blockSize, const QString &displayName);
