#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <vector>

#include <sys/stat.h>

#include "shared/support_mount.h"
#include "shared/support_skip.h"

// A network share of the test's own: a folder passed through FUSE by tools/testshare (built
// beside the tests), mounted in a temporary folder for as long as this lives. The test tells it
// to delay every call, fail calls with a system error, stall one call, drop and come back, or
// number its files anew as a share mounted again does. path() is the share as the program sees
// it; backing() the same files as the server holds them, untouched by any of that.
//
//     TestShare share;
//     if (!share.mount())
//         MELO_SKIP_TOOL(share.whyNot());
//     share.fail(QStringLiteral("EIO"), QStringLiteral("read"), QStringLiteral("/a.mp3"));
//
// Each change is in force from the next call of the share. A stalled call returns when its time
// runs out or at the next change of any kind (release() is that change).
class TestShare
{
public:
    TestShare()
    {
        if (m_folder.isValid()) {
            QDir(m_folder.path()).mkpath(QStringLiteral("backing"));
            QDir(m_folder.path()).mkpath(QStringLiteral("share"));
        }
    }

    ~TestShare() { unmount(); }

    TestShare(const TestShare &) = delete;
    TestShare &operator=(const TestShare &) = delete;

    // Mounts the share; false, with whyNot(), where it cannot (no FUSE, not built, not root).
    bool mount()
    {
        if (m_process)
            return true;
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/testshare");
        if (!m_folder.isValid()) {
            m_whyNot = QStringLiteral("no temporary folder for the share");
            return false;
        }
        if (!QFileInfo(program).isExecutable()) {
            m_whyNot = QStringLiteral("%1 is not built (libfuse3-dev missing?)").arg(program);
            return false;
        }
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))
            || QStandardPaths::findExecutable(QStringLiteral("fusermount3")).isEmpty()) {
            m_whyNot = QStringLiteral("FUSE is not available (/dev/fuse, fusermount3 from fuse3)");
            return false;
        }
        writeControl();
        m_process = new QProcess;
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments = {QStringLiteral("--control"), controlPath(), QStringLiteral("--status"), statusPath()};
        if (m_hideRemoved)
            arguments << QStringLiteral("--hide-removed");
        arguments << backing() << path() << QStringLiteral("-f") << QStringLiteral("-o")
                  << QStringLiteral("auto_unmount,fsname=testshare,subtype=testshare,max_idle_threads=8");
        m_process->start(program, arguments);
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            if (m_process->state() == QProcess::NotRunning || m_process->waitForFinished(0))
                break;
            if (isMountPoint())
                return true;
            QThread::msleep(20);
        }
        m_whyNot = QStringLiteral("testshare did not mount %1 (%2)")
                       .arg(path(), m_process->state() == QProcess::NotRunning
                                        ? QStringLiteral("it ended with status %1").arg(m_process->exitCode())
                                        : QStringLiteral("no mount within 20 s"));
        stopProcess();
        return false;
    }

    // Unmounts (lazily where the share is busy) and ends the file system; true when it went.
    bool unmount()
    {
        if (!m_process)
            return true;
        // Lets go of a stalled call first: an unmount waits for it otherwise.
        m_stall.clear();
        m_dropped = false;
        m_fails.clear();
        writeControl();
        bool done = fusermount({QStringLiteral("-u"), path()});
        if (!done)
            done = fusermount({QStringLiteral("-u"), QStringLiteral("-z"), path()});
        stopProcess();
        return done;
    }

    // Unmounts and mounts the folder again: a new device number, and new inode numbers for every
    // file, as a share mounted anew hands out.
    bool remount()
    {
        struct stat before { };
        const bool known = ::stat(QFile::encodeName(path()).constData(), &before) == 0;
        // The kernel hands the freed device number to the next mount: a small mount of its own
        // holds it meanwhile, so the share comes back on another one, as after a reboot. The old
        // share's number may be freed only after the holder took another (its end is the
        // kernel's, a moment later on a busy machine): then once more, holding that one too.
        std::vector<std::unique_ptr<TestMount>> holders;
        for (int attempt = 0;; ++attempt) {
            if (!unmount())
                return false;
            ++m_epoch;
            holders.push_back(TestMount::tmpfs(m_folder.filePath(QStringLiteral("holder%1").arg(attempt)),
                                               QStringLiteral("64k")));
            if (!mount())
                return false;
            struct stat now { };
            if (!known || !holders.back()->mounted() || attempt == 4
                || ::stat(QFile::encodeName(path()).constData(), &now) != 0 || now.st_dev != before.st_dev)
                return true;
        }
    }

    // From the next mount: a file removed or renamed over while it is open stays in its folder
    // as .fuse_hiddenNNNN until closed, as on sshfs, instead of going at once.
    void setHideRemoved(bool on) { m_hideRemoved = on; }

    QString whyNot() const { return m_whyNot; }
    QString path() const { return m_folder.filePath(QStringLiteral("share")); }
    QString path(const QString &relative) const { return path() + QLatin1Char('/') + relative; }
    QString backing() const { return m_folder.filePath(QStringLiteral("backing")); }
    QString backing(const QString &relative) const { return backing() + QLatin1Char('/') + relative; }

    // Every call waits this long first (0: none).
    void setDelay(int milliseconds)
    {
        m_delayMs = milliseconds;
        writeControl();
    }

    // Calls of OPS (comma list of calls or groups: read, write, names, attrs, lookup, all) on a
    // path containing PATHPART (any, when empty) fail with the error (EIO, ENOSPC, ENOTCONN …):
    // the next COUNT of them, or all when COUNT is 0, after the first AFTER have gone through.
    // Adds to the failures already asked for.
    void fail(const QString &error, const QString &ops = QStringLiteral("all"), const QString &pathPart = {},
              int count = 0, int after = 0)
    {
        QString rule = QStringLiteral("fail %1 ops=%2").arg(error, ops);
        if (!pathPart.isEmpty())
            rule += QStringLiteral(" path=") + pathPart;
        if (count > 0)
            rule += QStringLiteral(" count=%1").arg(count);
        if (after > 0)
            rule += QStringLiteral(" after=%1").arg(after);
        m_fails.append(rule);
        writeControl();
    }

    // Ends the failures, a stall and a drop; the delay and the numbering stay.
    void clearFaults()
    {
        m_fails.clear();
        m_stall.clear();
        m_dropped = false;
        writeControl();
    }

    // The next call of OPS on a path containing PATHPART waits SECONDS, or until release().
    // With `late` the call is made first and its answer waits (a rename or removal the disk
    // shows while the program still waits for it).
    void stall(const QString &ops, const QString &pathPart, double seconds, bool late = false)
    {
        m_stall = QStringLiteral("stall %1 ops=%2").arg(seconds).arg(ops);
        if (!pathPart.isEmpty())
            m_stall += QStringLiteral(" path=") + pathPart;
        if (late)
            m_stall += QStringLiteral(" late=1");
        writeControl();
    }

    // Lets the stalled call go on; a later matching call runs at once.
    void release()
    {
        m_stall.clear();
        writeControl();
    }

    // Whether a call is stalled now, waiting up to the timeout for one to be.
    bool waitForStall(int timeoutMs = 30000) const
    {
        const QDeadlineTimer deadline(timeoutMs);
        do {
            if (status(QStringLiteral("stalled")) > 0)
                return true;
            QThread::msleep(10);
        } while (!deadline.hasExpired());
        return false;
    }

    // The share goes away: every call fails with ENOTCONN, as a lost connection does.
    void drop()
    {
        m_dropped = true;
        writeControl();
    }

    // The share is back after a drop, its files numbered anew as a reconnected share numbers them.
    void comeBack()
    {
        m_dropped = false;
        ++m_epoch;
        writeControl();
    }

    // New inode numbers for every file, the same device.
    void renumber()
    {
        ++m_epoch;
        writeControl();
    }

    // Files opened from now on bypass the kernel's cache: each read and write of the program is
    // one call of the share, so that a count of failures meets the calls the program makes.
    void setDirectIo(bool on)
    {
        m_directIo = on;
        writeControl();
    }

    // Times told to the second only, as an SFTP share tells them.
    void setWholeSeconds(bool on)
    {
        m_wholeSeconds = on;
        writeControl();
    }

    // How many calls failed as told since the mount.
    int failedCalls() const { return status(QStringLiteral("failed")); }
    // How many stalls began since the mount.
    int stallsBegun() const { return status(QStringLiteral("stalls")); }

private:
    QString controlPath() const { return m_folder.filePath(QStringLiteral("control")); }
    QString statusPath() const { return m_folder.filePath(QStringLiteral("status")); }

    void writeControl()
    {
        QStringList lines = m_fails;
        if (m_delayMs > 0)
            lines << QStringLiteral("delay %1").arg(m_delayMs);
        if (!m_stall.isEmpty())
            lines << m_stall;
        if (m_dropped)
            lines << QStringLiteral("drop");
        if (m_epoch > 0)
            lines << QStringLiteral("epoch %1").arg(m_epoch);
        if (m_directIo)
            lines << QStringLiteral("direct_io");
        if (m_wholeSeconds)
            lines << QStringLiteral("whole_seconds");
        // Written anew and renamed over: the file system never reads half of it. The counter
        // makes each version differ from the last, even in size and time.
        lines << QStringLiteral("# %1").arg(++m_version);
        QSaveFile file(controlPath());
        if (!file.open(QIODevice::WriteOnly) || file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n') < 0
            || !file.commit())
            qWarning("testshare: cannot write %s", qPrintable(controlPath()));
    }

    int status(const QString &key) const
    {
        QFile file(statusPath());
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const QStringList words = line.split(QLatin1Char(' '));
            if (words.size() == 2 && words.first() == key)
                return words.last().toInt();
        }
        return 0;
    }

    bool isMountPoint() const
    {
        struct stat share;
        struct stat parent;
        return ::stat(QFile::encodeName(path()).constData(), &share) == 0
            && ::stat(QFile::encodeName(m_folder.path()).constData(), &parent) == 0 && share.st_dev != parent.st_dev;
    }

    static bool fusermount(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral("fusermount3"), arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

    void stopProcess()
    {
        if (!m_process)
            return;
        if (!m_process->waitForFinished(10000)) {
            // Its auto_unmount takes the mount away with it.
            m_process->terminate();
            if (!m_process->waitForFinished(5000))
                m_process->kill();
            m_process->waitForFinished(5000);
        }
        delete m_process;
        m_process = nullptr;
    }

    QTemporaryDir m_folder;
    QProcess *m_process = nullptr;
    QString m_whyNot;
    QStringList m_fails;
    QString m_stall;
    int m_delayMs = 0;
    int m_epoch = 0;
    int m_version = 0;
    bool m_dropped = false;
    bool m_directIo = false;
    bool m_wholeSeconds = false;
    bool m_hideRemoved = false;
};
