#include "libcore/io/fileattributes.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The system keeps a list of names, and a value, within 64 KiB; a larger answer is no
// attribute of a file system we save on.
constexpr ssize_t attributeBytesMax = 1 << 20;
// Tries when an attribute grows between asking its size and reading it.
constexpr int readAttempts = 8;

// Reads what `call` writes into a buffer of the size it answers for a null buffer: an
// attribute's value or the list of names. Null with errno set when it cannot.
template<typename Call>
std::optional<QByteArray> readSized(Call call)
{
    for (int attempt = 0; attempt < readAttempts; ++attempt) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0)
            return std::nullopt;
        if (size > attributeBytesMax) {
            errno = E2BIG;
            return std::nullopt;
        }
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        if (size == 0)
            return bytes;
        const ssize_t read = call(bytes.data(), size_t(size));
        if (read >= 0 && read <= size) {
            bytes.truncate(qsizetype(read));
            return bytes;
        }
        if (read >= 0 || errno != ERANGE)
            return std::nullopt;
    }
    errno = ERANGE;
    return std::nullopt;
}

// The names of the file's extended attributes; none on a file system without them.
std::optional<std::vector<QByteArray>> attributeNames(int fd)
{
    const auto list = readSized([fd](char *buffer, size_t size) { return flistxattr(fd, buffer, size); });
    if (!list)
        return errno == ENOTSUP ? std::make_optional<std::vector<QByteArray>>() : std::nullopt;
    std::vector<QByteArray> names;
    for (const QByteArray &name : list->split('\0')) {
        if (!name.isEmpty())
            names.push_back(name);
    }
    return names;
}

std::optional<QByteArray> attributeValue(int fd, const QByteArray &name)
{
    return readSized([fd, &name](char *buffer, size_t size) {
        return fgetxattr(fd, name.constData(), buffer, size);
    });
}

bool contains(const std::vector<QByteArray> &names, const QByteArray &name)
{
    return std::find(names.cbegin(), names.cend(), name) != names.cend();
}

// A refusal of the system's to let this process set or remove an attribute.
bool refused(int error)
{
    return error == EPERM || error == EACCES || error == ENOTSUP;
}

} // namespace

int giveFileAttributes(int from, int to, uint owner, uint group, uint mode, AttributesNotGiven *notGiven,
                       const QByteArray &ownMark)
{
    // The owner first: a change of owner drops the set-user and set-group bits, which the
    // permissions then give back. A group this process may not give leaves the new file in
    // the one it was made with.
    if (fchown(to, uid_t(owner), gid_t(group)) != 0) {
        if (errno != EPERM || fchown(to, uid_t(owner), gid_t(-1)) != 0)
            return errno;
    }
    if (fchmod(to, mode_t(mode)) != 0)
        return errno;
    const auto names = attributeNames(from);
    const auto given = names ? attributeNames(to) : std::nullopt;
    if (!given)
        return errno;
    // An access control list the folder hands down to new files would change who may read or
    // write the file.
    for (const QByteArray &name : *given) {
        if (contains(*names, name) || name == ownMark)
            continue;
        if (fremovexattr(to, name.constData()) != 0 && errno != ENODATA) {
            if (!refused(errno))
                return errno;
            notGiven->names.append(name);
        }
    }
    // The access control list after the permissions, whose group part would otherwise become
    // its mask; the list sets the group part itself, to the mask.
    for (const QByteArray &name : *names) {
        const auto value = attributeValue(from, name);
        if (!value) {
            if (errno == ENODATA)
                continue; // removed meanwhile
            return errno;
        }
        // A label the system gave the new file already stays as it is.
        if (contains(*given, name) && attributeValue(to, name) == value)
            continue;
        if (fsetxattr(to, name.constData(), value->constData(), size_t(value->size()), 0) != 0) {
            if (!refused(errno))
                return errno;
            notGiven->names.append(name);
        }
    }
    struct stat now {};
    if (fstat(to, &now) != 0)
        return errno;
    if (now.st_gid != gid_t(group))
        notGiven->group = uint(now.st_gid);
    // The system drops a set-group bit of a group the process is no member of.
    const mode_t expected = notGiven->group ? mode_t(mode) & ~mode_t(S_ISGID) : mode_t(mode);
    if (now.st_uid != uid_t(owner) || (now.st_mode & 07777) != expected)
        return EPERM;
    return 0;
}
