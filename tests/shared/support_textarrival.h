#pragma once

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>

// Ways a text arrives in a widget at once, as the platform delivers them.

// The widget's context menu as the menu key opens it, its enabled entry whose text holds
// `entry` clicked; false when the menu or the entry does not come, or the menu stays open.
inline bool clickContextMenuEntry(QWidget *widget, const QString &entry)
{
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), widget->mapToGlobal(QPoint()));
    QApplication::sendEvent(widget, &menuKey);
    QMenu *menu = nullptr;
    if (!QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }))
        return false;
    for (QAction *action : menu->actions()) {
        if (action->isEnabled() && action->text().contains(entry)) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; });
        }
    }
    menu->close();
    return false;
}

// A drag of the text entering the widget and dropped on its centre: the drop action the widget
// took, Qt::IgnoreAction where it refused the drag or the drop.
inline Qt::DropAction dropText(QWidget *widget, const QString &text)
{
    QMimeData data;
    data.setText(text);
    const QPoint at = widget->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &enter);
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}
