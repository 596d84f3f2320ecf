#include "libcore/io/halfdonerenames.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <memory>
#include <mutex>
#include <utility>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "libcore/io/filedescriptor.h"
#include "libcore/io/paths.h"
#include "libcore/io/rollbackjournal.h"
#include "libcore/io/savelock.h"
#include "libcore/log/logger.h"

namespace {

const QByteArray recordSuffix = QByteArrayLiteral(".halfrename");
const QByteArray recordHeader = QByteArrayLiteral("melotaxonic half-done rename 1");
// Two paths: anything longer is not a record of ours.
constexpr qint64 maxRecordSize = 64 * 1024;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

struct Pending {
    QString from;
    QString to;
    // The record on disk, locked while it is open; none where it could not be kept.
    QString recordPath;
    std::shared_ptr<FileDescriptor> record;
    // Whether this run said already that it waits: once is enough.
    bool toldWaiting = false;
};

std::mutex pendingMutex;
QList<Pending> &pending()
{
    static QList<Pending> list;
    return list;
}

QByteArray encoded(const QString &from, const QString &to)
{
    return recordHeader + '\n' + QFile::encodeName(from).toBase64() + '\n' + QFile::encodeName(to).toBase64()
        + '\n';
}

// Both names whole paths, of no NUL: a record that says otherwise is none of ours.
bool decode(const QByteArray &bytes, QString *from, QString *to)
{
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() != 4 || lines.at(0) != recordHeader || !lines.at(3).isEmpty())
        return false;
    const auto path = [](const QByteArray &line, QString *out) {
        const auto decoded = QByteArray::fromBase64Encoding(line, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.isEmpty() || !decoded.decoded.startsWith('/')
            || decoded.decoded.contains('\0'))
            return false;
        *out = QFile::decodeName(decoded.decoded);
        return true;
    };
    return path(lines.at(1), from) && path(lines.at(2), to) && *from != *to;
}

// Writes the record of the pair, locked and whole before it has the name a start reads.
void record(Pending &entry)
{
    int error = 0;
    const FileDescriptor folder = openRollbackJournalFolder(true, &error);
    FileDescriptor file;
    if (folder.isValid()) {
        const QByteArray name = "rename-" + QUuid::createUuid().toByteArray(QUuid::Id128) + recordSuffix;
        const QByteArray bytes = encoded(entry.from, entry.to);
        file = createLockedFile(
            folder.get(), name,
            [&bytes](int made) {
                return writeAllAt(made, bytes.constData(), bytes.size(), 0) && ::fsync(made) == 0 ? 0 : errno;
            },
            &error);
        if (file.isValid())
            entry.recordPath = withTrailingSlash(RollbackJournal::folder()) + QFile::decodeName(name);
    }
    if (!file.isValid()) {
        Logger::warning(HalfDoneRenameNotRecordedTextId,
                        {native(entry.from), native(entry.to), native(RollbackJournal::folder()),
                         qt_error_string(error)});
        return;
    }
    entry.record = std::make_shared<FileDescriptor>(std::move(file));
}

void dropRecord(const Pending &entry)
{
    if (!entry.recordPath.isEmpty())
        ::unlink(QFile::encodeName(entry.recordPath).constData());
}

// The records of runs that stopped: each locked for this run, none that another run holds.
QList<Pending> stoppedRecords()
{
    QList<Pending> found;
    int error = 0;
    const FileDescriptor folder = openRollbackJournalFolder(false, &error);
    if (!folder.isValid())
        return found;
    for (LockedFileFound &file : lockFilesFound(folder.get(), recordSuffix, maxRecordSize)) {
        const QString path = withTrailingSlash(RollbackJournal::folder()) + QFile::decodeName(file.name);
        Pending entry;
        if (!file.read || !decode(file.bytes, &entry.from, &entry.to)) {
            Logger::warning(HalfDoneRenameRecordUnreadableTextId, {native(path)});
            continue;
        }
        entry.recordPath = path;
        entry.record = std::move(file.file);
        found.append(entry);
    }
    return found;
}

// What the disk says of one name: its status, or the error where it cannot say.
struct Look {
    struct stat info { };
    int error = 0;
};

Look look(const QString &path)
{
    Look found;
    if (::lstat(QFile::encodeName(path).constData(), &found.info) != 0)
        found.error = errno;
    return found;
}

enum class Outcome { Ended, Over, Waits };

// Takes the added name away where both names are one file. Over when that cannot be, or need
// not be, ever; Waits when a name cannot be reached now.
Outcome end(Pending &entry, std::optional<FileState> *state)
{
    const auto waits = [&entry](int error) {
        if (!std::exchange(entry.toldWaiting, true))
            Logger::warning(HalfDoneRenameWaitsTextId,
                            {native(entry.from), native(entry.to), qt_error_string(error)});
        return Outcome::Waits;
    };
    const Look from = look(entry.from);
    const Look to = look(entry.to);
    for (const Look *name : {&from, &to}) {
        if (name->error != 0 && !isMissingError(name->error))
            return waits(name->error);
    }
    if (from.error != 0 && to.error != 0) {
        // Neither name there: a share not mounted now shows its empty mount folder, where the
        // folder of the names is missing; only a folder that is there without them tells that
        // the file is gone.
        const Look folder = look(parentPath(entry.to));
        return folder.error == 0 && S_ISDIR(folder.info.st_mode) ? Outcome::Over : waits(from.error);
    }
    // One name alone: nothing to end.
    if (from.error != 0 || to.error != 0)
        return Outcome::Over;
    if (S_ISDIR(from.info.st_mode) || from.info.st_dev != to.info.st_dev
        || from.info.st_ino != to.info.st_ino) {
        Logger::warning(HalfDoneRenameOtherFileTextId, {native(entry.from), native(entry.to)});
        return Outcome::Over;
    }
    if (::unlink(QFile::encodeName(entry.to).constData()) != 0) {
        const int error = errno;
        return isMissingError(error) ? Outcome::Over : waits(error);
    }
    *state = fileState(entry.from);
    Logger::info(HalfDoneRenameEndedTextId, {native(entry.from), native(entry.to)});
    return Outcome::Ended;
}

} // namespace

namespace HalfDoneRenames {

void note(const QString &from, const QString &to)
{
    Pending entry{from, to, {}, {}};
    record(entry);
    std::lock_guard lock(pendingMutex);
    pending().append(entry);
}

QList<Ended> endAll(bool stoppedRuns)
{
    QList<Pending> taken;
    {
        // Taken out while they are ended: another end meanwhile leaves them to this one.
        std::lock_guard lock(pendingMutex);
        taken = std::exchange(pending(), {});
    }
    if (stoppedRuns)
        taken += stoppedRecords();
    QList<Ended> ended;
    QList<Pending> kept;
    for (Pending &entry : taken) {
        std::optional<FileState> state;
        switch (end(entry, &state)) {
        case Outcome::Ended:
            ended.append({entry.from, entry.to, state});
            dropRecord(entry);
            break;
        case Outcome::Over:
            dropRecord(entry);
            break;
        case Outcome::Waits:
            kept.append(entry);
            break;
        }
    }
    if (!kept.isEmpty()) {
        std::lock_guard lock(pendingMutex);
        pending() += kept;
    }
    return ended;
}

} // namespace HalfDoneRenames
