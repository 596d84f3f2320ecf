#pragma once

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QStringList>

#include <utility>

#include "app/operations/audiofileselection.h"
#include "app/shell/audiofiletableview.h"
#include "app/services/iappmainwindow.h"

class ActionTree;
class BufferedLogger;
class DisplayFilterDockWidget;
class FindReplaceDialog;
class FindReplaceDockWidget;
class LogDockWidget;
class MultiTagEditorDockWidget;
class QLabel;
class QMenuBar;
class QToolBar;
class QTimer;
class QToolButton;
class RibbonBar;
class TagEditorDockWidget;
class WindowKeyboard;

// The program's one main window: it owns the file model chain, the selection, the undo
// queue and its companions, the file table, the docks and the command bars, and hands
// every change of the selection on to the parts that follow it. Created on first use and
// never destroyed.
class AppMainWindow : public QMainWindow, public IAppMainWindow
{
    Q_OBJECT
public:
    static constexpr int WindowStateVersion = 0;

    // The window; the first call creates and sets it up.
    static AppMainWindow *instance();
    // The window when it exists, else null; never creates it.
    static AppMainWindow *existingInstance();

    void setWindowTitleAndIcon();
    void updateStatusBar();

    // IAppMainWindow
    QWidget *dialogParent() const override { return const_cast<AppMainWindow *>(this); }
    IAudioFileModel *model() const override { return m_model; }
    AudioFileSelection *selection() const override { return &m_selection; }
    int selectionFileCount() const override { return int(m_selection.dataTypesByFile().size()); }
    OperationQueue *operationQueue() const override { return m_operationQueue; }
    ModifiedSelectionTracker *modifiedSelectionTracker() const override { return m_modifiedSelectionTracker; }
    SearchHandler *searchHandler() const override { return m_searchHandler; }
    AudioFileTableView *tableView() const override { return m_tableView; }
    QString settingsFilePath() const override;
    void setBusyCursor(bool busy) override;
    QMessageBox::StandardButton askQuestion(const QString &text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) override;
    void showFindReplaceDock() override;

    BufferedLogger *logger() const { return m_logger; }
    ActionTree *actionTree() const { return m_actionTree; }
    RibbonBar *ribbonBar() const { return m_ribbonBar; }
    QMenuBar *classicMenuBar() const { return m_classicMenuBar; }
    QList<QToolBar *> toolBars() const { return m_toolBars; }
    MultiTagEditorDockWidget *multiTagEditorDock() const { return m_multiTagEditorDock; }
    DisplayFilterDockWidget *displayFilterDock() const { return m_displayFilterDock; }
    // The selection count, a permanent part of the status bar that status tips do not cover.
    QLabel *selectionCountLabel() const { return m_selectionCountLabel; }
    // While the browse dock narrows the table: how many files it shows of how many and
    // under which node, and the button that shows every file again. Hidden otherwise.
    QLabel *displayFilterLabel() const { return m_displayFilterLabel; }
    QToolButton *showAllFilesButton() const { return m_showAllFilesButton; }
    TagEditorDockWidget *artworkDock() const { return m_artworkDock; }
    FindReplaceDockWidget *findReplaceDock() const { return m_findReplaceDock; }
    LogDockWidget *logDock() const { return m_logDock; }
    FindReplaceDialog *findReplaceDialog() const { return m_findReplaceDialog; }
    WindowKeyboard *windowKeyboard() const { return m_windowKeyboard; }

public Q_SLOTS:
    void onSelectionUpdated();
    void onDragAndDrop(const QStringList &paths, const QList<QByteArray> &undecodablePaths);
    void onOperationQueueChanged();
    void onSearchQueryChanged();
    void onModifiedSelectionChanged();
    void onSettingsChanged() override;

    void setVisible(bool visible) override;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    AppMainWindow();

    void setUp();
    void createModels();
    void createServices();
    void createGui();
    void createDocks();
    void createTableView();
    void createFindReplaceDialog();
    void fitToScreen();
    void createActionTree();
    void createCommandBars();
    void createMenuBar();
    void createToolBars();
    void createRibbon();
    void createStatusBar();
    void restoreWindowState();
    // Empties the docks' editors when they show the file.
    void releaseTagEditorItems(AudioFile *file);
    void releaseReplacedTagEditorItems(const QList<AudioFile *> &files, const QList<ModelDataType> &dataTypes);
    void highlightCells(int kind, const AudioFileSelection &cells);
    // After a load the table takes the keyboard, with a current cell among the new files.
    void focusTableAfterLoad();
    void updateDisplayFilterStatus();
    void showAllFiles();
    // A close that met work under a progress (a save) waits for its end: the progress says so,
    // and the window closes once the work and what it shows afterwards are over.
    void closeAfterWork();
    // Work that a Cancel left running and that may still change files: the user waits for it
    // (under a progress) or quits anyway, its files noted for the next start once the close
    // goes on (m_quitLeavingWork). False when the close is not to go on.
    bool waitForLeftWork();

    IAudioFileModel *m_model = nullptr;
    mutable AudioFileSelection m_selection;
    BufferedLogger *m_logger = nullptr;
    OperationQueue *m_operationQueue = nullptr;
    SearchHandler *m_searchHandler = nullptr;
    ModifiedSelectionTracker *m_modifiedSelectionTracker = nullptr;
    ActionTree *m_actionTree = nullptr;
    RibbonBar *m_ribbonBar = nullptr;
    QMenuBar *m_classicMenuBar = nullptr;
    QList<QToolBar *> m_toolBars;
    MultiTagEditorDockWidget *m_multiTagEditorDock = nullptr;
    DisplayFilterDockWidget *m_displayFilterDock = nullptr;
    TagEditorDockWidget *m_artworkDock = nullptr;
    // The minimum size each dock was made with.
    QHash<QWidget *, QSize> m_dockMinimums;
    bool m_fitting = false;
    // The files of work left running that the user quit without waiting for, in this close.
    QStringList m_quitLeavingWork;
    // The window's minimum height after the last fit, and the height the screen had for it.
    std::pair<int, int> m_fittedHeights{-1, -1};
    FindReplaceDockWidget *m_findReplaceDock = nullptr;
    LogDockWidget *m_logDock = nullptr;
    AudioFileTableView *m_tableView = nullptr;
    FindReplaceDialog *m_findReplaceDialog = nullptr;
    QLabel *m_selectionCountLabel = nullptr;
    QLabel *m_displayFilterLabel = nullptr;
    QToolButton *m_showAllFilesButton = nullptr;
    WindowKeyboard *m_windowKeyboard = nullptr;
    int m_busyCursorDepth = 0;
    bool m_filesLoaded = false;
    QTimer *m_closeAfterWork = nullptr;
};

// Refreshes the commands' states after a dock was shown or hidden; nothing before the
// main window exists.
void updateMainWindowActions();
