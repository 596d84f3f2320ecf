#pragma once

#include <QString>
#include <QStringList>

enum JoinedListTextId : quint32 {
    MoreEntriesTextId = 1629441694u, // [entries, count] "%1 and %2 more"
};

// The entries (paths, names) joined by ", " within a length (a log message's argument, say):
// as many whole entries as fit, then how many more there are; never a part of one, but for a
// first entry longer than the length on its own, which is named whole.
QString joinedWithin(const QStringList &entries, qsizetype maxLength);
