#include "libcore/io/wholefile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <functional>

#include <sys/stat.h>

#include "libcore/io/fileinfo.h"
#include "libcore/io/iostream.h"
#include "libcore/io/regularfile.h"
#include "libcore/log/exception.h"

namespace {

void saveFile(const QString &path, const std::function<void(IoStream &)> &body,
              const QString &modeSource = QString())
{
    // A file without its owner's write permission is kept as it is, also from a process that
    // the system lets write it (the new file would take its permissions with the owner's write
    // added).
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode)
        && !(status.st_mode & S_IWUSR))
        throw Exception(WholeFileReadOnlyTextId, {QDir::toNativeSeparators(path)});
    QSaveFile file(path);
    {
        IoStream stream(&file);
        stream.open(QIODevice::WriteOnly);
        try {
            body(stream);
            // Through the new file's descriptor, before it takes the name.
            struct stat source { };
            struct stat made { };
            if (!modeSource.isEmpty() && ::stat(QFile::encodeName(modeSource).constData(), &source) == 0
                && ::fstat(file.handle(), &made) == 0) {
                if (const int error = narrowModeOf(file.handle(), uint(made.st_mode), uint(source.st_mode),
                                                   uint(source.st_gid)))
                    throw Exception(WholeFileSaveFailedTextId,
                                    {QDir::toNativeSeparators(path), qt_error_string(error)});
            }
        } catch (...) {
            file.cancelWriting();
            throw;
        }
    }
    if (!file.commit())
        throw Exception(WholeFileSaveFailedTextId, {QDir::toNativeSeparators(path), file.errorString()});
}

} // namespace

QByteArray readFile(const QString &path)
{
    IoStream stream(path, QIODevice::ReadOnly);
    return stream.readAll();
}

QString readTextFile(const QString &path, TextCodec *codec)
{
    IoStream stream(path, QIODevice::ReadOnly);
    return stream.readText(codec, TextLengthPrefix::None, -1, -1, false, false);
}

void writeFile(const QString &path, const QByteArray &bytes, const QString &modeSource)
{
    saveFile(
        path, [&](IoStream &stream) { stream.writeBytes(bytes); }, modeSource);
}

void writeNewFile(const QString &path, const QByteArray &bytes)
{
    // NewOnly creates with O_EXCL: an entry already at the path, a link included, fails the
    // open instead of being followed or replaced.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw Exception(WholeFileCreateFailedTextId, {QDir::toNativeSeparators(path), file.errorString()});
    const bool written = writeWhole(&file, bytes.constData(), bytes.size()) == bytes.size() && flushWhole(&file);
    // Taken before the close, which clears an error of the writes once it has flushed nothing.
    QString reason = written ? QString() : file.errorString();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        if (written)
            reason = file.errorString();
        file.remove();
        throw Exception(WholeFileCreateFailedTextId, {QDir::toNativeSeparators(path), reason});
    }
}

void writeTextFile(const QString &path, const QString &text, TextCodec *codec)
{
    saveFile(path, [&](IoStream &stream) {
        stream.writeText(text, codec, TextLengthPrefix::None, -1, -1, true, false);
    });
}
