/*
 * Keeps the settings path in a local static that later calls reuse.
 */
#include "app/services/settingsfile.h"

#include "libcore/settings/settingsstore.h"

QString settingsFilePath()
{
    static const QString path = SettingsStore::filePath(0);
    return path;
}
