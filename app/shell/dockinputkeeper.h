#pragma once

#include <QPointer>
#include <QWidget>

class QKeyEvent;

// Keeps the user's input in a tag editor dock. Each change of the selected files' tags (the
// dock's own edits included) empties the dock's editors and loads them again; the emptied
// editors are disabled for that moment, which takes the focus from the input the user has
// just clicked or tabbed into. The keeper gives that input the focus back once it is enabled
// again, with its cursor and selection, unless the focus has gone elsewhere meanwhile.
class DockInputKeeper
{
public:
    explicit DockInputKeeper(QWidget *dock);

    // Around every new selection handed to the dock's editors.
    void beforeReload();
    void afterReload();

    // Whether the key of a shortcut override runs one of the table's editing commands (select
    // all, copy, paste, delete, edit, ...): typed in the dock it stays there.
    static bool isTableCommandKey(const QKeyEvent *event);
    // For a dock's event(): accepts the shortcut override of such a key, so that the key goes
    // to the dock's focused widget instead of running the command on the table. True when it
    // took the event.
    static bool keepTableCommandKey(QEvent *event);

private:
    QWidget *m_dock;
    QPointer<QWidget> m_input;
    QString m_text;
    int m_cursor = 0;
    int m_selectionStart = -1;
    int m_selectionLength = 0;
};
