/*
 * Stores a naming pattern as numbered settings elements and reads it back by counting them. Both
 * directions build their element keys with partKey, so the layout is set in one place. A round
 * trip need not give back an equal pattern, because levels without parts are dropped and empty
 * parts return as a space.
 */
#include "app/tagscript/namingpattern.h"

#include "libcore/settings/settingsstore.h"

namespace {

QString partKey(const QString &key, qsizetype level)
{
    // For key "k" and level 2 this gives "k/level[2]/part"; the index of the part is passed to
    // SettingsStore separately. The single arg call fills all places at once, so a percent sign
    // within key is not taken for a place marker.
    return QStringLiteral("%1/%2[%3]/%4")
        .arg(key, QStringLiteral("level"), QString::number(level), QStringLiteral("part"));
}

} // namespace

void saveNamingPattern(const NamingPattern &pattern, const QString &key)
{
    SettingsStore::removeChildren(key);
    SettingsStore::setValue(key + QStringLiteral("/isSimple"),
                            pattern.isSimple ? QStringLiteral("true") : QStringLiteral("false"), 0);
    // A level without parts would leave a gap that the levels after it could not be stored
    // behind: such levels are left out, and the others close up.
    qsizetype stored = 0;
    for (const QStringList &level : pattern.levels) {
        if (level.isEmpty())
            continue;
        // The number grows only for stored levels: {"A"}, {} and {"B"} become level[0] and
        // level[1].
        const QString key2 = partKey(key, stored++);
        for (qsizetype j = 0; j < level.size(); ++j)
            SettingsStore::setValue(key2, level.at(j), int(j));
    }
}

NamingPattern loadNamingPattern(const QString &key)
{
    NamingPattern pattern;
    // Returns before isSimple is read, so that the default of true stands when nothing was stored.
    if (SettingsStore::count(key) == 0)
        return pattern;
    pattern.isSimple = SettingsStore::boolValue(key + QStringLiteral("/isSimple"), 0);
    const int levelCount = SettingsStore::count(key + QStringLiteral("/level"));
    for (int i = 0; i < levelCount; ++i) {
        const QString key2 = partKey(key, i);
        const int partCount = SettingsStore::count(key2);
        QStringList parts;
        for (int j = 0; j < partCount; ++j) {
            const QString part = SettingsStore::value(key2, j);
            parts.append(part.isEmpty() ? QStringLiteral(" ") : part);
        }
        pattern.levels.append(parts);
    }
    return pattern;
}
