/*
 * Builds QLocale objects from stored names; the store is asked on each call, and a name of blanks
 * counts as empty.
 */
#include "app/services/preferredlocale.h"

#include "libcore/settings/settingsstore.h"

QLocale preferredLocale()
{
    const QString name = SettingsStore::value(QStringLiteral("preferredLocale")).trimmed();
    return name.isEmpty() ? QLocale() : QLocale(name);
}

QLocale uiLocale()
{
    const QString name = SettingsStore::value(QStringLiteral("locale")).trimmed();
    return name.isEmpty() ? QLocale() : QLocale(name);
}
