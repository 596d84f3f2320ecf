#pragma once

#include <QByteArrayView>
#include <QDir>
#include <QString>
#include <QStringList>

class ProgressObject;

// Error ids, with their texts ("%1" ... are the arguments in order).
enum FolderWalkTextId : quint32 {
    FolderListFailedTextId =
        3567622169u, // "cannot list the folder %1: %2" [native folder, the system's reason]
    FolderCountFailedTextId = 3893996671u, // "cannot count the entries of %1"
    NameNotUtf8TextId = 3821105972u,       // "its name is not valid UTF-8", the reason of the two above
    // [native path of the link, its owner's name]
    LinkNotFollowedTextId = 3130931617u, // "did not follow the link %1: it belongs to another user (%2)"
    FolderReplacedTextId = 4225435925u,  // "something else was put in its place while the walk went on"
};

// Whether a walk follows a link that the user `owner` made: the user's own links and root's are
// followed, as the system follows links in a sticky folder; another user who may write a shared
// folder could otherwise lead the walk, and whatever then edits what it found, into the user's
// folders and files that they cannot reach themselves.
bool followsLinkOf(uint owner);
// The name of the user, or the number where the system knows no name.
QString userName(uint user);

// The error number for a path that leads through a link another user made (see
// followsLinkOf); beyond the system's own numbers.
inline constexpr int LinkNotFollowedError = 0x10001;
// Such a link: its path, as the way to it was spelt, and its owner.
struct RefusedLink {
    QString path;
    uint owner = 0;
};
// Whether `path` names an entry below the folder `top`, spelt as a walk from there spells it.
bool isBelowFolder(const QString &top, const QString &path);
// The way a walk from `top` went to the entry at `path` (below it), gone again from the folder
// `top` names: in one call that follows no link where none lies on the way, else one component
// after the other, each folder opened where the one before it was: a link is followed only
// where the walk follows it (the entry's own link included), whatever was put in a folder's
// place meanwhile. Answers the open folder (O_PATH) that holds the
// entry, and its name there in `name` (an entry that was no link when it was looked at), or
// -1 with the system's error number in `error`: LinkNotFollowedError for another user's link,
// which then goes to `refused` (if given).
int openFolderOfEntryBelow(const QString &top, const QString &path, QByteArray *name, int *error,
                           RefusedLink *refused = nullptr);
// The top that a file no walk found is reached from, for its absolute path as named now: the
// root where the way to it follows no link of another user (see followsLinkOf); else the first
// folder on the way, as the path names it, below which it follows none, the links above being
// the user's own word as a walk's top is. Empty where there is none (the file itself is such a
// link). A later open from that top refuses another user's link that came on the way since.
QString topOfNamedPath(const QString &path);

// The names in an open folder that end with `suffix` and are not hidden (a file being made
// under a hidden name, or set aside, is left out), sorted; none where it cannot be listed.
QList<QByteArray> visibleNamesEndingWith(int folderFd, QByteArrayView suffix);
// The beginning of the name a share without hard removal (sshfs and other FUSE shares) gives a
// file removed or renamed over while it is open, which it keeps until the file is closed.
inline constexpr char ShareHiddenPrefix[] = ".fuse_hidden";
// The names in an open folder that begin with `prefix`, hidden ones included, sorted; none
// where it cannot be listed.
QList<QByteArray> namesBeginningWith(int folderFd, QByteArrayView prefix);

// The text of a name or path on disk, read as UTF-8 with a byte-order mark in front kept as
// U+FEFF, which QFile::decodeName drops: the text names the same entry again.
QString decodedFileName(QByteArrayView encoded);
// Whether the text Qt makes of a name on disk gives back its bytes. A name that is not valid
// UTF-8 does not: its text, with U+FFFD in place of the bad bytes, may name another file.
bool isFaithfulName(const QByteArray &encoded);
// A path on disk for a report: its text, with each byte that is not UTF-8 as "\xNN".
QString undecodablePathText(const QByteArray &encoded);

// Every entry of a folder, hidden and system ones included, without "." and "..".
constexpr QDir::Filters AllEntriesFilter =
    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
// The subfolders of a folder that a recursive walk enters.
constexpr QDir::Filters SubfoldersFilter = QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// The number of entries QDir reports with its default filter ("." and ".." included).
int entryCount(const QString &folder);

// Lists the folder's entries that match the name patterns (all when empty), each folder's own
// before those of its subfolders. Names are relative to the folder unless fullPaths is set.
// A recursive walk enters every subfolder once per branch: a link back to a folder that is
// being walked is not followed again. A link that another user made (see followsLinkOf) is
// neither listed nor entered, and is logged as a warning with its owner. A subfolder that cannot be listed is logged, with the
// system's reason, and skipped; the top folder throws. Cancelling the progress object gives
// an empty list. Entries are told apart by their type on disk, never by opening them: a pipe,
// a socket or a device is listed like a file where the filter takes system entries. A walk
// for files alone (no QDir::Dirs) leaves out what a stopped save left behind
// (isSaveTemporaryName). An entry whose name is not valid UTF-8 is never listed, as its text may
// name another file: one the walk would take is logged as unreachable and counted in
// `undecodable`, a subfolder it would enter is logged as a folder that cannot be listed.
QStringList listFiles(const QString &folder, const QStringList &nameFilters, QDir::Filters filter,
                      QDir::SortFlags sort, bool recursive, bool fullPaths,
                      ProgressObject *progress = nullptr, qsizetype *undecodable = nullptr);
QStringList listDirectory(const QString &folder, QDir::Filters filter, QDir::SortFlags sort, bool recursive,
                          bool fullPaths, ProgressObject *progress = nullptr);

bool isEmptyDirectory(const QString &path);
// The same for a folder whose files were just removed: a network share without hard removal
// (sshfs) keeps a file removed while it was open as .fuse_hiddenNNNN until the share has
// closed it, which it may do a while after the program did. A folder holding only such files
// is waited for, up to the time given, and is empty once they went.
bool isEmptyDirectoryOnceClosed(const QString &path, int timeoutMs = 10000);

// Whether the path could be deleted with everything below it: its folder lets us unlink
// entries (write and search permission), and so does every folder inside it. Links are
// entries of their own; what they point to is not looked at.
bool isRemovable(const QString &path);

// Existing paths that match a path whose components are wildcard patterns.
QStringList expandWildcardPath(const QString &pattern);
// The one match of expandWildcardPath, else an empty text.
QString resolveWildcardPath(const QString &pattern);
