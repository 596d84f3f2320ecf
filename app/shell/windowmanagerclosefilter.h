#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// The window manager's close button of a window that a modal dialog blocks: Qt drops that
// request without a word, so a click on it during a save did nothing. On X11 this takes the
// request for the window (a WM_DELETE_WINDOW message) from the event stream while `wanted`
// says the window deals with closes itself (work under a progress), and closes the window as
// its own close() does, which its close event may put off or refuse. Elsewhere it does nothing.
class WindowManagerCloseFilter : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // A child of the window, installed on the application until it is deleted.
    WindowManagerCloseFilter(QWidget *window, std::function<bool()> wanted);
    ~WindowManagerCloseFilter() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QPointer<QWidget> m_window;
    std::function<bool()> m_wanted;
    // The X atoms of the request; 0 where the platform is not X11.
    quint32 m_protocolsAtom = 0;
    quint32 m_deleteWindowAtom = 0;
};
