#include "libcore/io/fileattributes.h"

#include <QByteArray>
#include <QList>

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

// The access control list of a file, kept by the system as this attribute.
const QByteArray accessControlList("system.posix_acl_access");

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

// Attributes the owner of a file may give it.
bool ownersAttribute(const QByteArray &name)
{
    return name.startsWith("user.") || name == accessControlList;
}

bool isMemberOf(gid_t group)
{
    if (group == getegid())
        return true;
    std::vector<gid_t> groups(size_t(qMax(0, getgroups(0, nullptr))));
    const int count = groups.empty() ? 0 : getgroups(int(groups.size()), groups.data());
    groups.resize(size_t(qMax(0, count)));
    return std::find(groups.cbegin(), groups.cend(), group) != groups.cend();
}

bool contains(const std::vector<QByteArray> &names, const QByteArray &name)
{
    return std::find(names.cbegin(), names.cend(), name) != names.cend();
}

} // namespace

bool canGiveFileAttributes(int fd, uint group)
{
    const bool superuser = geteuid() == 0;
    if (!superuser && !isMemberOf(gid_t(group)))
        return false;
    const auto names = attributeNames(fd);
    if (!names)
        return false;
    return superuser || std::all_of(names->cbegin(), names->cend(), ownersAttribute);
}

int giveFileAttributes(int from, int to, uint owner, uint group, uint mode)
{
    // The owner first: a change of owner drops the set-user and set-group bits, which the
    // permissions then give back.
    if (fchown(to, uid_t(owner), gid_t(group)) != 0 || fchmod(to, mode_t(mode)) != 0)
        return errno;
    const auto names = attributeNames(from);
    const auto given = names ? attributeNames(to) : std::nullopt;
    if (!given)
        return errno;
    // An access control list the folder hands down to new files would change who may read or
    // write the file.
    for (const QByteArray &name : *given) {
        if (!contains(*names, name) && fremovexattr(to, name.constData()) != 0 && errno != ENODATA)
            return errno;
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
        if (fsetxattr(to, name.constData(), value->constData(), size_t(value->size()), 0) != 0)
            return errno;
    }
    struct stat now {};
    if (fstat(to, &now) != 0)
        return errno;
    if (now.st_uid != uid_t(owner) || now.st_gid != gid_t(group) || (now.st_mode & 07777) != mode_t(mode))
        return EPERM;
    return 0;
}
