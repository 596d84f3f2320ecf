#include "app/webservice/servicecheckthread.h"

#include "app/webservice/pingapicall.h"

ServiceCheckThread::ServiceCheckThread(QObject *parent)
    : ServiceCallThread(
          [](CombinedProgressObject *progress) {
              // Made in the worker: the call's network access belongs to the thread that sends.
              PingApiCall call;
              call.execute(progress);
          },
          parent)
{
}
