/*
 * Takes a snapshot of the focused input before a reload and decides afterwards whether to drop it,
 * keep it waiting or restore it. beforeReload() fills the members that afterReload() reads, so the
 * calls belong in that order around each reload. The static key functions share no state with this
 * and serve any dock that calls them from event().
 */
#include "app/shell/dockinputkeeper.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "app/commands/editactions.h"
#include "libgui/layout/layoututil.h"

DockInputKeeper::DockInputKeeper(QWidget *dock)
    : m_dock(dock)
{
}

void DockInputKeeper::beforeReload()
{
    QWidget *focus = QApplication::focusWidget();
    // Without a focus widget the input an earlier reload took the focus from is kept.
    if (!focus)
        return;
    if (!m_dock->isAncestorOf(focus)) {
        m_input = nullptr;
        return;
    }
    // Held in a QPointer, so an input deleted during the reload reads as null and afterReload()
    // does nothing.
    m_input = focus;
    if (QLineEdit *line = lineEditOf(focus)) {
        m_text = line->text();
        m_cursor = line->cursorPosition();
        m_selectionStart = line->selectionStart();
        m_selectionLength = int(line->selectedText().size());
    } else {
        m_text.clear();
        m_selectionStart = -1;
    }
}

void DockInputKeeper::afterReload()
{
    if (!m_input)
        return;
    // Nothing was lost: the input is not kept beyond this reload.
    if (m_input->hasFocus()) {
        m_input = nullptr;
        return;
    }
    QWidget *focus = QApplication::focusWidget();
    // Focus on another widget of the dock, or on none, does not count as the user having left.
    if (focus && !m_dock->isAncestorOf(focus)) {
        m_input = nullptr;
        return;
    }
    // Still disabled: a later reload may enable it.
    if (!m_input->isEnabled() || !m_input->isVisible() || !(m_input->focusPolicy() & Qt::ClickFocus)
        || !m_input->window()->isActiveWindow())
        return;
    m_input->setFocus(Qt::OtherFocusReason);
    QLineEdit *line = lineEditOf(m_input);
    // Cursor and selection are positions in the old text; if the reload brought another one, only
    // the focus is restored.
    if (!line || line->text() != m_text)
        return;
    // With start 2 and length 3, a cursor at 2 gives setSelection(5, -3), which selects backwards
    // and ends at 2; a cursor at 5 gives setSelection(2, 3).
    if (m_selectionStart >= 0 && m_selectionLength > 0) {
        // The cursor goes back to the end of the selection it was at.
        if (m_cursor == m_selectionStart)
            line->setSelection(m_selectionStart + m_selectionLength, -m_selectionLength);
        else
            line->setSelection(m_selectionStart, m_selectionLength);
    } else {
        line->setCursorPosition(m_cursor);
    }
}

bool DockInputKeeper::keepTableCommandKey(QEvent *event)
{
    // Qt sends ShortcutOverride to the focused widget before it runs a shortcut; accepting it
    // turns the key into an ordinary key press. The type is tested first because the cast holds
    // for key events only.
    if (event->type() != QEvent::ShortcutOverride || !isTableCommandKey(static_cast<QKeyEvent *>(event)))
        return false;
    event->accept();
    return true;
}

bool DockInputKeeper::isTableCommandKey(const QKeyEvent *event)
{
    // Includes the modifiers, so Ctrl+C matches a copy shortcut and a plain C does not. The
    // shortcuts are read from the actions on each call, so a changed one counts at once.
    const QKeySequence pressed(event->keyCombination());
    const QList<QAction *> commands{EditActions::cutAction(),
                                    EditActions::copyAction(),
                                    EditActions::pasteAction(),
                                    EditActions::selectAllAction(),
                                    EditActions::invertSelectionAction(),
                                    EditActions::clearSelectionAction(),
                                    EditActions::editAction(),
                                    EditActions::editSelectionAction(),
                                    EditActions::editTagAction(),
                                    EditActions::swapAction(),
                                    EditActions::revertAction(),
                                    EditActions::revertSelectionAction(),
                                    EditActions::revertTagAction(),
                                    EditActions::removeAction(),
                                    EditActions::deleteSelectionAction(),
                                    EditActions::deleteTagAction()};
    for (const QAction *command : commands) {
        if (command->shortcuts().contains(pressed))
            return true;
    }
    return false;
}
