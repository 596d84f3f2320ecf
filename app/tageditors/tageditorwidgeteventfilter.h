#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

class QKeyEvent;
#include "app/tageditors/tageditorwidget.h"

enum TagEditorWidgetEventFilterTextId : quint32 {
    UnknownEditorDeletedTextId = 150110117u,
};

// Knows the tag editor the user works in (the current editor). A mouse press, touch or focus
// change into another editor posts "finished" to the editor left and "started" to the new
// one, each for that visit of the user to the editor. An editor that holds a value it cannot
// take is not left that way: the click goes nowhere, the focus comes back, and it says why. While the user types in the current
// editor, the edit-selection shortcut reaches the input instead of the command; Tab and
// Backtab typed in an in-place editor's input go to the editor widget, so the table's delegate
// moves to the next cell. One instance, installed on the application at start-up. GUI thread
// only.
class TagEditorWidgetEventFilter : public QObject
{
    Q_OBJECT
public:
    static TagEditorWidgetEventFilter *instance();
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled; }
    TagEditorWidget *currentTagEditor() const { return currentEditor; }
    // The edit-selection command's shortcut (F2 unless the command says otherwise).
    void setEditSelectionShortcut(const QKeySequence &shortcut) { editSelectionShortcut = shortcut; }

    static TagEditorWidget *findTagEditor(QWidget *widget);

    // Applies what the user has typed into the current editor of a dock and not applied yet,
    // as leaving the editor would: a command that reads the files' values runs next (the
    // main window's pending edits, which every command and the close go through). The editor
    // stays current. The in-place editor of the table is left to the table. False, nothing
    // of the current editor applied, when it holds a value it cannot take: it says why.
    bool applyCurrentEdit();
    // Ends the edits of the editors the user has left whose "finished" has not arrived yet:
    // a new selection is about to load them, which would drop what they hold.
    void finishLeftEditors();
    // Whether the visit of the editor, which the user has left, still waits for its
    // "finished": not when its edit is in already, nor when the user came back to the editor.
    bool isLeftVisit(const TagEditorWidget *editor, quint64 visit) const;
    // The visit's "finished" has come.
    void forgetLeftVisit(const TagEditorWidget *editor, quint64 visit);
    // Whether the user is in the editor on this visit.
    bool isCurrentVisit(const TagEditorWidget *editor, quint64 visit) const
    {
        return editor == currentEditor && visit == currentVisit;
    }
    // Whether finishLeftEditors is applying the edits of left editors and more are to come.
    bool isFinishingLeftEditors() const { return finishingLeftEditors && hasLeftDockEditors(); }

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    // finishLeftEditors has applied the edits of the editors left.
    void leftEditorsFinished();

private Q_SLOTS:
    void onCurrentEditorDeleted(QObject *object);

private:
    TagEditorWidgetEventFilter();
    bool trackCurrentEditor(QObject *watched, QEvent *event);
    void takeFocusFromDisabled(QWidget *widget, Qt::MouseButton button);
    // Whether the key is not undo or redo, or the input has a step of its own for it.
    static bool hasOwnUndo(QWidget *widget, QKeyEvent *keyEvent);
    bool forwardTabKey(QObject *watched, QKeyEvent *keyEvent);
    // Whether leaving the current editor for the widget (in its window, no modal dialog of
    // another window in between) is refused because the editor holds a value it cannot take.
    bool refusesLeavingFor(const QWidget *widget) const;
    // Tells why, once the event under way is delivered: the input takes the focus back.
    void explainRefusalLater();
    bool hasLeftDockEditors() const;

    bool enabled = false;
    TagEditorWidget *currentEditor = nullptr;
    struct LeftVisit {
        QPointer<TagEditorWidget> editor;
        quint64 visit = 0;
    };
    // A visit to an editor of a dock, not to the table's in-place editor.
    static bool isDockVisit(const LeftVisit &left);
    // Visits left whose posted "finished" is still on its way, in the order left.
    QList<LeftVisit> leftEditors;
    // The number of the user's visit to the current editor; each visit has a new one.
    quint64 currentVisit = 0;
    quint64 lastVisit = 0;
    bool finishingLeftEditors = false;
    QKeySequence editSelectionShortcut{QKeyCombination(Qt::Key_F2)};
};
