#pragma once

#include <functional>

#include <QString>

class QWidget;

// Opens the settings dialog at the page with the name, over the parent. The program registers
// it at start-up; without it the commands that would open a settings page are not offered.
using SettingsPageOpener = std::function<void(QWidget *parent, const QString &page)>;
void setSettingsPageOpener(const SettingsPageOpener &opener);
const SettingsPageOpener &settingsPageOpener();

// True when the user allowed internet access. Otherwise says so, offering the settings page
// when there is one: true when access was allowed there, so that the command that asked goes
// on; false else, and the command does not go on.
bool ensureInternetAccess();

// The automatic tagger: checks internet access, pings the service, identifies the selected
// files under the progress dialog and applies the result as one undo step.
void startAutoTagger();

// After a run: unless the user turned it off, points to the commands that move or copy the
// tagged files into a music library.
void showAddToLibraryHint();
