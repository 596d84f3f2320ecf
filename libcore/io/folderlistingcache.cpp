#include "libcore/io/folderlistingcache.h"

#include <algorithm>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QFile>
#include <QSet>

#include "libcore/io/folderwalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Folders kept per thread that shares the listings.
const std::size_t KeptFolders = 4;

struct CachedListing {
    QString folder;
    int limit = 0;
    // Ready once the thread that lists the folder is done; the others wait for it instead of
    // listing the folder again.
    std::shared_future<FolderListingCache::Listing> listing;
};

// Whether QDir's default filter lists the entry: "." and "..", no hidden names, and no
// system entries (devices, pipes, sockets, broken links); links count as what they point to,
// and another user's link, which a folder walk does not follow either, counts as nothing.
bool listedByDefault(int folder, const dirent64 *entry)
{
    const char *name = entry->d_name;
    if (name[0] == '.')
        return name[1] == '\0' || (name[1] == '.' && name[2] == '\0');
    unsigned char type = entry->d_type;
    struct stat info;
    if (type == DT_UNKNOWN || type == DT_LNK) {
        if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        if (S_ISLNK(info.st_mode) && !followsLinkOf(uint(info.st_uid)))
            return false;
        type = S_ISLNK(info.st_mode) ? DT_LNK
            : S_ISDIR(info.st_mode)  ? DT_DIR
            : S_ISREG(info.st_mode)  ? DT_REG
                                     : DT_UNKNOWN;
    }
    if (type == DT_LNK)
        return fstatat(folder, name, &info, 0) == 0;
    return type == DT_REG || type == DT_DIR;
}

FolderListingCache::Listing listNow(const QString &folder, int limit)
{
    // Straight from the system: a file information record per entry costs more than the
    // rest of reading a small file's tags, and opendir() would ask once more whether the path
    // is a folder and allocate a buffer of 32 KiB for each listing.
    FolderListingCache::Listing listing;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return listing;
    alignas(dirent64) char entries[8192];
    bool more = true;
    while (more) {
        const ssize_t filled = getdents64(fd, entries, sizeof entries);
        if (filled <= 0)
            break;
        for (ssize_t at = 0; at < filled;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(entries + at);
            if (entry->d_reclen == 0 || entry->d_reclen > filled - at) {
                more = false;
                break;
            }
            at += entry->d_reclen;
            if (!listedByDefault(fd, entry))
                continue;
            // A name that is not valid UTF-8 is counted but not named: its text may name
            // another file.
            if (const QByteArray name(entry->d_name); isFaithfulName(name))
                listing.names.append(decodedFileName(name));
            if (++listing.count > limit) {
                listing.names.clear();
                more = false;
                break;
            }
        }
    }
    ::close(fd);
    return listing;
}

} // namespace

class FolderListingCache::Shared
{
public:
    explicit Shared(std::size_t kept)
        : kept(kept)
    {
    }
    std::mutex mutex;
    const std::size_t kept;
    // Newest last.
    std::vector<CachedListing> listings;
    QSet<QString> visited;
};

namespace {
// The listings of the active scope on this thread; null outside a scope.
thread_local std::shared_ptr<FolderListingCache::Shared> activeCache;
} // namespace

FolderListingCache::Scope::Scope()
    : Scope(nullptr)
{
}

FolderListingCache::Scope::Scope(const std::shared_ptr<Shared> &shared)
{
    if (!activeCache) {
        activeCache = shared ? shared : std::make_shared<Shared>(KeptFolders);
        m_owner = true;
    }
}

std::shared_ptr<FolderListingCache::Shared> FolderListingCache::share(int threads)
{
    return std::make_shared<Shared>(KeptFolders * std::size_t(std::max(1, threads)));
}

FolderListingCache::Scope::~Scope()
{
    if (m_owner)
        activeCache.reset();
}

FolderListingCache::Listing FolderListingCache::list(const QString &folder, int limit)
{
    if (!activeCache)
        return listNow(folder, limit);
    Shared &cache = *activeCache;
    // Made only for a folder not listed yet: most files find their folder's listing, and a
    // promise allocates its shared state with a lock and a condition.
    std::optional<std::promise<Listing>> listed;
    std::shared_future<Listing> found;
    {
        const std::lock_guard lock(cache.mutex);
        for (const CachedListing &cached : cache.listings) {
            if (cached.limit == limit && cached.folder == folder) {
                found = cached.listing;
                break;
            }
        }
        if (!found.valid()) {
            if (cache.listings.size() >= cache.kept)
                cache.listings.erase(cache.listings.begin());
            listed.emplace();
            cache.listings.push_back({folder, limit, listed->get_future().share()});
        }
    }
    if (found.valid())
        return found.get();
    Listing listing;
    try {
        listing = listNow(folder, limit);
    } catch (...) {
        listed->set_value({});
        throw;
    }
    listed->set_value(listing);
    return listing;
}

bool FolderListingCache::firstVisit(const QString &folder)
{
    if (!activeCache)
        return true;
    const std::lock_guard lock(activeCache->mutex);
    if (activeCache->visited.contains(folder))
        return false;
    activeCache->visited.insert(folder);
    return true;
}
