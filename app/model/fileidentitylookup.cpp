#include "app/model/fileidentitylookup.h"

#include <QElapsedTimer>

#include "app/model/audiofileloading.h"
#include "libcore/progress/linearprogressobject.h"
#include "libcore/progress/progressthread.h"
#include "libgui/progress/progressdialog.h"

namespace {

// The progress is handed on a few times a second, not once per file.
constexpr qint64 ProgressInterval = 40;

// Looks up its own share of the paths; owns what it reads and writes, so that one left behind
// after a cancel touches nothing of its caller's.
class FileIdentityThread : public ProgressThread
{
public:
    explicit FileIdentityThread(const QStringList &paths)
        : m_paths(paths),
          m_counter(new LinearProgressObject)
    {
        progressObject()->addChild(m_counter, 1.0, true);
        m_counter->setMaximum(int(std::max<qsizetype>(paths.size(), 1)));
    }
    ~FileIdentityThread() override { cancelAndWait(); }

    // Its own, and the one a look at a path may open.
    static constexpr int DescriptorsHeld = OwnDescriptors + 1;

    // Read only once the thread has finished.
    QList<std::optional<FileIdentity>> identities;

protected:
    void run() override
    {
        QElapsedTimer sinceShown;
        sinceShown.start();
        identities.reserve(m_paths.size());
        for (const QString &path : std::as_const(m_paths)) {
            if (m_counter->isCanceled())
                return;
            identities.append(fileIdentity(path));
            if (sinceShown.hasExpired(ProgressInterval)) {
                m_counter->setValue(int(identities.size()));
                sinceShown.restart();
            }
        }
        progressObject()->finish();
    }

    // Its paths are not known on disk, as those that cannot be reached: they are tried, and
    // what becomes of each is said then.
    bool notStarted(const QString &reason) override
    {
        ProgressThread::notStarted(reason);
        return true;
    }

private:
    const QStringList m_paths;
    LinearProgressObject *m_counter;
};

} // namespace

std::optional<QList<std::optional<FileIdentity>>> lookUpFileIdentities(const QStringList &paths,
                                                                       const QString &statusText,
                                                                       QWidget *parent)
{
    QList<std::optional<FileIdentity>> identities(paths.size());
    if (paths.isEmpty())
        return identities;
    // Path i goes to thread i mod k, as the readers and writers deal out their files.
    const int k = workerThreadCount(paths.size(), FileIdentityThread::DescriptorsHeld);
    QList<QStringList> shares(k);
    for (qsizetype i = 0; i < paths.size(); ++i)
        shares[i % k].append(paths.at(i));
    QObject scope;
    QList<ProgressThread *> threads;
    QList<FileIdentityThread *> lookups;
    for (const QStringList &share : std::as_const(shares)) {
        auto *thread = new FileIdentityThread(share);
        thread->setParent(&scope);
        threads.append(thread);
        lookups.append(thread);
    }
    // After a cancel the threads are detached from the scope and end on their own.
    if (!runProgressThreads(threads, statusText, true, parent))
        return std::nullopt;
    for (int t = 0; t < k; ++t) {
        const QList<std::optional<FileIdentity>> &found = lookups.at(t)->identities;
        for (qsizetype j = 0; j < found.size(); ++j)
            identities[t + j * k] = found.at(j);
    }
    return identities;
}
