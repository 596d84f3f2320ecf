#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class AudioFileSelection;
class BufferedLogger;
class IAudioFileModel;
class ModifiedSelectionTracker;
class OperationQueue;
class QTableView;
class QWidget;
class SearchHandler;

// What the file model, the operations, the tag script, the web-service client and the
// identification engine need of the main window: its one file model, its current selection,
// the undo queue and its companions, the parent of dialogs and the questions put to the user.
// The main window implements it; tests and tools use a headless implementation. Exactly one
// is registered at a time.
class IAppMainWindow
{
public:
    virtual ~IAppMainWindow();

    // The registered main window, or null when none is (a tool that has no table, say).
    static IAppMainWindow *instance();
    // Registers `window` (null unregisters it); the caller keeps ownership.
    static void setInstance(IAppMainWindow *window);

    // The parent of dialogs and message boxes; their title is its window title. May be null.
    virtual QWidget *dialogParent() const { return nullptr; }
    // The sorting proxy's model interface of the table.
    virtual IAudioFileModel *model() const { return nullptr; }
    // The table's current selection.
    virtual AudioFileSelection *selection() const { return nullptr; }
    // How many distinct files the current selection holds.
    virtual int selectionFileCount() const { return 0; }
    virtual OperationQueue *operationQueue() const { return nullptr; }
    virtual ModifiedSelectionTracker *modifiedSelectionTracker() const { return nullptr; }
    virtual SearchHandler *searchHandler() const { return nullptr; }
    // The central table over the sorting proxy.
    virtual QTableView *tableView() const { return nullptr; }
    // The path of the user settings file.
    virtual QString settingsFilePath() const { return QString(); }

    // Shows the busy cursor while work runs in the GUI thread (nested calls count).
    virtual void setBusyCursor(bool busy) { Q_UNUSED(busy) }
    // Shows what a piece of work logged (the log-message dialog, modal); a headless
    // implementation keeps it instead.
    virtual void showLogMessages(BufferedLogger *logger);
    // Shows what work left running behind a Cancel did once it ended late (files it wrote, what
    // failed), which comes while the user works on: the log-message box without blocking, once
    // no dialog holds the window, over the window as a hint is; it takes neither the focus nor
    // the clicks meant for the window. A headless implementation keeps it instead.
    virtual void showLateMessages(const BufferedLogger &logger);
    // Puts a question to the user and returns the button chosen; a headless implementation
    // answers as it was told to.
    virtual QMessageBox::StandardButton askQuestion(const QString &text, QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton) = 0;
    // Tells the user something (an information box with OK) over the program's active window,
    // so that the focus goes back there; a headless implementation keeps it.
    virtual void showInformation(const QString &text);
    // Shows the find and replace results and brings them to the front; nothing headless.
    virtual void showFindReplaceDock() { }
    // The settings were changed and saved: the window takes them up.
    virtual void onSettingsChanged() { }
    // Shows a hint (rich text) with a check box against showing it again and returns at once:
    // the hint takes neither the focus nor the clicks meant for the window, and the user
    // reads it when they like. `answered` gets false once the user closed it with the box
    // ticked, true when closed without; a hint closed with its window is not answered. A
    // headless implementation answers as it was told to.
    virtual void showHint(const QString &text, const std::function<void(bool showAgain)> &answered);
    // Shows the hint while the boolean setting is on; when the user ticks the box, turns the
    // setting off and saves the settings file. A failed save is logged (under `notSavedCode`
    // when given) and the hint comes back next time.
    void showHintOnce(const QString &settingKey, const QString &text, quint32 notSavedCode = 0);
};

// Shows the registered window's busy cursor for the life of the scope; nothing without one.
class BusyCursorScope
{
public:
    BusyCursorScope()
        : m_window(IAppMainWindow::instance())
    {
        if (m_window)
            m_window->setBusyCursor(true);
    }
    ~BusyCursorScope()
    {
        if (m_window)
            m_window->setBusyCursor(false);
    }
    BusyCursorScope(const BusyCursorScope &) = delete;
    BusyCursorScope &operator=(const BusyCursorScope &) = delete;

private:
    IAppMainWindow *m_window;
};
