#pragma once

#include <QtGlobal>

// What a new file put in an old one's place must be given for the path to stay the file the
// user had: its owner, group and permissions, and its extended attributes, the access control
// list among them (the system keeps it as one). A file whose attributes a new file cannot be
// given is written in place instead.

// Whether a new file made by this process, which owns the open file `fd` or is the superuser,
// can be given the file's `group` (as its status gives it) and each of its extended
// attributes. The owner's own attributes and access control list can; a group the process is
// no member of, or an attribute of the system's or security modules', only the superuser's.
bool canGiveFileAttributes(int fd, uint group);

// Gives the new file `to` the owner, group and permissions given (the old file's) and the
// extended attributes of the open file `from`, and takes from it those the old file has not
// (an access control list inherited from its folder). Answers 0, or the system's error number
// of the step that failed; the new file is then not to be put in the old one's place.
int giveFileAttributes(int from, int to, uint owner, uint group, uint mode);
