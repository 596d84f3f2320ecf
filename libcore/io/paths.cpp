/*
 * Nearly every function here works on the path's text; the disk is asked by the lookups from
 * pathExists to isExecutable, and by cleanedPath where a ".." may follow a link. The rest builds
 * on a few helpers: isRootPath says which slash belongs to a root, withoutTrailingSlash drops any
 * other, and the parent, name and suffix functions cut the text that remains. absolutePath and
 * cleanedPath stand apart, so relativePath runs both. The sanitizing functions take a path apart
 * at its slashes and join what they keep.
 */
#include "libcore/io/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>

#include "libcore/text/codepoint.h"
#include "libcore/text/codepointstring.h"
#include "libcore/text/formatting.h"
#include "libcore/platform/platformidentity.h"

namespace {

bool onWindows()
{
    static const bool windows = platformId() == PlatformWindows;
    return windows;
}

// Both "C:" and "C:/" count, so withoutTrailingSlash leaves "C:/" whole.
bool isDriveRoot(const QString &path)
{
    // "[A-Z]:/?" without regard to case.
    if (path.size() < 2 || path.size() > 3)
        return false;
    const QChar letter = path.at(0);
    const bool isLetter = (letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z');
    return isLetter && path.at(1) == u':' && (path.size() == 2 || path.at(2) == u'/');
}

} // namespace

bool isRootPath(QString path)
{
    if (path == QLatin1String("/"))
        return true;
    return onWindows() && isDriveRoot(path);
}

QString withTrailingSlash(QString path)
{
    // An empty path stays empty: a slash added to it would name the root.
    if (path.isEmpty() || path.endsWith(u'/'))
        return path;
    return path + u'/';
}

QString withoutTrailingSlash(QString path)
{
    // One slash goes at most: "a//" becomes "a/", and "/" stays.
    if (path.endsWith(u'/') && !isRootPath(path))
        path.chop(1);
    return path;
}

bool isAbsolutePath(QString path)
{
    if (onWindows()) {
        // The added slash lets "C:" pass as "C:/", while "C:x" gives "C:x" as its first three
        // characters and counts as relative.
        const QString t = withTrailingSlash(path);
        return t.startsWith(u'/') || (t.size() > 2 && isRootPath(t.left(3)));
    }
    // A leading "~" counts as absolute, so absolutePath neither expands it nor puts the current
    // folder before it.
    return path.startsWith(u'/') || path.startsWith(u'~');
}

QString absolutePath(QString path)
{
    if (isAbsolutePath(path))
        return withoutTrailingSlash(path);
    if (path.isEmpty() || path == u'.')
        return QDir::currentPath();
    return cleanedPath(withTrailingSlash(QDir::currentPath()) + path);
}

QString cleanedPath(QString path)
{
    const QStringView view(path);
    const bool parentStep = view == u".." || view.startsWith(u"../") || view.endsWith(u"/..")
        || view.contains(u"/../");
    // Without a ".." no link can change the meaning, so the text alone is enough and the disk is
    // not touched.
    if (!parentStep || onWindows())
        return QDir::cleanPath(path);
    const bool absolute = path.startsWith(u'/');
    QStringList kept;
    // Looks at the components kept so far, each time it is called; a relative path is looked up
    // from the current folder. An entry that cannot be looked at counts as no link, so the ".."
    // after it removes it.
    const auto isLink = [&] {
        struct stat info {};
        const QString at = (absolute ? QStringLiteral("/") : QString()) + kept.join(u'/');
        return ::lstat(QFile::encodeName(at).constData(), &info) == 0 && S_ISLNK(info.st_mode);
    };
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u'.')
            continue;
        if (part != QLatin1String("..")) {
            // "a/../../b" gives "../b": the first ".." removes "a", the second finds nothing and
            // stays. With a link "l", "/l/../../b" stays whole, since a ".." behind a kept ".."
            // cannot be resolved by text either.
            kept.append(part);
        } else if (!kept.isEmpty() && kept.last() != QLatin1String("..") && !isLink()) {
            kept.removeLast();
        } else if (!absolute || !kept.isEmpty()) {
            // Above the root is the root.
            kept.append(part);
        }
    }
    const QString joined = kept.join(u'/');
    if (absolute)
        return u'/' + joined;
    return joined.isEmpty() ? QStringLiteral(".") : joined;
}

QString rootPathOf(QString path)
{
    const QString t = withTrailingSlash(absolutePath(path));
    // "/usr/bin" gives "/", and "//server/share" gives "//server/", as the search starts behind
    // the two leading slashes.
    const int i = t.indexOf(u'/', t.startsWith(QLatin1String("//")) ? 2 : 0);
    return i < 0 ? t : t.left(i + 1);
}

QString parentPath(QString path)
{
    if (path.isEmpty() || isRootPath(path))
        return QString();
    const QString s = withoutTrailingSlash(path);
    const int i = s.lastIndexOf(u'/');
    if (i < 0)
        return QStringLiteral(".");
    // The slash is kept in the cut so that the parent of "/a" is "/" and not empty;
    // withoutTrailingSlash then removes it from any other parent.
    return withoutTrailingSlash(s.left(i + 1));
}

QString parentFolderName(QString path)
{
    if (path.isEmpty() || isRootPath(path))
        return QString();
    const QString s = withoutTrailingSlash(path);
    const int i = s.lastIndexOf(u'/');
    // Zero must leave here too: lastIndexOf takes a start of -1 as the last character, and would
    // search the whole text again.
    if (i <= 0)
        return QString();
    const int j = s.lastIndexOf(u'/', i - 1);
    if (j < 0)
        return s.left(i);
    // For "/a/b/c", i is 4 and j is 2, which gives "b".
    return s.mid(j + 1, i - j - 1);
}

QString relativePath(QString folder, QString path)
{
    // absolutePath leaves the ".." of a path that is already absolute, so both sides are cleaned
    // before they are compared.
    const QString from = cleanedPath(withoutTrailingSlash(absolutePath(folder)));
    const QString to = cleanedPath(withoutTrailingSlash(absolutePath(path)));
    return QDir(from).relativeFilePath(to);
}

QString removeSuffix(QString path)
{
    // Only the last suffix goes: "a/b.tar.gz" gives "a/b.tar", where removeAllSuffixes gives
    // "a/b".
    const QString base = QFileInfo(withoutTrailingSlash(path)).completeBaseName();
    // A bare name returns here, since parentPath would answer "." and put "./" before it.
    if (!path.contains(u'/'))
        return base;
    return withTrailingSlash(parentPath(path)) + base;
}

QString removeAllSuffixes(QString path)
{
    const QString base = QFileInfo(withoutTrailingSlash(path)).baseName();
    if (!path.contains(u'/'))
        return base;
    return withTrailingSlash(parentPath(path)) + base;
}

QString fileName(QString path)
{
    return QFileInfo(withoutTrailingSlash(path)).fileName();
}

QString fromNativeSeparators(QString path)
{
    // Done on every platform, unlike QDir::fromNativeSeparators, which changes the text on Windows
    // only.
    path.replace(u'\\', u'/');
    return withoutTrailingSlash(path);
}

QString visiblePath(const QString &path)
{
    return visibleName(QDir::toNativeSeparators(path));
}

bool pathExists(QString path)
{
    const QString p = withoutTrailingSlash(path);
    // QFileInfo follows links, so a link whose target is gone does not exist here, though
    // entryError answers 0 for it.
    return !p.isEmpty() && QFileInfo(p).exists();
}

int pathError(const QString &path)
{
    const QString p = withoutTrailingSlash(path);
    struct stat status {};
    return ::stat(QFile::encodeName(p).constData(), &status) == 0 ? 0 : errno;
}

int entryError(const QString &path)
{
    // The slash must go before lstat: with "link/" the system would follow the link.
    const QString p = withoutTrailingSlash(path);
    struct stat status {};
    return ::lstat(QFile::encodeName(p).constData(), &status) == 0 ? 0 : errno;
}

bool isMissingError(int error)
{
    // ENOTDIR means that a component on the way is no folder, so nothing can lie below it.
    return error == ENOENT || error == ENOTDIR;
}

bool isDirectory(QString path)
{
    const QString p = withoutTrailingSlash(path);
    return !p.isEmpty() && QFileInfo(p).isDir();
}

bool isReadable(QString path)
{
    const QString p = withoutTrailingSlash(path);
    return !p.isEmpty() && QFileInfo(p).isReadable();
}

bool isExecutable(QString path)
{
    const QString p = withoutTrailingSlash(path);
    return !p.isEmpty() && QFileInfo(p).isExecutable();
}

const QList<CodePoint> &invalidFileNameChars()
{
    static const QList<CodePoint> chars = [] {
        QList<CodePoint> list;
        for (quint32 c = 0; c < 0x20; ++c)
            list.append(CodePoint(c));
        for (char c : {'/', '\\', '?', '*', ':', '|', '"', '<', '>'})
            list.append(CodePoint(c));
        return list;
    }();
    return chars;
}

QString sanitizeFileName(QString name)
{
    // Whole code points, so that a character made of two UTF-16 units is kept or dropped as one.
    const QList<CodePoint> points = toCodePoints(name);
    qsizetype begin = 0;
    qsizetype end = points.size();
    while (begin < end && points.at(begin).isSpace())
        ++begin;
    // A name of dots alone, ".." included, ends up empty; sanitizePath therefore handles the inner
    // ones itself.
    while (end > begin && (points.at(end - 1).isSpace() || points.at(end - 1) == CodePoint(u'.')))
        --end;
    const QList<CodePoint> &invalid = invalidFileNameChars();
    QString result;
    result.reserve(name.size());
    for (qsizetype i = begin; i < end; ++i) {
        if (!invalid.contains(points.at(i)))
            result += points.at(i).toString();
    }
    return result;
}

QString sanitizePath(QString path)
{
    const QStringList parts = path.split(u'/');
    const qsizetype n = parts.size();
    qsizetype rootParts = 0;
    if (onWindows() && path.startsWith(QLatin1String("//")))
        rootParts = 4;
    else if (isAbsolutePath(path))
        rootParts = 1;

    QString result;
    for (qsizetype i = 0; i < n; ++i) {
        const QString &part = parts.at(i);
        if (i < rootParts) {
            result += part + u'/';
        } else if (i < n - 1 && (part == QLatin1String(".") || part == QLatin1String(".."))) {
            result += part + u'/';
        } else {
            // Empty parts vanish, so doubled slashes become one, and so does a "." or ".." at the
            // very end: "a/.." gives "a".
            const QString s = sanitizeFileName(part);
            if (!s.isEmpty())
                result += s + u'/';
        }
    }
    // Each part was added with a slash, so the end is set to match the given path.
    return path.endsWith(u'/') ? withTrailingSlash(result) : withoutTrailingSlash(result);
}

QString withoutDotComponents(QString path)
{
    if (!path.contains(u'.'))
        return path;
    QStringList parts = path.split(u'/');
    const qsizetype before = parts.size();
    // Components are dropped, not resolved: "a/../b" gives "a/b", not "b". Empty parts stay, so
    // "/../x" gives "/x" and keeps its root.
    parts.removeIf([](const QString &part) {
        const QString trimmed = part.trimmed();
        return trimmed == QLatin1String(".") || trimmed == QLatin1String("..");
    });
    return parts.size() == before ? path : parts.join(u'/');
}
