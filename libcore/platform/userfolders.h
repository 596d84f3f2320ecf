#pragma once

#include <QString>
#include <QStringList>

enum UserFoldersTextId : quint32 {
    BundleNameMissingTextId = 2828412590u,   // "%1 is not an application bundle"
    CurrentFolderRefusedTextId = 214804937u, // "cannot make %1 the current folder"
};

// Where things live for the current user and the machine. Scope true is the current user,
// false the scope shared by all users. Folders come without a trailing slash.
QString homePath();
QString defaultMusicFolder();
QString configBaseDirectory(bool userScope);
// The base folder followed by "<organisation>/<application>"; callers append
// "config/settings.xml" or "log/".
QString applicationConfigDirectory(bool userScope);
// The user's own folder for state that outlives a run: $XDG_STATE_HOME when it is absolute, else
// ~/.local/state.
QString stateBaseDirectory();
QStringList drives();
QString bundleName(const QString &path);
void setCurrentDirectory(const QString &path);

// Shows the path in the desktop's file manager, selected where the file manager can do that.
// Returns whether a program could be started; what the file manager then does is not observed.
bool revealInFileManager(const QString &path);
