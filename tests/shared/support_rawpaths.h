#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Files reached by the system's bytes, past what a path may name or whatever the bytes decode to.

// A folder below the given one, made with paths relative to its parent so that it may lie
// deeper than the system lets a path name; its path, or empty on failure.
inline QString makeDeepFolder(const QString &top, int minimumLength)
{
    int fd = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY);
    QString path = top;
    const QByteArray name(200, 'd');
    while (fd >= 0 && path.size() < minimumLength) {
        if (::mkdirat(fd, name.constData(), 0755) != 0) {
            ::close(fd);
            return QString();
        }
        const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        path += u'/' + QString::fromLatin1(name);
    }
    if (fd < 0)
        return QString();
    ::close(fd);
    return path;
}

// Writes the bytes to a file whose path is given as the system's bytes.
inline bool writeBytes(const QByteArray &path, const QByteArray &bytes)
{
    const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool written = file >= 0 && ::write(file, bytes.constData(), size_t(bytes.size())) == bytes.size();
    if (file >= 0)
        ::close(file);
    return written;
}

// The bytes of a file whose path is given as the system's bytes; empty when it cannot be read.
inline QByteArray bytesAt(const QByteArray &path)
{
    QFile file;
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return QByteArray();
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QByteArray();
    }
    return file.readAll();
}
