#pragma once

#include <QHash>
#include <QList>

#include "app/model/modeldatatype.h"
#include "libgui/dialogs/commondialogpage.h"

class AddToLibraryWizard;
class AudioProof;
class AudioFile;
class ExtTreeWidget;
class QToolButton;
class QTreeWidgetItem;
struct DuplicateSet;

enum AddToLibraryDuplicateTextId : quint32 {
    PlannedFilesSectionTextId = 0xa3ed9482u,
    LibraryFilesSectionTextId = 0x17c4aaf1u,
    DuplicateNameColumnTextId = 0xedf2f233u,
    DuplicateStatusColumnTextId = 0xa1c205fau,
    DuplicatePageInfoTextId = 0x65e4684bu,
    // What becomes of a losing file, after the page's info, by the library's action.
    LoserStaysTextId = 0xa02d65ffu,
    LoserSetAsideTextId = 0xf811f3d9u, // [native duplicates folder]
    LoserTrashedTextId = 0xb19c2a9eu,  // [native duplicates folder]
    KeepFileButtonTextId = 0xd7773ab6u,
    DuplicateDiffersColumnTextId = 0x4f1c27d3u,
    DuplicateFolderColumnTextId = 0x8a95e06bu,
    AudioDiffersTextId = 0x5ebd1728u,
    GoesToTrashTipTextId = 0xc6506e6bu,
};

// The duplicates of a plan, group by group, with the values that matter for choosing, the
// fields in which each file differs from the others of its set and the folder it is in; the
// user can make any file its set's kept file, directly in the plan.
class AddToLibraryDuplicatePage : public CommonDialogPage
{
    Q_OBJECT
public:
    AddToLibraryDuplicatePage(AddToLibraryWizard *wizard, QWidget *parent = nullptr);

    ValidationResult validate() override;
    // Rebuilds the tree when entered with Next.
    void updatePage(CommonDialogPage::UpdateReason reason) override;

    AddToLibraryWizard *wizard;
    ExtTreeWidget *treeWidget;
    QList<ModelDataType> columnDataTypes;
    QHash<AudioFile *, DuplicateSet *> setOfFile;
    QHash<QTreeWidgetItem *, AudioFile *> fileOfRow;
    QHash<AudioFile *, QTreeWidgetItem *> rowOfFile;
    QToolButton *keepButton;

    // After the value columns: the fields a file differs in, its status, its folder.
    int differsColumn() const { return int(columnDataTypes.size()) + 1; }
    int statusColumn() const { return int(columnDataTypes.size()) + 2; }
    int folderColumn() const { return int(columnDataTypes.size()) + 3; }
    // The names of the fields whose values in the file differ from another file's of the set,
    // and the audio where the proof found it differs (a damaged copy's tags can be the same).
    static QStringList differingFields(AudioFile *file, const DuplicateSet *set, const AudioProof *proof);

public Q_SLOTS:
    void updateGui();
    void onKeepButtonClicked();

private:
    void rebuild();
    void setUpColumns();
    void addFileRows(const QList<AudioFile *> &files, QTreeWidgetItem *groupRow, bool planned);
    // The status of every file row: kept, going to the trash, or another loser.
    void updateStatusIcons();
};
