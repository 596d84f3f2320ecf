#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// Opens the pipe for writing once the deadline passes, which frees a reader stuck opening it;
// says whether it had to.
class PipeWatchdog
{
public:
    PipeWatchdog(const QString &pipe, int msecs)
        : m_thread([this, path = QFile::encodeName(pipe), msecs] {
              QElapsedTimer timer;
              timer.start();
              while (!m_stop && !timer.hasExpired(msecs))
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              if (m_stop)
                  return;
              m_fired = true;
              // Non-blocking: it succeeds only while a reader waits in open.
              for (int i = 0; i < 500 && !m_stop; ++i) {
                  const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0)
                      ::close(fd);
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })
    {
    }
    ~PipeWatchdog() { stop(); }
    bool stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }

private:
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_fired = false;
    std::thread m_thread;
};
