/*
 * Serves web images from one process-wide map, downloading on a miss. A lookup lets go of the lock
 * before the download and takes it again to store the result and evict. The held byte count must
 * stay the sum of the entries' sizes, so it changes under the same lock as the map.
 */
#include "libcore/image/webimagecache.h"

#include <QDateTime>
#include <QMap>
#include <QMutexLocker>
#include <QMutex>

#include <mutex>

#include "libcore/log/exception.h"
#include "libcore/net/network.h"

namespace {

struct Entry {
    qint64 lastAccess = 0; // milliseconds since the epoch
    CodedImage image;
};

struct CacheState {
    std::recursive_mutex mutex;
    QMap<QString, Entry> entries; // ascending URL order decides between equal times
    qint64 maximum = 64 * 1024 * 1024;
    qint64 held = 0;
    WebImageCache::Clock clock = nullptr;
};

CacheState &state()
{
    static CacheState s;
    return s;
}

// Runs with the lock held, so a set clock must not wait for a thread that needs the cache.
qint64 now(const CacheState &s)
{
    return s.clock ? s.clock() : QDateTime::currentMSecsSinceEpoch();
}

void evict(CacheState &s)
{
    while (s.maximum < s.held && !s.entries.isEmpty()) {
        auto oldest = s.entries.begin();
        for (auto it = s.entries.begin(); it != s.entries.end(); ++it) {
            // The strict comparison leaves a tie to the first URL in order.
            if (it->lastAccess < oldest->lastAccess)
                oldest = it;
        }
        s.held -= oldest->image.size();
        s.entries.erase(oldest);
    }
    CodedImage::releaseUnusedData();
}

} // namespace

CodedImage WebImageCache::image(const QString &url, const ProgressObject *cancel)
{
    CacheState &s = state();
    {
        QMutexLocker lock(&s.mutex);
        auto it = s.entries.find(url);
        if (it != s.entries.end()) {
            it->lastAccess = now(s);
            return it->image;
        }
    }
    const CodedImage image(downloadData(url, MaximumImageSize, cancel));
    if (image.isEmpty())
        throw Exception(WebImageEmptyTextId, {url}, false);
    QMutexLocker lock(&s.mutex);
    // Another thread may have fetched the same address meanwhile: the newer bytes replace its.
    if (const auto it = s.entries.constFind(url); it != s.entries.cend())
        s.held -= it->image.size();
    // A replaced entry's size is already off: 500 bytes in place of 300 raise the total by 200.
    s.held += image.size();
    s.entries.insert(url, Entry{now(s), image});
    // An image larger than the whole budget is dropped again here, but the caller still gets it.
    evict(s);
    return image;
}

void WebImageCache::clear()
{
    CacheState &s = state();
    QMutexLocker lock(&s.mutex);
    s.entries.clear();
    s.held = 0;
    CodedImage::releaseUnusedData();
}

int WebImageCache::currentSize()
{
    CacheState &s = state();
    QMutexLocker lock(&s.mutex);
    return int(qMin<qint64>(s.held, INT_MAX));
}

int WebImageCache::maximumSize()
{
    CacheState &s = state();
    QMutexLocker lock(&s.mutex);
    return int(s.maximum);
}

void WebImageCache::setMaximumSize(int size)
{
    CacheState &s = state();
    QMutexLocker lock(&s.mutex);
    // A budget of 0 empties the map, since no entry is stored without bytes.
    s.maximum = qMax(size, 0);
    evict(s);
}

void WebImageCache::setClock(Clock clock)
{
    CacheState &s = state();
    QMutexLocker lock(&s.mutex);
    // Entries keep the times the previous clock gave them, and eviction compares those with the
    // new clock's.
    s.clock = clock;
}
