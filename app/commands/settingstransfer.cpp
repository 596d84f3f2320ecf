/*
 * Exports the user's settings to a file, imports them from one, and corrects values that cannot be
 * used. An import runs in a fixed order: check the document, copy the present settings file, load,
 * reread the music libraries, correct the values, write the result. Failures inside travel as
 * exceptions to the end of exportSettings() or importSettings(), which log them and return false.
 */
#include "app/commands/settingstransfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>

#include "app/library/musiclibrary.h"
#include "libcore/io/filetransfer.h"
#include "libcore/io/paths.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/log/logmessage.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/counttext.h"
#include "libcore/xml/xmlutil.h"
#include "libcore/settings/settingsvaluecheck.h"
#include "libtagging/model/writtentagtypescheck.h"

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Whether an element at or below `element` names a key the store knows (in the defaults or
// in the current settings).
bool holdsKnownKey(const QDomElement &element, const QString &key)
{
    // Stays true only if the element has no child elements; only such leaves are looked up in the
    // store.
    bool leaf = true;
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        leaf = false;
        // The root's own name is left out, as it is called with an empty key: a "width" inside
        // "view" gives "view/width".
        const QString childKey = key.isEmpty() ? child.tagName() : key + u'/' + child.tagName();
        if (holdsKnownKey(child, childKey))
            return true;
    }
    // The empty key belongs to the root, so a settings document without any elements does not
    // pass.
    return leaf && !key.isEmpty() && SettingsStore::count(key) > 0;
}

} // namespace

QString SettingsTransfer::normalizedPath(const QString &chosen)
{
    QString path = chosen;
    path.replace(u'\\', u'/');
    return withoutTrailingSlash(path);
}

bool SettingsTransfer::exportSettings(const QString &path)
{
    try {
        SettingsStore::saveFile(path);
        Logger::logToAll(LogMessage(SettingsExportedTextId, Info, {native(path)}));
        return true;
    } catch (const Exception &) {
        Logger::error(SettingsExportFailedTextId, {native(path)});
        return false;
    }
}

bool SettingsTransfer::importSettings(const QString &path, const QString &settingsPath)
{
    const QString application = QCoreApplication::applicationName();
    try {
        // Checked before anything changes: a foreign document would otherwise replace every
        // setting by its default.
        const QDomDocument document = loadXmlFile(path);
        const QDomElement root = document.documentElement();
        if (root.tagName() != QLatin1String("settings"))
            throw Exception(ImportNotSettingsTextId, {native(path), application}, true);
        if (!holdsKnownKey(root, QString()))
            throw Exception(ImportNoKnownKeyTextId, {native(path), application}, true);
        QString kept;
        // Without a settings file there is nothing to keep; kept stays empty and no copy is
        // reported later.
        if (QFileInfo::exists(settingsPath)) {
            kept = keepSettingsFileCopy(settingsPath);
            if (kept.isEmpty())
                throw Exception(ImportCopyFailedTextId, {native(settingsPath), native(settingsPath + ".bak")},
                                true);
        }
        SettingsStore::loadFile(path);
        // The libraries are held in memory as read: what is shown and edited next is the file's.
        MusicLibrary::reloadLibraries();
        // Runs after the libraries are reread, because their entries are checked as well, and
        // before saving, so that the corrected values reach the file.
        const int notUsed = checkValues(true);
        SettingsStore::saveFile(settingsPath);
        Logger::logToAll(LogMessage(SettingsImportedTextId, Info, {native(path)}));
        if (!kept.isEmpty())
            Logger::logToAll(LogMessage(ImportKeptCopyTextId, Info, {native(kept)}));
        // What the user has to look at comes first in the report, not the copy kept.
        if (notUsed > 0)
            Logger::warning(countTextId(notUsed, ImportValuesNotUsedOneTextId, ImportValuesNotUsedTextId),
                            {notUsed});
        return true;
    } catch (const Exception &) {
        Logger::error(SettingsImportFailedTextId, {native(path)});
        return false;
    }
}

int SettingsTransfer::checkValues(bool imported)
{
    // Adds up two counts: plain settings values, including the written tag types, and the entries
    // of the music libraries.
    return SettingsValueCheck::checkValues({{QLatin1String(WrittenTagTypesCheck::Kind), &WrittenTagTypesCheck::check}})
        + MusicLibrary::checkStoredEntries(imported);
}

QString SettingsTransfer::keepSettingsFileCopy(const QString &path)
{
    QString kept = path + QStringLiteral(".bak");
    // exists() follows links and is false for one whose target is gone, so links are tested
    // separately and count as taken. With ".bak" and ".bak.1" present, the loop ends at ".bak.2".
    for (int n = 1; QFileInfo::exists(kept) || QFileInfo(kept).isSymLink(); ++n)
        kept = QStringLiteral("%1.bak.%2").arg(path).arg(n);
    try {
        copyFileWhole(path, kept);
    } catch (const Exception &) {
        // The null text tells importSettings() to stop before the current settings are replaced.
        return QString();
    }
    return kept;
}
