#pragma once

#include <functional>

#include "libgui/actions/actiontree.h"

enum AppMenuTextId : quint32 {
    StartupWizardActionTextId = 4065329517u,
    // The library management dialog's title (its own text table).
    EditLibrariesActionTextId = 1494002400u,
    ExitActionTextId = 285215281u,
    ExitWhatsThisTextId = 1502362036u,
};

// The application menu: the music libraries, the settings dialog, settings export and import, the start-up wizard, the about box and
// exit. Its actions exist once per process and are always enabled.
class AppMenuActions : public ActionTree
{
    Q_OBJECT
public:
    explicit AppMenuActions(QObject *parent = nullptr);

    static QAction *exitAction();
    static QAction *editLibrariesAction();
    static QAction *settingsAction();
    static QAction *importSettingsAction();
    static QAction *exportSettingsAction();
    static QAction *startupWizardAction();
    static QAction *aboutAction();

    // Asks for the file to export to (save true) or import from; an empty text when the
    // user cancelled. A file dialog; tests put their own answer in its place.
    using FileChooser =
        std::function<QString(bool save, QWidget *parent, const QString &caption, const QString &filter)>;
    static FileChooser &fileChooser();

private Q_SLOTS:
    void onEditLibraries();
    void onShowSettings();
    void onImportSettings();
    void onExportSettings();
    void onStartupWizard();
    void onAbout();
    void onExit();
};
