/*
 * Edits one row of the assignment table through a combo box whose popup is the release's tree.
 * createEditor() builds the combo on the album model, setEditorData() opens it at the row's
 * current track, and setModelData() stores the pick in the assignment list. Until setAlbum() has
 * run there is no model, and the base class does the editing.
 */
#include "app/dbtagger/dbtaggerassignmentdelegate.h"

#include <QHeaderView>
#include <QTreeView>

#include "app/dbtagger/dbalbummodel.h"
#include "app/webservice/dbtrack.h"
#include "libgui/combos/extcombobox.h"
#include "libgui/layout/layoututil.h"

DbTaggerAssignmentDelegate::DbTaggerAssignmentDelegate(QList<DbTrack *> *assignments, QObject *parent)
    : ExtItemDelegate(parent),
      assignments(assignments)
{
}

void DbTaggerAssignmentDelegate::setAlbum(DbAlbum *album)
{
    // Only the pointers are compared: the same release object keeps its model, even if its
    // contents have changed since.
    if (albumModel && albumModel->album() == album)
        return;
    delete albumModel;
    albumModel = new DbAlbumModel(album, true, this);
}

DbAlbum *DbTaggerAssignmentDelegate::album() const
{
    return albumModel ? albumModel->album() : nullptr;
}

QWidget *DbTaggerAssignmentDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                                  const QModelIndex &index) const
{
    if (!albumModel)
        return ExtItemDelegate::createEditor(parent, option, index);
    auto *combo = new ExtComboBox(parent);
    combo->setModel(albumModel);
    combo->setMaxVisibleItems(20);
    combo->setFrame(false);
    auto *view = new QTreeView(combo);
    view->setHeaderHidden(true);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    combo->setView(view);
    combo->setCurrentIndex(-1);
    // Works only after setView(), which gives the view the combo's model. It comes before the
    // fitting so that the track rows are already open.
    view->expandAll();
    fitViewColumnsToContents(view);
    // A header 420 pixels long gives a width of 420, one of 950 is capped at 800.
    view->setMinimumWidth(qMin(view->header()->length(), 800));
    connect(combo, &ExtComboBox::popupHidden, this, &ExtItemDelegate::acceptSendingEditor);
    setEditor(combo);
    return combo;
}

void DbTaggerAssignmentDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<ExtComboBox *>(editor);
    if (!combo || !albumModel) {
        ExtItemDelegate::setEditorData(editor, index);
        return;
    }
    combo->setCurrentIndex(-1);
    combo->showPopupInstantly();
    const int row = index.row();
    // A row outside the list counts as unassigned, and the null track leads to the model's empty
    // entry.
    DbTrack *track = row >= 0 && row < assignments->size() ? assignments->at(row) : nullptr;
    setCurrentModelIndex(combo, albumModel->indexOf(track));
}

void DbTaggerAssignmentDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                              const QModelIndex &index) const
{
    auto *combo = qobject_cast<ExtComboBox *>(editor);
    if (!combo || !albumModel) {
        ExtItemDelegate::setModelData(editor, model, index);
        return;
    }
    const int row = index.row();
    // Picking the empty entry yields null and so clears the assignment. The item model passed in
    // is not written.
    if (row >= 0 && row < assignments->size())
        (*assignments)[row] = albumModel->objectAt(currentModelIndex(combo));
}
