#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include "app/dialogs/namingtargets.h"
#include "app/model/audiofileloading.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/support_model.h"
#include "app/operations/filesystemoperation.h"
#include "app/operations/modelinsertoperation.h"
#include "app/operations/modelupdateoperation.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/operations/movefilesoperation.h"
#include "app/operations/operationqueue.h"
#include "app/shell/headlessmainwindow.h"
#include "libcore/io/filetree.h"
#include "libcore/io/paths.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/exception.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libcore/progress/progressthread.h"
#include "shared/support_descriptorlimit.h"
#include "shared/support_mount.h"
#include "shared/support_skip.h"

namespace {

// A temporary folder described as sorted entries: "folder/" for folders, "file=contents"
// for files, "link->target" for links.
struct Disk {
    QTemporaryDir dir;

    QString path(const QString &relative) const { return dir.path() + QLatin1Char('/') + relative; }

    void make(const QStringList &entries) const
    {
        for (const QString &entry : entries) {
            if (entry.endsWith(QLatin1Char('/'))) {
                QVERIFY(QDir().mkpath(path(entry)));
                continue;
            }
            const qsizetype eq = entry.indexOf(QLatin1Char('='));
            const QString name = eq < 0 ? entry : entry.left(eq);
            QFile file(path(name));
            QVERIFY(QDir().mkpath(QFileInfo(file).path()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(eq < 0 ? QByteArray() : entry.mid(eq + 1).toUtf8());
        }
    }

    QStringList entries() const
    {
        QStringList result;
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            const QString relative = QDir(dir.path()).relativeFilePath(info.filePath());
            if (info.isSymLink()) {
                result.append(relative + QStringLiteral("->") + QFileInfo(info.symLinkTarget()).fileName());
            } else if (info.isDir()) {
                result.append(relative + QLatin1Char('/'));
            } else {
                QFile file(info.filePath());
                const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : "<unreadable>";
                result.append(relative + QLatin1Char('=') + QString::fromUtf8(bytes));
            }
        }
        result.sort();
        return result;
    }
};

// Actions as words: "write a.txt=bytes", "remove a", "copy a b", "move a b", "mkdir a",
// "rmdir a", "inert a"; paths are relative to the disk.
void addActions(FileSystemOperation &operation, const Disk &disk, const QStringList &actions)
{
    for (const QString &action : actions) {
        const QStringList words = action.split(QLatin1Char(' '));
        const QString verb = words.at(0);
        const QString first = words.value(1);
        if (verb == QLatin1String("write")) {
            const qsizetype eq = first.indexOf(QLatin1Char('='));
            operation.addWriteFile(disk.path(first.left(eq)), first.mid(eq + 1).toUtf8());
        } else if (verb == QLatin1String("remove")) {
            operation.addRemoveFile(disk.path(first));
        } else if (verb == QLatin1String("copy")) {
            operation.addCopyFile(disk.path(first), disk.path(words.value(2)));
        } else if (verb == QLatin1String("move")) {
            operation.addMoveFile(disk.path(first), disk.path(words.value(2)));
        } else if (verb == QLatin1String("mkdir")) {
            operation.addCreateFolder(disk.path(first));
        } else if (verb == QLatin1String("rmdir")) {
            operation.addRemoveFolder(disk.path(first));
        } else if (verb == QLatin1String("inert")) {
            operation.addInertAction(disk.path(first));
        } else {
            QFAIL(qPrintable(action));
        }
    }
}

// The error codes logged while the step ran (0 for a step that threw nothing).
QList<quint32> run(const std::function<void()> &step)
{
    BufferedLogger logger;
    try {
        step();
    } catch (const Exception &) {
    }
    QList<quint32> codes;
    for (const LogMessage &message : logger.messages()) {
        if (message.level == LogLevel::Error)
            codes.append(message.code);
    }
    return codes;
}

QList<int> kinds(const FileSystemOperation &operation)
{
    QList<int> result;
    for (const FileSystemAction &action : operation.actions())
        result.append(action.kind);
    return result;
}

using Codes = QList<quint32>;

// The files the table holds, sorted by path; each must be where the table says.
QStringList tablePaths(const HeadlessMainWindow &window)
{
    QStringList paths;
    for (AudioFile *file : window.store()->loadedFiles()) {
        paths.append(file->filePath());
        if (!QFile::exists(file->filePath()))
            paths.last() += QStringLiteral(" (missing)");
    }
    paths.sort();
    return paths;
}

QStringList filesIn(const QString &folder, const QString &filter = QStringLiteral("*.mp3"))
{
    QStringList paths;
    for (const QString &name : QDir(folder).entryList({filter}, QDir::Files, QDir::Name))
        paths.append(folder + QLatin1Char('/') + name);
    return paths;
}

// The album artist as the file holds it on disk, read anew.
QString albumArtistOnDisk(const QString &path)
{
    AudioFile file(path);
    file.readTags(0, true);
    return file.combinedTag() ? file.combinedTag()->itemText(TagItemType::AlbumArtist) : QString();
}

bool shownAny(const HeadlessMainWindow &window, quint32 code)
{
    for (const QList<LogMessage> &messages : window.shownMessages) {
        for (const LogMessage &message : messages) {
            if (message.code == code)
                return true;
        }
    }
    return false;
}

} // namespace

class TestFileSystemOperation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { loadModelTexts(); }

    // Every kind applied, undone and redone; the disk after each step.
    void applyUndoRedo_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("keepsContents");
        QTest::addColumn<QStringList>("applied");

        QTest::newRow("write file") << QStringList{"d/"} << QStringList{"write d/new.txt=hello"} << true
                                    << QStringList{"d/", "d/new.txt=hello"};
        QTest::newRow("write empty file")
            << QStringList{} << QStringList{"write e="} << true << QStringList{"e="};
        QTest::newRow("remove file") << QStringList{"a=audio", "b=other"} << QStringList{"remove a"} << true
                                     << QStringList{"b=other"};
        QTest::newRow("remove empty file")
            << QStringList{"a="} << QStringList{"remove a"} << true << QStringList{};
        QTest::newRow("copy") << QStringList{"a=1", "d/"} << QStringList{"copy a d/b"} << false
                              << QStringList{"a=1", "d/", "d/b=1"};
        QTest::newRow("copy into folder") << QStringList{"a=1", "d/"} << QStringList{"copy a d"} << false
                                          << QStringList{"a=1", "d/", "d/a=1"};
        QTest::newRow("move") << QStringList{"a=1"} << QStringList{"move a b"} << false << QStringList{"b=1"};
        QTest::newRow("move into folder")
            << QStringList{"a=1", "d/"} << QStringList{"move a d"} << false << QStringList{"d/", "d/a=1"};
        QTest::newRow("letter case only")
            << QStringList{"song.mp3=1"} << QStringList{"move song.mp3 Song.mp3"} << false
            << QStringList{"Song.mp3=1"};
        // A folder moved to a new name is taken back from that name, not looked for inside it.
        QTest::newRow("move folder") << QStringList{"d/x=1"} << QStringList{"move d e"} << false
                                     << QStringList{"e/", "e/x=1"};
        QTest::newRow("copy folder") << QStringList{"d/d/x=1"} << QStringList{"copy d e"} << false
                                     << QStringList{"d/", "d/d/", "d/d/x=1", "e/", "e/d/", "e/d/x=1"};
        QTest::newRow("folders then move")
            << QStringList{"a=1"} << QStringList{"mkdir x", "mkdir x/y", "move a x/y/a"} << false
            << QStringList{"x/", "x/y/", "x/y/a=1"};
        QTest::newRow("remove folder")
            << QStringList{"d/", "e/"} << QStringList{"rmdir d"} << false << QStringList{"e/"};
        QTest::newRow("inert") << QStringList{"a=1"} << QStringList{"inert a"} << false << QStringList{"a=1"};
    }

    void applyUndoRedo()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, actions);
        QFETCH(bool, keepsContents);
        QFETCH(QStringList, applied);
        Disk disk;
        disk.make(before);
        const QStringList original = disk.entries();
        FileSystemOperation operation;
        operation.setKeepsContents(keepsContents);
        addActions(operation, disk, actions);

        QCOMPARE(run([&] { operation.apply(); }), Codes());
        QCOMPARE(disk.entries(), applied);
        QCOMPARE(run([&] { operation.undo(); }), Codes());
        QCOMPARE(disk.entries(), original);
        QCOMPARE(run([&] { operation.redo(); }), Codes());
        QCOMPARE(disk.entries(), applied);
        QCOMPARE(run([&] { operation.undo(); }), Codes());
        QCOMPARE(disk.entries(), original);
    }

    // A failing action is reported, neutralised for good and the others still run; the
    // summary error comes last.
    void failurePartWay()
    {
        Disk disk;
        disk.make({"a=1", "b=2", "c=3", "y=taken"});
        FileSystemOperation operation;
        addActions(operation, disk, {"move a x", "move b y", "move c z"});

        const Codes applied = run([&] { operation.apply(); });
        QCOMPARE(applied.size(), 2);
        QCOMPARE(applied.last(), quint32(FsApplyFailedTextId));
        QCOMPARE(kinds(operation),
                 (QList<int>{FileSystemAction::MoveAction, FileSystemAction::NoAction,
                             FileSystemAction::MoveAction}));
        QCOMPARE(disk.entries(), (QStringList{"b=2", "x=1", "y=taken", "z=3"}));

        QCOMPARE(run([&] { operation.undo(); }), Codes());
        QCOMPARE(disk.entries(), (QStringList{"a=1", "b=2", "c=3", "y=taken"}));
        QCOMPARE(run([&] { operation.redo(); }), Codes());
        QCOMPARE(disk.entries(), (QStringList{"b=2", "x=1", "y=taken", "z=3"}));
    }

    // The report of an undo of a half-failed move leads with what the undo did, not with the
    // last step it logged (the removal of a created folder), and counts only the changes that
    // were made.
    void undoReportSaysWhatItDid()
    {
        HeadlessMainWindow window;
        window.answer = QMessageBox::Yes;
        OperationQueue &queue = *window.operationQueue();
        Disk disk;
        disk.make({"a=1", "b=2", "y=taken"});
        auto *operation = new FileSystemOperation;
        addActions(*operation, disk, {"mkdir x", "move a x/a", "move b y"});
        queue.apply(operation);
        QCOMPARE(disk.entries(), (QStringList{"b=2", "x/", "x/a=1", "y=taken"}));
        QCOMPARE(window.shownMessages.size(), 1);
        QCOMPARE(window.shownMessages.last().last().code, quint32(FsApplyFailedTextId));

        queue.undo();
        QCOMPARE(disk.entries(), (QStringList{"a=1", "b=2", "y=taken"}));
        // Shown for the step skipped; the headline is the newest message of the levels shown.
        QCOMPARE(window.shownMessages.size(), 2);
        const QList<LogMessage> shown = window.shownMessages.last();
        QVERIFY(std::any_of(shown.cbegin(), shown.cend(),
                            [](const LogMessage &m) { return m.code == FsStepSkippedTextId; }));
        QCOMPARE(shown.last().code, quint32(FsUndoneTextId));
        QCOMPARE(shown.last().arguments, (QVariantList{qlonglong(2), qlonglong(2)}));
        QCOMPARE(shown.last().text(), QStringLiteral("Took back 2 of 2 changes of files and folders"));
    }

    // The checks of each kind, and the undo that would replace what is there now: it fails
    // and leaves both the new entry and what it would have restored.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("keepsContents");
        QTest::addColumn<Codes>("applyErrors");
        QTest::addColumn<QStringList>("meanwhile"); // made between apply and undo
        QTest::addColumn<Codes>("undoErrors");
        QTest::addColumn<QStringList>("after");
        // Whether the refused undo stays to be made again: the user can clear what is in the
        // way; what it would act on is gone or was never the program's to change otherwise.
        QTest::addColumn<bool>("undoStays");

        QTest::newRow("folder without parent") << QStringList{"a/"} << QStringList{"mkdir a/b/c"} << false
                                               << Codes{FsCreateFolderNoParentTextId, FsApplyFailedTextId}
                                               << QStringList{} << Codes{} << QStringList{"a/"} << false;
        QTest::newRow("existing folder") << QStringList{"a/"} << QStringList{"mkdir a"} << false
                                         << Codes{FsCreateFolderExistsTextId, FsApplyFailedTextId}
                                         << QStringList{} << Codes{} << QStringList{"a/"} << false;
        QTest::newRow("created folder filled since")
            << QStringList{} << QStringList{"mkdir a"} << false << Codes{} << QStringList{"a/x=mine"}
            << Codes{FsUndoCreateFolderNotEmptyTextId, FsUndoFailedTextId} << QStringList{"a/", "a/x=mine"}
            << false;
        QTest::newRow("removed file not kept")
            << QStringList{"a=1"} << QStringList{"remove a"} << false << Codes{} << QStringList{}
            << Codes{FsUndoRemoveFileNoBytesTextId, FsUndoFailedTextId} << QStringList{} << false;
        QTest::newRow("removed file, path taken since")
            << QStringList{"a=old"} << QStringList{"remove a"} << true << Codes{} << QStringList{"a=new"}
            << Codes{FsUndoRemoveFileExistsTextId, FsUndoFailedTextId} << QStringList{"a=new"} << true;
        QTest::newRow("moved file, old path taken since")
            << QStringList{"a=old"} << QStringList{"move a b"} << false << Codes{} << QStringList{"a=new"}
            << Codes{FsUndoMoveSourceExistsTextId, FsUndoFailedTextId} << QStringList{"a=new", "b=old"}
            << true;
        QTest::newRow("moved file, old path a folder since")
            << QStringList{"a=old"} << QStringList{"move a b"} << false << Codes{} << QStringList{"a/"}
            << Codes{FsUndoMoveSourceExistsTextId, FsUndoFailedTextId} << QStringList{"a/", "b=old"} << true;
        QTest::newRow("write over a file") << QStringList{"a=old"} << QStringList{"write a=new"} << true
                                           << Codes{FsWriteExistsTextId, FsApplyFailedTextId} << QStringList{}
                                           << Codes{} << QStringList{"a=old"} << false;
        QTest::newRow("copy over a file") << QStringList{"a=1", "b=2"} << QStringList{"copy a b"} << false
                                          << Codes{TreeCopyDestinationExistsTextId, FsApplyFailedTextId}
                                          << QStringList{} << Codes{} << QStringList{"a=1", "b=2"} << false;
        QTest::newRow("copy whose original is gone")
            << QStringList{"a=1"} << QStringList{"copy a b"} << false << Codes{} << QStringList{"-a"}
            << Codes{FsUndoCopySourceMissingTextId, FsUndoFailedTextId} << QStringList{"b=1"} << false;
        // Another program's work on a copy or a written file since: undo leaves it and names it.
        QTest::newRow("copy edited since")
            << QStringList{"a=1"} << QStringList{"copy a b"} << false << Codes{} << QStringList{"b=edited"}
            << Codes{FsUndoCopyChangedTextId, FsUndoFailedTextId} << QStringList{"a=1", "b=edited"} << false;
        QTest::newRow("copy's time set back since")
            << QStringList{"a=1"} << QStringList{"copy a b"} << false << Codes{} << QStringList{"~b"}
            << Codes{FsUndoCopyChangedTextId, FsUndoFailedTextId} << QStringList{"a=1", "b=1"} << false;
        QTest::newRow("written file edited since")
            << QStringList{} << QStringList{"write a=new"} << true << Codes{} << QStringList{"a=newer"}
            << Codes{FsUndoWriteChangedTextId, FsUndoFailedTextId} << QStringList{"a=newer"} << false;
        QTest::newRow("remove missing file") << QStringList{} << QStringList{"remove a"} << true
                                             << Codes{FsRemoveFileMissingTextId, FsApplyFailedTextId}
                                             << QStringList{} << Codes{} << QStringList{} << false;
        QTest::newRow("remove a folder as a file")
            << QStringList{"d/x=1"} << QStringList{"remove d"} << false
            << Codes{FsRemoveFileIsFolderTextId, FsApplyFailedTextId} << QStringList{} << Codes{}
            << QStringList{"d/", "d/x=1"} << false;
        QTest::newRow("remove full folder")
            << QStringList{"d/x=1"} << QStringList{"rmdir d"} << false
            << Codes{FsRemoveFolderNotEmptyTextId, FsApplyFailedTextId} << QStringList{} << Codes{}
            << QStringList{"d/", "d/x=1"} << false;
        QTest::newRow("removed folder made again since")
            << QStringList{"d/"} << QStringList{"rmdir d"} << false << Codes{} << QStringList{"d/"}
            << Codes{FsUndoRemoveFolderExistsTextId, FsUndoFailedTextId} << QStringList{"d/"} << false;
        QTest::newRow("empty paths") << QStringList{}
                                     << QStringList{"move", "copy", "mkdir", "rmdir", "remove"} << false
                                     << Codes{FsMoveNoPathTextId,         FsCopyNoPathTextId,
                                              FsCreateFolderNoPathTextId, FsRemoveFolderNoPathTextId,
                                              FsRemoveFileNoPathTextId,   FsApplyFailedTextId}
                                     << QStringList{} << Codes{} << QStringList{} << false;
    }

    void refusals()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, actions);
        QFETCH(bool, keepsContents);
        QFETCH(Codes, applyErrors);
        QFETCH(QStringList, meanwhile);
        QFETCH(Codes, undoErrors);
        QFETCH(QStringList, after);
        QFETCH(bool, undoStays);
        Disk disk;
        disk.make(before);
        FileSystemOperation operation;
        operation.setKeepsContents(keepsContents);
        for (const QString &action : actions) {
            // A verb alone stands for an action with empty paths.
            if (!action.contains(QLatin1Char(' '))) {
                if (action == QLatin1String("move"))
                    operation.addMoveFile(QString(), disk.path("x"));
                else if (action == QLatin1String("copy"))
                    operation.addCopyFile(disk.path("x"), QString());
                else if (action == QLatin1String("mkdir"))
                    operation.addCreateFolder(QString());
                else if (action == QLatin1String("rmdir"))
                    operation.addRemoveFolder(QString());
                else
                    operation.addRemoveFile(QString());
            } else {
                addActions(operation, disk, {action});
            }
        }

        QCOMPARE(run([&] { operation.apply(); }), applyErrors);
        for (const QString &change : meanwhile) {
            if (change.startsWith(QLatin1Char('-'))) {
                QVERIFY(QFile::remove(disk.path(change.mid(1))));
            } else if (change.startsWith(QLatin1Char('~'))) {
                QFile file(disk.path(change.mid(1)));
                QVERIFY(file.open(QIODevice::ReadWrite));
                QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                         QFileDevice::FileModificationTime));
            } else {
                disk.make({change});
            }
        }
        QCOMPARE(run([&] { operation.undo(); }), undoErrors);
        QCOMPARE(disk.entries(), after);
        QCOMPARE(!operation.unreached().isEmpty(), undoStays);
        QCOMPARE(operation.isEmpty(), !undoStays);
    }

    // Written bytes that were not kept cannot be written again; kept ones can.
    void redoOfWrittenFile()
    {
        Disk disk;
        FileSystemOperation operation;
        addActions(operation, disk, {"write a=bytes"});
        QCOMPARE(run([&] { operation.apply(); }), Codes());
        QCOMPARE(run([&] { operation.undo(); }), Codes());
        QCOMPARE(run([&] { operation.redo(); }), (Codes{FsWriteNoBytesTextId, FsApplyFailedTextId}));
        QCOMPARE(disk.entries(), QStringList());
    }

    // A link planted where a file is written or restored is never followed.
    void plantedLinkIsNotFollowed()
    {
        Disk disk;
        disk.make({"a=audio"});
        FileSystemOperation operation;
        operation.setKeepsContents(true);
        addActions(operation, disk, {"remove a"});
        QCOMPARE(run([&] { operation.apply(); }), Codes());
        QVERIFY(QFile::link(disk.path("victim"), disk.path("a")));
        QCOMPARE(run([&] { operation.undo(); }), (Codes{FsUndoRemoveFileExistsTextId, FsUndoFailedTextId}));
        QCOMPARE(disk.entries(), QStringList{"a->victim"});
    }

    // Undo and redo go ahead only after a Yes; a No changes nothing and keeps the operation
    // where it was. The question names the description, or a general one when it is empty.
    void confirmations_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("undoQuestion");
        QTest::addColumn<QString>("redoQuestion");
        QTest::newRow("described")
            << QStringLiteral("rename 1 file")
            << QStringLiteral("Rename 1 file changes files and folders on disk. Take it back?")
            << QStringLiteral("Rename 1 file changes files and folders on disk. Make it again?");
        QTest::newRow("no description")
            << QString()
            << QStringLiteral(
                   "The last change of files and folders changes files and folders on disk. Take it back?")
            << QStringLiteral(
                   "The change of files and folders changes files and folders on disk. Make it again?");
    }

    void confirmations()
    {
        QFETCH(QString, description);
        QFETCH(QString, undoQuestion);
        QFETCH(QString, redoQuestion);
        HeadlessMainWindow window;
        OperationQueue &queue = *window.operationQueue();
        Disk disk;
        disk.make({"a=1"});
        auto *operation = new FileSystemOperation;
        operation->setDescription(description);
        addActions(*operation, disk, {"move a b"});
        queue.apply(operation);
        QCOMPARE(disk.entries(), QStringList{"b=1"});

        window.answer = QMessageBox::No;
        queue.undo();
        QCOMPARE(window.questions, QStringList{undoQuestion});
        QCOMPARE(disk.entries(), QStringList{"b=1"});
        QCOMPARE(queue.undoOperation(), operation);

        window.answer = QMessageBox::Yes;
        queue.undo();
        QCOMPARE(disk.entries(), QStringList{"a=1"});
        QCOMPARE(queue.redoOperation(), operation);

        window.answer = QMessageBox::No;
        queue.redo();
        QCOMPARE(window.questions.last(), redoQuestion);
        QCOMPARE(disk.entries(), QStringList{"a=1"});
        QCOMPARE(queue.redoOperation(), operation);
        window.answer = QMessageBox::Yes;
        queue.redo();
        QCOMPARE(disk.entries(), QStringList{"b=1"});
        QVERIFY(window.shownMessages.isEmpty());
    }

    // A rename whose second move fails: the table keeps that file at its old path and shows
    // the others at their new ones; undo and redo keep following the disk when their moves
    // fail, and a move that failed in them stays to be made.
    void renameFollowsTheDisk()
    {
        AudioFileFactory factory;
        HeadlessMainWindow window;
        window.answer = QMessageBox::Yes;
        OperationQueue &queue = *window.operationQueue();
        QList<AudioFile *> files;
        for (const char *name : {"a.mp3", "b.mp3", "c.mp3"})
            files.append(factory.create(QString::fromLatin1(name), {}));
        auto *insert = new ModelInsertOperation(AudioFileSelection(window.model()));
        insert->files = files;
        queue.apply(insert);
        const QString folder = factory.folder() + QLatin1Char('/');
        const auto occupy = [&](const QString &name) {
            QFile file(folder + name);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        };
        // Every file the table holds, by name, and whether it is where the table says.
        const auto table = [&] {
            QStringList names;
            for (AudioFile *file : window.store()->loadedFiles())
                names.append(QFileInfo(file->filePath()).fileName()
                             + (QFile::exists(file->filePath()) ? QString() : QStringLiteral(" (missing)")));
            names.sort();
            return names;
        };

        auto *rename = new MoveFilesOperation(AudioFileSelection(window.model()));
        rename->setDescription(QStringLiteral("rename 3 files"));
        for (AudioFile *file : std::as_const(files)) {
            const QString name = QFileInfo(file->filePath()).fileName();
            rename->addMove(file, new AudioFile(folder + name.at(0).toUpper() + name.mid(1)));
        }
        occupy(QStringLiteral("B.mp3"));
        const qsizetype shownBefore = window.shownMessages.size();
        queue.apply(rename);
        QCOMPARE(table(), (QStringList{"A.mp3", "C.mp3", "b.mp3"}));
        QCOMPARE(window.shownMessages.size() - shownBefore, 1);

        // The step that failed is not made again, and undo says so for its file.
        queue.undo();
        QCOMPARE(table(), (QStringList{"a.mp3", "b.mp3", "c.mp3"}));
        QCOMPARE(window.shownMessages.size() - shownBefore, 2);
        const QList<LogMessage> &shown = window.shownMessages.last();
        QVERIFY(std::any_of(shown.cbegin(), shown.cend(), [&folder](const LogMessage &message) {
            return message.code == FsStepSkippedTextId && message.level == Warning
                && message.arguments == QVariantList{QDir::toNativeSeparators(folder + "b.mp3")};
        }));
        // The report leads with what the undo did, of the changes that were made.
        QCOMPARE(shown.last().code, quint32(FsUndoneTextId));
        QCOMPARE(shown.last().arguments, (QVariantList{qlonglong(2), qlonglong(2)}));

        // A step that fails in a redo (or an undo) stays to be made again, alone: nothing
        // moves that made nothing.
        occupy(QStringLiteral("C.mp3"));
        queue.redo();
        QCOMPARE(table(), (QStringList{"A.mp3", "b.mp3", "c.mp3"}));
        QCOMPARE(queue.redoStack().size(), 1);
        QCOMPARE(static_cast<MoveFilesOperation *>(queue.redoOperation())->fileSystemOperation()->fileCount(),
                 1);

        occupy(QStringLiteral("a.mp3"));
        const Operation *madeA = queue.undoOperation();
        queue.undo();
        QCOMPARE(table(), (QStringList{"A.mp3", "b.mp3", "c.mp3"}));
        QCOMPARE(queue.redoStack().size(), 1);
        QVERIFY(queue.undoOperation() != madeA);
        QCOMPARE(static_cast<MoveFilesOperation *>(queue.undoOperation())->fileSystemOperation()->fileCount(),
                 1);
        // Every walk that passes failed steps shows why it did nothing for their files.
        queue.redo();
        QCOMPARE(table(), (QStringList{"A.mp3", "b.mp3", "c.mp3"}));
        QCOMPARE(window.shownMessages.size() - shownBefore, 5);
    }

    void walkWithoutThread_data()
    {
        QTest::addColumn<QString>("step"); // the step for which no thread can be had
        QTest::newRow("apply") << "apply";
        QTest::newRow("undo") << "undo";
        QTest::newRow("redo") << "redo";
    }

    // A rename whose worker thread cannot be had (no descriptor for its own, as under a low
    // `ulimit -n`) is a failure, never a step made: the disk, the table and both stacks stay as
    // they were and the report says why. The same step made once a thread can be had does all
    // it was to do.
    void walkWithoutThread()
    {
        QFETCH(QString, step);
        AudioFileFactory factory;
        HeadlessMainWindow window;
        window.answer = QMessageBox::Yes;
        OperationQueue &queue = *window.operationQueue();
        const QString folder = factory.folder() + QLatin1Char('/');
        QList<AudioFile *> files;
        for (const char *name : {"a.mp3", "b.mp3"})
            files.append(factory.create(QString::fromLatin1(name), {}));
        auto *insert = new ModelInsertOperation(AudioFileSelection(window.model()));
        insert->files = files;
        queue.apply(insert);
        // A step on the redo stack, which a new operation that was never made must not take away.
        auto *folderMade = new FileSystemOperation;
        folderMade->addCreateFolder(folder + QStringLiteral("other"));
        queue.apply(folderMade);
        queue.undo();
        const QStringList named{"a.mp3", "b.mp3"};
        const QStringList renamed{"A.mp3", "B.mp3"};
        const auto table = [&] {
            QStringList names;
            for (const QString &path : tablePaths(window))
                names.append(path.mid(folder.size()));
            return names;
        };
        const auto onDisk = [&] { return QDir(folder).entryList({"*.mp3"}, QDir::Files, QDir::Name); };

        // Each time a new operation: one that was never made goes once the event loop runs.
        const auto makeRename = [&] {
            auto *rename = new MoveFilesOperation(AudioFileSelection(window.model()));
            rename->setDescription(QStringLiteral("rename 2 files"));
            for (AudioFile *file : std::as_const(files))
                rename->addMove(
                    file, new AudioFile(folder + file->fileName().at(0).toUpper() + file->fileName().mid(1)));
            return rename;
        };
        const std::function<void()> perform = step == u"apply"
            ? std::function<void()>([&] { queue.apply(makeRename()); })
            : step == u"undo" ? std::function<void()>([&] { queue.undo(); })
                              : std::function<void()>([&] { queue.redo(); });
        if (step != u"apply")
            queue.apply(makeRename());
        if (step == u"redo")
            queue.undo();
        const QStringList names = onDisk();
        QCOMPARE(table(), names);
        const auto description = [](const QVector<Operation *> &stack) {
            return stack.isEmpty() ? QString() : stack.last()->description();
        };
        // The one undone or redone may be replaced by a copy of its own, which is as it was.
        const QVector<Operation *> undoStack = queue.undoStack();
        const QVector<Operation *> redoStack = queue.redoStack();
        const QString undoDescription = description(undoStack);
        const QString redoDescription = description(redoStack);
        const qsizetype shown = window.shownMessages.size();
        {
            const DescriptorLimit limit;
            QVERIFY(limit.isSet());
            perform();
        }
        QCOMPARE(onDisk(), names);
        QCOMPARE(table(), names);
        QCOMPARE(queue.undoStack().size(), undoStack.size());
        QCOMPARE(queue.redoStack().size(), redoStack.size());
        QCOMPARE(description(queue.undoStack()), undoDescription);
        QCOMPARE(description(queue.redoStack()), redoDescription);
        QCOMPARE(queue.undoStack().mid(0, undoStack.size() - 1), undoStack.mid(0, undoStack.size() - 1));
        QCOMPARE(queue.redoStack().mid(0, redoStack.size() - 1), redoStack.mid(0, redoStack.size() - 1));
        QCOMPARE(window.shownMessages.size(), shown + 1);
        const QList<LogMessage> &report = window.shownMessages.last();
        QVERIFY(std::any_of(report.cbegin(), report.cend(), [](const LogMessage &message) {
            return message.code == ProgressThreadNotStartedTextId && message.level == Error
                && message.arguments == QVariantList{qt_error_string(EMFILE)};
        }));

        // With a thread to be had, the step does what it was to do.
        perform();
        QCOMPARE(onDisk(), step == u"undo" ? named : renamed);
        QCOMPARE(table(), onDisk());
        QCOMPARE(window.shownMessages.size(), shown + 1);
        if (step == u"apply") {
            QCOMPARE(queue.undoOperation()->description(), QStringLiteral("rename 2 files"));
            QVERIFY(queue.redoStack().isEmpty());
        }
    }

    void renameKeepsDiskState_data()
    {
        QTest::addColumn<bool>("changedBefore");
        QTest::newRow("unchanged") << false;
        QTest::newRow("changed by someone else before") << true;
    }

    // A file the program renames is still the one its tags were read from, so that a save
    // writes it at its new name, and at its old one after an undo; one that someone else
    // changed before stays changed under either name.
    void renameKeepsDiskState()
    {
        QFETCH(bool, changedBefore);
        AudioFileFactory factory;
        HeadlessMainWindow window;
        OperationQueue &queue = *window.operationQueue();
        AudioFile *file = factory.create(QStringLiteral("a.mp3"), {});
        file->noteDiskState();
        auto *insert = new ModelInsertOperation(AudioFileSelection(window.model()));
        insert->files = {file};
        queue.apply(insert);
        if (changedBefore) {
            QFile bytes(file->filePath());
            QVERIFY(bytes.open(QIODevice::Append));
            bytes.write("more");
        }

        auto *rename = new MoveFilesOperation(AudioFileSelection(window.model()));
        auto *renamed = new AudioFile(factory.folder() + QStringLiteral("/b.mp3"));
        rename->addMove(file, renamed);
        queue.apply(rename);
        QVERIFY(QFile::exists(renamed->filePath()));
        QVERIFY(renamed->diskState().has_value());
        QCOMPARE(renamed->changedOnDisk(), changedBefore);
        queue.undo();
        QVERIFY(QFile::exists(file->filePath()));
        QCOMPARE(file->changedOnDisk(), changedBefore);
    }

    void undoneEditAcrossMove_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("rename") << "renamed.mp3";
        QTest::newRow("move to a new folder") << "moved/a.mp3";
    }

    // A file renamed or moved, edited, saved and the edit undone: the row that undoing the move
    // brings back holds the file as the disk has it, with the value undone as a change to save,
    // and so does the row a redo brings back; a save writes the value the table shows.
    void undoneEditAcrossMove()
    {
        QFETCH(QString, target);
        AudioFileFactory factory;
        HeadlessMainWindow window;
        window.answer = QMessageBox::Yes;
        OperationQueue &queue = *window.operationQueue();
        const QString path = factory.copyFixture(QStringLiteral("a.mp3"));
        addAudioFiles({path}, QString());
        QCOMPARE(tablePaths(window), QStringList{path});
        AudioFile *file = *window.store()->loadedFiles().cbegin();
        const auto albumArtist = [](const AudioFile *f) {
            return f->combinedTag() ? f->combinedTag()->itemText(TagItemType::AlbumArtist) : QString();
        };
        const auto modified = [&window](AudioFile *f) {
            return window.modifiedSelectionTracker()->modifiedSelection().dataTypesByFile().value(f).contains(
                ModelDataType(TagItemType::AlbumArtist));
        };

        const QString moved = factory.folder() + QLatin1Char('/') + target;
        auto *move = new MoveFilesOperation(AudioFileSelection(window.model()));
        if (parentPath(moved) != factory.folder())
            move->fileSystemOperation()->addCreateFolder(parentPath(moved));
        AudioFile *renamed = NamingTargets::cloneAt(file, moved);
        move->addMove(file, renamed);
        queue.apply(move);
        QCOMPARE(tablePaths(window), QStringList{moved});
        auto *edit = new ModelUpdateOperation(AudioFileSelection(window.model()));
        QVERIFY(edit->workingTag(renamed)->setItemValue(TagItemType::AlbumArtist, QStringLiteral("UX1"))
                >= 0);
        queue.apply(edit);
        QVERIFY(saveAudioFiles({renamed}, false));
        QCOMPARE(albumArtistOnDisk(moved), QStringLiteral("UX1"));

        queue.undo();
        QVERIFY(modified(renamed));
        queue.undo();
        QCOMPARE(tablePaths(window), QStringList{path});
        QCOMPARE(albumArtist(file), QString());
        QVERIFY(modified(file));
        QCOMPARE(albumArtistOnDisk(path), QStringLiteral("UX1"));

        queue.redo();
        QCOMPARE(tablePaths(window), QStringList{moved});
        QCOMPARE(albumArtist(renamed), QString());
        QVERIFY(modified(renamed));
        queue.redo();
        QCOMPARE(albumArtist(renamed), QStringLiteral("UX1"));
        QVERIFY(!modified(renamed));

        // Back again, the save writes what the table shows; redone, the edit is a change again.
        queue.undo();
        queue.undo();
        QVERIFY(saveAudioFiles({file}, false));
        QCOMPARE(albumArtistOnDisk(path), QString());
        QVERIFY(!modified(file));
        queue.redo();
        QVERIFY(!modified(renamed));
        queue.redo();
        QVERIFY(modified(renamed));
        QVERIFY(window.shownMessages.isEmpty());
    }

    void undoFailingPartWay_data()
    {
        QTest::addColumn<int>("room"); // files the full disk takes back
        QTest::newRow("room for none") << 0;
        QTest::newRow("room for two") << 2;
    }

    // Files moved off a disk that then fills: the undo takes back what fits and says why the
    // rest stays; the table lists every file where it is, the rest (with the folder it is in)
    // stays to be undone, and a redo makes again only what was taken back. With room again, the
    // rest goes back too.
    void undoFailingPartWay()
    {
        QFETCH(int, room);
        AudioFileFactory factory;
        const QString disk = factory.folder() + QStringLiteral("/disk");
        const auto tmpfs = TestMount::tmpfs(disk, QStringLiteral("1m"));
        if (!tmpfs->mounted())
            MELO_SKIP_TOOL(QStringLiteral("cannot mount a small tmpfs to fill up: %1").arg(tmpfs->reason()));
        HeadlessMainWindow window;
        window.answer = QMessageBox::Yes;
        OperationQueue &queue = *window.operationQueue();
        constexpr int Count = 5;
        QStringList paths;
        for (int i = 0; i < Count; ++i)
            paths.append(factory.copyFixture(QStringLiteral("disk/%1.mp3").arg(i)));
        addAudioFiles(paths, QString());
        QCOMPARE(tablePaths(window), paths);

        const QString other = factory.folder() + QStringLiteral("/other");
        auto *move = new MoveFilesOperation(AudioFileSelection(window.model()));
        move->fileSystemOperation()->addCreateFolder(other);
        QList<AudioFile *> files = window.store()->loadedFiles().values();
        std::sort(files.begin(), files.end(),
                  [](const AudioFile *a, const AudioFile *b) { return a->filePath() < b->filePath(); });
        for (AudioFile *file : std::as_const(files))
            move->addMove(file, NamingTargets::cloneAt(file, other + QLatin1Char('/') + file->fileName()));
        queue.apply(move);
        QCOMPARE(filesIn(other).size(), Count);
        QVERIFY(filesIn(disk).isEmpty());

        // Full, but for room for `room` files.
        const QString filler = disk + QStringLiteral("/filler");
        QVERIFY(fillUpLeavingRoomFor(filler, room, QFileInfo(filesIn(other).first()).size()));

        window.shownMessages.clear();
        queue.undo();
        QCOMPARE(filesIn(disk).size(), room);
        QCOMPARE(filesIn(other).size(), Count - room);
        QCOMPARE(tablePaths(window), (QStringList(filesIn(disk)) << filesIn(other)));
        QCOMPARE(window.shownMessages.size(), 1);
        QVERIFY(!shownAny(window, FsStepSkippedTextId));
        // The report ends with how many files were taken back, and where the rest still is.
        const LogMessage last = window.shownMessages.first().last();
        QCOMPARE(last.code, quint32(FsUndoPartTextId));
        QCOMPARE(last.level, Error);
        QCOMPARE(
            last.text(),
            QStringLiteral("%1 of %2 files taken back; %3 not, still in %4, where Undo can take them back")
                .arg(room)
                .arg(Count)
                .arg(Count - room)
                .arg(QDir::toNativeSeparators(other)));
        // What was not taken back is the next to undo, with its folder; what was, the next to redo.
        auto *rest = qobject_cast<MoveFilesOperation *>(queue.undoOperation());
        QVERIFY(rest);
        QCOMPARE(rest->fileSystemOperation()->fileCount(), Count - room);
        QCOMPARE(rest->fileSystemOperation()->actions().first().kind,
                 int(FileSystemAction::CreateFolderAction));
        QCOMPARE(queue.undoStack().size(), 2);
        auto *back = qobject_cast<MoveFilesOperation *>(queue.redoOperation());
        QCOMPARE(back != nullptr, room > 0);
        if (back) {
            QCOMPARE(back->fileSystemOperation()->fileCount(), room);
            queue.redo();
            QCOMPARE(filesIn(other).size(), Count);
            QCOMPARE(tablePaths(window), filesIn(other));
            QVERIFY(!queue.redoOperation());
            QCOMPARE(queue.undoStack().size(), 3);
        }

        QVERIFY(QFile::remove(filler));
        while (queue.undoStack().size() > 1)
            queue.undo();
        QCOMPARE(filesIn(disk), paths);
        QVERIFY(!QFileInfo::exists(other));
        QCOMPARE(tablePaths(window), paths);
        QVERIFY(!shownAny(window, FsStepSkippedTextId));
    }
};

QTEST_MAIN(TestFileSystemOperation)
#include "tst_filesystemoperation.moc"
