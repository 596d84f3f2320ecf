#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <sys/types.h>

#include "libcore/io/fileinfo.h"

struct RefusedLink;

// Error ids, with their texts ("%1" ... are the arguments in order).
enum RegularFileTextId : quint32 {
    NotRegularFileReasonTextId =
        3623118115u, // "it is not a regular file (a pipe, a socket, a device or a folder)"
};

// The error number openRegularFile gives for an entry that is not a regular file; beyond the
// system's own numbers.
inline constexpr int NotRegularFileError = 0x10000;

// Opens a user's file and checks the file it opened, never a path looked at before: the open
// does not wait (a pipe without a writer, a device), and the descriptor must then be a regular
// file; anything else is closed again and refused. `flags` are those of open(2): links are
// followed unless O_NOFOLLOW is among them; the descriptor is closed on exec and blocks as usual
// once checked. Answers it, or -1 with the system's error number in `error` (NotRegularFileError
// for a pipe, a socket, a device or a folder). A file it creates gets `mode` less the umask.
// `opened`, when given, gets what fstat(2) said of the file it opened.
int openRegularFile(const QString &path, int flags, int *error, mode_t mode = 0666,
                    struct stat *opened = nullptr);
// The same for the entry `name` of an open folder (or AT_FDCWD).
int openRegularFileAt(int folderFd, const QByteArray &name, int flags, int *error, mode_t mode = 0666,
                      struct stat *opened = nullptr);
// The same for a path below the folder `top` that a walk from there found: the way there is
// gone again as the walk went (see openFolderOfEntryBelow), never through a link of another
// user, whatever was put in a folder's place since. Such a link goes to `refused` (if given)
// with LinkNotFollowedError.
int openRegularFileBelow(const QString &top, const QString &path, int flags, int *error, mode_t mode = 0666,
                         struct stat *opened = nullptr, RefusedLink *refused = nullptr);
// The status of the file at `path` as an open of it reaches it: as a walk from `top` went (see
// openRegularFileBelow) where the path lies below `top`, else as the system follows the path.
// Nothing, with the system's error number in `error`, where it cannot be looked at
// (LinkNotFollowedError for another user's link on the way).
std::optional<FileState> fileStateAsReached(const QString &top, const QString &path, int *error);
// The reason for an error of openRegularFile: the system's own words, or ours for an entry that
// is not a regular file.
QString openFailureText(int error);

// Write and flush a device as far as the system takes the bytes. A write the system cuts short
// part-way (a disk that fills) leaves QFile without an error of its own ("Unknown error"): the
// rest is written again, as a caller of write(2) does, so that the call that fails gives the
// device the system's error. writeWhole answers the bytes written, or -1 when none were.
qint64 writeWhole(QIODevice *device, const char *data, qint64 n);
bool flushWhole(QFileDevice *file);

// A file that opens through openRegularFile, whatever opens it (the file's readers, a reopen
// after a failed write): a pipe or a device put at its path never holds the thread. It keeps its
// name while open. A path of the resource packages (":/...") opens as QFile opens it.
class RegularFile : public QFile
{
    Q_OBJECT
public:
    explicit RegularFile(const QString &path, QObject *parent = nullptr);

    using QFile::open;
    bool open(OpenMode mode) override;
    // Goes on with the file open at `fd` (taken over, closed on failure) instead of opening the
    // path again: the file a save put in the old one's place.
    bool openDescriptor(int fd, OpenMode mode);
    // Opens the file open at `fd` (which stays the caller's) once more, with the access of
    // `mode` and never creating or cutting it: the same file, whatever its path names by now.
    bool openSameFile(int fd, OpenMode mode);
    void close() override;
    QString fileName() const override;
    // Called as the file is about to close, as aboutToClose is emitted: a stream told so through
    // a connection would keep the connection's memory as long as the file.
    void setClosingCallback(std::function<void()> callback) { m_closing = std::move(callback); }
    // A file checked to be regular is never sequential: QFile would ask the system again as
    // it opens the descriptor.
    bool isSequential() const override;
    // The error number of the last open that failed (NotRegularFileError included), else 0.
    int openError() const { return m_openError; }
    // What the file was when it was opened (its size, times and identity), while it is open:
    // asked once at the open, it spares the readers a system call each.
    const std::optional<FileState> &openedState() const { return m_opened; }
    // The top folder of the walk that found the file, or empty: a path below it opens as the
    // walk reached it (see openRegularFileBelow), at every open, the save's included. A file
    // that no top holds takes one at its first open that succeeds (see topOfNamedPath).
    void setWalkTop(const QString &top) { m_walkTop = top; }
    QString walkTop() const { return m_walkTop; }

private:
    bool takeDescriptor(int fd, OpenMode mode, const struct stat &status);

    std::optional<FileState> m_opened;
    // The name while the file is open by its descriptor.
    QString m_path;
    QString m_walkTop;
    std::function<void()> m_closing;
    int m_openError = 0;
    bool m_regular = false;
    bool m_takingOver = false;
};
