#include "app/webservice/servicecheckthread.h"

#include "app/webservice/serviceendpoint.h"

#include "app/webservice/pingapicall.h"
#include "libcore/log/exception.h"
#include "libcore/progress/combinedprogressobject.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"

ServiceCheckThread::ServiceCheckThread(QObject *parent)
    : ProgressThread(parent)
{
    progressObject()->setStatusText(upperCaseFirst(textForId(ServiceCheckStatusTextId).arg(serviceAddressForMessages())));
}

ServiceCheckThread::~ServiceCheckThread()
{
    cancelAndWait();
}

void ServiceCheckThread::run()
{
    m_succeeded = false;
    try {
        // Made in this thread: the call's network access belongs to the thread that sends.
        PingApiCall call;
        call.execute(progressObject());
        m_succeeded = !progressObject()->isCanceled();
    } catch (const Exception &) {
        // The call has logged why; the caller says that the service cannot be reached.
    }
    progressObject()->finish();
}

QString serviceAddressForMessages()
{
    const QString address = configuredServiceEndpoint();
    if (address.isEmpty())
        return textForId(ServiceAddressNoneTextId);
    return textForId(ServiceAddressTextId).arg(address);
}
