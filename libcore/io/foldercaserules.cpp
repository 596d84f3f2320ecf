#include "libcore/io/folderwalk.h"
#include "libcore/io/foldercaserules.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include <QFile>

#include "libcore/io/paths.h"

namespace {

// File system types as statfs gives them.
enum FileSystemMagic : quint32 {
    Ext4Magic = 0xEF53,
    F2fsMagic = 0xF2F52010,
    TmpfsMagic = 0x01021994,
    BcachefsMagic = 0xCA451A4E,
    BtrfsMagic = 0x9123683E,
    MsdosMagic = 0x4D44, // vfat and msdos
    ExfatMagic = 0x2011BAB0,
};

std::mutex standInMutex;
FolderCaseRules::StandIn &standIn()
{
    static FolderCaseRules::StandIn function;
    return function;
}

thread_local FolderCaseRules *innermost = nullptr;

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool entryAt(const QString &path)
{
    struct stat status { };
    return ::lstat(encoded(path).constData(), &status) == 0;
}

// The folder itself when it exists, else the nearest existing folder above it; "." for a
// relative path none of whose folders exists.
QString nearestExistingFolder(const QString &folder)
{
    QString current = folder.isEmpty() ? QStringLiteral(".") : withoutTrailingSlash(folder);
    for (;;) {
        struct stat status { };
        if (::stat(encoded(current).constData(), &status) == 0 && S_ISDIR(status.st_mode))
            return current;
        const QString parent = parentPath(current);
        if (parent.isEmpty() || parent == current)
            return current;
        current = parent;
    }
}

QStringList namesIn(const QString &folder)
{
    QStringList names;
    DIR *dir = ::opendir(encoded(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        names.append(decodedFileName(name));
    }
    ::closedir(dir);
    return names;
}

// Folders of these types fold case only where the folder carries the case-folding flag.
bool foldsByFlag(quint32 type)
{
    return type == Ext4Magic || type == F2fsMagic || type == TmpfsMagic || type == BcachefsMagic;
}

bool hasCaseFoldFlag(const QString &folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool folded = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL);
    ::close(fd);
    return folded;
}

// What a file system of the type does when none of its names can tell (it holds none with
// letters yet: a new card, an empty share). One that may fold case is taken to fold: two
// names that differ only in case are then numbered apart, which costs nothing where they
// would not have met, while the other answer lets the second replace or refuse the first.
Qt::CaseSensitivity usualRule(quint32 type)
{
    return type == BtrfsMagic || foldsByFlag(type) ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

QString folded(const QString &name, Qt::CaseSensitivity sensitivity)
{
    return sensitivity == Qt::CaseSensitive ? name : name.toLower();
}

// The folder part of a path and its last name; a root or a bare name has no folder.
std::pair<QString, QString> splitPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {QString(), path};
    return {slash == 0 ? QStringLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

} // namespace

void FolderCaseRules::setStandIn(StandIn function)
{
    const std::lock_guard<std::mutex> lock(standInMutex);
    standIn() = std::move(function);
}

FolderCaseRules::Scope::Scope()
    : m_rules(new FolderCaseRules),
      m_previous(innermost)
{
    innermost = m_rules;
}

FolderCaseRules::Scope::~Scope()
{
    innermost = m_previous;
    delete m_rules;
}

FolderCaseRules *FolderCaseRules::current()
{
    return innermost;
}

std::optional<Qt::CaseSensitivity> FolderCaseRules::ruleFromNames(const QString &folder,
                                                                  const QStringList &names)
{
    const QSet<QString> listed(names.cbegin(), names.cend());
    const QString prefix = withTrailingSlash(folder);
    for (const QString &name : names) {
        for (int i = 0; i < name.size(); ++i) {
            const QString variant = name.left(i).toUpper() + name.at(i).toLower() + name.mid(i + 1).toUpper();
            // Only a spelling that differs in case alone can tell ("ß" has no such upper case).
            if (listed.contains(variant) || variant.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            return entryAt(prefix + variant) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        }
    }
    return std::nullopt;
}

Qt::CaseSensitivity FolderCaseRules::askDisk(const QString &folder)
{
    {
        const std::lock_guard<std::mutex> lock(standInMutex);
        if (standIn())
            return standIn()(folder);
    }
    const QString existing = nearestExistingFolder(folder);
    struct statfs fileSystem { };
    struct stat status { };
    if (::statfs(encoded(existing).constData(), &fileSystem) != 0
        || ::stat(encoded(existing).constData(), &status) != 0)
        return Qt::CaseSensitive;
    const quint32 type = quint32(quint64(fileSystem.f_type) & 0xFFFFFFFFu);
    if (foldsByFlag(type))
        return hasCaseFoldFlag(existing) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (type == MsdosMagic || type == ExfatMagic)
        return Qt::CaseInsensitive;
    if (type == BtrfsMagic)
        return Qt::CaseSensitive;
    // Any other (a FUSE driver, a network share, XFS made to ignore case): the names on it
    // tell, those of this folder or of the folders above it on the same file system.
    const quint64 device = quint64(status.st_dev);
    if (const auto known = m_devices.constFind(device); known != m_devices.cend())
        return *known;
    Qt::CaseSensitivity rule = usualRule(type);
    for (QString current = existing;;) {
        if (const std::optional<Qt::CaseSensitivity> proven = ruleFromNames(current, namesIn(current))) {
            rule = *proven;
            break;
        }
        const QString parent = parentPath(current);
        struct stat parentStatus { };
        if (parent.isEmpty() || parent == current || ::stat(encoded(parent).constData(), &parentStatus) != 0
            || parentStatus.st_dev != status.st_dev)
            break;
        current = parent;
    }
    m_devices.insert(device, rule);
    return rule;
}

Qt::CaseSensitivity FolderCaseRules::sensitivity(const QString &folder)
{
    const QString f = folder.isEmpty() ? QStringLiteral(".") : withoutTrailingSlash(folder);
    auto it = m_folders.constFind(f);
    if (it == m_folders.cend())
        it = m_folders.insert(f, askDisk(f));
    return *it;
}

QString FolderCaseRules::folderKey(const QString &folder)
{
    auto it = m_folderKeys.constFind(folder);
    if (it == m_folderKeys.cend())
        it = m_folderKeys.insert(folder, isRootPath(folder) ? folder : key(folder));
    return *it;
}

QString FolderCaseRules::key(const QString &path)
{
    const QString p = withoutTrailingSlash(path);
    const auto [folder, name] = splitPath(p);
    if (name.isEmpty())
        return p;
    if (folder.isEmpty())
        return folded(name, sensitivity(QStringLiteral(".")));
    return withTrailingSlash(folderKey(folder)) + folded(name, sensitivity(folder));
}

bool FolderCaseRules::samePath(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    if (a.compare(b, Qt::CaseInsensitive) != 0)
        return false;
    return key(a) == key(b);
}

bool FolderCaseRules::isInside(const QString &path, const QString &folder)
{
    const QString prefix = withTrailingSlash(folder);
    if (path.size() <= prefix.size())
        return false;
    if (path.startsWith(prefix))
        return true;
    if (!path.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    return withTrailingSlash(key(path.left(prefix.size()))) == withTrailingSlash(key(prefix));
}

bool FolderCaseRules::sameEntry(const QString &a, const QString &b)
{
    const QString x = withoutTrailingSlash(a);
    const QString y = withoutTrailingSlash(b);
    if (x == y)
        return true;
    if (x.compare(y, Qt::CaseInsensitive) != 0)
        return false;
    // Only the disk can tell: a rule of ours may fold what it keeps apart ("GROẞ" and "groß"
    // on exFAT).
    struct stat first { };
    struct stat second { };
    if (::lstat(encoded(x).constData(), &first) != 0 || ::lstat(encoded(y).constData(), &second) != 0
        || first.st_dev != second.st_dev)
        return false;
    if (first.st_ino == second.st_ino)
        return true;
    // A FUSE driver numbers each spelling of a name on its own: there the folder's listing
    // tells, which holds one entry for every name the disk keeps apart. Both spellings reach
    // one entry when its folder is one and lists a single name in any case of theirs.
    if ((first.st_mode & S_IFMT) != (second.st_mode & S_IFMT) || first.st_size != second.st_size
        || first.st_mtim.tv_sec != second.st_mtim.tv_sec || first.st_mtim.tv_nsec != second.st_mtim.tv_nsec)
        return false;
    const auto [folderX, nameX] = splitPath(x);
    const auto [folderY, nameY] = splitPath(y);
    if (nameX.isEmpty() || !sameEntry(folderX.isEmpty() ? QStringLiteral(".") : folderX,
                                      folderY.isEmpty() ? QStringLiteral(".") : folderY))
        return false;
    const QStringList names = namesIn(folderX.isEmpty() ? QStringLiteral(".") : folderX);
    const QString spelling = nameY;
    return std::count_if(names.cbegin(), names.cend(), [&spelling](const QString &name) {
               return name.compare(spelling, Qt::CaseInsensitive) == 0;
           }) == 1;
}

const QMultiHash<QString, QString> &FolderCaseRules::foldedNames(const QString &folder)
{
    const QString folderKeyText = key(folder);
    auto it = m_foldedNames.constFind(folderKeyText);
    if (it == m_foldedNames.cend()) {
        QMultiHash<QString, QString> names;
        for (const QString &entry : namesIn(folder))
            names.insert(entry.toLower(), entry);
        it = m_foldedNames.insert(folderKeyText, names);
    }
    return *it;
}

bool FolderCaseRules::exists(const QString &path)
{
    const QString p = withoutTrailingSlash(path);
    if (p.isEmpty())
        return false;
    if (entryAt(p))
        return true;
    const auto [splitFolder, name] = splitPath(p);
    const QString folder = splitFolder.isEmpty() ? QStringLiteral(".") : splitFolder;
    if (name.isEmpty() || sensitivity(folder) == Qt::CaseSensitive)
        return false;
    // The system's own lookup folds case there already; the listing covers names it folds
    // otherwise than we do.
    return foldedNames(folder).contains(name.toLower());
}

QString FolderCaseRules::storedName(const QString &path)
{
    const QString p = withoutTrailingSlash(path);
    const auto [splitFolder, name] = splitPath(p);
    const QString folder = splitFolder.isEmpty() ? QStringLiteral(".") : splitFolder;
    if (name.isEmpty() || sensitivity(folder) == Qt::CaseSensitive)
        return name;
    const QList<QString> listed = foldedNames(folder).values(name.toLower());
    return listed.size() == 1 ? listed.first() : name;
}

bool FolderCaseRules::isFreeFor(const QString &path, const QString &owner)
{
    const QString p = withoutTrailingSlash(path);
    return !entryAt(p) || sameEntry(withoutTrailingSlash(owner), p);
}

Qt::CaseSensitivity folderCaseSensitivity(const QString &folder)
{
    return FolderCaseRules::ask([&](FolderCaseRules &rules) { return rules.sensitivity(folder); });
}

QString pathCaseKey(const QString &path)
{
    return FolderCaseRules::ask([&](FolderCaseRules &rules) { return rules.key(path); });
}

bool isSamePath(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    if (a.compare(b, Qt::CaseInsensitive) != 0)
        return false;
    return FolderCaseRules::ask([&](FolderCaseRules &rules) { return rules.samePath(a, b); });
}

bool isPathInside(const QString &path, const QString &folder)
{
    const QString prefix = withTrailingSlash(folder);
    if (path.size() <= prefix.size() || !path.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    if (path.startsWith(prefix))
        return true;
    return FolderCaseRules::ask([&](FolderCaseRules &rules) { return rules.isInside(path, folder); });
}
