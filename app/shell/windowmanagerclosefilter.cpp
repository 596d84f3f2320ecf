/*
 * Watches the application's native events for one window's close request. The constructor asks the
 * X server for the two atoms that identify such a request and installs the filter only when both
 * are known. After that nativeEventFilter compares events with them, and answers a match on a
 * blocked window with a queued close. Events it does not take return false and go on to Qt.
 */
#include "app/shell/windowmanagerclosefilter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace {

// Waits for the server's reply. The 0 passed for only_if_exists makes the server create a name it
// lacks, so a result of 0 means the request failed. The reply belongs to the caller and is
// released with free().
quint32 internAtom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return 0;
    const quint32 atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace

WindowManagerCloseFilter::WindowManagerCloseFilter(QWidget *window, std::function<bool()> wanted)
    : QObject(window),
      m_window(window),
      m_wanted(std::move(wanted))
{
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    m_protocolsAtom = internAtom(connection, "WM_PROTOCOLS");
    m_deleteWindowAtom = internAtom(connection, "WM_DELETE_WINDOW");
    if (m_protocolsAtom && m_deleteWindowAtom)
        application->installNativeEventFilter(this);
}

WindowManagerCloseFilter::~WindowManagerCloseFilter()
{
    // The window can outlive the application object, and then there is nothing to deregister from.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

bool WindowManagerCloseFilter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !message || !m_window)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks an event sent by another client, as window managers do here: 0xA1 without
    // it is 0x21, XCB_CLIENT_MESSAGE.
    if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *client = static_cast<const xcb_client_message_event_t *>(message);
    // data32 has a meaning only at format 32, so that is tested first. internalWinId() returns 0
    // for a window without a native handle, where winId() would create one.
    if (client->format != 32 || client->type != m_protocolsAtom || client->data.data32[0] != m_deleteWindowAtom
        || client->window != m_window->internalWinId())
        return false;
    // Qt passes the request on itself where no modal dialog blocks the window.
    if (!QApplication::activeModalWidget() || !m_wanted || !m_wanted())
        return false;
    // After the event: the close may run a dialog's loop of its own.
    const QPointer<QWidget> window = m_window;
    QMetaObject::invokeMethod(
        window,
        [window] {
            if (window && window->windowHandle())
                window->windowHandle()->close();
        },
        Qt::QueuedConnection);
    return true;
}
