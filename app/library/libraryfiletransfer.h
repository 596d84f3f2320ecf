#pragma once

#include <QList>
#include <QString>

#include <utility>

#include "libcore/io/filetransfer.h"

enum LibraryFileTransferTextId : quint32 {
    TransferTargetExistsTextId = 0xf5e5f13bu, // [native source, native target]
    TransferFailedTextId = 0x45480eb6u,       // [native source, native target, reason]
    TransferLinkUnresolvedTextId = 0x2d7c4e51u, // [native source, native target]
};

// Moving and copying one file into a library without ever losing it, as every move and copy
// does (filetransfer.h): the target is never replaced, and a copy takes the target's name only
// when it is whole, on disk and checked against the source. A failure leaves the source as it
// was and no partial target behind, and throws a coded Exception. A symbolic link moved stays a
// link to the file it led to: a relative one is written anew from its new folder.
class LibraryFileTransfer
{
public:
    static void moveFile(const QString &source, const QString &target);
    static void copyFile(const QString &source, const QString &target);
    // Whether the two files hold the same bytes; false when either cannot be read.
    static bool haveEqualContents(const QString &a, const QString &b);
    // Whether the files hold the same bytes in their ranges [first, second), range by range
    // (as many ranges, of the same lengths); false when either cannot be read.
    using Ranges = ByteRanges;
    static bool haveEqualBytes(const QString &a, const Ranges &aRanges, const QString &b,
                               const Ranges &bRanges);
    // The path itself when nothing stands there, else the first of "name (2).suffix",
    // "name (3).suffix" ... that is free.
    static QString freePath(const QString &path);
    // A free hidden name beside the target for a file on its way there; empty when none is
    // found.
    static QString temporaryPathBeside(const QString &target);
    // The regular files of such names in the folder, each with the path it was on its way to:
    // what a stopped addition left. Once the losing file at that path has gone, such a file may
    // be the only copy of its recording, so nothing removes it.
    static QList<std::pair<QString, QString>> arrivalsIn(const QString &folder);
    // Whether anything, a broken link included, stands at the path.
    static bool entryExists(const QString &path);
    // Whether the two paths lead to one file (device and inode, links followed): a link, a
    // hard link, a path through a linked folder or a bind mount. Such entries are never
    // copies of each other; no step may delete or replace one for the other. False when
    // either cannot be reached.
    static bool isSameFile(const QString &a, const QString &b);
};
