#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class AppMainWindow;
class QStatusBar;

// The frame drawn over the part of the main window (the table or a dock) the keyboard is in.
class FocusFrame : public QWidget
{
    Q_OBJECT
public:
    explicit FocusFrame(QWidget *parent);
    // Over the widget's rectangle, or hidden for null.
    void frame(QWidget *region);
    QWidget *framedRegion() const { return m_region; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QWidget> m_region;
};

// The main window's keys that are no command's: F10 and Alt alone open the first menu, or put
// the focus on the ribbon's tabs; F6 and Shift+F6 take the focus from the table to each shown
// dock and round again; Tab goes round the widgets of a dock in reading order, and from the
// table on to the next part. After such a key the part the focus is in gets a frame, until a
// mouse button is pressed in the window.
class WindowKeyboard : public QObject
{
    Q_OBJECT
public:
    explicit WindowKeyboard(AppMainWindow *window);

    // The parts F6 goes through: the table, the docks that can be seen (of tabbed ones the
    // current tab) from the left and top, and the status bar while it has a button.
    QList<QWidget *> focusRegions() const;
    // The part that holds the widget, or null.
    QWidget *regionOf(QWidget *widget) const;
    // The widgets of the part that take the focus by keyboard, in reading order.
    QList<QWidget *> focusStops(QWidget *region) const;
    // The focus on to the next part (by 1) or back (by -1).
    void moveToRegion(int by);
    // Tab (next) or Shift+Tab within the part the focus is in; false when the focus is in none.
    bool focusNextInRegion(bool next);
    // F10 or Alt: the first menu opens, or the ribbon's tabs take the focus.
    void openMenus();
    FocusFrame *focusFrame() const { return m_frame; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool inWindow(QObject *object) const;
    QStatusBar *statusBar() const;
    void focusRegion(QWidget *region, Qt::FocusReason reason);
    void updateFrame();

    AppMainWindow *m_window;
    FocusFrame *m_frame;
    QHash<QWidget *, QPointer<QWidget>> m_lastFocus;
    bool m_altAlone = false;
    bool m_showFrame = false;
};
