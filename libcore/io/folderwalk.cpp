#include "libcore/io/folderwalk.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "libcore/io/filedescriptor.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/foldercaserules.h"
#include "libcore/io/filereplacement.h"
#include "libcore/io/paths.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/text/texttable.h"
#include "libcore/progress/progressobject.h"

namespace {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

struct Walk {
    QStringList nameFilters;
    QDir::Filters filter;
    QDir::SortFlags sort;
    bool recursive = false;
    bool fullPaths = false;
    ProgressObject *progress = nullptr;
    // The name filters as one expression, made once for the walk: QDir compiles every filter
    // again for every folder it lists, which cost more than the listing itself.
    QRegularExpression nameMatcher;
    QStringList result;
    // The folders on the current branch, to stop at links that lead back. By their identity on
    // disk: one status each, where the canonical path asked the system about every part of it.
    QSet<FileIdentity> branch;
    // Entries left out for names that are not valid UTF-8, which the walk would have taken.
    qsizetype undecodable = 0;
};

// An entry whose name is not valid UTF-8: the text a listing made of its name, its path and kind.
struct Undecodable {
    QString name;
    QByteArray path;
    bool isFolder = false;
    bool isFile = false;
};

// Whether the entry, looked at without following it, is a link the walk must not follow;
// logged when it is.
bool refusesLink(const QByteArray &entryPath, const struct stat &entry)
{
    if (!S_ISLNK(entry.st_mode) || followsLinkOf(uint(entry.st_uid)))
        return false;
    Logger::warning(LinkNotFollowedTextId,
                    {nativePath(undecodablePathText(entryPath)), userName(uint(entry.st_uid))});
    return true;
}

// Whether the walk matches names with its own expression rather than leaving it to QDir.
bool hasNameMatcher(const Walk &walk)
{
    return walk.nameMatcher.isValid() && !walk.nameMatcher.pattern().isEmpty();
}

bool matchesNames(const Walk &walk, const QString &name)
{
    return walk.nameFilters.isEmpty() || walk.nameMatcher.match(name).hasMatch();
}

// Whether one pass of readdir can list the folder as QDir would: hidden and system entries
// included, "." and ".." not, sorted by name ignoring case (QDir's order also when no sort is
// asked for), with no permission or link filter, and names matched by the walk's own expression.
bool listsDirectly(const Walk &walk)
{
    constexpr QDir::Filters required = QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    constexpr QDir::Filters allowed = required | QDir::Files | QDir::Dirs | QDir::CaseSensitive;
    const bool sortedByName = walk.sort == QDir::NoSort || walk.sort == (QDir::Name | QDir::IgnoreCase);
    const bool namesMatched = walk.nameFilters.isEmpty() || hasNameMatcher(walk);
    return (walk.filter & required) == required && (walk.filter & ~allowed) == 0 && sortedByName
        && namesMatched;
}

void sortByName(QStringList &names)
{
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

// The folder's names that the walk's filter takes and its subfolders (links to folders
// included), both sorted as QDir sorts them, from one pass of readdir over the open folder
// (taken over). QDir costs more per folder than the listing itself (two listings, an object per
// entry), which made the folder search of a large library as slow as reading a fifth of its
// files. As with QDir, a system entry (a pipe, a device, a dangling link) is taken by every
// filter that includes system entries.
void listDirectly(const Walk &walk, int folderFd, const QByteArray &encodedPath, QStringList &names,
                  QStringList &subfolders, QList<Undecodable> &undecodable)
{
    DIR *handle = fdopendir(folderFd);
    if (!handle) {
        ::close(folderFd);
        return;
    }
    const QByteArray base = encodedPath.endsWith('/') ? encodedPath : encodedPath + '/';
    const bool takeFiles = walk.filter.testFlag(QDir::Files);
    const bool takeFolders = walk.filter.testFlag(QDir::Dirs);
    while (const dirent *entry = readdir(handle)) {
        const char *rawName = entry->d_name;
        if (rawName[0] == '.' && (rawName[1] == 0 || (rawName[1] == '.' && rawName[2] == 0)))
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        bool isFile = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // Links are followed, unless another user made them; a dangling one is a system entry.
            struct stat status;
            if (fstatat(dirfd(handle), rawName, &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone since it was listed
            if (refusesLink(base + rawName, status))
                continue;
            if (S_ISLNK(status.st_mode) && fstatat(dirfd(handle), rawName, &status, 0) != 0)
                status.st_mode = S_IFLNK;
            isFolder = S_ISDIR(status.st_mode);
            isFile = S_ISREG(status.st_mode);
        }
        const bool isSystem = !isFolder && !isFile;
        const QString name = decodedFileName(rawName);
        if (!isFaithfulName(QByteArray::fromRawData(rawName, qsizetype(strlen(rawName)))))
            undecodable.append({name, base + rawName, isFolder, isFile});
        if (isFolder)
            subfolders.append(name);
        const bool taken = isSystem || (isFolder ? takeFolders : takeFiles);
        if (taken && matchesNames(walk, name))
            names.append(name);
    }
    closedir(handle);
    sortByName(names);
    sortByName(subfolders);
}

// Why the folder cannot be listed, in the system's words (a path longer than it allows, a
// permission): the report names it, since the files inside are never seen.
QString unlistableReason(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat status { };
    if (::stat(encoded.constData(), &status) != 0)
        return qt_error_string(errno);
    if (!S_ISDIR(status.st_mode))
        return qt_error_string(ENOTDIR);
    return ::access(encoded.constData(), R_OK) != 0 ? qt_error_string(errno) : qt_error_string(EACCES);
}

// Whether the path exists but cannot be looked at: not missing, not a dangling or looping link.
bool isUnreachable(const QString &path)
{
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) == 0)
        return false;
    return errno != ENOENT && errno != ENOTDIR && errno != ELOOP;
}

// Whether the walk's filter takes entries of the kind.
bool takesKind(const Walk &walk, bool isFolder, bool isFile)
{
    if (!isFolder && !isFile)
        return walk.filter.testFlag(QDir::System);
    return walk.filter.testFlag(isFolder ? QDir::Dirs : QDir::Files);
}

bool matchesFilters(const Walk &walk, const QString &name)
{
    if (walk.nameFilters.isEmpty())
        return true;
    return hasNameMatcher(walk) ? walk.nameMatcher.match(name).hasMatch()
                                : QDir::match(walk.nameFilters, name);
}

// The entries of the folder whose names are not valid UTF-8, for a listing made by QDir; with
// those truly spelled with U+FFFD, which QDir lists under the same text.
QList<Undecodable> undecodableEntries(const QString &folder, QList<Undecodable> &spelled)
{
    QList<Undecodable> found;
    const QByteArray encoded = QFile::encodeName(folder);
    DIR *handle = opendir(encoded.constData());
    if (!handle)
        return found;
    const QByteArray base = encoded.endsWith('/') ? encoded : encoded + '/';
    while (const dirent *entry = readdir(handle)) {
        const QByteArray name(entry->d_name);
        const QString text = decodedFileName(name);
        if (!text.contains(QChar::ReplacementCharacter))
            continue;
        struct stat status { };
        const bool reached = ::stat((base + name).constData(), &status) == 0;
        const Undecodable entryFound{text, base + name, reached && S_ISDIR(status.st_mode),
                                     reached && S_ISREG(status.st_mode)};
        (isFaithfulName(name) ? spelled : found).append(entryFound);
    }
    closedir(handle);
    return found;
}

// Takes the entries whose names are not valid UTF-8 out of the lists: each stands there as a
// text that may name another entry, and one truly spelled so stays. QDir lists such a text
// once, or not at all where no entry is spelled so; a listing of our own holds it once per
// entry (`exact`). What the walk would have taken is logged, each entry on its own; so is a
// subfolder it would have entered.
void leaveOutUndecodable(Walk &walk, const QList<Undecodable> &undecodable, const QList<Undecodable> &spelled,
                         bool exact, QStringList &names, QStringList &subfolders)
{
    if (!exact) {
        // QDir looked the text up as a path, which is the entry truly spelled so: what it
        // listed under the text stands for that entry alone.
        for (const Undecodable &entry : undecodable) {
            const bool twin = std::any_of(spelled.cbegin(), spelled.cend(),
                                          [&](const Undecodable &other) { return other.name == entry.name; });
            for (QStringList *list : {&names, &subfolders}) {
                const qsizetype first = list->indexOf(entry.name);
                list->removeAll(entry.name);
                if (twin && first >= 0)
                    list->insert(first, entry.name);
            }
        }
    }
    const QString reason = textForId(NameNotUtf8TextId);
    for (const Undecodable &entry : undecodable) {
        const bool taken = takesKind(walk, entry.isFolder, entry.isFile) && matchesFilters(walk, entry.name);
        if (exact) {
            if (taken)
                names.removeOne(entry.name);
            if (entry.isFolder)
                subfolders.removeOne(entry.name);
        }
        if (taken) {
            ++walk.undecodable;
            Logger::error(FileUnreachableTextId, {nativePath(undecodablePathText(entry.path)), reason});
        } else if (entry.isFolder && walk.recursive) {
            Logger::error(FolderListFailedTextId, {nativePath(undecodablePathText(entry.path)), reason});
        }
    }
}

// Walks the folder; `expected` is what the listing of the folder above found at its name, so
// that a folder put in its place since, a link among them, is not walked.
void walkFolder(Walk &walk, const QString &folder, const QString &prefix,
                const std::optional<FileIdentity> &expected = std::nullopt)
{
    const QString path = withoutTrailingSlash(folder);
    const QFileInfo info(path);
    if (!info.exists() || !info.isDir() || !info.isReadable())
        throw Exception(FolderListFailedTextId, {nativePath(path), unlistableReason(path)}, true);

    const QDir dir(isRootPath(folder) ? withTrailingSlash(folder) : path);
    const QByteArray encodedPath = QFile::encodeName(dir.path());
    // The folder is opened once and what was opened is looked at: its listing comes from there.
    FileDescriptor folderFd(::open(encodedPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::optional<FileState> opened =
        folderFd.isValid() ? fileStateOf(folderFd.get()) : std::optional<FileState>();
    if (folderFd.isValid() && expected && (!opened || opened->identity != *expected))
        throw Exception(FolderListFailedTextId, {nativePath(path), textForId(FolderReplacedTextId)}, true);
    QStringList names;
    QStringList subfolders;
    QList<Undecodable> undecodable;
    // When the folder cannot be opened, QDir is asked, which reports as usual.
    const bool listed = listsDirectly(walk) && folderFd.isValid();
    if (listed) {
        listDirectly(walk, folderFd.release(), encodedPath, names, subfolders, undecodable);
    } else if (hasNameMatcher(walk)) {
        names = dir.entryList(walk.filter, walk.sort);
        names.removeIf([&](const QString &name) { return !walk.nameMatcher.match(name).hasMatch(); });
    } else {
        names = dir.entryList(walk.nameFilters, walk.filter, walk.sort);
    }
    if (!listed && walk.recursive)
        subfolders = dir.entryList(SubfoldersFilter, QDir::Name | QDir::IgnoreCase);
    // QDir follows every link: those another user made go, named once each.
    if (!listed) {
        const QByteArray base = encodedPath.endsWith('/') ? encodedPath : encodedPath + '/';
        QSet<QString> refused;
        for (const QStringList *list : {&names, &subfolders}) {
            for (const QString &name : *list) {
                struct stat status { };
                const QByteArray entryPath = base + QFile::encodeName(name);
                if (!refused.contains(name) && lstat(entryPath.constData(), &status) == 0
                    && refusesLink(entryPath, status))
                    refused.insert(name);
            }
        }
        names.removeIf([&](const QString &name) { return refused.contains(name); });
        subfolders.removeIf([&](const QString &name) { return refused.contains(name); });
    }
    // QDir makes a text of a name that is not valid UTF-8 which it may not find again: one
    // listing of our own tells them.
    QList<Undecodable> spelled;
    if (!listed)
        undecodable = undecodableEntries(dir.path(), spelled);
    leaveOutUndecodable(walk, undecodable, spelled, listed, names, subfolders);
    // A new file that a stopped save left half written is nobody's file to find.
    if (!walk.filter.testFlag(QDir::Dirs))
        names.removeIf([](const QString &name) { return isSaveTemporaryName(name); });
    const QString base = walk.fullPaths ? withTrailingSlash(folder) : withTrailingSlash(prefix);
    for (const QString &name : names)
        walk.result.append(base + name);

    if (walk.progress) {
        if (walk.progress->isCanceled()) {
            walk.result.clear();
            return;
        }
        walk.progress->setStatusArguments({nativePath(path), walk.result.size()});
    }
    if (!walk.recursive)
        return;

    const std::optional<FileIdentity> identity = opened ? opened->identity : fileIdentity(path);
    if (identity)
        walk.branch.insert(*identity);
    for (const QString &name : subfolders) {
        const QString child = withTrailingSlash(folder) + name;
        const QByteArray encodedChild = QFile::encodeName(child);
        // What stands at the name now, which the walk must find when it opens the folder. QDir's
        // subfolder filter also lists system entries (a pipe, a dangling link): they are no
        // folders to walk, and walking one would log it as a folder that cannot be read. A
        // folder that the system cannot reach by its path (one longer than it allows) is
        // walked, so that its failure is logged with the reason.
        std::optional<FileIdentity> found;
        struct stat status { };
        if (::lstat(encodedChild.constData(), &status) == 0) {
            // Another user's link put in the folder's place since the listing is not followed
            // either.
            if (refusesLink(encodedChild, status))
                continue;
            const bool reached = !S_ISLNK(status.st_mode) || ::stat(encodedChild.constData(), &status) == 0;
            if (reached && !S_ISDIR(status.st_mode))
                continue;
            if (reached)
                found = FileIdentity{quint64(status.st_dev), quint64(status.st_ino)};
        }
        if (!found && !isUnreachable(child))
            continue;
        if (found && walk.branch.contains(*found))
            continue;
        try {
            walkFolder(walk, child, withTrailingSlash(prefix) + name, found);
        } catch (const Exception &) {
            // Logged when it was raised; the other subfolders are still walked.
        }
    }
    if (identity)
        walk.branch.remove(*identity);
}

// The one expression that matches a name as QDir's name filters do, or an empty one where QDir
// must filter itself (it exempts folders from the patterns under AllDirs, which only it knows).
QRegularExpression nameMatcher(const QStringList &nameFilters, QDir::Filters filter)
{
    if (nameFilters.isEmpty() || filter.testFlag(QDir::AllDirs))
        return QRegularExpression();
    QStringList alternatives;
    for (const QString &pattern : nameFilters) {
        alternatives.append(QStringLiteral("(?:%1)").arg(QRegularExpression::wildcardToRegularExpression(
            pattern, QRegularExpression::UnanchoredWildcardConversion)));
    }
    QRegularExpression matcher(QRegularExpression::anchoredPattern(alternatives.join(u'|')),
                               filter.testFlag(QDir::CaseSensitive)
                                   ? QRegularExpression::NoPatternOption
                                   : QRegularExpression::CaseInsensitiveOption);
    matcher.optimize();
    return matcher.isValid() ? matcher : QRegularExpression();
}

} // namespace

bool followsLinkOf(uint owner)
{
    return owner == 0 || owner == uint(::geteuid());
}

QString userName(uint user)
{
    struct passwd entry { };
    struct passwd *found = nullptr;
    char buffer[4096];
    if (getpwuid_r(uid_t(user), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(user);
}

bool isBelowFolder(const QString &top, const QString &path)
{
    const QString base = withTrailingSlash(top);
    return !top.isEmpty() && path.size() > base.size() && path.startsWith(base);
}

namespace {

// The names in an open folder that `wanted` takes, sorted.
QList<QByteArray> namesIn(int folderFd, const std::function<bool(const QByteArray &name)> &wanted)
{
    QList<QByteArray> names;
    // Listed through a descriptor of its own: closing the listing leaves the caller's open.
    const int listFd = ::dup(folderFd);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (wanted(name))
            names.append(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

QList<QByteArray> visibleNamesEndingWith(int folderFd, QByteArrayView suffix)
{
    return namesIn(folderFd,
                   [suffix](const QByteArray &name) { return name.endsWith(suffix) && !name.startsWith('.'); });
}

QList<QByteArray> namesBeginningWith(int folderFd, QByteArrayView prefix)
{
    return namesIn(folderFd, [prefix](const QByteArray &name) { return name.startsWith(prefix); });
}

int openFolderOfEntryBelow(const QString &top, const QString &path, QByteArray *name, int *error,
                           RefusedLink *refused)
{
    // Links a chain may hold, as the system follows them.
    constexpr int maxLinks = 40;
    if (!isBelowFolder(top, path)) {
        *error = EINVAL;
        return -1;
    }
    const QByteArray encodedTop = QFile::encodeName(top);
    const QByteArray below = QFile::encodeName(path.mid(withTrailingSlash(top).size()));
    // Most ways hold no link at all, the top's own included: the folder is opened in one call
    // that follows none, from the top's path itself where no link lies above it either. Only a
    // way with a link, the entry's own included, is gone again step by step.
    const qsizetype slash = below.lastIndexOf('/');
    const QByteArray leaf = below.mid(slash + 1);
    const bool plainLeaf = !leaf.isEmpty() && leaf != "." && leaf != "..";
    const QByteArray within = slash > 0 ? below.left(slash) : QByteArrayLiteral(".");
    // The folder at `within` from `at`, where it holds the entry as no link; -1 with errno set
    // otherwise.
    const auto openHolder = [&](int at, const QByteArray &within) {
        open_how how{};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS;
        FileDescriptor holder(int(::syscall(SYS_openat2, at, within.constData(), &how, sizeof how)));
        struct stat status { };
        if (!holder.isValid() || ::fstatat(holder.get(), leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return -1;
        if (S_ISLNK(status.st_mode)) {
            errno = ELOOP;
            return -1;
        }
        *name = leaf;
        *error = 0;
        return holder.release();
    };
    bool linkAbove = true;
    if (plainLeaf) {
        if (const int fd = openHolder(AT_FDCWD, QFile::encodeName(withTrailingSlash(top)) + within); fd >= 0)
            return fd;
        linkAbove = errno == ELOOP;
    }
    // The top is the user's own word: opened as its path names it, as the walk opened it.
    FileDescriptor folder(::open(encodedTop.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isValid()) {
        *error = errno;
        return -1;
    }
    if (plainLeaf && linkAbove) {
        if (const int fd = openHolder(folder.get(), within); fd >= 0)
            return fd;
    }
    QByteArray where = encodedTop.endsWith('/') ? encodedTop.chopped(1) : encodedTop;
    QList<QByteArray> rest = below.split('/');
    const auto isStep = [](const QByteArray &part) { return !part.isEmpty() && part != "."; };
    int links = 0;
    while (!rest.isEmpty()) {
        const QByteArray part = rest.takeFirst();
        if (!isStep(part))
            continue;
        const bool last = std::none_of(rest.cbegin(), rest.cend(), isStep);
        if (part == ".." && !last) {
            FileDescriptor up(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!up.isValid()) {
                *error = errno;
                return -1;
            }
            folder = std::move(up);
            where = where.left(qMax<qsizetype>(0, where.lastIndexOf('/')));
            continue;
        }
        FileDescriptor entry(::openat(folder.get(), part.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat status { };
        if (!entry.isValid() || ::fstat(entry.get(), &status) != 0) {
            *error = errno;
            return -1;
        }
        if (S_ISLNK(status.st_mode)) {
            if (!followsLinkOf(uint(status.st_uid))) {
                if (refused)
                    *refused = {decodedFileName(where + '/' + part), uint(status.st_uid)};
                *error = LinkNotFollowedError;
                return -1;
            }
            // The text of the link looked at, not of whatever stands at its name by now.
            char text[PATH_MAX];
            const ssize_t length = ::readlinkat(entry.get(), "", text, sizeof text);
            if (++links > maxLinks || length <= 0 || size_t(length) >= sizeof text) {
                *error = links > maxLinks ? ELOOP : length < 0 ? errno : ENAMETOOLONG;
                return -1;
            }
            const QByteArray target(text, length);
            rest = target.split('/') + rest;
            if (target.startsWith('/')) {
                FileDescriptor root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!root.isValid()) {
                    *error = errno;
                    return -1;
                }
                folder = std::move(root);
                where.clear();
            }
            continue;
        }
        if (last) {
            *name = part;
            *error = 0;
            return folder.release();
        }
        if (!S_ISDIR(status.st_mode)) {
            *error = ENOTDIR;
            return -1;
        }
        folder = std::move(entry);
        where += '/' + part;
    }
    *error = ENOENT;
    return -1;
}

QString topOfNamedPath(const QString &path)
{
    // Each folder on the way in turn, the root first: the first one from which the way goes
    // without another user's link, or fails for another reason that the open then gives.
    for (qsizetype at = 0; at >= 0 && at < path.size(); at = path.indexOf(u'/', at + 1)) {
        const QString top = at == 0 ? QStringLiteral("/") : path.left(at);
        if (top.endsWith(u'/') && at > 0)
            continue;
        QByteArray name;
        int error = 0;
        const FileDescriptor folder(openFolderOfEntryBelow(top, path, &name, &error));
        if (folder.isValid() || error != LinkNotFollowedError)
            return top;
    }
    return {};
}

int entryCount(const QString &folder)
{
    const QString path = withoutTrailingSlash(folder);
    const QFileInfo info(path);
    if (!info.exists() || !info.isDir() || !info.isReadable())
        throw Exception(FolderCountFailedTextId, {nativePath(path)}, true);
    return int(QDir(path).count());
}

QString decodedFileName(QByteArrayView encoded)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(encoded);
}

bool isFaithfulName(const QByteArray &encoded)
{
    return QFile::encodeName(decodedFileName(encoded)) == encoded;
}

QString undecodablePathText(const QByteArray &encoded)
{
    if (isFaithfulName(encoded))
        return decodedFileName(encoded);
    QString text;
    for (qsizetype i = 0; i < encoded.size();) {
        // The longest UTF-8 sequence at i that decodes and comes back as it was, else one byte.
        qsizetype length = 0;
        for (qsizetype n = 4; n >= 1 && length == 0; --n) {
            const QByteArray sequence = encoded.mid(i, n);
            if (sequence.size() == n && isFaithfulName(sequence)
                && !decodedFileName(sequence).contains(QChar::ReplacementCharacter))
                length = n;
        }
        if (length > 0) {
            text += decodedFileName(encoded.mid(i, length));
            i += length;
        } else {
            text += QStringLiteral("\\x")
                + QString::number(uchar(encoded.at(i)), 16).toUpper().rightJustified(2, u'0');
            ++i;
        }
    }
    return text;
}

QStringList listFiles(const QString &folder, const QStringList &nameFilters, QDir::Filters filter,
                      QDir::SortFlags sort, bool recursive, bool fullPaths, ProgressObject *progress,
                      qsizetype *undecodable)
{
    Walk walk;
    walk.nameFilters = nameFilters;
    walk.filter = filter;
    walk.sort = sort;
    walk.recursive = recursive;
    walk.fullPaths = fullPaths;
    walk.progress = progress;
    walk.nameMatcher = nameMatcher(nameFilters, filter);
    walkFolder(walk, folder, QString());
    if (progress)
        progress->finish();
    if (undecodable)
        *undecodable += walk.undecodable;
    return walk.result;
}

QStringList listDirectory(const QString &folder, QDir::Filters filter, QDir::SortFlags sort, bool recursive,
                          bool fullPaths, ProgressObject *progress)
{
    return listFiles(folder, QStringList(), filter, sort, recursive, fullPaths, progress);
}

bool isEmptyDirectory(const QString &path)
{
    const QFileInfo info(withoutTrailingSlash(path));
    if (!info.isDir() || !info.isReadable())
        return false;
    return QDir(info.filePath()).isEmpty(AllEntriesFilter);
}

bool isEmptyDirectoryOnceClosed(const QString &path, int timeoutMs)
{
    const QFileInfo info(withoutTrailingSlash(path));
    if (!info.isDir() || !info.isReadable())
        return false;
    const QDir dir(info.filePath());
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const QStringList names = dir.entryList(AllEntriesFilter, QDir::NoSort);
        if (names.isEmpty())
            return true;
        const bool onlyHidden = std::all_of(names.cbegin(), names.cend(), [](const QString &name) {
            return name.startsWith(QLatin1String(ShareHiddenPrefix));
        });
        if (!onlyHidden || deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}

namespace {

// Whether everything inside the entry could be unlinked; the entry itself is its folder's matter.
bool contentsRemovable(const QFileInfo &info)
{
    if (info.isSymLink() || !info.isDir())
        return true;
    if (!info.isReadable())
        return false;
    const QDir dir(info.filePath());
    const QStringList names = dir.entryList(AllEntriesFilter, QDir::NoSort);
    if (names.isEmpty())
        return true;
    if (!info.isWritable() || !info.isExecutable())
        return false;
    for (const QString &name : names) {
        if (!contentsRemovable(QFileInfo(withTrailingSlash(info.filePath()) + name)))
            return false;
    }
    return true;
}

} // namespace

bool isRemovable(const QString &path)
{
    const QString p = withoutTrailingSlash(path);
    const QFileInfo info(p);
    if (!info.exists() && !info.isSymLink())
        return false;
    const QFileInfo parent(parentPath(absolutePath(p)));
    if (!parent.isDir() || !parent.isWritable() || !parent.isExecutable())
        return false;
    return contentsRemovable(info);
}

QStringList expandWildcardPath(const QString &pattern)
{
    if (pattern.isEmpty())
        return {};
    if (isRootPath(pattern))
        return pathExists(pattern) ? QStringList{pattern} : QStringList{};

    const bool absolute = pattern.startsWith(QLatin1Char('/'));
    QStringList matches{absolute ? QStringLiteral("/") : QString()};
    const QStringList components = (absolute ? pattern.mid(1) : pattern).split(QLatin1Char('/'));
    // Each folder matches the names in it by its own rule for case.
    FolderCaseRules rules;
    for (const QString &component : components) {
        QStringList continued;
        if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String("..")) {
            for (const QString &m : std::as_const(matches)) {
                if (m.isEmpty() || isDirectory(m))
                    continued.append(withTrailingSlash(m) + component);
            }
        } else {
            const QString pattern = QRegularExpression::wildcardToRegularExpression(component);
            const QRegularExpression exact(pattern);
            const QRegularExpression folded(pattern, QRegularExpression::CaseInsensitiveOption);
            for (const QString &m : std::as_const(matches)) {
                const QRegularExpression &wildcard =
                    rules.sensitivity(m.isEmpty() ? QStringLiteral(".") : m) == Qt::CaseSensitive ? exact
                                                                                                  : folded;
                QStringList candidates;
                if (m.isEmpty() || isDirectory(m)) {
                    try {
                        candidates = listDirectory(m.isEmpty() ? QStringLiteral(".") : m, AllEntriesFilter,
                                                   QDir::NoSort, false, false);
                    } catch (const Exception &) {
                    }
                }
                for (QString candidate : std::as_const(candidates)) {
                    if (candidate.endsWith(QLatin1Char('/')))
                        candidate.chop(1);
                    if (wildcard.match(candidate).hasMatch())
                        continued.append(withTrailingSlash(m) + candidate);
                }
            }
        }
        matches = continued;
    }
    return matches;
}

QString resolveWildcardPath(const QString &pattern)
{
    const QStringList matches = expandWildcardPath(pattern);
    return matches.size() == 1 ? matches.first() : QString();
}
