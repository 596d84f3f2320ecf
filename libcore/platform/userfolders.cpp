/*
 * Finds folders of the user and the machine, and shows a path in the desktop's file manager. The
 * folder functions build on each other: the application's configuration folder extends the base
 * folder, which comes from the special folders, and the state folder falls back to one below the
 * home folder. Revealing tries a D-Bus call first, then one opener program after another until one
 * starts.
 */
#include "libcore/platform/userfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "libcore/io/paths.h"
#include "libcore/log/exception.h"
#include "libcore/platform/platformservices.h"

QString homePath()
{
    return withoutTrailingSlash(QDir::homePath());
}

QString defaultMusicFolder()
{
    const QString home = homePath();
    const QString music = withTrailingSlash(home) + QLatin1String("Music");
    return pathExists(music) ? music : home;
}

QString configBaseDirectory(bool userScope)
{
    QString base = specialFolderPath(userScope ? 0 : 1);
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return withoutTrailingSlash(withoutTrailingSlash(base));
}

QString applicationConfigDirectory(bool userScope)
{
    const QString organisation = sanitizeFileName(QCoreApplication::organizationName());
    const QString application = sanitizeFileName(QCoreApplication::applicationName());
    // With an empty application name the joined text ends in a slash, as in "Org/"; the outer call
    // takes it off.
    const QString part = withoutTrailingSlash(withTrailingSlash(organisation) + application);
    return withTrailingSlash(configBaseDirectory(userScope)) + part;
}

QString stateBaseDirectory()
{
    const QString given = QFile::decodeName(qgetenv("XDG_STATE_HOME"));
    // An unset variable reads as empty text and fails this test just as a relative path does, so
    // both take the default below.
    if (given.startsWith(QLatin1Char('/')))
        return withoutTrailingSlash(given);
    return withTrailingSlash(homePath()) + QLatin1String(".local/state");
}

QStringList drives()
{
    QStringList result;
    const QFileInfoList roots = QDir::drives();
    for (const QFileInfo &root : roots)
        result.append(withTrailingSlash(root.filePath()));
    return result;
}

QString bundleName(const QString &path)
{
    // Qt gives a bundle name only on macOS; elsewhere the name is empty and the call throws.
    const QString name = QFileInfo(withoutTrailingSlash(path)).bundleName();
    if (name.isEmpty())
        throw Exception(BundleNameMissingTextId, {QDir::toNativeSeparators(path)}, true);
    return name;
}

void setCurrentDirectory(const QString &path)
{
    if (!QDir::setCurrent(withoutTrailingSlash(path)))
        throw Exception(CurrentFolderRefusedTextId, {QDir::toNativeSeparators(path)}, true);
}

namespace {

// Desktops that implement the file-manager interface open the folder with the entry selected.
bool showItemOverDBus(const QString &path)
{
    // Percent-encoded, the address holds no ',' that dbus-send would take as a separator.
    const QString uri =
        QLatin1String("file://") + QString::fromLatin1(QUrl::toPercentEncoding(absolutePath(path), "/"));
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // With --print-reply the program waits for the answer, so its exit code tells whether the call
    // succeeded. Its own limit of 2000 ms is shorter than the 3000 ms waited below, so an
    // unanswered call normally ends in an error exit before the kill.
    startProcess(&process, QStringLiteral("dbus-send"),
                 {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                  QStringLiteral("--reply-timeout=2000"),
                  QStringLiteral("--dest=org.freedesktop.FileManager1"), QStringLiteral("--type=method_call"),
                  QStringLiteral("/org/freedesktop/FileManager1"),
                  QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                  QLatin1String("array:string:") + uri, QStringLiteral("string:")});
    if (!process.waitForStarted(3000))
        return false;
    if (!process.waitForFinished(3000)) {
        // The killed child is waited for before its QProcess is destroyed. In all, the attempt can
        // block the caller for about 3 + 3 + 1 seconds.
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

bool revealInFileManager(const QString &path)
{
    if (showItemOverDBus(path))
        return true;
    // The openers cannot select an entry, so for a file they get the folder that holds it.
    const QString folder = QDir::toNativeSeparators(isDirectory(path) ? path : parentPath(path));
    if (QProcess::startDetached(QStringLiteral("xdg-open"), {folder}))
        return true;
    if (QProcess::startDetached(QStringLiteral("gnome-open"), {folder}))
        return true;
    return QProcess::startDetached(QStringLiteral("kfmclient"), {QStringLiteral("exec"), folder});
}
