#pragma once

#include "libcore/progress/progressthread.h"

// Asks the service whether it can be reached and accepts this client, away from the GUI
// thread, so that a slow or silent server is waited for under a progress dialog with Cancel.
class ServiceCheckThread : public ProgressThread
{
    Q_OBJECT
public:
    explicit ServiceCheckThread(QObject *parent = nullptr);
    ~ServiceCheckThread() override;

    // Valid once the thread has ended: whether the service answered with success.
    bool succeeded() const { return m_succeeded; }

protected:
    void run() override;

private:
    bool m_succeeded = false;
};

// The address of the service as messages name it: "address <url>", or that none is set.
QString serviceAddressForMessages();
