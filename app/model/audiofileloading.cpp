#include "app/model/audiofileloading.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>

#include "app/model/audiofilemodeldata.h"
#include "app/model/audiofilereaderthread.h"
#include "app/model/audiofilesearcherthread.h"
#include "app/model/audiofilewriterthread.h"
#include "app/model/fileidentitylookup.h"
#include "app/model/iaudiofilemodel.h"
#include "app/operations/filesystemoperation.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/movefilesoperation.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/operations/operationqueue.h"
#include "app/services/iappmainwindow.h"
#include "libcore/image/filepicture.h"
#include "libcore/text/counttext.h"
#include "libcore/io/fileinfo.h"
#include "libcore/io/filereplacement.h"
#include "libcore/io/folderwalk.h"
#include "libcore/io/iostream.h"
#include "libcore/io/paths.h"
#include "libcore/io/rollbackjournal.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libcore/platform/platformservices.h"
#include "libcore/platform/stopsignals.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/log/logmessage.h"
#include "libcore/text/formatting.h"
#include "libcore/text/joinedlist.h"
#include "libcore/text/stringutils.h"
#include "libcore/text/texttable.h"
#include "libcore/util/threads.h"
#include "libgui/icons/icons.h"
#include "libcore/progress/leftwork.h"
#include "libcore/progress/linearprogressobject.h"
#include "libgui/progress/progressdialog.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/filetype.h"
#include "libtagging/model/tagitem.h"

namespace {
// addAudioFiles, reporting into the caller's logger when one is given. `undecodable` audio files
// were found but left out for their names (already logged): the report counts them as not read.
void loadAudioFiles(const QStringList &paths, const QString &folder, BufferedLogger *report,
                    qsizetype undecodable = 0, const QStringList &walkTops = {});

const QString AutoTaggerHintKey = QStringLiteral("showHints/showAutoTaggerHint");
// Waits for a worker to stop, running the calls it may be waiting for meanwhile. With
// mayLeave, gives up once it is stuck in a call (see ProgressThread::waitUnlessStuck): false then.
bool waitUnlessStuck(ProgressThread *worker, bool mayLeave)
{
    return worker->waitUnlessStuck([] { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }, mayLeave);
}

QString text(quint32 id, const QStringList &values = {})
{
    return upperCaseFirst(fillPlaceholders(textForId(id), values));
}

QWidget *dialogParent(IAppMainWindow *window)
{
    return window ? window->dialogParent() : nullptr;
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Deals items out in turn to k lists: item i goes to list i mod k.
template<typename T>
QList<QList<T>> dealOut(const QList<T> &items, int k)
{
    QList<QList<T>> lists(k);
    for (qsizetype i = 0; i < items.size(); ++i)
        lists[i % k].append(items.at(i));
    return lists;
}

// The candidates whose suffix is one of a supported file type, whatever its case: old rips
// and players name files ".MP3", also on file systems that tell the cases apart.
bool hasSupportedSuffix(const QString &path)
{
    static const QSet<QString> folded = [] {
        QSet<QString> set;
        for (const QString &suffix : FileType::allSuffixes())
            set.insert(suffix.toLower());
        return set;
    }();
    // What QFileInfo::suffix gives, without making a QFileInfo for each of thousands of paths.
    const QString name = withoutTrailingSlash(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > name.lastIndexOf(u'/') && folded.contains(name.mid(dot + 1).toLower());
}

// The paths worth reading: not loaded yet, of a supported type, each file once. A file is
// recognised by its identity on disk as well as by its path, so that one reached through a
// link to its folder or a bind mount is not read a second time. The disk is asked away from
// the window, under a progress with the status text; nothing when the user cancelled.
std::optional<QStringList> newAudioFilePaths(const QStringList &paths, const AudioFileModelData *store,
                                             const QString &statusText, QWidget *parent)
{
    const QSet<AudioFile *> loaded = store ? store->loadedFiles() : QSet<AudioFile *>();
    QSet<QString> loadedPaths;
    loadedPaths.reserve(loaded.size());
    for (AudioFile *file : loaded)
        loadedPaths.insert(file->filePath());

    QStringList candidates;
    QSet<QString> seen;
    seen.reserve(paths.size());
    for (const QString &path : paths) {
        if (seen.contains(path) || loadedPaths.contains(path))
            continue;
        seen.insert(path);
        if (hasSupportedSuffix(path))
            candidates.append(path);
    }
    if (candidates.isEmpty())
        return candidates;
    std::sort(candidates.begin(), candidates.end());

    // A loaded file's identity is the one noted when it was read, saved or moved: asking the
    // system again for every file shown made each addition cost a look per row of the table.
    // A noted identity may be out of date (the file was deleted or moved away outside the
    // program, and the system gave its number to a new file), so a match with one is asked
    // again before a name is left out.
    struct Known {
        QString path;
        bool noted = false;
    };
    QMultiHash<FileIdentity, Known> known;
    known.reserve(loaded.size() + candidates.size());
    QStringList unnoted;
    for (AudioFile *file : loaded) {
        if (const std::optional<FileState> state = file->diskState())
            known.insert(state->identity, {file->filePath(), true});
        else
            unnoted.append(file->filePath());
    }
    const auto found = lookUpFileIdentities(unnoted + candidates, statusText, parent);
    if (!found)
        return std::nullopt;
    for (qsizetype i = 0; i < unnoted.size(); ++i) {
        if (const std::optional<FileIdentity> &identity = found->at(i))
            known.insert(*identity, {unnoted.at(i), false});
    }
    const auto candidateIdentity = [&](qsizetype i) -> const std::optional<FileIdentity> & {
        return found->at(unnoted.size() + i);
    };
    // The loaded files whose noted identity a candidate has, asked again all together.
    QStringList recheck;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (const std::optional<FileIdentity> &identity = candidateIdentity(i)) {
            for (auto it = known.constFind(*identity); it != known.cend() && it.key() == *identity; ++it) {
                if (it->noted)
                    recheck.append(it->path);
            }
        }
    }
    recheck.removeDuplicates();
    const auto rechecked = lookUpFileIdentities(recheck, statusText, parent);
    if (!rechecked)
        return std::nullopt;
    QHash<QString, std::optional<FileIdentity>> now;
    for (qsizetype i = 0; i < recheck.size(); ++i)
        now.insert(recheck.at(i), rechecked->at(i));

    QStringList distinct;
    distinct.reserve(candidates.size());
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const QString &path = candidates.at(i);
        // A path that cannot be reached is still tried, so that its failure is reported.
        if (const std::optional<FileIdentity> &identity = candidateIdentity(i)) {
            // Another name of a file shown (a hard link, a link to its folder): one row, and a
            // word on why the name has none.
            const QString *other = nullptr;
            for (auto it = known.constFind(*identity); !other && it != known.cend() && it.key() == *identity;
                 ++it) {
                if (!it->noted || now.value(it->path) == identity)
                    other = &it->path;
            }
            if (other) {
                Logger::warning(OtherNameOfFileTextId, {native(path), native(*other)});
                continue;
            }
            known.insert(*identity, {path, false});
        }
        distinct.append(path);
    }
    return distinct;
}

void showAutoTaggerHint(IAppMainWindow *window)
{
    window->showHintOnce(
        AutoTaggerHintKey,
        QStringLiteral(
            "<p style='margin-bottom: 30px;'>%1</p><p align='center'><img src='%2'/> <b>%3</b></p>")
            .arg(text(AutoTaggerHintTextId), iconUrl(QStringLiteral("autoTag"), 32),
                 upperCaseFirst(textForId(AutoTagActionTextId))));
}

// Runs one searcher over the folders; nothing when the user cancelled. Adds the number of audio
// files left out for their names to `undecodable`. Where no thread could be had for it, no
// folder was searched: it finds nothing, and the log says why, as for folders it cannot list.
std::optional<QStringList> searchFolders(const QStringList &folders, bool includeSubfolders,
                                         IAppMainWindow *window, qsizetype &undecodable)
{
    QObject scope;
    auto *searcher = new AudioFileSearcherThread(folders, includeSubfolders, &scope);
    if (!runProgressThread(searcher, false, dialogParent(window))) {
        if (searcher->failedToStart())
            return QStringList();
        return std::nullopt;
    }
    undecodable += searcher->undecodableCount();
    return searcher->filePaths();
}

// Dropped paths that are not valid UTF-8 have no text that names them: an audio file among them
// is reported and counted, a folder is reported as one that cannot be listed; anything else
// is left out as other paths are. The number of audio files.
qsizetype reportUndecodable(const QList<QByteArray> &paths)
{
    qsizetype audioFiles = 0;
    const QString reason = textForId(NameNotUtf8TextId);
    for (const QByteArray &path : paths) {
        struct stat status { };
        if (::stat(path.constData(), &status) != 0)
            continue;
        const QString shown = native(undecodablePathText(path));
        if (S_ISDIR(status.st_mode)) {
            Logger::error(FolderListFailedTextId, {shown, reason});
        } else if (hasSupportedSuffix(decodedFileName(path))) {
            Logger::error(FileUnreachableTextId, {shown, reason});
            ++audioFiles;
        }
    }
    return audioFiles;
}

// Puts back what a save stopped part-way left (a kill, a failed write that could not be put
// back at once), before this load or save touches the files. That is the stopped save's matter,
// not this work's: what it says goes to the run's logs and, once, into a box of its own beside
// the window, never into this work's report, whose errors or warnings it would pass for.
void recoverStoppedSaves(IAppMainWindow *window)
{
    BufferedLogger own(nullptr, false);
    {
        const Logger::LateScope apart(&own);
        recoverRollbackJournals();
    }
    if (window && own.lastErrorOrWarning().level != LogLevel::NoLevel)
        window->showLateMessages(own);
}

// The saved files' cells stop showing as modified.
void markSaved(IAppMainWindow *window, const QList<AudioFile *> &files,
               const QList<ModelDataType> &changedTypes)
{
    if (files.isEmpty() || !window)
        return;
    if (window->modifiedSelectionTracker())
        window->modifiedSelectionTracker()->markSaved(files);
    // A written file has a new size and date, and tags as saved, which the table shows.
    if (IAudioFileModel *model = window->model())
        model->modelData()->audioFilesWritten(files, changedTypes);
}

// The files that changed on disk since they were read keep their changes, which are now
// measured against what the files hold.
void takeTagsOnDisk(IAppMainWindow *window, const QMap<AudioFile *, AudioFile *> &changed)
{
    ModifiedSelectionTracker *tracker = window ? window->modifiedSelectionTracker() : nullptr;
    if (!tracker)
        return;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        // A file that cannot be read now keeps what it was known to hold.
        if (AudioFile *current = it.value())
            tracker->takeTagOnDisk(it.key(), current->combinedTag(), current->diskState());
    }
}

// One warning per item type of which some saved files' tags hold other values than were set
// (textId: values added to those set), naming the files in the order they were saved; true
// when there was any.
bool logValuesReadBack(const QList<AudioFile *> &files, const QMap<AudioFile *, QList<int>> &typesByFile,
                       quint32 textId)
{
    if (typesByFile.isEmpty())
        return false;
    QMap<int, QStringList> pathsByType;
    for (AudioFile *file : files) {
        for (int type : typesByFile.value(file))
            pathsByType[type].append(native(file->filePath()));
    }
    for (auto it = pathsByType.cbegin(); it != pathsByType.cend(); ++it)
        Logger::warning(
            textId, {TagItem::typeName(it.key()), joinedWithin(it.value(), LogMessage::MaxArgumentLength)});
    return !pathsByType.isEmpty();
}

// One warning per item type and values lost, naming the values, as the table showed them
// before the save, and the files in the order they were saved: the value lost may be another
// tag's than the one typed.
bool logLostValues(const QList<AudioFile *> &files, const QMap<AudioFile *, QList<int>> &unstored,
                   const QMap<AudioFile *, QMap<int, QStringList>> &lostValues)
{
    QMap<int, QList<std::pair<QString, QStringList>>> pathsByValues;
    for (AudioFile *file : files) {
        for (int type : unstored.value(file)) {
            const QString values = quotedValueTexts(lostValues.value(file).value(type));
            QList<std::pair<QString, QStringList>> &groups = pathsByValues[type];
            auto group = std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == values; });
            if (group == groups.end())
                group = groups.insert(groups.end(), {values, QStringList()});
            group->second.append(native(file->filePath()));
        }
    }
    for (auto it = pathsByValues.cbegin(); it != pathsByValues.cend(); ++it) {
        for (const auto &[values, paths] : it.value())
            Logger::warning(ValuesNotStoredTextId, {TagItem::typeName(it.key()),
                                                    joinedWithin(paths, LogMessage::MaxArgumentLength), values});
    }
    return !pathsByValues.isEmpty();
}

bool logUnstoredValues(const QList<AudioFile *> &files, const QMap<AudioFile *, QList<int>> &unstored,
                       const QMap<AudioFile *, QMap<int, QStringList>> &lostValues,
                       const QMap<AudioFile *, QList<int>> &changed)
{
    const bool lost = logLostValues(files, unstored, lostValues);
    return logValuesReadBack(files, changed, ValuesChangedBySaveTextId) || lost;
}
} // namespace

namespace {
// Another program changed a loaded file whose pictures stayed in it: the file is read again,
// as a save reads a file changed on disk, and named, once for each version of the file. It is
// read beside the window, which a share may keep waiting; what was read is taken here.
void takeFileOfChangedPicture(const QString &path, const QPointer<AudioFile> &loaded,
                              const std::shared_ptr<AudioFile> &current, bool read)
{
    IAppMainWindow *window = IAppMainWindow::instance();
    IAudioFileModel *model = window ? window->model() : nullptr;
    AudioFileModelData *store = model ? model->modelData() : nullptr;
    if (!loaded || !store || !store->loadedFiles().contains(loaded.data()))
        return;
    static QHash<QString, std::optional<FileState>> taken;
    const std::optional<FileState> now = current->diskState();
    if (const auto seen = taken.constFind(path); seen != taken.cend() && *seen == now)
        return;
    taken.insert(path, now);
    Logger::warning(PictureFileChangedTextId, {native(path)});
    // Not read: logged; the file keeps what it was known to hold.
    if (!read)
        return;
    if (ModifiedSelectionTracker *tracker = window->modifiedSelectionTracker())
        tracker->takeTagOnDisk(loaded, current->combinedTag(), current->diskState());
}

void readFileOfChangedPicture(const QString &path)
{
    IAppMainWindow *window = IAppMainWindow::instance();
    IAudioFileModel *model = window ? window->model() : nullptr;
    AudioFileModelData *store = model ? model->modelData() : nullptr;
    if (!store)
        return;
    const QSet<AudioFile *> files = store->loadedFiles();
    const auto loaded = std::find_if(files.cbegin(), files.cend(),
                                     [&](const AudioFile *file) { return file->filePath() == path; });
    if (loaded == files.cend())
        return;
    // A thread's event dispatcher needs a descriptor, and GLib ends the process where it finds
    // none: the file is read once the process has room again.
    constexpr int RetryMsecs = 200;
    const auto later = [path] {
        QTimer::singleShot(RetryMsecs, QCoreApplication::instance(),
                           [path] { readFileOfChangedPicture(path); });
    };
    if (spareDescriptors() < ProgressThread::OwnDescriptors + KeptSpareDescriptors) {
        later();
        return;
    }
    const QPointer<AudioFile> file(*loaded);
    const QString walkTop = file->stream()->walkTop();
    QThread *reader = QThread::create([path, file, walkTop] {
        // Made without a parent and handed to the window's thread, where it is used and freed.
        std::shared_ptr<AudioFile> current(new AudioFile(path));
        current->stream()->setWalkTop(walkTop);
        bool read = true;
        try {
            current->noteDiskState();
            current->readTags(0, true);
        } catch (const Exception &) {
            read = false; // logged
        }
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return;
        current->moveToThread(application->thread());
        QMetaObject::invokeMethod(
            application, [path, file, current, read] { takeFileOfChangedPicture(path, file, current, read); },
            Qt::QueuedConnection);
    });
    QObject::connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    reader->start();
    // The system gave no thread: nothing will end it.
    if (!reader->isRunning() && !reader->isFinished()) {
        delete reader;
        later();
    }
}

[[maybe_unused]] const bool pictureChangeListenerSet = [] {
    FilePictures::setChangeListener([](const QString &path) {
        if (QCoreApplication *application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application, [path] { readFileOfChangedPicture(path); }, Qt::QueuedConnection);
    });
    return true;
}();
} // namespace

QString quotedValueTexts(const QStringList &values)
{
    // A value this long is named by its start.
    constexpr qsizetype ShownValueLength = 200;
    QStringList quoted;
    for (const QString &value : values)
        quoted.append(u'"' + shortenedText(value, ShownValueLength) + u'"');
    return quoted.join(QStringLiteral(", "));
}

int workerThreadCount(qsizetype files, int descriptorsPerWorker)
{
    const int byCores =
        int(std::min<qsizetype>(std::max(1, QThread::idealThreadCount()), files / FilesPerThread + 1));
    // Under a low limit of open files (a busy machine's services, a user's ulimit) more workers
    // than its room only fail files for want of a descriptor; the rest of the process keeps some.
    const int room = spareDescriptors() - KeptSpareDescriptors;
    return std::clamp(room / std::max(1, descriptorsPerWorker), 1, byCores);
}

namespace {
// The files of the writers left running after a cancel, each with the number of writers on it.
QHash<AudioFile *, int> &savesLeftRunning()
{
    static QHash<AudioFile *, int> files;
    return files;
}

// The word of a save left running once it ended, its rows where the program put the files:
// the files it wrote, each named where it is now, and what it could not save. A file that the
// program itself moved meanwhile did not change on disk. Said once, in a box of its own.
void tellLateSave(const QList<AudioFile *> &saved,
                  const QHash<AudioFile *, std::pair<QString, std::optional<FileState>>> &places,
                  const QHash<AudioFile *, std::pair<QPointer<AudioFile>, QString>> &rows, BufferedLogger *log,
                  IAppMainWindow *window)
{
    // A file that the program itself moved meanwhile did not change on disk: what the save
    // said of it at its old place (that it changed, or got another name, there) gives way
    // to where the program moved it. One saved before the move is named where it is now.
    QHash<QString, QString> movedByProgram; // native path then, native path now
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        const QString then = native(places.value(it.key()).first);
        if (const QString now = native(it->second); now != then)
            movedByProgram.insert(then, now);
    }
    if (!movedByProgram.isEmpty()) {
        const QList<LogMessage> said = log->messages();
        QList<std::pair<QString, QString>> notSaved;
        // Those found changed: what follows of them is the reading of their old place.
        QSet<QString> found;
        log->clear();
        for (const LogMessage &message : said) {
            const QString path = message.arguments.value(0).toString();
            const auto now = movedByProgram.constFind(path);
            if (now != movedByProgram.cend()
                && (message.code == FileChangedOnDiskTextId || message.code == FileReplacementLinkedTextId
                    || message.code == FileChangedAfterWriteTextId)) {
                if (message.code != FileChangedAfterWriteTextId)
                    notSaved.append({now.key(), now.value()});
                found.insert(path);
                continue;
            }
            if (found.contains(path))
                continue;
            log->log(message);
        }
        for (const auto &[then, now] : std::as_const(notSaved))
            Logger::error(LateSaveMovedTextId, {then, now});
    }
    // Last, as the headline of what it did: the files it wrote, each named where it is now,
    // and whether it logged errors (the files it could not save are named in them).
    QStringList names;
    for (AudioFile *file : saved)
        names.append(native(rows.contains(file) ? rows.value(file).second : places.value(file).first));
    const QString named = joinedWithin(names, LogMessage::MaxArgumentLength);
    const bool failed = log->lastError().level != LogLevel::NoLevel;
    if (failed && saved.isEmpty())
        Logger::warning(LateSaveFailedNoneSavedTextId);
    else if (failed)
        Logger::warning(countTextId(saved.size(), LateSaveFailedOneTextId, LateSaveFailedTextId),
                        {saved.size(), named});
    else if (!saved.isEmpty())
        Logger::info(countTextId(saved.size(), SavedLateOneTextId, SavedLateTextId),
                     {saved.size(), named});
    // Said once, whatever runs now: the files it wrote or could not write are news.
    if (window && (failed || !saved.isEmpty()))
        window->showLateMessages(*log);
}

// A writer that a cancelled save left running: the window's files stay held until it ends,
// then take what it made of them, as they would have at the end of the save. The file it is
// on is named as not done. A row the user changed after the save had taken it keeps the
// change, still marked, and is named: the file holds what the late save wrote, against which
// the next save of it is checked. A file whose row changed on disk since (moved by a rename)
// takes nothing: what the row knows is newer. What it and the window's taking of its results
// log is late: it goes to its own log, which is shown once it ended, naming the files it wrote
// then, and never into the report of a save made meanwhile.
void leaveSaveRunning(AudioFileWriterThread *writer)
{
    IAppMainWindow *window = IAppMainWindow::instance();
    IAudioFileModel *model = window ? window->model() : nullptr;
    const QList<AudioFile *> files = writer->files();
    // Only these may still be written: the others are done, or were never taken.
    const QList<AudioFile *> inHand = writer->filesStillInHand();
    if (AudioFile *file = writer->fileInHand() ? writer->fileInHand() : inHand.value(0))
        Logger::warning(SaveLeftRunningTextId, {native(file->filePath())});
    if (model)
        model->modelData()->holdAudioFiles(files);
    // Those it wrote already take what it made only once it ends: saved again before, their
    // rows would be checked against a disk that they do not know of yet.
    const QList<AudioFile *> taken = writer->filesTaken();
    for (AudioFile *file : taken)
        ++savesLeftRunning()[file];
    QStringList paths;
    for (AudioFile *file : inHand)
        paths.append(file->filePath());
    const std::shared_ptr<BufferedLogger> log = LeftWork::leave(writer, paths);
    // Where each file is and what its row knows of the disk: what the late save may overwrite.
    auto places = std::make_shared<QHash<AudioFile *, std::pair<QString, std::optional<FileState>>>>();
    for (AudioFile *file : files)
        places->insert(file, {file->filePath(), file->diskState()});
    // Where each file is now, and the row that shows it: a rename, an undo or a redo of one made
    // meanwhile moves the file, and a row of another path shows it then. A row freed since is
    // followed no further.
    auto rows = std::make_shared<QHash<AudioFile *, std::pair<QPointer<AudioFile>, QString>>>();
    for (AudioFile *file : files)
        rows->insert(file, {file, file->filePath()});
    // Followed until the late save's word is said, which may come after the writer is gone: an
    // undo or redo under way when it ends is waited for.
    const QPointer<OperationQueue> queue = window ? window->operationQueue() : nullptr;
    auto following = std::make_shared<QMetaObject::Connection>();
    if (queue) {
        const auto follow = [rows](Operation *operation) {
            const auto *move = qobject_cast<const MoveFilesOperation *>(operation);
            if (!move || move->movedFiles().isEmpty())
                return;
            QHash<const AudioFile *, AudioFile *> movedTo;
            for (const auto &[from, to] : move->movedFiles())
                movedTo.insert(from, to);
            for (auto &[row, path] : *rows) {
                if (AudioFile *to = row ? movedTo.value(row.data()) : nullptr) {
                    row = to;
                    path = to->filePath();
                }
            }
        };
        *following = QObject::connect(queue.data(), &OperationQueue::changed, queue.data(), follow);
    }
    // The combined tags as the save took them: the user sees and changes them again from now on.
    auto tags = std::make_shared<std::vector<std::unique_ptr<AudioTag>>>();
    auto takenByFile = std::make_shared<QHash<AudioFile *, const AudioTag *>>();
    for (AudioFile *file : files) {
        if (const AudioTag *tag = file->combinedTag()) {
            tags->emplace_back(tag->clone());
            takenByFile->insert(file, tags->back().get());
        }
    }
    const QPointer<AudioFileWriterThread> guarded(writer);
    const auto ended = [guarded, files, taken, tags, takenByFile, places, rows, log, queue, following] {
        const Logger::LateScope late(log.get());
        for (AudioFile *file : taken) {
            const auto it = savesLeftRunning().find(file);
            if (it != savesLeftRunning().end() && --*it <= 0)
                savesLeftRunning().erase(it);
        }
        IAppMainWindow *window = IAppMainWindow::instance();
        IAudioFileModel *model = window ? window->model() : nullptr;
        // Told as its run returned: the thread itself is about to end.
        if (guarded)
            guarded->waitForRun();
        if (guarded && !guarded->savedAudioFiles.isEmpty()) {
            AudioFileWriterThread *writer = guarded.data();
            const QList<AudioFile *> saved = writer->savedAudioFiles;
            QList<AudioFile *> adopted;
            QList<AudioFile *> kept;
            QSet<AudioFile *> keptSet;
            QSet<AudioFile *> moved;
            for (auto place = places->cbegin(); place != places->cend(); ++place) {
                AudioFile *file = place.key();
                if (place->first != file->filePath() || place->second != file->diskState())
                    moved.insert(file);
            }
            for (AudioFile *file : saved) {
                if (moved.contains(file))
                    continue;
                const AudioTag *before = takenByFile->value(file);
                if (before && !AudioTag::differingItemTypes(before, file->combinedTag()).isEmpty()) {
                    kept.append(file);
                    keptSet.insert(file);
                } else {
                    adopted.append(file);
                }
            }
            QSet<ModelDataType> types;
            for (const auto *byFile : {&writer->unstoredItemTypes, &writer->changedItemTypes}) {
                for (auto it = byFile->cbegin(); it != byFile->cend(); ++it) {
                    if (keptSet.contains(it.key()) || moved.contains(it.key()))
                        continue;
                    for (int type : it.value())
                        types.insert(ModelDataType(ModelDataType::CategoryTagItem, type));
                }
            }
            const QList<ModelDataType> typeList(types.cbegin(), types.cend());
            if (model)
                model->modelData()->audioFilesAboutToBeWritten(adopted, typeList);
            ModifiedSelectionTracker *tracker = window ? window->modifiedSelectionTracker() : nullptr;
            if (tracker)
                tracker->dropSavedCopies(adopted);
            // What the kept files hold on disk now, before the copies go.
            std::vector<std::unique_ptr<AudioTag>> writtenTags;
            for (AudioFile *file : std::as_const(kept)) {
                const AudioTag *tag = writer->writtenTag(file);
                writtenTags.emplace_back(tag ? tag->clone() : nullptr);
            }
            writer->publishSaves(keptSet, moved);
            markSaved(window, adopted, typeList);
            if (tracker) {
                for (qsizetype i = 0; i < kept.size(); ++i)
                    tracker->takeTagOnDisk(kept.at(i), writtenTags.at(size_t(i)).get(), kept.at(i)->diskState());
            }
            // Their sizes and dates are new, whatever the table shows of their tags.
            if (model)
                model->modelData()->audioFilesWritten(kept, {});
            QMap<AudioFile *, AudioFile *> changedOnDisk = writer->changedAudioFiles;
            changedOnDisk.removeIf(
                [&moved](QMap<AudioFile *, AudioFile *>::iterator it) { return moved.contains(it.key()); });
            takeTagsOnDisk(window, changedOnDisk);
            if (!kept.isEmpty()) {
                QStringList names;
                for (const AudioFile *file : std::as_const(kept))
                    names.append(native(file->filePath()));
                Logger::warning(countTextId(kept.size(), SavedLateEditsKeptOneTextId, SavedLateEditsKeptTextId),
                                {kept.size(), joinedWithin(names, LogMessage::MaxArgumentLength)});
            }
        }
        const QList<AudioFile *> saved = guarded ? guarded->savedAudioFiles : QList<AudioFile *>();
        if (model)
            model->modelData()->releaseHeldAudioFiles(files);
        // The word of what it did, once the rows are where the program put the files: a rename,
        // or its undo or redo, whose steps waited for the same disk may still be under way.
        const auto tell = [saved, places, rows, log, following] {
            QObject::disconnect(*following);
            const Logger::LateScope late(log.get());
            IAppMainWindow *window = IAppMainWindow::instance();
            tellLateSave(saved, *places, *rows, log.get(), window);
        };
        if (queue && queue->isWorking())
            QObject::connect(queue.data(), &OperationQueue::workEnded, queue.data(), tell,
                             Qt::SingleShotConnection);
        else
            tell();
    };
    // Exactly one of them comes, in this thread, before the writer deletes itself.
    QObject::connect(writer, &ProgressThread::completed, writer, ended);
    QObject::connect(writer, &ProgressThread::canceled, writer, ended);
    QObject::connect(writer, &ProgressThread::failed, writer, ended);
}

// Names the files of a save stopped by a signal in the log and on standard error, where
// whoever sent the signal looks: the window is about to go.
void reportStoppedSave(const QList<AudioFile *> &saved, const QList<AudioFile *> &notSaved, int signal)
{
    QList<LogMessage> lines;
    for (const AudioFile *file : saved)
        lines.append(LogMessage(SavedBeforeStopTextId, LogLevel::Info, {native(file->filePath())}));
    for (const AudioFile *file : notSaved)
        lines.append(LogMessage(NotSavedBeforeStopTextId, LogLevel::Info, {native(file->filePath())}));
    lines.append(LogMessage(SaveStoppedTextId, LogLevel::Warning,
                            {StopSignals::name(signal), saved.size(), saved.size() + notSaved.size()}));
    for (const LogMessage &line : std::as_const(lines)) {
        Logger::logToAll(line);
        std::fprintf(stderr, "%s\n", upperCaseFirst(line.text()).toLocal8Bit().constData());
    }
}
} // namespace

void openPaths(const QStringList &paths, bool includeSubfolders, const QList<QByteArray> &undecodablePaths)
{
    IAppMainWindow *window = IAppMainWindow::instance();
    if ((paths.isEmpty() && undecodablePaths.isEmpty()) || !window)
        return;
    BufferedLogger logger;
    qsizetype undecodable = reportUndecodable(undecodablePaths);
    QStringList files;
    QStringList folders;
    for (const QString &path : paths) {
        const QFileInfo info(withoutTrailingSlash(path));
        if (info.isDir())
            folders.append(path);
        else if (info.exists())
            files.append(path); // a pipe or a device too: the load says why it is not read
    }
    if (!folders.isEmpty()) {
        const std::optional<QStringList> found =
            searchFolders(folders, includeSubfolders, window, undecodable);
        if (!found)
            return;
        files += *found;
    }
    if (files.isEmpty() && undecodable == 0) {
        if (logger.lastErrorOrWarning().level != LogLevel::NoLevel)
            window->showLogMessages(&logger);
        return;
    }
    const bool oneFolder = paths.size() == 1 && folders.size() == 1 && undecodablePaths.isEmpty();
    loadAudioFiles(files, oneFolder ? folders.first() : QString(), &logger, undecodable, folders);
}

void addFolders(const QStringList &folders, bool includeSubfolders)
{
    IAppMainWindow *window = IAppMainWindow::instance();
    if (folders.isEmpty() || !window)
        return;
    BufferedLogger logger;
    qsizetype undecodable = 0;
    const std::optional<QStringList> found = searchFolders(folders, includeSubfolders, window, undecodable);
    if (!found)
        return;
    if (!found->isEmpty() || undecodable > 0) {
        loadAudioFiles(*found, folders.size() == 1 ? folders.first() : QString(), &logger, undecodable, folders);
        return;
    }
    if (logger.lastErrorOrWarning().level != LogLevel::NoLevel) {
        window->showLogMessages(&logger);
        return;
    }
    QString message = text(NoFilesFoundTextId);
    if (!includeSubfolders)
        message +=
            QStringLiteral("\n\n") + text(TryWithSubfoldersTextId, {textForId(AddSubfolderActionTextId)});
    window->showInformation(message);
}

void addAudioFiles(const QStringList &paths, const QString &folder)
{
    loadAudioFiles(paths, folder, nullptr);
}

namespace {

void loadAudioFiles(const QStringList &paths, const QString &folder, BufferedLogger *report,
                    qsizetype undecodable, const QStringList &walkTops)
{
    IAppMainWindow *window = IAppMainWindow::instance();
    IAudioFileModel *model = window ? window->model() : nullptr;
    if (!model)
        return;
    // What the search before logged (a folder it could not list) belongs to the same report.
    std::optional<BufferedLogger> ownLogger;
    if (!report)
        ownLogger.emplace();
    BufferedLogger &logger = report ? *report : *ownLogger;
    // A file that a stopped save left part-way is put back before it is read.
    recoverStoppedSaves(window);
    const std::optional<QStringList> found = newAudioFilePaths(
        paths, model->modelData(),
        text(countTextId(paths.size(), ReadingFilesOneTextId, ReadingFilesTextId), {QString::number(paths.size())}),
        dialogParent(window));
    // Cancelled before anything was read.
    if (!found)
        return;
    const QStringList &newPaths = *found;
    // What the search before logged (a folder it could not list), or the names left out as
    // another name of a file.
    const bool searchFailed = logger.lastErrorOrWarning().level != LogLevel::NoLevel;

    const qsizetype n = newPaths.size();
    if (n == 0) {
        if (undecodable > 0)
            Logger::warning(countTextId(undecodable, FilesNotReadOneTextId, FilesNotReadTextId),
                            {undecodable, undecodable, 0});
        if (searchFailed)
            window->showLogMessages(&logger);
        return;
    }
    if (n > ManyFilesQuestionThreshold
        && window->askQuestion(text(ManyFilesQuestionTextId, {QString::number(n)}),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
        return;
    OperationQueue *queue = window->operationQueue();
    if (n > ClearUndoQueueThreshold && queue)
        queue->clear();

    QObject scope;
    QList<QPointer<AudioFileReaderThread>> readers;
    QList<ProgressThread *> threads;
    const QList<QStringList> lists =
        dealOut(newPaths, workerThreadCount(n, AudioFileReaderThread::DescriptorsHeld));
    const auto folderListings = FolderListingCache::share(int(lists.size()));
    for (const QStringList &list : lists) {
        auto *reader = new AudioFileReaderThread(list, &scope);
        reader->shareFolderListings(folderListings);
        reader->setWalkTops(walkTops);
        readers.append(reader);
        threads.append(reader);
    }

    bool readingShown = false;
    const bool finished = runProgressThreads(
        threads, text(countTextId(n, ReadingFilesOneTextId, ReadingFilesTextId), {QString::number(n)}), true,
        dialogParent(window), {}, &readingShown);
    // A cancelled load keeps the files read so far: each reader stops after the file it is on.
    // A detached reader is deleted only once the event loop runs again.
    // One that waits for a call that may never return is left to end on its own, with the
    // files it read.
    QSet<AudioFileReaderThread *> stuck;
    if (!finished) {
        for (const QPointer<AudioFileReaderThread> &reader : std::as_const(readers)) {
            if (reader && !waitUnlessStuck(reader, reader->parent() != &scope)) {
                stuck.insert(reader);
                LeftWork::leave(reader, {});
            }
        }
    }

    window->setBusyCursor(true);
    // The files wait under an owner of their own: the store takes them in this order, and Qt
    // finds and removes each at the front of that owner's children instead of moving all
    // the others up one place behind the reader threads, which for many files was quadratic.
    auto *readFiles = new QObject(&scope);
    muteChildEvents(readFiles);
    QList<AudioFile *> files;
    QStringList unreadable;
    QStringList notReadWhole;
    for (const QPointer<AudioFileReaderThread> &reader : std::as_const(readers)) {
        if (!reader || stuck.contains(reader))
            continue;
        files += reader->takeAudioFiles(readFiles);
        unreadable += reader->unreadablePaths();
        notReadWhole += reader->notReadWholePaths();
    }
    // Taking the files into the table (its sort, the docks over the new selection) takes
    // this thread a second or more for tens of thousands of files: after a reading long
    // enough to show its dialog, a dialog says so instead of an empty table.
    LinearProgressObject showing;
    showing.setCancelable(false);
    std::optional<ProgressDialog> notice;
    if (readingShown && !files.isEmpty()) {
        showing.setStatusText(text(countTextId(files.size(), ShowingFilesOneTextId, ShowingFilesTextId),
                                   {QString::number(files.size())}));
        notice.emplace(&showing, dialogParent(window));
        notice->progressBar->hide();
        notice->show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (!files.isEmpty()) {
        AudioFileSelection selection(model);
        if (const AudioFileSelection *current = window->selection())
            selection.unite(*current);
        auto *operation = new ModelInsertOperation(selection, &scope);
        operation->files = files;
        const QString count = QString::number(files.size());
        if (!folder.isEmpty()) {
            operation->setDescription(
                text(countTextId(files.size(), AddFilesFromFolderOneTextId, AddFilesFromFolderTextId),
                     {count, visiblePath(folder)}));
            Logger::logToAll(LogMessage(
                countTextId(files.size(), FilesAddedFromFolderOneTextId, FilesAddedFromFolderTextId),
                LogLevel::Info, {files.size(), native(folder)}));
        } else {
            operation->setDescription(
                text(countTextId(files.size(), AddFilesOneTextId, AddFilesTextId), {count}));
            Logger::logToAll(LogMessage(countTextId(files.size(), FilesAddedOneTextId, FilesAddedTextId),
                                        LogLevel::Info, {files.size()}));
        }
        try {
            if (queue) {
                queue->apply(operation);
            } else {
                operation->apply();
            }
        } catch (const Exception &) {
            // Logged, and shown below with the rest.
        }
    }
    showing.finish();
    notice.reset();
    window->setBusyCursor(false);
    // What taking the files into the table used for a while, and the readers, go back too.
    returnFreedMemoryLater();

    // The user stopped the load: what was read is added, and nothing more is said.
    if (!finished)
        return;
    // The newest warning is the report's headline: the files left out when there are, else
    // the folders that could not be listed (files in them nobody counted), each with the
    // count of files added, else the files listed although their tags were not read whole
    // (no save writes them), else those whose audio could not be read, which the table holds.
    // What went wrong with each file or folder, a long path among it, is in the details.
    if (!unreadable.isEmpty())
        Logger::warning(countTextId(unreadable.size(), AudioNotReadOneTextId, AudioNotReadTextId),
                        {unreadable.size(), joinedWithin(unreadable, LogMessage::MaxArgumentLength)});
    if (!notReadWhole.isEmpty())
        Logger::warning(countTextId(notReadWhole.size(), NotReadWholeOneTextId, NotReadWholeTextId),
                        {notReadWhole.size(), joinedWithin(notReadWhole, LogMessage::MaxArgumentLength)});
    const QList<LogMessage> logged = logger.messages();
    const qsizetype unlisted = std::count_if(logged.cbegin(), logged.cend(), [](const LogMessage &message) {
        return message.code == FolderListFailedTextId && message.level == LogLevel::Error;
    });
    if (unlisted > 0)
        Logger::warning(countTextId(unlisted, FoldersNotListedOneTextId, FoldersNotListedTextId),
                        {unlisted, files.size()});
    // The files left out are counted, with those the search found but could not name.
    const qsizetype notRead = n - files.size() + undecodable;
    if (notRead > 0)
        Logger::warning(countTextId(n + undecodable, FilesNotReadOneTextId, FilesNotReadTextId),
                        {notRead, n + undecodable, files.size()});
    // What a stopped save may have left in a folder of the load and that stays there is named
    // where the user looks, with the folder: not only in the log.
    const bool leftoversStay = std::any_of(logged.cbegin(), logged.cend(), [](const LogMessage &message) {
        return message.code == SaveLeftoversKeptTextId || message.code == SaveLeftoversNotRemovedTextId;
    });
    if (notRead > 0 || !unreadable.isEmpty() || !notReadWhole.isEmpty() || leftoversStay) {
        window->showLogMessages(&logger);
    } else if (searchFailed) {
        window->showLogMessages(&logger);
    } else {
        showAutoTaggerHint(window);
    }
}

} // namespace

namespace {
int savesRunning = 0;

// Whether the path is one of the paths, or lies in one of them.
bool isAmongPaths(const QString &path, const QStringList &paths)
{
    return std::any_of(paths.cbegin(), paths.cend(), [&path](const QString &other) {
        return path == other || path.startsWith(withTrailingSlash(other));
    });
}
} // namespace

QList<AudioFile *> filesChangedByLeftWork(const QList<AudioFile *> &files)
{
    QList<AudioFile *> changing;
    const QStringList leftPaths = LeftWork::paths();
    if (leftPaths.isEmpty() && savesLeftRunning().isEmpty())
        return changing;
    for (AudioFile *file : files) {
        if (savesLeftRunning().contains(file) || isAmongPaths(file->filePath(), leftPaths))
            changing.append(file);
    }
    return changing;
}

bool isSaving()
{
    return savesRunning > 0;
}

bool saveAudioFiles(const QList<AudioFile *> &files, bool showLogOnSuccess, SaveObserver *observer)
{
    if (files.isEmpty())
        return true;
    ++savesRunning;
    const auto ended = qScopeGuard([] { --savesRunning; });
    IAppMainWindow *window = IAppMainWindow::instance();
    BufferedLogger logger;
    // A signal now ends the process only once the writers stopped with their files whole.
    std::optional<StopSignals::SaveScope> saving(std::in_place);
    // A file that a stopped save left part-way is put back first.
    recoverStoppedSaves(window);

    // Two writers must never work on one file, and a second write of a file through another
    // path would use offsets the first one made stale: each file on disk is written once.
    QList<AudioFile *> unique;
    QSet<AudioFile *> seen;
    // A move or copy left running may remove or replace the file, or a folder above it, when it
    // wakes up, and a save left running may be on it under another row of the same path.
    const QStringList leftPaths = LeftWork::paths();
    const auto changedByLeftWork = [&leftPaths](const QString &path) { return isAmongPaths(path, leftPaths); };
    for (AudioFile *file : files) {
        if (!file || seen.contains(file))
            continue;
        seen.insert(file);
        // Still written by an earlier save that went on behind the window: not a second time.
        if (savesLeftRunning().contains(file)) {
            Logger::error(StillBeingSavedTextId, {native(file->filePath())});
            continue;
        }
        if (changedByLeftWork(file->filePath())) {
            Logger::error(StillBeingChangedTextId, {native(file->filePath())});
            continue;
        }
        unique.append(file);
    }
    const qsizetype n = seen.size();

    // The writers look the files up on disk before they write any, beside the window and
    // under the save's progress.
    QObject scope;
    QList<QPointer<AudioFileWriterThread>> writers;
    QList<ProgressThread *> threads;
    std::shared_ptr<SaveIdentities> identities;
    if (!unique.isEmpty()) {
        const int k = workerThreadCount(unique.size(), AudioFileWriterThread::DescriptorsHeld);
        const QList<QList<AudioFile *>> lists = dealOut(unique, k);
        const auto folderListings = FolderListingCache::share(int(lists.size()));
        identities = std::make_shared<SaveIdentities>(unique, k);
        for (qsizetype t = 0; t < lists.size(); ++t) {
            auto *writer = new AudioFileWriterThread(lists.at(t), &scope);
            writer->shareFolderListings(folderListings);
            writer->shareIdentities(identities, t, k);
            writer->observer = observer;
            writers.append(writer);
            threads.append(writer);
        }
    }
    const bool finished = runProgressThreads(threads, text(SavingFilesTextId), true, dialogParent(window));
    const QList<AudioFile *> &distinct = unique;

    // After a cancel a writer may still be finishing its file; its list is read, and the files
    // it works on may be released, only once it has stopped. Nothing has run the event loop
    // since, so a detached writer has not been deleted yet. Meanwhile the writer may wait for
    // this thread to delete an item it dropped from a file's tag: queued calls go on running
    // (deferred deletions, the writer's own included, do not).
    QList<AudioFile *> saved;
    QSet<AudioFile *> unwritten;
    QMap<AudioFile *, QList<int>> unstored;
    QMap<AudioFile *, QMap<int, QStringList>> lostValues;
    QMap<AudioFile *, AudioFile *> changedOnDisk;
    QMap<AudioFile *, QList<int>> changed;
    QSet<ModelDataType> changedTypes;
    // A writer whose processor time stands still is waiting for a call that may never return
    // (a share that does not answer): the window does not wait for it. It goes on behind the
    // window and holds its files; once it ends, its files take what it made of them.
    for (const QPointer<AudioFileWriterThread> &writer : std::as_const(writers)) {
        if (!writer)
            continue;
        if (!waitUnlessStuck(writer, !observer && !finished && writer->parent() != &scope)) {
            leaveSaveRunning(writer);
            continue;
        }
        saved += writer->savedAudioFiles;
        unwritten.unite(writer->unwrittenAudioFiles);
        unstored.insert(writer->unstoredItemTypes);
        lostValues.insert(writer->unstoredValues);
        changedOnDisk.insert(writer->changedAudioFiles);
        changed.insert(writer->changedItemTypes);
        for (const auto *byFile : {&writer->unstoredItemTypes, &writer->changedItemTypes}) {
            for (const QList<int> &types : *byFile) {
                for (int type : types)
                    changedTypes.insert(ModelDataType(ModelDataType::CategoryTagItem, type));
            }
        }
    }
    // Stopped by a signal: every file is whole, saved or not; they are named, and the process
    // ends as the signal asks.
    const auto endIfStopped = [&] {
        const int signal = StopSignals::pending();
        if (!signal)
            return;
        const QSet<AudioFile *> savedSet(saved.cbegin(), saved.cend());
        QList<AudioFile *> notSaved;
        for (AudioFile *file : std::as_const(distinct)) {
            if (!savedSet.contains(file))
                notSaved.append(file);
        }
        if (observer)
            observer->stopped(saved, notSaved, signal);
        else
            reportStoppedSave(saved, notSaved, signal);
        StopSignals::endProcess();
    };
    endIfStopped();
    // The saved files' combined tags take their items as saved: whoever holds items of them
    // (the tag editors) lets go of them first.
    const QList<ModelDataType> changedTypeList(changedTypes.cbegin(), changedTypes.cend());
    if (IAudioFileModel *model = window ? window->model() : nullptr; model && !saved.isEmpty())
        model->modelData()->audioFilesAboutToBeWritten(saved, changedTypeList);
    if (ModifiedSelectionTracker *tracker = window ? window->modifiedSelectionTracker() : nullptr)
        tracker->dropSavedCopies(saved);
    for (const QPointer<AudioFileWriterThread> &writer : std::as_const(writers)) {
        if (writer)
            writer->publishSaves();
    }
    // The files with unsaved changes (and all that the table does not show): only they count as
    // not saved when they fail ("save all" writes the others too, which hold what the table
    // shows either way). Asked once the save's event loop has let the table take every change.
    const ModifiedSelectionTracker *tracker = window ? window->modifiedSelectionTracker() : nullptr;
    const QHash<AudioFile *, QSet<ModelDataType>> modified =
        tracker ? tracker->modifiedSelection().dataTypesByFile() : QHash<AudioFile *, QSet<ModelDataType>>();
    const QSet<AudioFile *> savedSet(saved.cbegin(), saved.cend());
    qsizetype failedWithChanges = 0;
    for (AudioFile *file : std::as_const(seen)) {
        if (!savedSet.contains(file) && (!tracker || !tracker->knows(file) || modified.contains(file)))
            ++failedWithChanges;
    }
    const qsizetype failedUnchanged = n - saved.size() - failedWithChanges;
    // A warning that a value could not be stored names only what the user set, the cells with
    // unsaved changes: a value kept as it was read that the file reads back otherwise (a
    // compilation flag "0", which the format stores as no flag) is shown as the file holds it,
    // without a word. What the save added of its own (a picture beside the files) is always told,
    // and so is a value lost where the file still holds others of its field: two tags' values
    // met in a tag with room for one, which kept the other.
    const auto keepSet = [&](QMap<AudioFile *, QList<int>> &typesByFile) {
        for (auto it = typesByFile.begin(); it != typesByFile.end();) {
            if (tracker && tracker->knows(it.key())) {
                const QSet<ModelDataType> set = modified.value(it.key());
                const AudioTag *held = it.key()->combinedTag();
                it->removeIf([&set, held](int type) {
                    return !set.contains(ModelDataType(ModelDataType::CategoryTagItem, type))
                        && !(held && held->contains(type));
                });
            }
            it = it->isEmpty() ? typesByFile.erase(it) : std::next(it);
        }
    };
    keepSet(unstored);

    bool result = false;
    bool showLog = true;
    const auto isWarning = [](const LogMessage &message) { return message.level == LogLevel::Warning; };
    // A Cancel that came as the last file was put in place stopped nothing.
    const bool canceled = !finished && saved.size() < n;
    if (canceled) {
        // The files left unsaved keep their marks in the table. The counts come last, so
        // that the report's summary names them.
        logUnstoredValues(distinct, unstored, lostValues, changed);
        Logger::info(countTextId(saved.size(), SaveCanceledOneTextId, SaveCanceledTextId),
                     {saved.size(), n - saved.size()});
    } else if (saved.size() < n) {
        if (failedWithChanges > 0)
            Logger::warning(countTextId(n, FilesNotSavedOneTextId, FilesNotSavedTextId),
                            {failedWithChanges, n});
        if (failedUnchanged > 0)
            Logger::warning(
                countTextId(failedUnchanged, UnchangedNotWrittenOneTextId, UnchangedNotWrittenTextId),
                {failedUnchanged});
    } else if (logger.lastError().level != LogLevel::NoLevel) {
        Logger::warning(countTextId(n, SavedWithErrorsOneTextId, SavedWithErrorsTextId), {n});
    } else if (const QList<LogMessage> messages = logger.messages();
               std::any_of(messages.cbegin(), messages.cend(), isWarning)) {
        // Saved, but not quite as asked (written in place while the audio moved, a group or
        // attributes not kept, changed by another program since): the user learns of it
        // wherever the save ran, before a close, a rename or a move too.
        const LogMessage first = *std::find_if(messages.cbegin(), messages.cend(), isWarning);
        Logger::warning(countTextId(n, SavedWithWarningsOneTextId, SavedWithWarningsTextId),
                        {n, first.text()});
        result = true;
    } else {
        // Every file given is saved (its tags written anew as the settings say). The report
        // counts as written the files whose bytes were, and how many of them held changes of
        // the user's; a file that held every byte the save would write was left as it was.
        const qsizetype written = saved.size() - unwritten.size();
        const qsizetype withChanges = std::count_if(saved.cbegin(), saved.cend(), [&](AudioFile *file) {
            return !unwritten.contains(file)
                && (!tracker || !tracker->knows(file) || modified.contains(file));
        });
        if (written == 0)
            Logger::info(countTextId(saved.size(), NoneWrittenOneTextId, NoneWrittenTextId), {saved.size()});
        else if (!unwritten.isEmpty())
            Logger::info(SomeWrittenTextId, {written, saved.size(), withChanges, unwritten.size()});
        else if (withChanges == saved.size())
            Logger::info(countTextId(saved.size(), FilesSavedOneTextId, FilesSavedTextId), {saved.size()});
        else if (withChanges > 0)
            Logger::info(SomeFilesSavedTextId, {withChanges, saved.size()});
        else
            Logger::info(countTextId(saved.size(), NoChangesSavedOneTextId, NoChangesSavedTextId), {saved.size()});
        result = true;
        showLog = showLogOnSuccess;
    }
    // Last, so that the report leads with what the files could not take.
    if (!canceled && logUnstoredValues(distinct, unstored, lostValues, changed))
        showLog = true;
    markSaved(window, saved, changedTypeList);
    // The rows of files a cut-off rename had left under two names, that the save ended and did
    // not write, take them as they are now. What the ends said is the renames' matter, in a box
    // of its own where it holds a warning, as the put-back of an earlier save is.
    if (identities) {
        BufferedLogger said(nullptr, false);
        QList<HalfDoneRenames::Ended> ended = identities->takeEndedRenames(&said);
        followEndedRenames(ended);
        if (window && said.lastErrorOrWarning().level != LogLevel::NoLevel)
            window->showLateMessages(said);
    }
    // After the saves are marked: a file saved in place and changed by another program before
    // the save ended is measured against what it holds now.
    takeTagsOnDisk(window, changedOnDisk);
    // What the writers made and the files let go of is freed by now, and the stored tags they
    // replaced once the event loop runs: the memory goes back then, not only the threads'
    // buffers that the end of the run gave back.
    for (const QPointer<AudioFileWriterThread> &writer : std::as_const(writers)) {
        if (writer && writer->parent() == &scope)
            delete writer.data();
    }
    returnFreedMemory();
    // The files are all as they end up: a signal from here on ends the process when it comes,
    // not at the next save. One that came meanwhile does so now.
    saving.reset();
    endIfStopped();
    if (showLog && window)
        window->showLogMessages(&logger);
    // The log's dialog, the logger and this function's lists are freed after the call above:
    // kept, they held 2 KiB per file saved.
    returnFreedMemoryLater();
    return result;
}

bool audioFilePathLessThan(const AudioFile *first, const AudioFile *second)
{
    return QString::localeAwareCompare(first->filePath(), second->filePath()) < 0;
}
