#pragma once

#include <QList>
#include <QString>

#include "libgui/actions/actiontree.h"

class AudioFile;

// The file commands: adding files and folders to the list, saving, the automatic tagger,
// moving or copying files into a music library, removing files from the list, showing a
// file in the file manager or playing it, and the files' properties. The
// actions are process-wide and outlive the tree.
class FileActions : public ActionTree
{
    Q_OBJECT
public:
    explicit FileActions(QObject *parent);

    void updateActions() override;

    static QAction *addFileAction();
    static QAction *addFolderAction();
    static QAction *addSubfolderAction();
    static QAction *saveAction();
    static QAction *saveAllAction();
    static QAction *autoTagAction();
    static QAction *moveToLibraryAction();
    static QAction *copyToLibraryAction();
    static QAction *removeFileAction();
    static QAction *removeAllFilesAction();
    static QAction *openInFileManagerAction();
    static QAction *openInMusicPlayerAction();
    static QAction *propertiesAction();

    // Where the file and folder dialogs open; follows the user's last choice for the run.
    QString startFolder;

    // The files of the current selection, in table order.
    static QList<AudioFile *> selectedFiles();
    // Every loaded file, displayed or not, by path.
    static QList<AudioFile *> loadedFiles();
    // Removes the files from the list as one undo step.
    static void removeFiles(const QList<AudioFile *> &files);
    // The question before removing: how many files go and how many of them hold unsaved
    // changes that go with them.
    static QString removeQuestion(quint32 textId, const QList<AudioFile *> &files);

private Q_SLOTS:
    void onAddFile();
    void onAddFolder();
    void onAddSubfolder();
    void onSave();
    void onSaveAll();
    void onAutoTagger();
    void onMoveToLibrary();
    void onCopyToLibrary();
    void onRemove();
    void onRemoveAll();
    void onOpenInFileManager();
    void onOpenInMusicPlayer();
    void onShowProperties();

private:
    QString chooseFolder(const QString &caption);
    // Moves (or copies) the selected files into a music library through the wizard.
    void addSelectionToLibrary(bool move);
};
