#pragma once

#include "libgui/actions/actiontree.h"

// The view commands: toggles that show and hide the main window's docks. The toggles follow
// the docks however those were shown or hidden; and entries that open the settings dialog at the
// pages for the interface language, the table columns and the colours.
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
    static QAction *changeLanguageAction();
    static QAction *changeColumnsAction();
    static QAction *changeColorsAction();

private Q_SLOTS:
    void onShowTagEditorDock();
    void onShowDisplayFilterDock();
    void onShowArtworkDock();
    void onShowFindReplaceDock();
    void onShowLoggingDock();
    void onChangeLanguage();
    void onChangeColumns();
    void onChangeColors();
};
