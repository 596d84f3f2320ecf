#pragma once

#include "app/dialogs/textprocessingdialog.h"
#include "libgui/actions/actiontree.h"

class QMenu;

// The insert, overwrite and remove texts are the text processing dialog's titles.
enum ToolsActionsTextId : quint32 {
    ToolsTitleTextId = 1944623583u,
    TaggersGroupTextId = 2065010792u,
    TextGroupTextId = 1047471051u,
    FilesGroupTextId = 726104357u,
    FileTagActionTextId = 1833076191u,
    FileTagWhatsThisTextId = 3849815903u,
    CapitalizeActionTextId = 1295570324u,
    CapitalizeWhatsThisTextId = 1179197479u,
    AddTextWhatsThisTextId = 4011672956u,
    OverwriteTextWhatsThisTextId = 3269767320u,
    RemoveTextWhatsThisTextId = 1385342440u,
    MoveToFolderActionTextId = 1630462648u,
    CopyToFolderActionTextId = 3543043668u,
    RenameActionTextId = 690976285u,
    RenameWhatsThisTextId = 2095163517u,
    ToFolderWhatsThisTextId = 3713094200u, // [action, action, what the file list shows afterwards]
    ToFolderMovingTextId = 3121334915u,
    ToFolderMovedListTextId = 1825531769u,
    ToFolderCopyingTextId = 781022047u,
    ToFolderCopiedListTextId = 2267769213u,
    TitleCaseTextId = 4075873297u,
    LowerCaseTextId = 2546269716u,
    FirstLetterUpperTextId = 1184646555u,
    EachWordUpperTextId = 3908769575u,
    UpperCaseTextId = 3784888907u,
    TooManyFilesForFileTaggerTextId = 3514562145u,
    DatabaseTaggerActionTextId = 3129598908u, // shared with the database tagger wizard
    DatabaseTaggerWhatsThisTextId = 2891948943u,
};

// The tool commands: the file-name tagger, capitalisation, inserting, overwriting and
// removing text, moving and copying to a folder, and renaming. Their actions exist once per
// process; the enabled states follow the main window's selection.
class ToolsActions : public ActionTree
{
    Q_OBJECT
public:
    // The file-name tagger takes at most this many files at once.
    static constexpr int MaxFileTaggerFiles = 500;

    explicit ToolsActions(QObject *parent = nullptr);

    void updateActions() override;

    static QAction *autoTagAction();
    static QAction *onlineTagAction();
    static QAction *fileTagAction();
    static QAction *capitalizeAction();
    static QAction *insertTextAction();
    static QAction *overwriteTextAction();
    static QAction *removeTextAction();
    static QAction *moveToFolderAction();
    static QAction *copyToFolderAction();
    static QAction *renameAction();

    // mode 0 insert, 1 overwrite, 2 remove.
    static void showTextProcessingDialog(int mode);

public Q_SLOTS:
    void onAutoTagger();
    void onDatabaseTagger();
    void onFilenameTagger();
    // Re-cases the selected text values in the style of the capitalize menu's entry that sent it.
    void onCapitalize();
    void onInsertText();
    void onOverwriteText();
    void onRemoveText();
    void onMoveToFolder();
    void onCopyToFolder();
    void onRename();

private:
    void createCapitalizeMenu(const QString &text, int style);
};
