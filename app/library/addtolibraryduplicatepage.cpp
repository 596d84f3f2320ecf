/*
 * Lets the user settle which file of each duplicate set is kept. The tree is rebuilt from the
 * wizard's plan when the page is entered with Next: the columns are chosen first, then the file
 * rows are added, then the status icons are set from the kept files and the planned trash. Three
 * hashes tie rows, files and sets together, so that a selected row leads to its set and a file
 * back to its row. A choice is written straight into the set's keptFile, so the plan holds the
 * state and the tree only shows it.
 */
#include "app/library/addtolibraryduplicatepage.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/library/addtolibrarypreviewpage.h"
#include "app/library/addtolibrarywizard.h"
#include "app/library/duplicategroup.h"
#include "app/library/musiclibraryprocessingdata.h"
#include "app/library/recordingmatch.h"
#include "app/model/datatypevalues.h"
#include "libcore/io/paths.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/layout/layoututil.h"
#include "libgui/widgets/exttreewidget.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"

// The wizard is held as a plain pointer and read again on later calls, so it must stay alive as
// long as the page is used. The tree gets its rows only from updatePage.
AddToLibraryDuplicatePage::AddToLibraryDuplicatePage(AddToLibraryWizard *wizard, QWidget *parent)
    : CommonDialogPage(parent),
      wizard(wizard)
{
    setTitle(upperCaseFirst(textForId(DuplicatesFoundTextId)));
    auto *layout = new QHBoxLayout(this);
    treeWidget = new ExtTreeWidget(this);
    treeWidget->setHeaderHidden(false);
    treeWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(treeWidget, 1);
    auto *buttons = new QVBoxLayout();
    buttons->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    keepButton = new QToolButton(this);
    keepButton->setText(textForId(KeepFileButtonTextId));
    keepButton->setIcon(loadIcon(QStringLiteral("check")));
    keepButton->setIconSize(QSize(defaultIconSize(), defaultIconSize()));
    keepButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    buttons->addWidget(keepButton);
    layout->addLayout(buttons);
    // This watches the selection model the tree has now; one set later would not reach updateGui.
    connect(treeWidget->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &AddToLibraryDuplicatePage::updateGui);
    // The slot takes no item from the signal and works on the selection, so a double click and the
    // button do the same.
    connect(treeWidget, &QTreeWidget::itemDoubleClicked, this,
            &AddToLibraryDuplicatePage::onKeepButtonClicked);
    connect(keepButton, &QToolButton::clicked, this, &AddToLibraryDuplicatePage::onKeepButtonClicked);
    updateGui();
}

ValidationResult AddToLibraryDuplicatePage::validate()
{
    ValidationResult result;
    QString info = upperCaseFirst(textForId(DuplicatePageInfoTextId));
    // Without a library only the general sentence is shown, since the strategy and the folder
    // belong to the library.
    if (const MusicLibrary *library = wizard->library) {
        const QString folder = visiblePath(library->duplicateFolder());
        // Strategies 1 and 2 share one sentence, and 0 names no folder; a value outside 0 to 3
        // adds nothing to the general info.
        switch (library->duplicateResolutionStrategy) {
        case 0:
            info += QLatin1Char(' ') + textForId(LoserStaysTextId);
            break;
        case 1:
        case 2:
            info += QLatin1Char(' ') + textForId(LoserSetAsideTextId).arg(folder);
            break;
        case 3:
            info += QLatin1Char(' ') + textForId(LoserTrashedTextId).arg(folder);
            break;
        default:
            break;
        }
    }
    result.messages.append(ValidationMessage(Info, info));
    // Asked for anew at each validation, because the note can change once another file is kept.
    if (const QString deletions = wizard->deletionNote(); !deletions.isEmpty())
        result.messages.append(ValidationMessage(Warning, deletions));
    return result;
}

void AddToLibraryDuplicatePage::updatePage(CommonDialogPage::UpdateReason reason)
{
    // For any other reason the tree stays as it is, with its selection; the kept files are in the
    // plan, so no choice depends on the rebuild.
    if (reason == Forward)
        rebuild();
}

// Fills columnDataTypes and derives the headers from it. Column 0 is the name, the value columns
// follow, then come the differing fields, the status and the folder. With only the five basic
// types that makes nine columns, and differsColumn, statusColumn and folderColumn give 6, 7 and 8.
// The last three headers must keep the order in which those methods count.
void AddToLibraryDuplicatePage::setUpColumns()
{
    columnDataTypes = {ModelDataType(FileProperty::fileSize), ModelDataType(AudioProperty::playDuration),
                       ModelDataType(AudioProperty::audioBitrate),
                       ModelDataType(AudioProperty::audioChannels), ModelDataType(AudioProperty::audioCodec)};
    if (MusicLibrary *library = wizard->library) {
        // A condition on a type that already has a column, such as the file size, adds none.
        for (const DuplicateResolutionCondition *condition :
             std::as_const(library->duplicateResolutionConditions)) {
            if (!columnDataTypes.contains(condition->dataType))
                columnDataTypes.append(condition->dataType);
        }
    }
    // The fields that tell recordings apart, where the files of a set do not show the same.
    if (MusicLibraryProcessingData *data = wizard->processingData) {
        for (int itemType : RecordingMatch::distinguishingItemTypes()) {
            const ModelDataType type(ModelDataType::CategoryTagItem, itemType);
            if (columnDataTypes.contains(type))
                continue;
            // Comparing with the first file is enough: if no file differs from it, all are alike.
            // A single differing set anywhere in the plan brings the column in for all rows.
            // first() is reached only inside the loop over the files, so it is not called on an
            // empty set.
            const bool differs = std::any_of(
                data->duplicateGroups.cbegin(), data->duplicateGroups.cend(),
                [&type](const DuplicateGroup *group) {
                    return std::any_of(
                        group->sets.cbegin(), group->sets.cend(), [&type](const DuplicateSet *set) {
                            return std::any_of(set->files.cbegin(), set->files.cend(), [&](AudioFile *file) {
                                return dataTypeValue(file, type, Qt::DisplayRole)
                                    != dataTypeValue(set->files.first(), type, Qt::DisplayRole);
                            });
                        });
                });
            if (differs)
                columnDataTypes.append(type);
        }
    }
    QStringList headers{textForId(DuplicateNameColumnTextId)};
    for (const ModelDataType &type : std::as_const(columnDataTypes))
        headers.append(dataTypeDisplayName(type));
    headers << textForId(DuplicateDiffersColumnTextId) << textForId(DuplicateStatusColumnTextId)
            << textForId(DuplicateFolderColumnTextId);
    treeWidget->setColumnCount(int(headers.size()));
    treeWidget->setHeaderLabels(headers);
}

void AddToLibraryDuplicatePage::rebuild()
{
    // Override cursors are stacked, so this one needs its restore at the end; a return added in
    // between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    treeWidget->clear();
    // The hashes are emptied with the rows: two of them hold pointers to items that clear() has
    // just deleted.
    setOfFile.clear();
    fileOfRow.clear();
    rowOfFile.clear();
    // Must come before the rows, which take their column numbers from the size of columnDataTypes.
    setUpColumns();
    if (MusicLibraryProcessingData *data = wizard->processingData) {
        for (DuplicateGroup *group : std::as_const(data->duplicateGroups)) {
            // The tree has three levels: group, section and file. The sets of a group get no row
            // of their own, so files of several sets can stand in one section.
            auto *groupRow = new QTreeWidgetItem(treeWidget, {group->label});
            groupRow->setIcon(0, group->icon());
            QList<AudioFile *> planned;
            QList<AudioFile *> existing;
            for (DuplicateSet *set : std::as_const(group->sets)) {
                for (AudioFile *file : std::as_const(set->files)) {
                    // addFileRows looks up the set of each file, so it must be entered here first.
                    // A file with a target path in the plan goes to the planned section and any
                    // other to the library section, so one set can be split between the two.
                    setOfFile.insert(file, set);
                    (data->targetPaths.contains(file) ? planned : existing).append(file);
                }
            }
            if (!planned.isEmpty())
                addFileRows(planned, groupRow, true);
            if (!existing.isEmpty())
                addFileRows(existing, groupRow, false);
        }
    }
    updateStatusIcons();
    // Expanded before the columns are measured, because rows under a collapsed parent do not count
    // towards the width.
    treeWidget->expandAll();
    // Every column, so that the status column is in sight without scrolling.
    for (int column = 0; column < treeWidget->columnCount(); ++column)
        treeWidget->resizeColumnToContents(column);
    updateGui();
    QApplication::restoreOverrideCursor();
}

// Adds one section with a row for each file and enters the row in both lookup directions. The
// wizard must have a plan, as its target paths and audio proof are read without a check.
void AddToLibraryDuplicatePage::addFileRows(const QList<AudioFile *> &files, QTreeWidgetItem *groupRow,
                                            bool planned)
{
    auto *section = new QTreeWidgetItem(
        groupRow, {textForId(planned ? PlannedFilesSectionTextId : LibraryFilesSectionTextId)});
    const QIcon fileIcon = loadIcon(QStringLiteral("audioFile"));
    for (AudioFile *file : files) {
        // A planned file goes by its name in the library: "track01.mp3" with a target ending in
        // "Song.mp3" appears as "Song.mp3", while the folder column still tells where
        // "track01.mp3" lies now.
        const QString path = planned ? wizard->processingData->targetPaths.value(file) : file->filePath();
        auto *row = new QTreeWidgetItem(section, {fileName(path)});
        row->setIcon(0, fileIcon);
        // Value i goes to column i + 1, since column 0 holds the name.
        for (int i = 0; i < columnDataTypes.size(); ++i)
            row->setText(i + 1, dataTypeValue(file, columnDataTypes.at(i), Qt::DisplayRole).toString());
        fileOfRow.insert(row, file);
        rowOfFile.insert(file, row);
        DuplicateSet *set = setOfFile.value(file);
        row->setText(
            differsColumn(),
            differingFields(file, set, &wizard->processingData->audioProof).join(QStringLiteral(", ")));
        // Where the file is now: files of one name are told apart by their folders.
        const QString folder = visiblePath(parentPath(file->filePath()));
        row->setText(folderColumn(), folder);
        row->setToolTip(folderColumn(), literalText(visiblePath(file->filePath())));
    }
}

void AddToLibraryDuplicatePage::updateGui()
{
    bool fileSelected = false;
    // Group and section rows are not in fileOfRow, so selecting only those leaves the button
    // disabled.
    for (QTreeWidgetItem *item : treeWidget->selectedItems())
        fileSelected = fileSelected || fileOfRow.contains(item);
    keepButton->setEnabled(fileSelected);
}

void AddToLibraryDuplicatePage::updateStatusIcons()
{
    // A file that goes to the trash shows another sign than one set aside or left.
    const QStringList trashed = wizard->plannedTrash().trashed;
    const QSet<QString> toTrash(trashed.cbegin(), trashed.cend());
    // Goes over all rows, because keeping one file also changes the sign of the file that was kept
    // before.
    for (auto it = rowOfFile.cbegin(); it != rowOfFile.cend(); ++it) {
        const DuplicateSet *set = setOfFile.value(it.key());
        // Being kept comes before the trash: a kept file gets the check mark even if its path is
        // among the trashed ones.
        const bool kept = set && set->keptFile == it.key();
        const bool trash = !kept && toTrash.contains(it.key()->filePath());
        it.value()->setIcon(statusColumn(),
                            loadIcon(kept        ? QStringLiteral("check")
                                         : trash ? QStringLiteral("removeFile")
                                                 : QStringLiteral("remove")));
        // The empty text removes a tip the row may still have from before its file was kept.
        it.value()->setToolTip(statusColumn(), trash ? textForId(GoesToTrashTipTextId) : QString());
    }
}

QStringList AddToLibraryDuplicatePage::differingFields(AudioFile *file, const DuplicateSet *set,
                                                       const AudioProof *proof)
{
    if (!set)
        return {};
    // Every field any file of the set holds, in the order they are first met.
    QList<int> types;
    for (AudioFile *member : set->files) {
        // A file without a combined tag adds no fields, but it is still compared with the others
        // below.
        if (const AudioTag *tag = member->combinedTag()) {
            for (int type : tag->itemTypes()) {
                if (!types.contains(type))
                    types.append(type);
            }
        }
    }
    QStringList names;
    for (int type : std::as_const(types)) {
        const ModelDataType dataType(ModelDataType::CategoryTagItem, type);
        const QVariant value = dataTypeValue(file, dataType, Qt::DisplayRole);
        // Values are compared as they are displayed. With the titles "One", "One" and "Two" in a
        // set, all three files list the title: the first two differ from the third, and the third
        // from them.
        const bool differs = std::any_of(set->files.cbegin(), set->files.cend(), [&](AudioFile *other) {
            return other != file && dataTypeValue(other, dataType, Qt::DisplayRole) != value;
        });
        if (differs)
            names.append(dataTypeDisplayName(dataType));
    }
    // Without a proof the audio is not judged and only the tag fields are listed.
    const bool audioDiffers = proof
        && std::any_of(set->files.cbegin(), set->files.cend(),
                       [&](AudioFile *other) { return other != file && proof->isOtherAudio(file, other); });
    if (audioDiffers)
        names.append(textForId(AudioDiffersTextId));
    return names;
}

// Of several selected files of one set, the first one met becomes the kept file. The whole set
// then counts as handled, so with A and B selected and A met first, B is skipped and does not
// replace A. Files of different sets are each handled in the same click.
void AddToLibraryDuplicatePage::onKeepButtonClicked()
{
    QSet<AudioFile *> handled;
    for (QTreeWidgetItem *item : treeWidget->selectedItems()) {
        AudioFile *file = fileOfRow.value(item);
        DuplicateSet *set = file ? setOfFile.value(file) : nullptr;
        // Group and section rows give no file and so no set, and are passed over here.
        if (!set || handled.contains(file))
            continue;
        set->keptFile = file;
        for (AudioFile *member : std::as_const(set->files))
            handled.insert(member);
    }
    updateStatusIcons();
    // What the run deletes follows the kept files.
    Q_EMIT updateDialogGui();
}
