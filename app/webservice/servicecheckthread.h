#pragma once

#include "app/webservice/servicecallthread.h"

// Asks the service whether it can be reached and accepts this client, away from the GUI
// thread, so that a slow or silent server is waited for under a progress dialog with Cancel.
class ServiceCheckThread : public ServiceCallThread
{
    Q_OBJECT
public:
    explicit ServiceCheckThread(QObject *parent = nullptr);
};
