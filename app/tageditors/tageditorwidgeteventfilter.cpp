#include "app/tageditors/tageditorwidgeteventfilter.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>

#include "app/tageditors/tageditorwidget.h"
#include "libcore/log/logger.h"
#include "libgui/layout/layoututil.h"

namespace {

TagEditorWidget *findTagEditorIn(QObject *object, QSet<QObject *> &visited)
{
    if (!object || visited.contains(object))
        return nullptr;
    visited.insert(object);
    if (auto *editor = qobject_cast<TagEditorWidget *>(object))
        return editor;
    if (TagEditorWidget *editor = findTagEditorIn(object->parent(), visited))
        return editor;
    if (auto *widget = qobject_cast<QWidget *>(object))
        return findTagEditorIn(widget->focusProxy(), visited);
    return nullptr;
}

// A menu, or a bar's button of a command: what it triggers ends the editor itself, first of
// all (and is refused when the editor holds a value it cannot take), so reaching for it does
// not leave the editor.
bool isCommandWidget(const QWidget *widget)
{
    if (qobject_cast<const QMenu *>(widget) || qobject_cast<const QMenuBar *>(widget))
        return true;
    const auto *button = qobject_cast<const QToolButton *>(widget);
    return button && button->defaultAction();
}

} // namespace

TagEditorWidgetEventFilter::TagEditorWidgetEventFilter() = default;

TagEditorWidgetEventFilter *TagEditorWidgetEventFilter::instance()
{
    static TagEditorWidgetEventFilter *filter = new TagEditorWidgetEventFilter;
    return filter;
}

void TagEditorWidgetEventFilter::setEnabled(bool enable)
{
    if (enable == enabled)
        return;
    enabled = enable;
    if (enabled)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

TagEditorWidget *TagEditorWidgetEventFilter::findTagEditor(QWidget *widget)
{
    QSet<QObject *> visited;
    return findTagEditorIn(widget, visited);
}

void TagEditorWidgetEventFilter::finishLeftEditors()
{
    // Not inside the application of another edit: the posted events come after it.
    if (TagEditorWidget::isApplyingDockEdit())
        return;
    if (!hasLeftDockEditors())
        return;
    // One at a time, the others still listed while each is applied. The table's in-place
    // editors are left to their own "finished", which the table's delegate takes.
    {
        finishingLeftEditors = true;
        const auto done = qScopeGuard([this] { finishingLeftEditors = false; });
        for (;;) {
            const auto next = std::find_if(leftEditors.begin(), leftEditors.end(), isDockVisit);
            if (next == leftEditors.end())
                break;
            const QPointer<TagEditorWidget> editor = next->editor;
            leftEditors.erase(next);
            if (editor == currentEditor)
                continue;
            // Ended now; the posted event finds nothing left to apply when it comes.
            QEvent finished(TagEditorWidget::editingFinishedEventType());
            QCoreApplication::sendEvent(editor, &finished);
        }
    }
    Q_EMIT leftEditorsFinished();
}

bool TagEditorWidgetEventFilter::isDockVisit(const LeftVisit &left)
{
    return left.editor && left.editor->mode() != TagEditorWidget::InlineMode;
}

bool TagEditorWidgetEventFilter::hasLeftDockEditors() const
{
    return std::any_of(leftEditors.cbegin(), leftEditors.cend(), isDockVisit);
}

bool TagEditorWidgetEventFilter::isLeftVisit(const TagEditorWidget *editor, quint64 visit) const
{
    return std::any_of(leftEditors.cbegin(), leftEditors.cend(),
                       [&](const LeftVisit &left) { return left.editor == editor && left.visit == visit; });
}

void TagEditorWidgetEventFilter::forgetLeftVisit(const TagEditorWidget *editor, quint64 visit)
{
    leftEditors.removeIf([&](const LeftVisit &left) { return left.editor == editor && left.visit == visit; });
}

bool TagEditorWidgetEventFilter::applyCurrentEdit()
{
    finishLeftEditors();
    if (!currentEditor || currentEditor->mode() == TagEditorWidget::InlineMode)
        return true;
    if (currentEditor->explainRefusedInput())
        return false;
    QEvent finished(TagEditorWidget::editingFinishedEventType());
    QCoreApplication::sendEvent(currentEditor, &finished);
    return true;
}

bool TagEditorWidgetEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    try {
        if (trackCurrentEditor(watched, event))
            return true;
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()
            && forwardTabKey(watched, static_cast<QKeyEvent *>(event)))
            return true;
    } catch (...) {
        // Nothing may leave an event filter; the event then takes its normal course.
    }
    return QObject::eventFilter(watched, event);
}

bool TagEditorWidgetEventFilter::trackCurrentEditor(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::ShortcutOverride && currentEditor) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        // An input with nothing of its own to undo or redo leaves the key to the window's
        // command, which undoes the last applied edit.
        if (findTagEditor(widget) == currentEditor && !hasOwnUndo(widget, keyEvent))
            return true;
        const QKeySequence pressed(QKeyCombination(Qt::Key(keyEvent->key())));
        if (pressed == editSelectionShortcut && findTagEditor(widget) == currentEditor) {
            keyEvent->accept();
            return true;
        }
    }
    const bool press = event->type() == QEvent::MouseButtonPress
        || event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::TouchBegin;
    // A click that would leave an editor holding a value it cannot take goes nowhere, nor
    // does the context menu that a right button opens with it.
    if ((press || event->type() == QEvent::ContextMenu) && refusesLeavingFor(widget)) {
        if (event->type() != QEvent::ContextMenu)
            explainRefusalLater();
        event->accept();
        return true;
    }
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::FocusIn
        && event->type() != QEvent::TouchBegin)
        return false;
    if (event->type() == QEvent::MouseButtonPress && !widget->isEnabled())
        takeFocusFromDisabled(widget, static_cast<QMouseEvent *>(event)->button());
    if (widget == currentEditor)
        return true;
    if (qobject_cast<QScrollBar *>(widget))
        return false;
    // The focus moved on by a key (Tab in a dock, a mnemonic): it comes back, and the editor
    // stays current.
    if (event->type() == QEvent::FocusIn && refusesLeavingFor(widget)) {
        explainRefusalLater();
        return false;
    }
    TagEditorWidget *found = findTagEditor(widget);
    if (!found && isCommandWidget(widget))
        return false;
    TagEditorWidget *previous = currentEditor;
    currentEditor = found;
    if (currentEditor == previous)
        return false;
    if (previous) {
        QCoreApplication::postEvent(
            previous,
            new TagEditorWidget::VisitEvent(TagEditorWidget::editingFinishedEventType(), currentVisit));
        leftEditors.removeIf([](const LeftVisit &left) { return !left.editor; });
        leftEditors.append({previous, currentVisit});
        disconnect(previous, &QObject::destroyed, this, &TagEditorWidgetEventFilter::onCurrentEditorDeleted);
        QWidget *focus = QApplication::focusWidget();
        if (focus && focus != widget && isInWidgetChain(previous, focus))
            focus->clearFocus();
    }
    if (currentEditor) {
        // Back in an editor before the "finished" of the last visit came: that visit goes on
        // in this one, so that the editor stays open with what the user typed on both.
        leftEditors.removeIf([this](const LeftVisit &left) { return left.editor == currentEditor; });
        currentVisit = ++lastVisit;
        QCoreApplication::postEvent(
            currentEditor,
            new TagEditorWidget::VisitEvent(TagEditorWidget::editingStartedEventType(), currentVisit));
        connect(currentEditor, &QObject::destroyed, this,
                &TagEditorWidgetEventFilter::onCurrentEditorDeleted);
    }
    return false;
}

bool TagEditorWidgetEventFilter::refusesLeavingFor(const QWidget *widget) const
{
    if (!currentEditor || !widget || widget == currentEditor || qobject_cast<const QScrollBar *>(widget))
        return false;
    // A menu of the window (its commands refuse on their own, and say why) and what lies in
    // another window (a dialog the program opens meanwhile) are not the user leaving.
    if (isCommandWidget(widget) || widget->window() != currentEditor->window())
        return false;
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != currentEditor->window())
        return false;
    if (findTagEditor(const_cast<QWidget *>(widget)) == currentEditor)
        return false;
    return currentEditor->refusedInput() != nullptr;
}

void TagEditorWidgetEventFilter::explainRefusalLater()
{
    QMetaObject::invokeMethod(
        currentEditor,
        [editor = QPointer<TagEditorWidget>(currentEditor)] {
            if (editor)
                editor->explainRefusedInput();
        },
        Qt::QueuedConnection);
}

bool TagEditorWidgetEventFilter::hasOwnUndo(QWidget *widget, QKeyEvent *keyEvent)
{
    const bool undo = keyEvent->matches(QKeySequence::Undo);
    if (!undo && !keyEvent->matches(QKeySequence::Redo))
        return true;
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return !line->isReadOnly() && (undo ? line->isUndoAvailable() : line->isRedoAvailable());
    if (auto *text = qobject_cast<QPlainTextEdit *>(widget))
        return !text->isReadOnly()
            && (undo ? text->document()->isUndoAvailable() : text->document()->isRedoAvailable());
    return true;
}

void TagEditorWidgetEventFilter::takeFocusFromDisabled(QWidget *widget, Qt::MouseButton button)
{
    // A click on an input that shows different values (disabled until the user starts
    // editing it) opens it for typing, so that every key typed next lands in it. Where it
    // cannot, the next control of its editor that can take the focus does, so that the keys
    // typed next, a paste above all, do not go on to wherever the focus was.
    TagEditorWidget *editor = findTagEditor(widget);
    if (!editor || QApplication::focusWidget() == widget)
        return;
    if (button == Qt::LeftButton && editor->openMixedRowAt(widget))
        return;
    for (QWidget *next = widget->nextInFocusChain(); next && next != widget;
         next = next->nextInFocusChain()) {
        if (!editor->isAncestorOf(next))
            continue;
        if (next->isEnabled() && next->isVisible() && (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::MouseFocusReason);
            return;
        }
    }
    if (QWidget *focus = QApplication::focusWidget(); focus && !editor->isAncestorOf(focus))
        focus->clearFocus();
}

bool TagEditorWidgetEventFilter::forwardTabKey(QObject *watched, QKeyEvent *keyEvent)
{
    if (!currentEditor || (keyEvent->key() != Qt::Key_Tab && keyEvent->key() != Qt::Key_Backtab))
        return false;
    // The next cell or field is no way out of a value the editor cannot take.
    if (currentEditor->refusedInput() && findTagEditor(static_cast<QWidget *>(watched)) == currentEditor) {
        currentEditor->explainRefusedInput();
        keyEvent->accept();
        return true;
    }
    if (currentEditor->mode() != TagEditorWidget::InlineMode || watched == currentEditor)
        return false;
    if (QWidget *focused = currentEditor->focusWidget(); focused && focused != currentEditor)
        focused->clearFocus();
    // Shift+Tab arrives as Backtab from most keyboards, as Tab with Shift from some; the
    // delegate takes only Backtab for the previous cell, as the widgets take both.
    const bool back = keyEvent->key() == Qt::Key_Backtab || (keyEvent->modifiers() & Qt::ShiftModifier);
    QKeyEvent copy(keyEvent->type(), back ? Qt::Key_Backtab : Qt::Key_Tab, keyEvent->modifiers(),
                   keyEvent->text(), keyEvent->isAutoRepeat(), ushort(keyEvent->count()));
    QCoreApplication::sendEvent(currentEditor, &copy);
    // Taken: a key left unaccepted goes on to the parents of the widget it was typed in, and
    // each of them would hand it to the next cell's editor again, a column further each time.
    keyEvent->accept();
    return true;
}

void TagEditorWidgetEventFilter::onCurrentEditorDeleted(QObject *object)
{
    if (object == currentEditor)
        currentEditor = nullptr;
    else
        Logger::error(UnknownEditorDeletedTextId);
}
