#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// A file system mounted for the test, unmounted when this goes: a small tmpfs (a disk of its
// own, which the test may fill), or a folder bound onto itself (read-only, one that even the
// superuser cannot write). Only the superuser can mount; mounted() says whether it worked.
class TestMount
{
public:
    static std::unique_ptr<TestMount> tmpfs(const QString &folder, const QString &size)
    {
        std::unique_ptr<TestMount> mount(new TestMount(folder));
        QDir().mkpath(folder);
        mount->m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                                   QByteArray("size=" + size.toLatin1()).constData())
            == 0;
        if (!mount->m_mounted)
            mount->m_reason = QString::fromLocal8Bit(std::strerror(errno));
        return mount;
    }
    // The folder bound onto itself: a mount of its own (a rename across its edge fails as
    // between two disks), read-only when asked.
    static std::unique_ptr<TestMount> bind(const QString &folder, bool readOnly)
    {
        std::unique_ptr<TestMount> mount(new TestMount(folder));
        const QByteArray path = QFile::encodeName(folder);
        if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) {
            mount->m_reason = QString::fromLocal8Bit(std::strerror(errno));
            return mount;
        }
        mount->m_mounted = true;
        if (readOnly
            && ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            mount->m_reason = QString::fromLocal8Bit(std::strerror(errno));
            ::umount2(path.constData(), MNT_DETACH);
            mount->m_mounted = false;
        }
        return mount;
    }
    ~TestMount()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString reason() const { return m_reason; }

private:
    explicit TestMount(const QString &folder)
        : m_folder(folder)
    {
    }
    QString m_folder;
    bool m_mounted = false;
    QString m_reason;
};

// Makes the folder unwritable for the process: bound read-only where the process may mount
// (the superuser passes over permissions), else its permissions taken away. What it returns
// undoes that when it goes; null, with the reason, where neither works.
inline std::shared_ptr<void> makeUnwritable(const QString &folder, QString *reason)
{
    if (::geteuid() == 0) {
        std::shared_ptr<TestMount> mount = TestMount::bind(folder, true);
        if (mount->mounted())
            return mount;
        *reason = QStringLiteral("cannot bind %1 read-only: %2").arg(folder, mount->reason());
        return nullptr;
    }
    const QByteArray path = QFile::encodeName(folder);
    struct stat status;
    if (::stat(path.constData(), &status) != 0 || ::chmod(path.constData(), 0500) != 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    const mode_t mode = status.st_mode & 07777;
    return std::shared_ptr<void>(new int(0), [path, mode](void *undo) {
        ::chmod(path.constData(), mode);
        delete static_cast<int *>(undo);
    });
}

// Writes to the path until the file system refuses; false when it never does.
inline bool fillUp(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(4096, 'f');
    for (int i = 0; i < 1 << 20; ++i) {
        if (file.write(block) != block.size() || !file.flush())
            return true;
    }
    return false;
}

// Fills the file system through the file at the path, then gives back room for `count` files
// of `size` bytes and half of one more (a small tmpfs counts whole pages): writing one more
// such file fails for want of room. False when it never fills.
inline bool fillUpLeavingRoomFor(const QString &path, int count, qint64 size)
{
    if (!fillUp(path))
        return false;
    constexpr qint64 Page = 4096;
    const qint64 filePages = (size + Page - 1) / Page;
    const qint64 pages = (QFileInfo(path).size() + Page - 1) / Page;
    return QFile::resize(path, (pages - count * filePages - filePages / 2) * Page);
}
