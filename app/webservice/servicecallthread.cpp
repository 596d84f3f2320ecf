/*
 * Runs a given exchange in a worker thread and turns its outcome into a success flag and an error
 * text. Both are written by run() without a lock, so read them only after the thread has ended.
 */
#include "app/webservice/servicecallthread.h"

#include "app/webservice/serviceendpoint.h"
#include "libcore/log/exception.h"
#include "libcore/log/logmessage.h"
#include "libcore/progress/combinedprogressobject.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"

ServiceCallThread::ServiceCallThread(Exchange exchange, QObject *parent)
    : ProgressThread(parent),
      m_exchange(std::move(exchange))
{
    progressObject()->setStatusText(upperCaseFirst(textForId(ServiceCheckStatusTextId).arg(serviceAddressForMessages())));
}

// Must happen in this destructor: run() uses members of this class, which are gone by the time the
// base destructor runs.
ServiceCallThread::~ServiceCallThread()
{
    cancelAndWait();
}

void ServiceCallThread::run()
{
    m_succeeded = false;
    m_errorMessage.clear();
    try {
        m_exchange(progressObject());
        // An exchange may also return normally after a cancel, as executeWithRetry() does, so
        // returning alone is not success.
        m_succeeded = !progressObject()->isCanceled();
    } catch (const Exception &e) {
        // A cancel aborts the request, which fails the call: that is no error to tell.
        if (!progressObject()->isCanceled())
            m_errorMessage = e.message();
    }
    progressObject()->finish();
}

bool ServiceCallThread::notStarted(const QString &reason)
{
    ProgressThread::notStarted(reason);
    m_errorMessage = formatMessageText(ProgressThreadNotStartedTextId, {reason});
    return false;
}

QString serviceAddressForMessages()
{
    const QString address = configuredServiceEndpoint();
    if (address.isEmpty())
        return textForId(ServiceAddressNoneTextId);
    return textForId(ServiceAddressTextId).arg(address);
}
