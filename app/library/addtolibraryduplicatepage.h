#pragma once

#include <QHash>
#include <QList>

#include "app/model/modeldatatype.h"
#include "libgui/dialogs/commondialogpage.h"

class AddToLibraryWizard;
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
    KeepFileButtonTextId = 0xd7773ab6u,
};

// The duplicates of a plan, group by group, with the values that matter for choosing; the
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

public Q_SLOTS:
    void updateGui();
    void onKeepButtonClicked();

private:
    void rebuild();
    void setUpColumns();
    void addFileRows(const QList<AudioFile *> &files, QTreeWidgetItem *groupRow, bool planned);
    void setStatusIcon(AudioFile *file, bool kept);
};
