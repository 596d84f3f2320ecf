/*
 * Proposes which track of a release belongs to which audio file and lets the user correct the
 * pairing in a table. setAlbum() fills assignments through assignTracks() and draws the rows; the
 * delegate, the block editor and the buttons then work on that same list. Row i of the table,
 * assignments[i] and wizard->audioFiles[i] belong together, so code that changes an assignment
 * must also redraw its row with fillRow(), or swap both as swapRows() does. Files stay in place in
 * column 0 while tracks move past them. Once the lookup for assignedTrackIds() is made,
 * createOperation() turns the pairs into a tag change.
 */
#include "app/dbtagger/dbtaggerassignmentpage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QMultiMap>
#include <QSet>
#include <QToolButton>

#include "app/dbtagger/dbalbummodel.h"
#include "app/dbtagger/dbtaggerassignmentdelegate.h"
#include "app/dbtagger/dbtaggerassignmenteditordialog.h"
#include "app/dbtagger/dbtaggertextids.h"
#include "app/dbtagger/dbtaggerwizard.h"
#include "app/model/modeldatatype.h"
#include "app/operations/audiofileselection.h"
#include "app/operations/modelupdateoperation.h"
#include "app/services/iappmainwindow.h"
#include "app/webservice/dbalbum.h"
#include "app/webservice/dbmedium.h"
#include "app/webservice/dbtrack.h"
#include "app/webservice/tracklookupapicall.h"
#include "libcore/io/paths.h"
#include "libcore/text/formatting.h"
#include "libcore/text/textmatching.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/itemviews/selectiongeometry.h"
#include "libgui/layout/layoututil.h"
#include "libgui/tables/exttablewidget.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/tagitem.h"

namespace {

// The integer value of the tag's first item of the type; false when it has none that is one.
bool tagNumber(const AudioTag *tag, int itemType, int *number)
{
    bool ok = false;
    *number = tag->itemValue(itemType).toInt(&ok);
    return tag->contains(itemType) && ok;
}

// Collects the tracks that agree with the tag on the given keys. A number key that the tag lacks,
// or holds as something other than an integer, rejects the track, so a file without disc number
// gets no candidate in a pass that asks for it.
QList<DbTrack *> candidateTracks(const AudioTag *tag, const DbAlbum *release, const QList<int> &keys)
{
    const bool byDisc = keys.contains(TagItemType::DiscNumber);
    const bool byNumber = keys.contains(TagItemType::TrackNumber);
    const bool byTitle = keys.contains(TagItemType::Title);
    const QString title = tag->itemText(TagItemType::Title);
    QList<DbTrack *> candidates;
    for (const DbMedium *medium : release->media) {
        int disc = 0;
        if (byDisc && (!tagNumber(tag, TagItemType::DiscNumber, &disc) || disc != medium->position))
            continue;
        for (DbTrack *track : medium->tracks) {
            if (byNumber) {
                int number = 0;
                if (!tagNumber(tag, TagItemType::TrackNumber, &number) || number != track->position)
                    continue;
                if (keys.size() == 1 && !title.isEmpty())
                    continue; // a file with a title is matched by its number alone only without one
            }
            if (byTitle && !isSimilarWordText(title, track->title))
                continue;
            candidates.append(track);
        }
    }
    return candidates;
}

} // namespace

// Runs the passes from strictest to loosest; a file keeps its first unique match, and two or more
// candidates count as none. Say a file has track number 3, a title and no disc number: the first
// pass finds nothing, the second takes the track if just one disc has a similar title at 3. A
// track is not used up by a match, so two files can get the same one.
QList<DbTrack *> DbTaggerAssignmentPage::assignTracks(const QList<AudioFile *> &files, const DbAlbum *release)
{
    // One entry per file even without a release, so that the table rows can be cleared from it.
    QList<DbTrack *> result(files.size(), nullptr);
    if (!release)
        return result;
    const QList<QList<int>> passes{{TagItemType::DiscNumber, TagItemType::TrackNumber, TagItemType::Title},
                                   {TagItemType::TrackNumber, TagItemType::Title},
                                   {TagItemType::Title},
                                   {TagItemType::TrackNumber}};
    for (const QList<int> &keys : passes) {
        for (int i = 0; i < files.size(); ++i) {
            const AudioTag *tag = files[i]->combinedTag();
            if (result[i] || !tag)
                continue;
            const QList<DbTrack *> candidates = candidateTracks(tag, release, keys);
            if (candidates.size() == 1)
                result[i] = candidates.first();
        }
    }
    // Position is the last resort and could clash with matches by tag, so a single match rules it
    // out. Files without a tag take part here: 12 files and 10 tracks give the first 10 files a
    // track and leave the last two null.
    if (std::all_of(result.cbegin(), result.cend(), [](DbTrack *track) { return !track; })) {
        const QList<DbTrack *> tracks = release->tracks();
        for (int i = 0; i < qMin(files.size(), tracks.size()); ++i)
            result[i] = tracks[i];
    }
    return result;
}

DbTaggerAssignmentPage::DbTaggerAssignmentPage(DbTaggerWizard *wizard, QWidget *parent)
    : CommonDialogPage(parent),
      wizard(wizard)
{
    // Sized here so that there is an entry for each file before a release is set.
    assignments = QList<DbTrack *>(wizard->audioFiles.size(), nullptr);
    setTitle(upperCaseFirst(textForId(DbTaggerAssignmentTitleTextId)));
    auto *layout = new QHBoxLayout(this);
    assignmentTable = new ExtTableWidget(int(wizard->audioFiles.size()), 6, this);
    assignmentTable->setSelectionMode(QAbstractItemView::ContiguousSelection);
    assignmentTable->setSelectionBehavior(QAbstractItemView::SelectItems);
    assignmentTable->setHorizontalHeaderLabels({upperCaseFirst(textForId(DbTaggerFileColumnTextId)),
                                                upperCaseFirst(TagItem::typeName(TagItemType::DiscNumber)),
                                                upperCaseFirst(TagItem::typeName(TagItemType::TrackNumber)),
                                                upperCaseFirst(TagItem::typeName(TagItemType::Title)),
                                                upperCaseFirst(TagItem::typeName(TagItemType::Artist)),
                                                upperCaseFirst(audioPropertyDisplayName(5))});
    const QIcon fileIcon = loadIcon(QStringLiteral("audioFile"));
    for (int row = 0; row < wizard->audioFiles.size(); ++row) {
        const QString path = withoutTrailingSlash(wizard->audioFiles[row]->filePath());
        // Without a slash lastIndexOf() gives -1, and mid(0) keeps the entire path.
        auto *item = new QTableWidgetItem(fileIcon, path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
        // Neither selectable nor editable, so the selection is made up of cells in columns 1 to 5.
        item->setFlags(Qt::ItemIsEnabled);
        assignmentTable->setItem(row, 0, item);
    }
    connect(assignmentTable, &QTableWidget::currentCellChanged, this, &DbTaggerAssignmentPage::updateGui);
    connect(assignmentTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DbTaggerAssignmentPage::updateGui);
    connect(assignmentTable, &ExtTableWidget::cellDoubleClickReleased, this,
            &DbTaggerAssignmentPage::onEditButtonClicked);
    connect(assignmentTable, &ExtTableWidget::cellEditKeyPressed, this,
            &DbTaggerAssignmentPage::onEditButtonClicked);
    // The delegate gets the address of the list. setAlbum() assigns into the same list object, so
    // the pointer stays valid when the release changes.
    delegate = new DbTaggerAssignmentDelegate(&assignments, this);
    assignmentTable->setItemDelegate(delegate);
    connect(delegate, &QAbstractItemDelegate::closeEditor, this, &DbTaggerAssignmentPage::onEditorClosed);
    layout->addWidget(assignmentTable);

    auto *buttons = new QVBoxLayout;
    auto makeButton = [this, buttons](const char *icon, quint32 tip, void (DbTaggerAssignmentPage::*slot)()) {
        auto *button = new QToolButton(this);
        button->setIcon(loadIcon(QString::fromLatin1(icon)));
        button->setIconSize(QSize(defaultIconSize(), defaultIconSize()));
        button->setToolTip(upperCaseFirst(textForId(tip)));
        connect(button, &QToolButton::clicked, this, slot);
        buttons->addWidget(button);
        return button;
    };
    editButton = makeButton("edit", DbTaggerEditTextId, &DbTaggerAssignmentPage::onEditButtonClicked);
    removeButton = makeButton("remove", DbTaggerRemoveTextId, &DbTaggerAssignmentPage::onRemoveButtonClicked);
    removeButton->setShortcut(QKeySequence::Delete);
    upButton = makeButton("up", DbTaggerUpTextId, &DbTaggerAssignmentPage::onUpButtonClicked);
    downButton = makeButton("down", DbTaggerDownTextId, &DbTaggerAssignmentPage::onDownButtonClicked);
    buttons->addStretch();
    layout->addLayout(buttons);
    // The slot uses the four buttons, which are null until made above. Code that changes the
    // current cell or the selection must therefore not run between the connections and this point.
    updateGui();
}

// One assigned track is enough; files without one do not hold the user up.
ValidationResult DbTaggerAssignmentPage::validate()
{
    ValidationResult result;
    result.valid =
        std::any_of(assignments.cbegin(), assignments.cend(), [](DbTrack *track) { return track; });
    return result;
}

void DbTaggerAssignmentPage::setAlbum(DbAlbum *release)
{
    // Setting the same release again must not run the proposal anew, as that would overwrite the
    // user's corrections. A null release after another one goes on and clears the rows.
    if (release == album)
        return;
    album = release;
    assignments = assignTracks(wizard->audioFiles, release);
    for (int row = 0; row < assignments.size(); ++row)
        fillRow(row);
    fitViewColumnsToContents(assignmentTable);
    // Title and artist keep at least 150 pixels, also when their texts are short or there are
    // none.
    for (int column : {3, 4})
        assignmentTable->setColumnWidth(column, qMax(assignmentTable->columnWidth(column), 150));
    delegate->setAlbum(release);
    updateGui();
}

// Redraws columns 1 to 5 from assignments. setItem() deletes the cell's former item, while
// takeItem() hands it to the caller, so the case without a track has to delete it itself; an empty
// cell gives null, which delete accepts.
void DbTaggerAssignmentPage::fillRow(int row)
{
    DbTrack *track = assignments.value(row);
    if (!track) {
        for (int column = 1; column <= 5; ++column)
            delete assignmentTable->takeItem(row, column);
        return;
    }
    assignmentTable->setItem(
        row, 1, new QTableWidgetItem(track->medium ? QString::number(track->medium->position) : QString()));
    assignmentTable->setItem(row, 2, new QTableWidgetItem(QString::number(track->position)));
    assignmentTable->setItem(row, 3, new QTableWidgetItem(loadIcon(QStringLiteral("music")), track->title));
    assignmentTable->setItem(row, 4,
                             new QTableWidgetItem(loadIcon(QStringLiteral("user")), track->artistCredit));
    assignmentTable->setItem(row, 5, new QTableWidgetItem(trackDurationText(track->length)));
}

void DbTaggerAssignmentPage::updateGui()
{
    // Moving the current cell below emits currentCellChanged, which is connected to this slot. The
    // flag stops that recursion, and stays set during updateDialogGui for receivers that come back
    // here.
    if (updatingGui)
        return;
    updatingGui = true;
    // NoUpdate moves the current cell off the file column without touching the selection.
    if (assignmentTable->currentColumn() == 0)
        assignmentTable->setCurrentCell(assignmentTable->currentRow(), 1, QItemSelectionModel::NoUpdate);
    const QRect bounds = selectionBoundingRect(assignmentTable->selectionModel()->selection());
    const bool valid = bounds.isValid() && !bounds.isNull();
    bool anyTrack = false;
    for (int row = bounds.top(); valid && row <= bounds.bottom(); ++row)
        anyTrack = anyTrack || assignments.value(row);
    editButton->setEnabled(valid);
    removeButton->setEnabled(valid && anyTrack);
    // With 5 rows and rows 2 to 4 selected, up is possible as 2 > 0, and down is not as 4 < 4
    // fails.
    upButton->setEnabled(valid && bounds.top() > 0);
    downButton->setEnabled(valid && bounds.bottom() < assignmentTable->rowCount() - 1);
    Q_EMIT updateDialogGui();
    updatingGui = false;
}

void DbTaggerAssignmentPage::onEditButtonClicked()
{
    const QRect bounds = selectionBoundingRect(assignmentTable->selectionModel()->selection());
    if (!bounds.isValid() || bounds.isNull())
        return;
    // A single row is edited in place. While the editor opens, columns 1 to 5 form one cell, so
    // the view offers it the width of them together.
    if (bounds.top() == bounds.bottom()) {
        const int row = bounds.top();
        assignmentTable->setSpan(row, 1, 1, 5);
        assignmentTable->setCurrentCell(row, 1);
        QTableWidgetItem *item = assignmentTable->item(row, 1);
        // A row without a track has no item, and editItem() needs one. If the editor closes with
        // no track chosen, fillRow() removes this placeholder again.
        if (!item) {
            item = new QTableWidgetItem;
            assignmentTable->setItem(row, 1, item);
        }
        assignmentTable->scrollToItem(item);
        assignmentTable->editItem(item);
        assignmentTable->clearSpans();
        return;
    }
    auto *dialog = new DbTaggerAssignmentEditorDialog(album, &assignments, this);
    dialog->setWindowIcon(wizard->windowIcon());
    dialog->setWindowTitle(wizard->windowTitle());
    // Rows 2 to 4 give a first row of 2 and a count of 3.
    dialog->setRange(bounds.top(), bounds.bottom() - bounds.top() + 1);
    if (dialog->exec() == QDialog::Accepted) {
        for (int row = bounds.top(); row <= bounds.bottom(); ++row)
            fillRow(row);
        updateGui();
    }
    // The page is the dialog's parent, so without this a closed dialog would stay in memory until
    // the page goes.
    delete dialog;
}

// Rewrites the row from assignments, whatever the edit did to the cell's text; without a current
// cell the row is -1 and nothing happens.
void DbTaggerAssignmentPage::onEditorClosed()
{
    const int row = assignmentTable->currentRow();
    if (row >= 0) {
        fillRow(row);
        updateGui();
    }
}

// Clears the track of a whole row even if just one of its cells is selected; the file stays
// listed.
void DbTaggerAssignmentPage::onRemoveButtonClicked()
{
    const QRect bounds = selectionBoundingRect(assignmentTable->selectionModel()->selection());
    if (!bounds.isValid() || bounds.isNull())
        return;
    for (int row = bounds.top(); row <= bounds.bottom() && row < assignments.size(); ++row) {
        assignments[row] = nullptr;
        fillRow(row);
    }
    updateGui();
}

// Exchanges the tracks of two rows in the list and in the table. Both items are taken out before
// either is put back, because setItem() would delete an item still in the cell.
void DbTaggerAssignmentPage::swapRows(int a, int b)
{
    assignments.swapItemsAt(a, b);
    for (int column = 1; column <= 5; ++column) {
        QTableWidgetItem *itemA = assignmentTable->takeItem(a, column);
        QTableWidgetItem *itemB = assignmentTable->takeItem(b, column);
        if (itemB)
            assignmentTable->setItem(a, column, itemB);
        if (itemA)
            assignmentTable->setItem(b, column, itemA);
    }
}

// Shifts the selection and the current cell with the moved block, so that repeated clicks carry
// the same tracks on. The current row is clamped to the table, since the current cell may lie
// outside the selected block.
void DbTaggerAssignmentPage::moveSelection(int offset)
{
    const QItemSelection moved =
        offsetSelection(assignmentTable->selectionModel()->selection(), QPoint(0, offset));
    const int row = qBound(0, assignmentTable->currentRow() + offset, assignmentTable->rowCount() - 1);
    const int column = assignmentTable->currentColumn();
    assignmentTable->setCurrentCell(row, column, QItemSelectionModel::NoUpdate);
    assignmentTable->selectionModel()->select(moved, QItemSelectionModel::ClearAndSelect);
}

void DbTaggerAssignmentPage::onUpButtonClicked()
{
    const QRect bounds = selectionBoundingRect(assignmentTable->selectionModel()->selection());
    // The button is disabled in these cases, but the slot can be called directly, and row 0 would
    // be swapped with row -1.
    if (!bounds.isValid() || bounds.isNull() || bounds.top() <= 0)
        return;
    // Top row first, so the track above the block sinks through it. With A above the block B, C, D
    // the steps are B A C D, B C A D, B C D A.
    for (int row = bounds.top(); row <= bounds.bottom(); ++row)
        swapRows(row, row - 1);
    moveSelection(-1);
    updateGui();
}

void DbTaggerAssignmentPage::onDownButtonClicked()
{
    const QRect bounds = selectionBoundingRect(assignmentTable->selectionModel()->selection());
    if (!bounds.isValid() || bounds.isNull() || bounds.bottom() >= assignmentTable->rowCount() - 1)
        return;
    // Bottom row first, the mirror of moving up. With D below the block A, B, C the steps are A B
    // D C, A D B C, D A B C. Starting at the top would carry A to the end instead: B C D A.
    for (int row = bounds.bottom(); row >= bounds.top(); --row)
        swapRows(row, row + 1);
    moveSelection(1);
    updateGui();
}

QList<qint32> DbTaggerAssignmentPage::assignedTrackIds() const
{
    // Two files may share a track: the ids 7, none, 7, 9 give 7 and 9. The set leaves their order
    // unspecified.
    QSet<qint32> ids;
    for (DbTrack *track : std::as_const(assignments)) {
        if (track)
            ids.insert(track->id);
    }
    return QList<qint32>(ids.cbegin(), ids.cend());
}

ModelUpdateOperation *DbTaggerAssignmentPage::createOperation(TrackLookupApiCall *call, bool imagesAllowed,
                                                              QObject *parent)
{
    // Owns the operation while it is being filled, so an exception on the way deletes it.
    // setParent() at the end hands it over; before that line the operation must not be kept
    // elsewhere.
    QObject temporary;
    IAppMainWindow *window = IAppMainWindow::instance();
    const AudioFileSelection selection =
        window && window->selection() ? *window->selection() : AudioFileSelection();
    auto *operation = new ModelUpdateOperation(selection, &temporary);
    // A multimap, since one track can be assigned to several files and its data has to reach the
    // tag of each of them.
    QMultiMap<qint32, AudioTag *> tags;
    for (int i = 0; i < wizard->audioFiles.size() && i < assignments.size(); ++i) {
        if (assignments[i])
            tags.insert(assignments[i]->id, operation->workingTag(wizard->audioFiles[i]));
    }
    call->applyResults(tags, imagesAllowed);
    operation->setParent(parent);
    return operation;
}
