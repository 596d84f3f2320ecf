/*
 * Builds the file commands as trees of shared actions, switches them on and off, and carries them
 * out. The static accessors own one action each; the constructor hangs them in six child trees and
 * connects them to the slots. updateActions() enables them from the window's selection and the
 * loaded files. The slots gather files through selectedFiles() or loadedFiles(), ask the user
 * where needed, and pass the work on to loading, saving, a dialog or an operation on the queue.
 * The file and folder dialogs share startFolder, so each opens where the last choice was made.
 */
#include "app/commands/fileactions.h"

#include <QCoreApplication>
#include <QDir>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

#include "app/commands/autotagger.h"
#include "app/commands/commandstextids.h"
#include "app/library/addtolibrarywizard.h"
#include "app/model/audiofileloading.h"
#include "app/model/audiofilemodeldata.h"
#include "app/model/iaudiofilemodel.h"
#include "app/operations/modelremoveoperation.h"
#include "app/operations/modifiedselectiontracker.h"
#include "app/operations/operationqueue.h"
#include "app/shell/appmainwindow.h"
#include "app/tageditors/fileinfodialog.h"
#include "libcore/text/counttext.h"
#include "libcore/io/paths.h"
#include "libcore/log/bufferedlogger.h"
#include "libcore/log/logger.h"
#include "libcore/platform/userfolders.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/filetype.h"

namespace {
// Capitalises a text that is complete as it stands. Texts with arguments go through textForId()
// instead, because the arguments have to be filled in before the first letter is settled.
QString text(quint32 id)
{
    return upperCaseFirst(textForId(id));
}

QAction *makeAction(const char *icon, quint32 textId, quint32 helpId, const QKeySequence &shortcut = {})
{
    return ActionTree::createAction(loadIcon(QLatin1String(icon)), text(textId), text(helpId), shortcut);
}

// Works on its own copy of the path: "C:\Music\" first becomes "C:/Music/" and then "C:/Music".
// chooseFolder() relies on a cancelled dialog's empty answer still being empty afterwards.
QString cleanPath(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return withoutTrailingSlash(path);
}

// The tree becomes a child of the given parent, which in the constructor is the caller's parent
// and not the FileActions object itself.
ActionTree *group(QObject *parent, quint32 titleId, bool inToolBar)
{
    auto *tree = new ActionTree(text(titleId), parent);
    tree->inToolBar = inToolBar;
    return tree;
}
} // namespace

QAction *FileActions::addFileAction()
{
    // The static local is built on the first call and every later call returns the same pointer,
    // so menus, tool bar and updateActions() all work on one object. The first call has to come
    // after the application object exists, since icons and actions need it. The other accessors
    // work the same way.
    static QAction *action = makeAction("addFile", AddFileTextId, AddFileHelpTextId, QKeySequence::Open);
    return action;
}

QAction *FileActions::addFolderAction()
{
    static QAction *action = makeAction("addFolder", AddFolderTextId, AddFolderHelpTextId,
                                        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    return action;
}

QAction *FileActions::addSubfolderAction()
{
    static QAction *action = makeAction("addSubfolder", AddSubfolderTextId, AddSubfolderHelpTextId);
    return action;
}

QAction *FileActions::saveAction()
{
    static QAction *action = makeAction("save", SaveGroupTextId, SaveHelpTextId, QKeySequence::Save);
    return action;
}

QAction *FileActions::saveAllAction()
{
    static QAction *action = makeAction("saveAll", SaveAllTextId, SaveAllHelpTextId);
    return action;
}

QAction *FileActions::autoTagAction()
{
    static QAction *action = makeAction("autoTag", AutoTagTextId, AutoTagHelpTextId);
    return action;
}

QAction *FileActions::moveToLibraryAction()
{
    static QAction *action = makeAction("moveToFolder", MoveToLibraryTextId, MoveToLibraryHelpTextId);
    return action;
}

QAction *FileActions::copyToLibraryAction()
{
    static QAction *action = makeAction("copyToFolder", CopyToLibraryTextId, CopyToLibraryHelpTextId);
    return action;
}

QAction *FileActions::removeFileAction()
{
    // Takes the platform's standard Close keys, usually Ctrl+W. A second enabled action with the
    // same keys in the same window would make the shortcut ambiguous, and neither would be
    // triggered.
    static QAction *action =
        makeAction("removeFile", RemoveFileTextId, RemoveFileHelpTextId, QKeySequence::Close);
    return action;
}

QAction *FileActions::removeAllFilesAction()
{
    static QAction *action = makeAction("removeAllFiles", RemoveAllFilesTextId, RemoveAllFilesHelpTextId);
    return action;
}

QAction *FileActions::openInFileManagerAction()
{
    static QAction *action = makeAction("open", OpenInFileManagerTextId, OpenInFileManagerHelpTextId);
    return action;
}

QAction *FileActions::openInMusicPlayerAction()
{
    static QAction *action = makeAction("play", OpenInMusicPlayerTextId, OpenInMusicPlayerHelpTextId);
    return action;
}

QAction *FileActions::propertiesAction()
{
    static QAction *action = makeAction("list", PropertiesTextId, PropertiesHelpTextId);
    return action;
}

FileActions::FileActions(QObject *parent)
    : ActionTree(text(FileActionsTitleTextId), parent),
      startFolder(defaultMusicFolder())
{
    // SLOT() turns the slot's name into a string that is matched at run time, so a renamed or
    // mistyped slot still compiles and its command then does nothing.
    ActionTree *add = group(parent, AddGroupTextId, true);
    add->addAction(addFileAction(), this, SLOT(onAddFile()));
    add->addAction(addFolderAction(), this, SLOT(onAddFolder()));
    add->addAction(addSubfolderAction(), this, SLOT(onAddSubfolder()));
    ActionTree *save = group(parent, SaveGroupTextId, true);
    save->addAction(saveAction(), this, SLOT(onSave()));
    save->addAction(saveAllAction(), this, SLOT(onSaveAll()));
    ActionTree *tag = group(parent, AutoTagGroupTextId, true);
    tag->addAction(autoTagAction(), this, SLOT(onAutoTagger()));
    tag->addAction(moveToLibraryAction(), this, SLOT(onMoveToLibrary()));
    tag->addAction(copyToLibraryAction(), this, SLOT(onCopyToLibrary()));
    ActionTree *remove = group(parent, RemoveGroupTextId, true);
    remove->addAction(removeFileAction(), this, SLOT(onRemove()));
    remove->addAction(removeAllFilesAction(), this, SLOT(onRemoveAll()));
    // This group and the properties group pass false and so set inToolBar off, unlike the four
    // before them.
    ActionTree *open = group(parent, OpenGroupTextId, false);
    open->addAction(openInFileManagerAction(), this, SLOT(onOpenInFileManager()));
    open->addAction(openInMusicPlayerAction(), this, SLOT(onOpenInMusicPlayer()));
    ActionTree *properties = group(parent, PropertiesTextId, false);
    properties->addAction(propertiesAction(), this, SLOT(onShowProperties()));
    childTrees = {add, save, tag, remove, open, properties};
    inToolBar = true;
}

// Three facts decide: whether anything is selected, whether any file is loaded, and whether the
// selection touches exactly one file. The adding actions are left alone, because they need no file
// to work on.
void FileActions::updateActions()
{
    AppMainWindow *window = AppMainWindow::instance();
    const bool selected = !window->selection()->isEmpty();
    const bool loaded = !window->model()->modelData()->loadedFiles().isEmpty();
    // Counts files, not cells: ten selected cells of one file give 1 and enable the two opening
    // commands, while one cell in each of two files gives 2 and disables them.
    const bool oneFile = window->selection()->dataTypesByFile().size() == 1;
    saveAction()->setEnabled(selected);
    saveAllAction()->setEnabled(loaded);
    autoTagAction()->setEnabled(selected);
    moveToLibraryAction()->setEnabled(selected);
    copyToLibraryAction()->setEnabled(selected);
    removeFileAction()->setEnabled(selected);
    removeAllFilesAction()->setEnabled(loaded);
    openInFileManagerAction()->setEnabled(oneFile);
    openInMusicPlayerAction()->setEnabled(oneFile);
    propertiesAction()->setEnabled(selected);
}

// Walks the table first to get its order, then adds what the table lacks. With A, B, C in the
// table and C, A and a hidden D selected, the result is A, C, D.
QList<AudioFile *> FileActions::selectedFiles()
{
    AppMainWindow *window = AppMainWindow::instance();
    const auto &byFile = window->selection()->dataTypesByFile();
    QList<AudioFile *> files;
    for (AudioFile *file : window->model()->audioFiles()) {
        if (byFile.contains(file))
            files.append(file);
    }
    // Files the table does not show (filtered out meanwhile) still count.
    for (auto it = byFile.cbegin(); it != byFile.cend(); ++it) {
        // Skips the files the first pass has already added, so that no file is listed twice.
        if (!files.contains(it.key()))
            files.append(it.key());
    }
    return files;
}

QList<AudioFile *> FileActions::loadedFiles()
{
    // A QSet has no dependable order, so the files are copied to a list and sorted by path;
    // otherwise the order could differ from run to run.
    const QSet<AudioFile *> loaded = AppMainWindow::instance()->model()->modelData()->loadedFiles();
    QList<AudioFile *> files(loaded.cbegin(), loaded.cend());
    std::sort(files.begin(), files.end(), audioFilePathLessThan);
    return files;
}

QString FileActions::chooseFolder(const QString &caption)
{
    const QString folder = cleanPath(QFileDialog::getExistingDirectory(
        AppMainWindow::instance(), caption, startFolder, QFileDialog::ShowDirsOnly));
    // An empty answer means the dialog was cancelled: startFolder keeps its value, and the callers
    // add nothing.
    if (!folder.isEmpty())
        startFolder = folder;
    return folder;
}

void FileActions::onAddFile()
{
    // The "*." in the pattern covers the first suffix and the separator supplies it for the
    // others: mp3 and flac give "(*.mp3 *.flac)".
    const QString filter =
        QStringLiteral("%1 (*.%2)")
            .arg(text(AudioFilesFilterTextId), FileType::allSuffixes().join(QStringLiteral(" *.")));
    QStringList paths =
        QFileDialog::getOpenFileNames(AppMainWindow::instance(), text(AddFileTextId), startFolder, filter);
    if (paths.isEmpty())
        return;
    // Iterates by reference, so the list itself is rewritten and both the start folder and the
    // loading below get the cleaned paths.
    for (QString &path : paths)
        path = cleanPath(path);
    startFolder = parentPath(paths.first());
    addAudioFiles(paths, QString());
}

// Differs from onAddSubfolder() only in the caption and the flag passed to addFolders().
void FileActions::onAddFolder()
{
    const QString folder = chooseFolder(text(AddFolderTextId));
    if (!folder.isEmpty())
        addFolders({folder}, false);
}

void FileActions::onAddSubfolder()
{
    const QString folder = chooseFolder(text(AddSubfolderTextId));
    if (!folder.isEmpty())
        addFolders({folder}, true);
}

void FileActions::onSave()
{
    saveAudioFiles(selectedFiles(), true);
}

void FileActions::onSaveAll()
{
    saveAudioFiles(loadedFiles(), true);
}

void FileActions::onAutoTagger()
{
    startAutoTagger();
}

void FileActions::onMoveToLibrary()
{
    addSelectionToLibrary(true);
}

void FileActions::onCopyToLibrary()
{
    addSelectionToLibrary(false);
}

void FileActions::addSelectionToLibrary(bool move)
{
    AddToLibraryWizard::execFor(move, AppMainWindow::instance());
}

void FileActions::onShowProperties()
{
    AppMainWindow *window = AppMainWindow::instance();
    window->setBusyCursor(true);
    // Lets the busy cursor appear before the dialog's constructor occupies the thread. Pending
    // events run here too, so the selection is read only afterwards.
    QCoreApplication::processEvents();
    FileInfoDialog dialog(*window->selection(), window);
    // Has to come before exec(), which returns only when the dialog is closed; the cursor would
    // otherwise stay busy all that time.
    window->setBusyCursor(false);
    dialog.exec();
}

// Puts the count into the question and adds a second line only if some of the files are modified.
// For 5 files, 2 of them modified, the first line carries 5 and the second 2.
QString FileActions::removeQuestion(quint32 textId, const QList<AudioFile *> &files)
{
    QString question = textForId(textId);
    argInPlace(question, QString::number(files.size()));
    // Follows the filling in of the count, so the letter raised is the first one of the finished
    // sentence.
    question = upperCaseFirst(question);
    // Removing a file from the list drops its unsaved changes: say so, and for how many.
    const AudioFileSelection modifiedCells =
        AppMainWindow::instance()->modifiedSelectionTracker()->modifiedSelection();
    // Refers into modifiedCells, which is a named local so that the map lasts through the loop
    // below.
    const auto &modified = modifiedCells.dataTypesByFile();
    qsizetype unsaved = 0;
    for (AudioFile *file : files) {
        if (modified.contains(file))
            ++unsaved;
    }
    if (unsaved > 0) {
        QString warning = textForCount(unsaved, RemoveUnsavedOneTextId, RemoveUnsavedTextId);
        argInPlace(warning, QString::number(unsaved));
        question += QLatin1Char('\n') + upperCaseFirst(warning);
    }
    return question;
}

void FileActions::onRemove()
{
    // Fetched once, before the question: the files counted in it are the very ones removed,
    // whatever happens to the selection while the question is open.
    const QList<AudioFile *> files = selectedFiles();
    AppMainWindow *window = AppMainWindow::instance();
    if (window->askQuestion(
            removeQuestion(countTextId(files.size(), RemoveFilesQuestionOneTextId, RemoveFilesQuestionTextId),
                           files),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes)
        removeFiles(files);
}

void FileActions::onRemoveAll()
{
    // Takes in files that a filter hides from the table, so the count asked about can be larger
    // than the number of visible rows.
    const QList<AudioFile *> files = loadedFiles();
    AppMainWindow *window = AppMainWindow::instance();
    if (window->askQuestion(removeQuestion(countTextId(files.size(), RemoveAllFilesQuestionOneTextId,
                                                       RemoveAllFilesQuestionTextId),
                                           files),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes)
        removeFiles(files);
}

void FileActions::removeFiles(const QList<AudioFile *> &files)
{
    AppMainWindow *window = AppMainWindow::instance();
    // Takes the current selection along with the files. The files and the description are set
    // before apply(), so the queue receives a finished operation, and it is not used here after
    // that.
    auto *operation = new ModelRemoveOperation(*window->selection());
    operation->files = files;
    QString description = textForId(RemoveFilesDescriptionTextId);
    argInPlace(description, AudioFile::filesCaption(files));
    operation->setDescription(description);
    window->operationQueue()->apply(operation);
    Logger::info(countTextId(files.size(), FilesRemovedOneTextId, FilesRemovedTextId), {int(files.size())});
}

namespace {

// No program took the path: the user is told, instead of a click that does nothing.
void reportNotOpened(quint32 textId, const QString &path)
{
    // Has to exist before the error is logged, because the messages it gathers are what
    // showLogMessages() displays.
    BufferedLogger logger;
    Logger::error(textId, {QDir::toNativeSeparators(path)});
    if (IAppMainWindow *window = IAppMainWindow::instance())
        window->showLogMessages(&logger);
}

} // namespace

void FileActions::onOpenInFileManager()
{
    const QList<AudioFile *> files = selectedFiles();
    // The action is enabled only for one file, yet the slot checks again, so a call with none or
    // several does nothing. The path is tried only after that check, and a message appears only if
    // the attempt fails.
    if (files.size() == 1 && !revealInFileManager(files.first()->filePath()))
        reportNotOpened(NoFileManagerTextId, files.first()->filePath());
}

void FileActions::onOpenInMusicPlayer()
{
    const QList<AudioFile *> files = selectedFiles();
    // fromLocalFile() escapes characters with a meaning in URLs. In "/music/Side #1.mp3" the "#"
    // would otherwise start a fragment and cut the file name short.
    if (files.size() == 1 && !QDesktopServices::openUrl(QUrl::fromLocalFile(files.first()->filePath())))
        reportNotOpened(NoMusicPlayerTextId, files.first()->filePath());
}
