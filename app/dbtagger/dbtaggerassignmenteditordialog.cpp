/*
 * Lets the user slide a block of consecutive tracks along a release and assigns that block to a
 * run of table rows. setRange() fixes the rows and the block's length, the up and down buttons
 * shift blockStart by one, and updateGui() shows the block as the tree's selection. The caller's
 * list is written only in accept(), so cancelling leaves it as it was. Throughout, blockStart +
 * count must not exceed the number of tracks.
 */
#include "app/dbtagger/dbtaggerassignmenteditordialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>

#include "app/dbtagger/dbalbummodel.h"
#include "app/webservice/dbtrack.h"
#include "app/dbtagger/dbtaggertextids.h"
#include "app/webservice/dbalbum.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/layout/layoututil.h"

DbTaggerAssignmentEditorDialog::DbTaggerAssignmentEditorDialog(DbAlbum *album, QList<DbTrack *> *assignments,
                                                               QWidget *parent)
    : CommonDialog(parent),
      assignments(assignments),
      tracks(album ? album->tracks() : QList<DbTrack *>())
{
    auto *grid = new QGridLayout;
    auto *label = new QLabel(upperCaseFirst(textForId(DbTaggerEditorLabelTextId)));
    label->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    grid->addWidget(label, 0, 0, 1, 2);
    trackTree = new QTreeView;
    // Built without the empty entry, since a block consists of real tracks only. The tree is its
    // parent and deletes it.
    albumModel = new DbAlbumModel(album, false, trackTree);
    trackTree->setModel(albumModel);
    trackTree->setUniformRowHeights(true);
    trackTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    trackTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    trackTree->expandAll();
    fitViewColumnsToContents(trackTree);
    // Clicking in the tree does not move the block: a changed selection runs updateGui(), which
    // selects the block again.
    connect(trackTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DbTaggerAssignmentEditorDialog::updateGui);
    grid->addWidget(trackTree, 1, 0);
    auto *buttons = new QVBoxLayout;
    buttons->addStretch();
    upButton = new QToolButton;
    upButton->setIcon(loadIcon(QStringLiteral("up")));
    upButton->setToolTip(upperCaseFirst(textForId(DbTaggerUpTextId)));
    connect(upButton, &QToolButton::clicked, this, &DbTaggerAssignmentEditorDialog::onUpButtonClicked);
    buttons->addWidget(upButton);
    downButton = new QToolButton;
    downButton->setIcon(loadIcon(QStringLiteral("down")));
    downButton->setToolTip(upperCaseFirst(textForId(DbTaggerDownTextId)));
    connect(downButton, &QToolButton::clicked, this, &DbTaggerAssignmentEditorDialog::onDownButtonClicked);
    buttons->addWidget(downButton);
    buttons->addStretch();
    grid->addLayout(buttons, 1, 1);
    setContentLayout(grid);
    resize(700, 400);
    updateGui();
}

void DbTaggerAssignmentEditorDialog::setRange(int first, int n)
{
    blockStart = 0;
    firstRow = qMax(first, 0);
    // Limits the block to the tracks available and the rows left. With n = 5, 12 tracks, 8
    // assignments and firstRow 6, min(5, 12, 2) gives 2; a firstRow past the end would give a
    // negative number, which becomes 0.
    count = qMax(0, std::min({n, int(tracks.size()), int(assignments->size()) - firstRow}));
    updateGui();
}

void DbTaggerAssignmentEditorDialog::updateGui()
{
    QItemSelection selection;
    for (int i = blockStart; i < blockStart + count && i < tracks.size(); ++i) {
        const QModelIndex title = albumModel->indexOf(tracks[i]);
        if (title.isValid())
            selection.select(title.siblingAtColumn(0),
                             title.siblingAtColumn(albumModel->columnCount(title.parent()) - 1));
    }
    {
        // Without the blocker, select() would emit selectionChanged and enter this function again.
        // The view does not hear of the change either, hence the explicit repaint below.
        const QSignalBlocker blocker(trackTree->selectionModel());
        trackTree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    trackTree->viewport()->update();
    if (count > 0) {
        // Scrolls to the block's end and then to its start, so the start stays in view when the
        // block is taller than the tree.
        trackTree->scrollTo(albumModel->indexOf(tracks[blockStart + count - 1]));
        trackTree->scrollTo(albumModel->indexOf(tracks[blockStart]));
    }
    upButton->setEnabled(blockStart > 0);
    // With 12 tracks and a block of 3, down is enabled up to blockStart 8 and disabled at 9, where
    // 9 + 3 reaches 12.
    downButton->setEnabled(blockStart + count < tracks.size());
    trackTree->expandAll();
    trackTree->setFocus();
}

void DbTaggerAssignmentEditorDialog::onUpButtonClicked()
{
    if (blockStart > 0) {
        --blockStart;
        updateGui();
    }
}

void DbTaggerAssignmentEditorDialog::onDownButtonClicked()
{
    if (blockStart + count < tracks.size()) {
        ++blockStart;
        updateGui();
    }
}

void DbTaggerAssignmentEditorDialog::accept()
{
    CommonDialog::accept();
    // With firstRow 4, blockStart 2 and count 3, rows 4, 5 and 6 receive tracks 2, 3 and 4. The
    // indexes rely on the limits set in setRange(), so the list must not shrink while the dialog
    // is open.
    for (int i = 0; i < count; ++i)
        (*assignments)[firstRow + i] = tracks[blockStart + i];
}
