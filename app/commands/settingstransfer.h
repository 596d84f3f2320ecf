#pragma once

#include <QString>

enum SettingsTransferTextId : quint32 {
    SettingsFileFilterTextId = 1021294572u,
    ExportSettingsTextId = 3969938901u,
    ImportSettingsTextId = 1788495824u,
    ImportSettingsQuestionTextId = 3021853114u,
    SettingsExportedTextId = 289815850u,      // [native path]
    SettingsExportFailedTextId = 1623321065u, // [native path]
    SettingsImportedTextId = 3724310443u,     // [native path]
    SettingsImportFailedTextId = 1123623006u, // [native path]
    ImportNotSettingsTextId = 1270175270u,    // [native path, application]
    ImportNoKnownKeyTextId = 2983971307u,     // [native path, application]
    ImportKeptCopyTextId = 461040387u,        // [native path of the copy]
    ImportCopyFailedTextId = 2317977363u,     // [native settings path, native path of the copy]
    // Logged last, so that the report leads with it: [count]
    ImportValuesNotUsedOneTextId = 3081535307u,
    ImportValuesNotUsedTextId = 2547564004u,
};

// Copies the user's settings document to a file and back. Both log what happened (to the
// loggers in place) and report whether they succeeded; neither shows anything.
namespace SettingsTransfer {
// Backslashes as slashes, no trailing slash: the form the file dialogs' answers are used in.
QString normalizedPath(const QString &chosen);

// Writes the user's settings document (not the defaults) to the file.
bool exportSettings(const QString &path);

// Replaces the user's settings by the file's and writes them to settingsPath. Only a
// settings document is taken: its root is "settings" and it holds at least one key the
// program knows; anything else changes nothing. The replaced settings file is kept beside
// it first ("settings.xml.bak", numbered when taken). Values the program cannot use are put
// right (checkValues) before the file is written, and their count is logged last. The music
// libraries are read again from the imported settings.
bool importSettings(const QString &path, const QString &settingsPath);

// Puts right every value of the user's settings that the program cannot use, each named in
// a warning with what is used instead (SettingsValueCheck::checkValues with the program's own
// kinds of setting, and the entries of the music libraries); how many. Values left as they are
// (MusicLibrary::checkStoredEntries) are named only where the settings are `imported`: at a
// start they were named when they came.
int checkValues(bool imported = false);

// Copies the file to "<path>.bak" (or "<path>.bak.N" when taken); the copy's path, or a null
// text when copying failed.
QString keepSettingsFileCopy(const QString &path);
} // namespace SettingsTransfer
