#pragma once

#include <QString>

class ProgressObject;

// Why a file did not go to the trash; each text names the folder and the system's reason.
enum TrashTextId : quint32 {
    TrashFolderFailedTextId = 0x13a90a2du,    // [native folder, reason]
    TrashFolderLinkTextId = 0x0ae4d49du,      // [native folder]
    TrashFolderNotOwnTextId = 0xf71fe196u,    // [native folder]
    TrashSharedNotStickyTextId = 0x78349b1bu, // [native folder]
    TrashSharedUnusedTextId = 0x1f387458u,    // [why the shared trash was not used, why the own one failed]
    TrashInfoFailedTextId = 0x16d991e9u,      // [native info file, reason]
    TrashNoFreeNameTextId = 0xafe121b9u,      // [native trash folder, attempts]
    TrashMoveFailedTextId = 0xa082a9d3u,      // [native trash folder, reason]
    TrashCancelledTextId = 0xa34eef7du,
};

// The desktop's trash as file managers keep it (the freedesktop.org trash): a file goes to the
// trash of its own disk, never copied there, so that the user can put it back. A file on the
// disk of the home folder goes to the home trash ($XDG_DATA_HOME/Trash); one on another disk
// to the shared trash at that disk's top folder ($topdir/.Trash/$uid, only where .Trash is a
// real folder with the sticky bit), else to $topdir/.Trash-$uid, made private. Each step is
// checked: the entry that tells where the file came from is created under a name nobody holds,
// written and flushed to the disk before the file moves, and removed again if the move fails.
class Trash
{
public:
    struct Result {
        bool trashed = false;
        bool cancelled = false;
        // The trash used, its top folder ('/' separators).
        QString trash;
        // Where the file is now.
        QString trashedPath;
        // Why the file stayed where it was.
        QString reason;
    };
    // Moves the file (a link stays a link) into the trash of its disk. A failure, a cancelled
    // progress included, leaves the file where it was and nothing of it in the trash.
    static Result moveToTrash(const QString &path, const ProgressObject *progress = nullptr);
    // The trash that would take the file, without making or changing anything; empty, with
    // the reason, when none would. A disk that fills up meanwhile can still refuse it.
    static QString trashFor(const QString &path, QString *reason = nullptr);
    // The original path as a trash entry stores it: its bytes, URL-escaped.
    static QByteArray escapedPath(const QString &path);

    // How many names one file may try in a trash.
    static constexpr int NameAttempts = 100;
};
