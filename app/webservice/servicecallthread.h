#pragma once

#include <functional>

#include <QString>

#include "libcore/progress/progressthread.h"

// Runs one exchange with the metadata service away from the GUI thread, so that a slow or
// silent server is waited for under a progress dialog with Cancel while the windows keep
// answering. The exchange gets the thread's progress object, which cancels the request.
class ServiceCallThread : public ProgressThread
{
    Q_OBJECT
public:
    using Exchange = std::function<void(CombinedProgressObject *progress)>;

    explicit ServiceCallThread(Exchange exchange, QObject *parent = nullptr);
    ~ServiceCallThread() override;

    // Valid once the thread has ended: whether the exchange returned without an error and
    // without a cancel.
    bool succeeded() const { return m_succeeded; }
    // Why the exchange failed, as its exception says (the exception has logged itself too), or
    // that no thread could be had for it; empty after success or a cancel.
    QString errorMessage() const { return m_errorMessage; }

protected:
    void run() override;
    bool notStarted(const QString &reason) override;

private:
    Exchange m_exchange;
    bool m_succeeded = false;
    QString m_errorMessage;
};

// The address of the service as messages name it: "address <url>", or that none is set.
QString serviceAddressForMessages();
