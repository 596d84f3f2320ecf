#pragma once

#include "libcore/io/fileinfo.h"

// Whether a file as it is now is the version of it noted before. A share mounted again numbers
// its files anew: another device or inode number alone is no change where the file system keeps
// the times to fractions of a second, which no other file put in its place would share. Where
// it keeps whole seconds only, that cannot be told (Unsure): the caller reads the file again.
enum class FileVersion { Same, Changed, Unsure };
FileVersion compareVersions(const FileState &now, const FileState &noted);
// Whether compareVersions may answer Unsure for a version noted so: its times are whole seconds.
bool versionMayBeUnsure(const FileState &noted);
