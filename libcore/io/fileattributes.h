#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <optional>

// What a new file put in an old one's place must be given for the path to stay the file the
// user had: its owner, group and permissions, and its extended attributes, the access control
// list among them (the system keeps it as one).

// What a new file could not be given as the old one had it.
struct AttributesNotGiven {
    // Extended attributes the new file lacks, holds otherwise, or holds and the old one had not
    // (a label the system gives every new file of the folder and will not take back).
    QList<QByteArray> names;
    // The group the new file has instead of the old one's (a group this user is no member of);
    // a set-group bit goes with it.
    std::optional<uint> group;
    bool any() const { return group || !names.isEmpty(); }
};

// Gives the new file `to` the owner, group and permissions given (the old file's) and the
// extended attributes of the open file `from`, and takes from it those the old file has not
// (an access control list inherited from its folder); `ownMark` (if not empty) stays on it. An
// attribute the system gave the new file as the old one has it is left as it is. What the
// system does not let this process give (a group it is no member of, an attribute of the
// system's or security modules' when not the superuser) goes to `notGiven`. Answers 0, or the
// system's error number of a step that failed otherwise; the new file is then not to be put in
// the old one's place.
int giveFileAttributes(int from, int to, uint owner, uint group, uint mode, AttributesNotGiven *notGiven,
                       const QByteArray &ownMark = QByteArray());
