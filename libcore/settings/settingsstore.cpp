#include "libcore/settings/settingsstore.h"
#include "libcore/settings/settingsvaluecheck.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QMutexLocker>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>

#include <atomic>

#include "libcore/io/filetransfer.h"
#include "libcore/io/filetree.h"
#include "libcore/io/paths.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/log/logmessage.h"
#include "libcore/platform/userfolders.h"
#include "libcore/xml/xmlutil.h"
#include "libcore/xml/xpath.h"

namespace {

QDomDocument emptyDocument()
{
    return createXmlDocument(QStringLiteral("settings"), QStringLiteral("1.0"), QStringLiteral("UTF-8"));
}

struct State {
    std::recursive_mutex mutex;
    QDomDocument current = emptyDocument();
    QDomDocument defaults = emptyDocument();
    QHash<QString, QString> cache;
    // Files that exist but failed to load: saving over one first keeps a copy of it.
    QSet<QString> unreadableFiles;
    // The store's own file and its document as last read or written: what this process
    // changed is the difference between it and the current document.
    QString basePath;
    QDomDocument base = emptyDocument();
};

// How long a save waits for another instance that is saving the same file.
constexpr int LockWaitMsecs = 10000;

std::atomic<quint64> changes{0};

// Every change empties the read cache; readers that keep values of their own follow the count.
void changed(State &s)
{
    s.cache.clear();
    changes.fetch_add(1, std::memory_order_relaxed);
}

State &state()
{
    // Never freed: settings may be read while the process winds down.
    static auto *s = new State();
    return *s;
}

QString fullKey(const QString &key, int index)
{
    if (key.endsWith(u']'))
        return key;
    return QStringLiteral("%1[%2]").arg(key).arg(index);
}

QString fileKey(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QDomElement firstElement(const XmlNodeList &nodes)
{
    for (const QDomNode &node : nodes) {
        if (node.isElement())
            return node.toElement();
    }
    return QDomElement();
}

// "settings.xml.broken", or with a number when that is taken.
QString backupPath(const QString &path)
{
    const QString base = path + QStringLiteral(".broken");
    QString candidate = base;
    for (int n = 1; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = QStringLiteral("%1.%2").arg(base).arg(n);
    return candidate;
}

void keepUnreadableFile(const QString &path)
{
    State &s = state();
    const QString key = fileKey(path);
    if (!s.unreadableFiles.contains(key))
        return;
    if (QFileInfo::exists(path)) {
        const QString backup = backupPath(path);
        try {
            copyFileWhole(path, backup);
        } catch (const Exception &) {
            throw Exception(SettingsStoreBrokenFileNotKeptTextId,
                            {QDir::toNativeSeparators(path), QDir::toNativeSeparators(backup)}, true);
        }
        Logger::warning(SettingsStoreBrokenFileKeptTextId, {QDir::toNativeSeparators(backup)});
    }
    s.unreadableFiles.remove(key);
}

QDomDocument copyOf(const QDomDocument &document)
{
    return document.cloneNode(true).toDocument();
}

bool isSettingsDocument(const QDomDocument &document)
{
    return document.documentElement().tagName() == QLatin1String("settings");
}

// The text a read gives for the element: its first text child.
QString ownText(const QDomElement &element)
{
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isText())
            return child.nodeValue();
    }
    return QString();
}

QList<QDomElement> childElements(const QDomElement &parent, const QString &name)
{
    QList<QDomElement> elements;
    if (parent.isNull())
        return elements;
    for (QDomElement child = parent.firstChildElement(name); !child.isNull();
         child = child.nextSiblingElement(name))
        elements.append(child);
    return elements;
}

void addChildNames(const QDomElement &parent, QStringList &names)
{
    if (parent.isNull())
        return;
    for (QDomElement child = parent.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (!names.contains(child.tagName()))
            names.append(child.tagName());
    }
}

bool sameElement(const QDomElement &a, const QDomElement &b)
{
    if (a.tagName() != b.tagName() || ownText(a) != ownText(b))
        return false;
    const QDomNamedNodeMap attributesA = a.attributes();
    const QDomNamedNodeMap attributesB = b.attributes();
    if (attributesA.count() != attributesB.count())
        return false;
    for (int i = 0; i < attributesA.count(); ++i) {
        const QDomAttr attribute = attributesA.item(i).toAttr();
        if (!b.hasAttribute(attribute.name()) || b.attribute(attribute.name()) != attribute.value())
            return false;
    }
    QDomElement childA = a.firstChildElement();
    QDomElement childB = b.firstChildElement();
    for (; !childA.isNull() && !childB.isNull();
         childA = childA.nextSiblingElement(), childB = childB.nextSiblingElement()) {
        if (!sameElement(childA, childB))
            return false;
    }
    return childA.isNull() && childB.isNull();
}

bool sameElements(const QList<QDomElement> &a, const QList<QDomElement> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!sameElement(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

// One change of this process, put onto the file as it is on disk when saving. Paths are
// element names from the root, each step the first element of its name, as reads take them.
struct Change {
    QStringList path;
    // Empty: the element at the path gets the text. Otherwise its children of this name are
    // replaced by copies of the elements (a list, or an element added or removed).
    QString name;
    QString text;
    QList<QDomElement> elements;
};

// What reading the current document gives differently from reading the base one, element by
// element: a value that still reads the same (a default written out) is no change. An element
// that is one on both sides is compared inside; lists are compared and replaced whole, as
// reads take them whole.
void collectChanges(const QDomElement &base, const QDomElement &current, const QDomElement &defaults,
                    const QStringList &path, QList<Change> &changes)
{
    if (!path.isEmpty() && ownText(current) != ownText(base.isNull() ? defaults : base))
        changes.append({path, QString(), ownText(current), {}});
    QStringList names;
    addChildNames(current, names);
    addChildNames(base, names);
    for (const QString &name : std::as_const(names)) {
        const QList<QDomElement> inBase = childElements(base, name);
        const QList<QDomElement> inCurrent = childElements(current, name);
        const QList<QDomElement> inDefaults = childElements(defaults, name);
        const QList<QDomElement> &before = inBase.isEmpty() ? inDefaults : inBase;
        const QList<QDomElement> &after = inCurrent.isEmpty() ? inDefaults : inCurrent;
        if (inCurrent.size() == 1 && inBase.size() <= 1 && before.size() == 1)
            collectChanges(inBase.value(0), inCurrent.first(), inDefaults.value(0), path + QStringList{name},
                           changes);
        else if (!sameElements(before, after))
            changes.append({path, name, QString(), inCurrent});
    }
}

QDomElement reach(QDomDocument &document, const QStringList &path, bool create)
{
    QDomElement element = document.documentElement();
    for (const QString &name : path) {
        QDomElement next = element.firstChildElement(name);
        if (next.isNull()) {
            if (!create)
                return QDomElement();
            next = appendXmlElement(element, name);
        }
        element = next;
    }
    return element;
}

void applyChange(QDomDocument &document, const Change &change)
{
    if (change.name.isEmpty()) {
        setXmlText(reach(document, change.path, true), change.text);
        return;
    }
    QDomElement parent = reach(document, change.path, !change.elements.isEmpty());
    if (parent.isNull())
        return;
    const QList<QDomElement> old = childElements(parent, change.name);
    for (const QDomElement &element : change.elements) {
        const QDomNode copy = document.importNode(element, true);
        if (old.isEmpty())
            parent.appendChild(copy);
        else
            parent.insertBefore(copy, old.first());
    }
    for (QDomElement element : old)
        parent.removeChild(element);
}

QString lockPath(const QString &path)
{
    return path + QStringLiteral(".lock");
}

// Another instance saving the same file waits here, so that neither loses the other's keys.
// A lock that cannot be made at all (a folder we may not write) leaves the save to fail or not
// on its own.
void lockForSaving(QLockFile &lock, const QString &path)
{
    if (!lock.tryLock(LockWaitMsecs) && lock.error() == QLockFile::LockFailedError) {
        throw Exception(SettingsStoreLockHeldTextId,
                        {QDir::toNativeSeparators(path), QDir::toNativeSeparators(lockPath(path))}, true);
    }
}

void stampVersion(QDomDocument &document)
{
    QDomElement root = document.documentElement();
    if (root.tagName() == QLatin1String("settings"))
        root.setAttribute(QStringLiteral("version"), QCoreApplication::applicationVersion());
}

// The flag a text stands for; none for a text that is no flag word.
std::optional<bool> flagOf(const QString &text)
{
    const QString v = text.trimmed().toLower();
    if (v == QLatin1String("true") || v == QLatin1String("yes") || v == QLatin1String("on")
        || v == QLatin1String("1"))
        return true;
    if (v == QLatin1String("false") || v == QLatin1String("no") || v == QLatin1String("off")
        || v == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// The settings the defaults document declares: every element without child elements, by
// its key; of a list only the first entry.
void collectDeclared(const QDomElement &parent, const QString &prefix,
                     QList<std::pair<QString, QDomElement>> &out)
{
    QSet<QString> seen;
    for (QDomElement child = parent.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (seen.contains(child.tagName()))
            continue;
        seen.insert(child.tagName());
        const QString key = prefix.isEmpty() ? child.tagName() : prefix + u'/' + child.tagName();
        if (child.firstChildElement().isNull())
            out.append({key, child});
        else
            collectDeclared(child, key, out);
    }
}

// The value to use instead of a whole number that its declaration does not allow, with the
// warning; a null text when the value can be used.
QString checkNumber(const QString &key, const QString &value, const QDomElement &declared,
                    const QString &fallback, LogMessage *warning)
{
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        *warning = LogMessage(SettingNotNumberTextId, Warning, {key, value, fallback});
        return fallback;
    }
    const QString allowed = declared.attribute(QStringLiteral("values"));
    if (!allowed.isEmpty()) {
        const QStringList values = allowed.split(u',', Qt::SkipEmptyParts);
        if (values.contains(QString::number(number)))
            return {};
        *warning = LogMessage(SettingNotChoiceTextId, Warning,
                              {key, QString::number(number), values.join(QStringLiteral(", ")), fallback});
        return fallback;
    }
    const qint64 lowest =
        declared.attribute(QStringLiteral("min"), QString::number(std::numeric_limits<int>::min()))
            .toLongLong();
    const qint64 highest =
        declared.attribute(QStringLiteral("max"), QString::number(std::numeric_limits<int>::max()))
            .toLongLong();
    if (number >= lowest && number <= highest)
        return {};
    const QString used = QString::number(std::clamp(number, lowest, highest));
    *warning =
        LogMessage(SettingOutOfRangeTextId, Warning,
                   {key, QString::number(number), QString::number(lowest), QString::number(highest), used});
    return used;
}

} // namespace

SettingsStore::KeyStep SettingsStore::parseKeyStep(const QString &step)
{
    KeyStep result;
    const qsizetype open = step.indexOf(u'[');
    if (open < 0 || !step.endsWith(u']')) {
        result.name = step;
        return result;
    }
    result.name = step.left(open);
    const QString inner = step.mid(open + 1, step.size() - open - 2);
    if (inner.isEmpty()) {
        result.index = -1;
        result.insert = true;
    } else if (inner.startsWith(u'*')) {
        result.index = inner.mid(1).toInt();
        result.insert = true;
    } else {
        result.index = inner.toInt();
    }
    return result;
}

QString SettingsStore::keyToXPath(const QString &key, bool lastIndex)
{
    QString path = QStringLiteral("settings");
    const QStringList steps = key.split(u'/');
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const KeyStep step = parseKeyStep(steps.at(i));
        path += u'/';
        if (i + 1 < steps.size() || lastIndex)
            path += QStringLiteral("%1[%2]").arg(step.name).arg(step.index + 1);
        else
            path += step.name;
    }
    return path;
}

QString SettingsStore::value(const QString &key, int index)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    const QString full = fullKey(key, index);
    const auto cached = s.cache.constFind(full);
    if (cached != s.cache.constEnd())
        return *cached;
    QString result;
    if (isUnset(full)) {
        result = defaultValue(full);
    } else {
        const XmlNodeList texts = xpathSelect(s.current, keyToXPath(full, true) + QStringLiteral("/text()"));
        if (!texts.isEmpty())
            result = xmlNodeText(texts.first());
    }
    s.cache.insert(full, result);
    return result;
}

bool SettingsStore::boolValue(const QString &key, int index)
{
    return flagOf(value(key, index)).value_or(false);
}

template<>
int SettingsStore::option<int>(const QString &group, const QString &name, int fallback)
{
    bool ok = false;
    const int v = value(group + u'/' + name).toInt(&ok);
    return ok ? v : fallback;
}

template<>
bool SettingsStore::option<bool>(const QString &group, const QString &name, bool fallback)
{
    return flagOf(value(group + u'/' + name)).value_or(fallback);
}

template<>
bool SettingsStore::setOption<int>(const QString &group, const QString &name, int value)
{
    return setValue(group + u'/' + name, QString::number(value));
}

template<>
bool SettingsStore::setOption<bool>(const QString &group, const QString &name, bool value)
{
    return setValue(group + u'/' + name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

int SettingsStore::count(const QString &key)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    const QString path = keyToXPath(key, false);
    const qsizetype current = xpathSelect(s.current, path).size();
    if (current > 0)
        return int(current);
    return int(xpathSelect(s.defaults, path).size());
}

bool SettingsStore::isUnset(const QString &key)
{
    return firstElement(xpathSelect(state().current, keyToXPath(key, false))).isNull();
}

QString SettingsStore::defaultValue(const QString &key)
{
    const XmlNodeList texts =
        xpathSelect(state().defaults, keyToXPath(key, true) + QStringLiteral("/text()"));
    return texts.isEmpty() ? QString() : xmlNodeText(texts.first());
}

quint64 SettingsStore::changeCount()
{
    return changes.load(std::memory_order_relaxed);
}

QString SettingsStore::version()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return s.current.documentElement().attribute(QStringLiteral("version"));
}

bool SettingsStore::setValue(const QString &key, const QString &value, int index)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    changed(s);
    const QString full = fullKey(key, index);
    QDomElement element = firstElement(xpathSelect(s.current, QStringLiteral("settings")));
    if (element.isNull())
        return false;
    try {
        const QStringList steps = full.split(u'/');
        for (const QString &text : steps) {
            const KeyStep step = parseKeyStep(text);
            const XmlNodeList matches = xpathSelect(element, step.name);
            const qsizetype c = matches.size();
            if (step.index == -1 || step.index == c)
                element = appendXmlElement(element, step.name);
            else if (step.index >= 0 && step.index < c && step.insert)
                element = insertXmlElementBefore(element, step.name, matches.at(step.index));
            else if (step.index >= 0 && step.index < c)
                element = matches.at(step.index).toElement();
            else
                return false;
        }
    } catch (const Exception &) {
        return false; // logged where it was raised
    }
    setXmlText(element, value);
    return true;
}

bool SettingsStore::remove(const QString &key)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    changed(s);
    bool ok = true;
    const XmlNodeList nodes = xpathSelect(s.current, keyToXPath(key, key.endsWith(u']')));
    for (const QDomNode &node : nodes) {
        QDomNode parent = node.parentNode();
        if (parent.isNull() || parent.removeChild(node).isNull())
            ok = false;
    }
    return ok;
}

bool SettingsStore::removeChildren(const QString &key)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    changed(s);
    QDomElement element = firstElement(xpathSelect(s.current, keyToXPath(key, true)));
    if (element.isNull())
        return true;
    bool ok = true;
    for (QDomNode child = element.lastChild(); !child.isNull();) {
        const QDomNode previous = child.previousSibling();
        if (element.removeChild(child).isNull())
            ok = false;
        child = previous;
    }
    return ok;
}

void SettingsStore::reset()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    changed(s);
    s.current = emptyDocument();
}

QString SettingsValueCheck::declaration(const QString &key, const QString &attribute)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return firstElement(xpathSelect(s.defaults, SettingsStore::keyToXPath(key, true)))
        .attribute(attribute, QString());
}

// Here for the store's state: the defaults document is the declaration.
int SettingsValueCheck::checkValues(const QMap<QString, KindCheck> &kinds)
{
    QList<LogMessage> warnings;
    {
        State &s = state();
        QMutexLocker lock(&s.mutex);
        QList<std::pair<QString, QDomElement>> declared;
        collectDeclared(s.defaults.documentElement(), QString(), declared);
        for (const auto &[key, element] : declared) {
            if (SettingsStore::isUnset(key))
                continue;
            const QString current = SettingsStore::value(key);
            const QString fallback = xmlNodeText(element.firstChild());
            const QString kind = element.attribute(QStringLiteral("kind"));
            LogMessage warning;
            QString used;
            if (kind == QLatin1String(ColorKind)) {
                if (!QColor::fromString(current).isValid()) {
                    used = fallback;
                    warning = LogMessage(SettingNotColorTextId, Warning, {key, current, fallback});
                }
            } else if (!kind.isEmpty()) {
                if (kinds.contains(kind))
                    used = kinds.value(kind)(key, current, &warning);
            } else if (flagOf(fallback).has_value() && !fallback.trimmed().at(0).isDigit()) {
                if (!flagOf(current)) {
                    used = fallback;
                    warning = LogMessage(SettingNotFlagTextId, Warning, {key, current, fallback});
                }
            } else if (element.hasAttribute(QStringLiteral("min"))
                       || element.hasAttribute(QStringLiteral("max"))
                       || element.hasAttribute(QStringLiteral("values"))) {
                used = checkNumber(key, current, element, fallback, &warning);
            }
            if (used.isNull())
                continue;
            SettingsStore::setValue(key, used);
            warnings.append(warning);
        }
    }
    // Logged outside the store's lock: a logger may read settings.
    for (const LogMessage &warning : std::as_const(warnings))
        Logger::logToAll(warning);
    return int(warnings.size());
}

std::optional<bool> SettingsValueCheck::flag(const QString &text)
{
    return flagOf(text);
}

QDomDocument SettingsStore::snapshot()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return s.current.cloneNode(true).toDocument();
}

void SettingsStore::restoreSnapshot(const QDomDocument &snapshot)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    changed(s);
    // A copy again, so that the caller's snapshot can be put back more than once.
    s.current = snapshot.isNull() ? emptyDocument() : snapshot.cloneNode(true).toDocument();
}

void SettingsStore::loadFile(const QString &path)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    changed(s);
    try {
        s.current = loadXmlFile(path);
        s.unreadableFiles.remove(fileKey(path));
        s.basePath = fileKey(path);
        s.base = copyOf(s.current);
    } catch (const Exception &) {
        if (QFileInfo::exists(path))
            s.unreadableFiles.insert(fileKey(path));
        throw;
    }
}

void SettingsStore::loadDefaultsFile(const QString &path)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    changed(s);
    s.defaults = loadXmlFile(path);
}

void SettingsStore::saveFile(const QString &path)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    const QString key = fileKey(path);
    const QString userFile = fileKey(filePath(0));
    // With no file loaded (a first start), the user's file is the store's own as an empty one:
    // another instance may have written it meanwhile, and this save puts what this process set
    // onto that.
    if (s.basePath.isEmpty() && key == userFile)
        s.basePath = key;
    const bool ownFile = key == s.basePath && !s.unreadableFiles.contains(key);
    if (!ownFile || !isSettingsDocument(s.current)) {
        // The user's file written whole (an import, a file that could not be read) is still
        // written under the lock, so that it does not cross another instance's save.
        std::optional<QLockFile> fileLock;
        if (key == userFile || key == s.basePath)
            lockForSaving(fileLock.emplace(lockPath(path)), path);
        stampVersion(s.current);
        keepUnreadableFile(path);
        saveXmlFile(s.current, path, false);
        // An export leaves the store's own file as it is; the user's file written whole
        // becomes it.
        if (isSettingsDocument(s.current) && (key == s.basePath || key == userFile)) {
            s.basePath = key;
            s.base = copyOf(s.current);
        }
        return;
    }

    QList<Change> changes;
    collectChanges(s.base.documentElement(), s.current.documentElement(), s.defaults.documentElement(), {},
                   changes);
    // A file removed meanwhile gets this process's document whole.
    if (changes.isEmpty() && QFileInfo::exists(path))
        return;

    QLockFile fileLock(lockPath(path));
    lockForSaving(fileLock, path);
    QDomDocument merged;
    if (QFileInfo::exists(path)) {
        try {
            merged = loadXmlFile(path);
        } catch (const Exception &) {
            // Damaged since it was read: a copy is kept, and this process's document written.
            s.unreadableFiles.insert(key);
        }
    }
    if (isSettingsDocument(merged)) {
        for (const Change &change : std::as_const(changes))
            applyChange(merged, change);
    } else {
        merged = copyOf(s.current);
    }
    stampVersion(merged);
    keepUnreadableFile(path);
    saveXmlFile(merged, path, false);
    changed(s);
    s.current = merged;
    s.base = copyOf(merged);
}

QString SettingsStore::filePath(int scope)
{
    return withTrailingSlash(applicationConfigDirectory(scope == 0)) + QStringLiteral("config/settings.xml");
}

void SettingsStore::load(int scope)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    changed(s);
    QString path = filePath(scope);
    if (scope == 0 && !QFileInfo::exists(path))
        path = filePath(1);
    if (QFileInfo::exists(path)) {
        loadFile(path);
    } else {
        reset();
        s.base = emptyDocument();
    }
    // A file that does not exist yet is the store's own as an empty one, or with the
    // machine's settings standing in for it: saving makes it, with what this process changed
    // put onto what another instance may have saved there meanwhile.
    s.basePath = fileKey(filePath(scope));
}

void SettingsStore::save(int scope)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    const QString path = filePath(scope);
    makePath(parentPath(path));
    saveFile(path);
}
