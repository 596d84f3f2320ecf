#include "app/library/libraryrelocationrecord.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "libcore/io/filedescriptor.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/paths.h"
#include "libcore/io/rollbackjournal.h"
#include "libcore/io/savelock.h"
#include "libcore/log/exception.h"
#include "libcore/log/logger.h"
#include "libcore/text/formatting.h"

namespace {

const QLatin1String recordSuffix(".relocation");
const QLatin1String additionSuffix(".addition");
const QLatin1String formatName("melotaxonic library relocation");
constexpr int formatVersion = 1;
// A library of a million files names them in less: anything longer is not a record of ours.
constexpr qint64 maxRecordSize = qint64(512) << 20;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Makes the missing levels of the folder private to the user, as the journals' folder is made:
// a record names folders to move files between, and nobody else may put one there.
int ensurePrivateFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info { };
    if (::lstat(name.constData(), &info) == 0)
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    const QString parent = parentPath(path);
    if (!parent.isEmpty() && parent != path && !isRootPath(path)) {
        if (const int error = ensurePrivateFolder(parent); error != 0)
            return error;
    }
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

// The folder opened, never through a link, when it is the user's own and nobody else writes
// it; else invalid, with the error.
FileDescriptor openOwnFolder(const QString &path, int *error)
{
    FileDescriptor fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isValid()) {
        *error = errno;
        return fd;
    }
    struct stat info { };
    if (::fstat(fd.get(), &info) != 0) {
        *error = errno;
        return FileDescriptor();
    }
    if (info.st_uid != ::geteuid() || (info.st_mode & 022) != 0) {
        *error = EACCES;
        return FileDescriptor();
    }
    return fd;
}

bool isPlainRoot(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) && !isRootPath(path) && !path.contains(QChar(0))
        && withoutDotComponents(path) == path && withoutTrailingSlash(path) == path;
}

// A path below a root: no step of it leads out, up or nowhere.
bool isPlainRelative(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return false;
    for (const QStringView step : QStringView(path).split(QLatin1Char('/'))) {
        if (step.isEmpty() || step == QLatin1String(".") || step == QLatin1String(".."))
            return false;
    }
    return true;
}

QJsonObject diskObject(const LibraryRelocationRecord::Disk &disk)
{
    // As text: a device number may take all 64 bits, which a JSON number does not keep.
    QJsonObject object;
    object.insert(QStringLiteral("device"), QString::number(disk.device));
    object.insert(QStringLiteral("fileSystem"), QString::number(disk.fileSystem));
    return object;
}

// A record without the entry is of an earlier version: no disk. False for an entry that is no
// disk's.
bool readDisk(const QJsonObject &record, const QString &key,
              std::optional<LibraryRelocationRecord::Disk> *disk)
{
    disk->reset();
    if (!record.contains(key))
        return true;
    const QJsonValue value = record.value(key);
    if (!value.isObject())
        return false;
    const auto number = [&value](const QString &name, quint64 *to) {
        const QString text = value.toObject().value(name).toString();
        bool ok = false;
        *to = text.toULongLong(&ok);
        return ok && !text.isEmpty() && text.front().isDigit();
    };
    LibraryRelocationRecord::Disk read;
    if (!number(QStringLiteral("device"), &read.device)
        || !number(QStringLiteral("fileSystem"), &read.fileSystem))
        return false;
    *disk = read;
    return true;
}

bool readList(const QJsonValue &value, QStringList *list, bool whole = false)
{
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    list->reserve(array.size());
    for (const QJsonValue &entry : array) {
        if (!entry.isString() || !(whole ? isPlainRoot(entry.toString()) : isPlainRelative(entry.toString())))
            return false;
        list->append(entry.toString());
    }
    return true;
}

} // namespace

LibraryRelocationRecord::LibraryRelocationRecord() = default;
LibraryRelocationRecord::~LibraryRelocationRecord() = default;
LibraryRelocationRecord::LibraryRelocationRecord(const LibraryRelocationRecord &) = default;
LibraryRelocationRecord &LibraryRelocationRecord::operator=(const LibraryRelocationRecord &) = default;

QString LibraryRelocationRecord::folder()
{
    return RollbackJournal::folder();
}

QByteArray LibraryRelocationRecord::encoded() const
{
    QJsonObject object;
    object.insert(QStringLiteral("format"), formatName);
    object.insert(QStringLiteral("version"), formatVersion);
    if (addition) {
        object.insert(QStringLiteral("kind"), QStringLiteral("addition"));
        object.insert(QStringLiteral("sources"), QJsonArray::fromStringList(sources));
        object.insert(QStringLiteral("copies"), copies);
    }
    object.insert(QStringLiteral("libraryId"), libraryId);
    object.insert(QStringLiteral("libraryName"), libraryName);
    object.insert(QStringLiteral("sourceRoot"), withoutTrailingSlash(sourceRoot));
    object.insert(QStringLiteral("targetRoot"), withoutTrailingSlash(targetRoot));
    object.insert(QStringLiteral("temporary"), temporary);
    if (sourceDisk)
        object.insert(QStringLiteral("sourceDisk"), diskObject(*sourceDisk));
    if (targetDisk)
        object.insert(QStringLiteral("targetDisk"), diskObject(*targetDisk));
    object.insert(QStringLiteral("folders"), QJsonArray::fromStringList(folders));
    object.insert(QStringLiteral("files"), QJsonArray::fromStringList(files));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool LibraryRelocationRecord::decode(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("format")).toString() != formatName
        || object.value(QStringLiteral("version")).toInt(-1) != formatVersion)
        return false;
    const QJsonValue id = object.value(QStringLiteral("libraryId"));
    if (!id.isDouble() || id.toDouble() != double(id.toInt()))
        return false;
    libraryId = id.toInt();
    const QJsonValue kind = object.value(QStringLiteral("kind"));
    if (!kind.isUndefined() && kind.toString() != QLatin1String("addition"))
        return false;
    addition = !kind.isUndefined();
    copies = object.value(QStringLiteral("copies")).toBool();
    libraryName = object.value(QStringLiteral("libraryName")).toString();
    sourceRoot = object.value(QStringLiteral("sourceRoot")).toString();
    targetRoot = object.value(QStringLiteral("targetRoot")).toString();
    temporary = object.value(QStringLiteral("temporary")).toString();
    if ((!addition && !isPlainRoot(sourceRoot)) || !isPlainRoot(targetRoot))
        return false;
    // Only ever a sibling of the old root.
    if (!temporary.isEmpty() && (!isPlainRoot(temporary) || parentPath(temporary) != parentPath(sourceRoot)))
        return false;
    if (!readDisk(object, QStringLiteral("sourceDisk"), &sourceDisk)
        || !readDisk(object, QStringLiteral("targetDisk"), &targetDisk))
        return false;
    folders.clear();
    files.clear();
    sources.clear();
    if (addition) {
        return readList(object.value(QStringLiteral("sources")), &sources, true)
            && readList(object.value(QStringLiteral("files")), &files) && sources.size() == files.size();
    }
    return readList(object.value(QStringLiteral("folders")), &folders)
        && readList(object.value(QStringLiteral("files")), &files);
}

void LibraryRelocationRecord::write()
{
    const QString where = folder();
    const auto fail = [&where](int error) {
        throw Exception(RelocationRecordUnavailableTextId, {native(where), qt_error_string(error)});
    };
    if (const int error = ensurePrivateFolder(where); error != 0)
        fail(error);
    int error = 0;
    const FileDescriptor folderFd = openOwnFolder(where, &error);
    if (!folderFd.isValid())
        fail(error);
    if (!sourceDisk && !addition)
        sourceDisk = diskOf(sourceRoot);
    if (!targetDisk)
        targetDisk = diskOf(targetRoot);
    const QString name = QStringLiteral("%1-%2%3")
                             .arg(addition ? QStringLiteral("addition") : QStringLiteral("relocation"),
                                  QUuid::createUuid().toString(QUuid::Id128),
                                  QString(addition ? additionSuffix : recordSuffix));
    const QByteArray bytes = encoded();
    // Whole, flushed and locked before it has a name that a start reads: a start meanwhile never
    // takes it for a record that holds nothing.
    FileDescriptor file = createLockedFile(
        folderFd.get(), QFile::encodeName(name),
        [&bytes](int made) {
            return writeAllAt(made, bytes.constData(), bytes.size(), 0) && ::fsync(made) == 0 ? 0 : errno;
        },
        &error);
    if (!file.isValid())
        fail(error);
    m_file = std::make_shared<FileDescriptor>(std::move(file));
    m_path = withTrailingSlash(where) + name;
}

std::optional<LibraryRelocationRecord::Disk> LibraryRelocationRecord::diskOf(const QString &path,
                                                                             bool *isFolder)
{
    bool itself = true;
    for (QString at = withoutTrailingSlash(path); !at.isEmpty(); at = parentPath(at), itself = false) {
        const QByteArray name = QFile::encodeName(at);
        struct stat info { };
        const bool found = ::stat(name.constData(), &info) == 0;
        if (found && S_ISDIR(info.st_mode)) {
            Disk disk;
            disk.device = quint64(info.st_dev);
            struct statfs fileSystem { };
            if (::statfs(name.constData(), &fileSystem) == 0) {
                quint32 halves[2];
                static_assert(sizeof halves == sizeof fileSystem.f_fsid);
                std::memcpy(halves, &fileSystem.f_fsid, sizeof halves);
                disk.fileSystem = quint64(halves[0]) << 32 | halves[1];
            }
            if (isFolder)
                *isFolder = itself;
            return disk;
        }
        // Only what is not there sends the look up the path: a folder that does not answer
        // (a share gone away) may hold anything.
        if (!found && errno != ENOENT && errno != ENOTDIR)
            return std::nullopt;
        if (isRootPath(at))
            break;
    }
    return std::nullopt;
}

bool LibraryRelocationRecord::isSameDisk(const Disk &then, const Disk &now)
{
    // A device number is handed out anew when a disk comes back and may then be another disk's;
    // the file system's own id goes with the disk, so where both are known it decides alone.
    if (then.fileSystem != 0 && now.fileSystem != 0)
        return then.fileSystem == now.fileSystem;
    return then.device == now.device;
}

void LibraryRelocationRecord::remove()
{
    if (m_path.isEmpty())
        return;
    // Closed first: a share without hard removal keeps a file removed while it is open under a
    // hidden name until it is closed.
    m_file.reset();
    ::unlink(QFile::encodeName(m_path).constData());
    m_path.clear();
}

QList<LibraryRelocationRecord> LibraryRelocationRecord::stoppedRecords(bool additions)
{
    const QLatin1String suffix = additions ? additionSuffix : recordSuffix;
    QList<LibraryRelocationRecord> records;
    const QString where = folder();
    // A folder that is not the user's own is never read: its records could name any folder.
    int error = 0;
    const FileDescriptor folderFd = openOwnFolder(where, &error);
    if (!folderFd.isValid())
        return records;
    // A record of a program still running, or not one of ours, is left alone.
    for (LockedFileFound &file :
         lockFilesFound(folderFd.get(), QByteArrayView(suffix.data(), suffix.size()), maxRecordSize)) {
        const QString path = withTrailingSlash(where) + QFile::decodeName(file.name);
        LibraryRelocationRecord record;
        if (!file.read || !record.decode(file.bytes) || record.addition != additions) {
            // Empty: the program stopped before its first byte reached the disk, so before
            // anything moved.
            if (file.size == 0)
                ::unlinkat(folderFd.get(), file.name.constData(), 0);
            else
                Logger::warning(RelocationRecordUnreadableTextId, {native(path)});
            continue;
        }
        record.m_file = std::move(file.file);
        record.m_path = path;
        records.append(record);
    }
    return records;
}
