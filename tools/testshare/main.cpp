// testshare: a folder passed through FUSE that behaves as a slow or failing network share, for
// the tests. Usage:
//
//   testshare --control FILE [--status FILE] [--hide-removed] BACKING MOUNTPOINT [fuse options, e.g. -f]
//
// With --hide-removed a file removed or renamed over while it is open stays beside the others as
// .fuse_hiddenNNNN until it is closed, as sshfs and other shares without hard_remove keep it.
//
// The control file is read again whenever it changes (write it anew and rename it over, so a
// call never sees half of it). One directive a line:
//
//   delay MS                           every call waits MS milliseconds first
//   fail ERROR [ops=OPS] [path=TEXT] [count=K] [after=N]
//                                      matching calls fail with ERROR (EIO, ENOSPC, ENOTCONN,
//                                      a name below or a number): all of them, or the next K;
//                                      the first N matching calls go through
//   stall SECONDS [ops=OPS] [path=TEXT] [late=1]
//                                      the first matching call waits SECONDS, or until the
//                                      control file changes, whichever comes first; with
//                                      late=1 it is made first and its answer waits, as a
//                                      share's that changed the disk and answers late (the
//                                      calls that answer with their result alone: rename,
//                                      link, unlink, mkdir, rmdir, chmod and the like)
//   drop                               every call fails with ENOTCONN, as a share gone away
//   epoch N                            inode numbers are handed out anew for each N, as a
//                                      share mounted again numbers its files
//   whole_seconds                      times are told to the second only, as an SFTP share
//                                      tells them
//   direct_io                          files opened from now on bypass the kernel's cache, so
//                                      that every read and write of the program is one call
//
// OPS is a comma list of calls (getattr, readdir, open, create, read, write, truncate, fsync,
// rename, unlink, mkdir, rmdir, link, symlink, readlink, chmod, chown, utimens, statfs, access,
// xattr, fallocate, release, flush) or groups (read = read; write = write, create, truncate,
// fallocate, fsync; names = rename, unlink, mkdir, rmdir, link, symlink; attrs = chmod,
// chown, utimens, xattr; lookup = getattr, readdir, open, access, readlink, statfs; all). TEXT
// is matched within the path from the mount's root (either path of a rename or link). A change
// of the control file starts every count anew.
//
// The status file, written anew as it changes, says "failed N" (calls failed on purpose),
// "stalls N" (stalls begun) and "stalled 0|1" (whether a call waits now).

#define FUSE_USE_VERSION 35

#include <fuse3/fuse.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

namespace {

struct Rule
{
    int error = 0;
    double seconds = 0;
    std::set<std::string> ops;
    std::string path;
    long count = 0; // 0: every matching call
    long after = 0; // matching calls let through first
    long used = 0;
    long passed = 0;
    bool late = false; // a stall of the answer, once the call is made
};

struct Control
{
    long delayMs = 0;
    std::vector<Rule> fails;
    std::vector<Rule> stalls;
    bool dropped = false;
    unsigned long epoch = 0;
    bool directIo = false;
    bool wholeSeconds = false;
};

std::string g_controlPath;
bool g_hideRemoved = false;
std::string g_statusPath;
int g_backing = -1;
bool g_trace = false; // TESTSHARE_TRACE=1: each call failed on purpose is told on stderr

std::mutex g_mutex;
Control g_control;
unsigned long g_generation = 0; // counts the changes of the control file
struct timespec g_controlTime = {};
ino_t g_controlInode = 0;
off_t g_controlSize = -1;
long g_failed = 0;
long g_stallsBegun = 0;
int g_stalledNow = 0;

int errorNamed(const std::string &name)
{
    static const struct
    {
        const char *name;
        int value;
    } names[] = {{"EIO", EIO},         {"ENOSPC", ENOSPC},       {"ENOTCONN", ENOTCONN}, {"EACCES", EACCES},
                 {"EPERM", EPERM},     {"EROFS", EROFS},         {"EDQUOT", EDQUOT},     {"ETIMEDOUT", ETIMEDOUT},
                 {"ESTALE", ESTALE},   {"EHOSTDOWN", EHOSTDOWN}, {"EBUSY", EBUSY},       {"ENOENT", ENOENT},
                 {"EEXIST", EEXIST},   {"EFBIG", EFBIG},         {"EAGAIN", EAGAIN},     {"EINTR", EINTR},
                 {"ECONNRESET", ECONNRESET}, {"EINVAL", EINVAL},     {"ENOSYS", ENOSYS}};
    for (const auto &entry : names) {
        if (name == entry.name)
            return entry.value;
    }
    const int number = std::atoi(name.c_str());
    return number > 0 ? number : EIO;
}

std::set<std::string> opsNamed(const std::string &list)
{
    static const std::vector<std::pair<std::string, std::vector<std::string>>> groups = {
        {"read", {"read"}},
        {"write", {"write", "create", "truncate", "fallocate", "fsync"}},
        {"names", {"rename", "unlink", "mkdir", "rmdir", "link", "symlink"}},
        {"attrs", {"chmod", "chown", "utimens", "xattr"}},
        {"lookup", {"getattr", "readdir", "open", "access", "readlink", "statfs"}},
    };
    std::set<std::string> ops;
    std::stringstream stream(list);
    std::string item;
    while (std::getline(stream, item, ',')) {
        bool grouped = false;
        for (const auto &group : groups) {
            if (group.first == item) {
                ops.insert(group.second.begin(), group.second.end());
                grouped = true;
            }
        }
        if (!grouped && !item.empty())
            ops.insert(item);
    }
    return ops;
}

Control parseControl(const std::string &text)
{
    Control control;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::stringstream words(line);
        std::string verb;
        if (!(words >> verb))
            continue;
        if (verb == "delay") {
            words >> control.delayMs;
        } else if (verb == "drop") {
            control.dropped = true;
        } else if (verb == "epoch") {
            words >> control.epoch;
        } else if (verb == "whole_seconds") {
            control.wholeSeconds = true;
        } else if (verb == "direct_io") {
            control.directIo = true;
        } else if (verb == "fail" || verb == "stall") {
            Rule rule;
            std::string first;
            words >> first;
            if (verb == "fail")
                rule.error = errorNamed(first);
            else
                rule.seconds = std::atof(first.c_str());
            std::string option;
            while (words >> option) {
                const auto equals = option.find('=');
                if (equals == std::string::npos)
                    continue;
                const std::string key = option.substr(0, equals);
                const std::string value = option.substr(equals + 1);
                if (key == "ops")
                    rule.ops = opsNamed(value);
                else if (key == "path")
                    rule.path = value;
                else if (key == "count")
                    rule.count = std::atol(value.c_str());
                else if (key == "after")
                    rule.after = std::atol(value.c_str());
                else if (key == "late")
                    rule.late = value == "1";
            }
            (verb == "fail" ? control.fails : control.stalls).push_back(rule);
        }
    }
    return control;
}

void writeStatusLocked()
{
    if (g_statusPath.empty())
        return;
    const std::string temporary = g_statusPath + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "failed " << g_failed << "\nstalls " << g_stallsBegun << "\nstalled " << (g_stalledNow > 0 ? 1 : 0)
            << "\n";
    }
    std::rename(temporary.c_str(), g_statusPath.c_str());
}

// Reads the control file again when it changed; under g_mutex.
void refreshControlLocked()
{
    struct stat status;
    if (::stat(g_controlPath.c_str(), &status) != 0) {
        if (g_controlSize != -1) {
            g_control = Control();
            g_controlSize = -1;
            ++g_generation;
        }
        return;
    }
    if (status.st_ino == g_controlInode && status.st_size == g_controlSize
        && status.st_mtim.tv_sec == g_controlTime.tv_sec && status.st_mtim.tv_nsec == g_controlTime.tv_nsec)
        return;
    std::ifstream in(g_controlPath);
    std::stringstream text;
    text << in.rdbuf();
    g_control = parseControl(text.str());
    g_controlInode = status.st_ino;
    g_controlSize = status.st_size;
    g_controlTime = status.st_mtim;
    ++g_generation;
}

bool matches(const Rule &rule, const char *op, const char *path, const char *otherPath)
{
    if (!rule.ops.empty() && !rule.ops.count("all") && !rule.ops.count(op))
        return false;
    if (!rule.path.empty()) {
        const bool first = path && std::strstr(path, rule.path.c_str());
        const bool second = otherPath && std::strstr(otherPath, rule.path.c_str());
        if (!first && !second)
            return false;
    }
    return !rule.count || rule.used < rule.count;
}

// Waits the stall's seconds, or until the control file changes; g_stalledNow counts it already.
void stallFor(double seconds, unsigned long generation)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::lock_guard<std::mutex> lock(g_mutex);
        refreshControlLocked();
        if (g_generation != generation)
            break;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    --g_stalledNow;
    writeStatusLocked();
}

// The error a drop or a failure asked for gives the call, or 0.
int failure(const char *op, const char *path, const char *otherPath)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    refreshControlLocked();
    if (g_control.dropped)
        return -ENOTCONN;
    for (Rule &rule : g_control.fails) {
        if (matches(rule, op, path, otherPath)) {
            if (rule.passed < rule.after) {
                ++rule.passed;
                continue;
            }
            ++rule.used;
            ++g_failed;
            if (g_trace)
                std::fprintf(stderr, "testshare: %s %s failed (%s)\n", op, path, std::strerror(rule.error));
            writeStatusLocked();
            return -rule.error;
        }
    }
    return 0;
}

// A late stall the calling thread's call met: its answer waits once the call is made.
thread_local double t_lateSeconds = 0;
thread_local unsigned long t_lateGeneration = 0;

// What every call passes first: the delay, a stall, a drop or a failure asked for. 0 lets the
// call through; else the negative error it returns.
int gate(const char *op, const char *path, const char *otherPath = nullptr)
{
    long delayMs = 0;
    double stallSeconds = 0;
    unsigned long generation = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        refreshControlLocked();
        delayMs = g_control.delayMs;
        generation = g_generation;
        for (Rule &rule : g_control.stalls) {
            if (rule.used == 0 && matches(rule, op, path, otherPath)) {
                rule.used = 1;
                ++g_stallsBegun;
                ++g_stalledNow;
                writeStatusLocked();
                if (rule.late) {
                    t_lateSeconds = rule.seconds;
                    t_lateGeneration = generation;
                } else {
                    stallSeconds = rule.seconds;
                }
                break;
            }
        }
    }
    if (delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    if (stallSeconds > 0)
        stallFor(stallSeconds, generation);
    const int verdict = failure(op, path, otherPath);
    // A call not made answers at once.
    if (verdict != 0 && t_lateSeconds > 0) {
        t_lateSeconds = 0;
        std::lock_guard<std::mutex> lock(g_mutex);
        --g_stalledNow;
        writeStatusLocked();
    }
    return verdict;
}

ino_t numbered(ino_t inode)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return inode ^ (static_cast<ino_t>(g_control.epoch) << 40);
}

// The status as the share tells it: its own inode numbers, its own precision of times.
void shown(struct stat *status)
{
    status->st_ino = numbered(status->st_ino);
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_control.wholeSeconds) {
        status->st_atim.tv_nsec = 0;
        status->st_mtim.tv_nsec = 0;
        status->st_ctim.tv_nsec = 0;
    }
}

// The path within the backing folder, for the *at calls.
std::string relative(const char *path)
{
    while (*path == '/')
        ++path;
    return *path ? std::string(path) : std::string(".");
}

// A file the program holds open: the backing descriptor and the path it was opened by (the
// calls on an open file come without a path).
struct OpenFile
{
    int fd;
    std::string path;
};

OpenFile *opened(struct fuse_file_info *fi)
{
    return reinterpret_cast<OpenFile *>(static_cast<uintptr_t>(fi->fh));
}

int fdOf(struct fuse_file_info *fi)
{
    return opened(fi)->fd;
}

const char *pathOf(const char *path, struct fuse_file_info *fi)
{
    return path ? path : fi ? opened(fi)->path.c_str() : "";
}

// The answer of a call made: it waits first where a late stall was met.
int result(int value)
{
    const int answer = value < 0 ? -errno : value;
    if (t_lateSeconds > 0)
        stallFor(std::exchange(t_lateSeconds, 0), t_lateGeneration);
    return answer;
}

int doGetattr(const char *path, struct stat *status, struct fuse_file_info *fi)
{
    if (int error = gate("getattr", pathOf(path, fi)))
        return error;
    const int done = fi ? ::fstat(fdOf(fi), status)
                        : ::fstatat(g_backing, relative(path).c_str(), status, AT_SYMLINK_NOFOLLOW);
    if (done != 0)
        return -errno;
    shown(status);
    return 0;
}

int doAccess(const char *path, int mask)
{
    if (int error = gate("access", path))
        return error;
    return result(::faccessat(g_backing, relative(path).c_str(), mask, 0));
}

int doReadlink(const char *path, char *buffer, size_t size)
{
    if (int error = gate("readlink", path))
        return error;
    if (size == 0)
        return -EINVAL;
    const ssize_t length = ::readlinkat(g_backing, relative(path).c_str(), buffer, size - 1);
    if (length < 0)
        return -errno;
    buffer[length] = '\0';
    return 0;
}

int doOpendir(const char *path, struct fuse_file_info *fi)
{
    fi->fh = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(new OpenFile{-1, path}));
    return 0;
}

int doReleasedir(const char *, struct fuse_file_info *fi)
{
    delete opened(fi);
    return 0;
}

int doReaddir(const char *path, void *buffer, fuse_fill_dir_t filler, off_t, struct fuse_file_info *fi,
              enum fuse_readdir_flags)
{
    path = pathOf(path, fi);
    if (int error = gate("readdir", path))
        return error;
    const int fd = ::openat(g_backing, relative(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return -errno;
    DIR *folder = ::fdopendir(fd);
    if (!folder) {
        const int error = errno;
        ::close(fd);
        return -error;
    }
    while (struct dirent *entry = ::readdir(folder)) {
        struct stat status = {};
        status.st_ino = numbered(entry->d_ino);
        status.st_mode = static_cast<mode_t>(entry->d_type) << 12;
        if (filler(buffer, entry->d_name, &status, 0, static_cast<enum fuse_fill_dir_flags>(0)))
            break;
    }
    ::closedir(folder);
    return 0;
}

int doMknod(const char *path, mode_t mode, dev_t device)
{
    if (int error = gate("create", path))
        return error;
    return result(::mknodat(g_backing, relative(path).c_str(), mode, device));
}

int doMkdir(const char *path, mode_t mode)
{
    if (int error = gate("mkdir", path))
        return error;
    return result(::mkdirat(g_backing, relative(path).c_str(), mode));
}

int doUnlink(const char *path)
{
    if (int error = gate("unlink", path))
        return error;
    return result(::unlinkat(g_backing, relative(path).c_str(), 0));
}

int doRmdir(const char *path)
{
    if (int error = gate("rmdir", path))
        return error;
    return result(::unlinkat(g_backing, relative(path).c_str(), AT_REMOVEDIR));
}

int doSymlink(const char *target, const char *path)
{
    if (int error = gate("symlink", path))
        return error;
    return result(::symlinkat(target, g_backing, relative(path).c_str()));
}

int doRename(const char *from, const char *to, unsigned int flags)
{
    if (int error = gate("rename", from, to))
        return error;
    return result(::renameat2(g_backing, relative(from).c_str(), g_backing, relative(to).c_str(), flags));
}

int doLink(const char *from, const char *to)
{
    if (int error = gate("link", from, to))
        return error;
    return result(::linkat(g_backing, relative(from).c_str(), g_backing, relative(to).c_str(), 0));
}

int doChmod(const char *path, mode_t mode, struct fuse_file_info *fi)
{
    if (int error = gate("chmod", pathOf(path, fi)))
        return error;
    if (fi)
        return result(::fchmod(fdOf(fi), mode));
    return result(::fchmodat(g_backing, relative(path).c_str(), mode, 0));
}

int doChown(const char *path, uid_t user, gid_t group, struct fuse_file_info *fi)
{
    if (int error = gate("chown", pathOf(path, fi)))
        return error;
    if (fi)
        return result(::fchown(fdOf(fi), user, group));
    return result(::fchownat(g_backing, relative(path).c_str(), user, group, AT_SYMLINK_NOFOLLOW));
}

int doTruncate(const char *path, off_t size, struct fuse_file_info *fi)
{
    if (int error = gate("truncate", pathOf(path, fi)))
        return error;
    if (fi)
        return result(::ftruncate(fdOf(fi), size));
    const int fd = ::openat(g_backing, relative(path).c_str(), O_WRONLY);
    if (fd < 0)
        return -errno;
    const int done = result(::ftruncate(fd, size));
    ::close(fd);
    return done;
}

int doUtimens(const char *path, const struct timespec times[2], struct fuse_file_info *fi)
{
    if (int error = gate("utimens", pathOf(path, fi)))
        return error;
    if (fi)
        return result(::futimens(fdOf(fi), times));
    return result(::utimensat(g_backing, relative(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

void takeCacheChoice(struct fuse_file_info *fi)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    fi->direct_io = g_control.directIo ? 1 : 0;
}

int doCreate(const char *path, mode_t mode, struct fuse_file_info *fi)
{
    if (int error = gate("create", path))
        return error;
    const int fd = ::openat(g_backing, relative(path).c_str(), fi->flags, mode);
    if (fd < 0)
        return -errno;
    fi->fh = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(new OpenFile{fd, path}));
    takeCacheChoice(fi);
    return 0;
}

int doOpen(const char *path, struct fuse_file_info *fi)
{
    if (int error = gate("open", path))
        return error;
    const int fd = ::openat(g_backing, relative(path).c_str(), fi->flags & ~O_NOFOLLOW);
    if (fd < 0)
        return -errno;
    fi->fh = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(new OpenFile{fd, path}));
    takeCacheChoice(fi);
    return 0;
}

int doRead(const char *path, char *buffer, size_t size, off_t offset, struct fuse_file_info *fi)
{
    if (int error = gate("read", pathOf(path, fi)))
        return error;
    return static_cast<int>(result(static_cast<int>(::pread(fdOf(fi), buffer, size, offset))));
}

int doWrite(const char *path, const char *buffer, size_t size, off_t offset, struct fuse_file_info *fi)
{
    if (int error = gate("write", pathOf(path, fi)))
        return error;
    return result(static_cast<int>(::pwrite(fdOf(fi), buffer, size, offset)));
}

int doStatfs(const char *path, struct statvfs *status)
{
    if (int error = gate("statfs", path))
        return error;
    return result(::fstatvfs(g_backing, status));
}

int doFlush(const char *path, struct fuse_file_info *fi)
{
    if (int error = gate("flush", pathOf(path, fi)))
        return error;
    // As close() does for a file opened twice: what was written is with the backing file.
    const int copy = ::dup(fdOf(fi));
    return copy < 0 ? -errno : result(::close(copy));
}

int doRelease(const char *path, struct fuse_file_info *fi)
{
    // A stalled release keeps the file open on the share after the program closed it; the
    // handle goes whatever the call answers.
    const int error = gate("release", pathOf(path, fi));
    ::close(fdOf(fi));
    delete opened(fi);
    return error;
}

int doFsync(const char *path, int dataOnly, struct fuse_file_info *fi)
{
    if (int error = gate("fsync", pathOf(path, fi)))
        return error;
    const int fd = fdOf(fi);
    return result(dataOnly ? ::fdatasync(fd) : ::fsync(fd));
}

int doFallocate(const char *path, int mode, off_t offset, off_t length, struct fuse_file_info *fi)
{
    if (int error = gate("fallocate", pathOf(path, fi)))
        return error;
    return result(::fallocate(fdOf(fi), mode, offset, length));
}

off_t doLseek(const char *path, off_t offset, int whence, struct fuse_file_info *fi)
{
    if (int error = gate("read", pathOf(path, fi)))
        return error;
    const off_t done = ::lseek(fdOf(fi), offset, whence);
    return done < 0 ? -errno : done;
}

// The extended attributes go through the folder's own path under /proc, as the *at calls have
// no form for them.
std::string procPath(const char *path)
{
    return "/proc/self/fd/" + std::to_string(g_backing) + "/" + relative(path);
}

int doSetxattr(const char *path, const char *name, const char *value, size_t size, int flags)
{
    if (int error = gate("xattr", path))
        return error;
    return result(::lsetxattr(procPath(path).c_str(), name, value, size, flags));
}

int doGetxattr(const char *path, const char *name, char *value, size_t size)
{
    if (int error = gate("xattr", path))
        return error;
    const ssize_t length = ::lgetxattr(procPath(path).c_str(), name, value, size);
    return length < 0 ? -errno : static_cast<int>(length);
}

int doListxattr(const char *path, char *list, size_t size)
{
    if (int error = gate("xattr", path))
        return error;
    const ssize_t length = ::llistxattr(procPath(path).c_str(), list, size);
    return length < 0 ? -errno : static_cast<int>(length);
}

int doRemovexattr(const char *path, const char *name)
{
    if (int error = gate("xattr", path))
        return error;
    return result(::lremovexattr(procPath(path).c_str(), name));
}

void *doInit(struct fuse_conn_info *, struct fuse_config *config)
{
    // Every answer fresh: a changed control shows at the next call, and a file's attributes
    // (its inode number included) are asked for each time, as a share without caching does.
    config->use_ino = 1;
    config->readdir_ino = 1;
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->hard_remove = g_hideRemoved ? 0 : 1;
    config->nullpath_ok = 1;
    config->kernel_cache = 0;
    config->auto_cache = 0;
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    std::vector<char *> fuseArguments = {argv[0]};
    std::string backing;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--control" && i + 1 < argc) {
            g_controlPath = argv[++i];
        } else if (argument == "--status" && i + 1 < argc) {
            g_statusPath = argv[++i];
        } else if (argument == "--hide-removed") {
            g_hideRemoved = true;
        } else if (backing.empty() && argument[0] != '-') {
            backing = argument;
        } else {
            fuseArguments.push_back(argv[i]);
        }
    }
    if (backing.empty() || g_controlPath.empty()) {
        std::fprintf(stderr, "usage: testshare --control FILE [--status FILE] [--hide-removed] BACKING MOUNTPOINT [fuse options]\n");
        return 2;
    }
    g_trace = std::getenv("TESTSHARE_TRACE") != nullptr;
    g_backing = ::open(backing.c_str(), O_RDONLY | O_DIRECTORY);
    if (g_backing < 0) {
        std::fprintf(stderr, "testshare: %s: %s\n", backing.c_str(), std::strerror(errno));
        return 1;
    }
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        refreshControlLocked();
        writeStatusLocked();
    }
    ::umask(0);

    struct fuse_operations operations = {};
    operations.getattr = doGetattr;
    operations.readlink = doReadlink;
    operations.mknod = doMknod;
    operations.mkdir = doMkdir;
    operations.unlink = doUnlink;
    operations.rmdir = doRmdir;
    operations.symlink = doSymlink;
    operations.rename = doRename;
    operations.link = doLink;
    operations.chmod = doChmod;
    operations.chown = doChown;
    operations.truncate = doTruncate;
    operations.open = doOpen;
    operations.read = doRead;
    operations.write = doWrite;
    operations.statfs = doStatfs;
    operations.flush = doFlush;
    operations.release = doRelease;
    operations.fsync = doFsync;
    operations.setxattr = doSetxattr;
    operations.getxattr = doGetxattr;
    operations.listxattr = doListxattr;
    operations.removexattr = doRemovexattr;
    operations.opendir = doOpendir;
    operations.readdir = doReaddir;
    operations.releasedir = doReleasedir;
    operations.access = doAccess;
    operations.create = doCreate;
    operations.utimens = doUtimens;
    operations.fallocate = doFallocate;
    operations.lseek = doLseek;
    operations.init = doInit;
    return fuse_main(static_cast<int>(fuseArguments.size()), fuseArguments.data(), &operations, nullptr);
}
