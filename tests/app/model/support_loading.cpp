/*
 * Gives tests doubles for the main window and the log. One records hints and answers them at once,
 * the other cancels a worker from within its own log call; the free functions then search the
 * shown messages by code.
 */
#include "app/model/support_loading.h"

#include <QThread>

#include "libcore/log/bufferedlogger.h"
#include "libcore/progress/progressthread.h"

void TestMainWindow::showHint(const QString &text, const std::function<void(bool showAgain)> &answered)
{
    hints.append(text);
    if (answered)
        answered(hintShowAgain);
}

void CancellingLogger::log(const LogMessage &message)
{
    if (message.code != m_code)
        return;
    // The cast gives null on a thread that is no ProgressThread, so a matching message logged
    // there cancels nothing and is not counted.
    if (auto *worker = qobject_cast<ProgressThread *>(QThread::currentThread())) {
        worker->progressObject()->cancel();
        ++cancels;
    }
}

QList<quint32> messageCodes(const QList<LogMessage> &messages)
{
    QList<quint32> codes;
    for (const LogMessage &message : messages)
        codes.append(message.code);
    return codes;
}

QList<LogMessage> shownWith(const TestMainWindow &window, quint32 code)
{
    for (const QList<LogMessage> &shown : window.shownMessages) {
        if (messageCodes(shown).contains(code))
            return shown;
    }
    return {};
}
