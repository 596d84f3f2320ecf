#pragma once

#include "libgui/actions/actiontree.h"

// The view commands: toggles that show and hide the main window's docks. The toggles follow
// the docks however those were shown or hidden. The settings pages for language, columns and
// colours join with the settings dialog.
class ViewActions : public ActionTree
{
    Q_OBJECT
public:
    explicit ViewActions(QObject *parent);

    void updateActions() override;

    static QAction *tagEditorDockAction();
    static QAction *displayFilterDockAction();
    static QAction *artworkDockAction();
    static QAction *findReplaceDockAction();
    static QAction *logDockAction();

private Q_SLOTS:
    void onShowTagEditorDock();
    void onShowDisplayFilterDock();
    void onShowArtworkDock();
    void onShowFindReplaceDock();
    void onShowLoggingDock();
};
