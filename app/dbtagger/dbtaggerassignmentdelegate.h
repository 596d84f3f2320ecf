/*
 * Declares an item delegate that offers a release's tracks for choice and keeps the result in a
 * list supplied by its creator, not in the table's model.
 */
#pragma once

#include <QList>

#include "libgui/itemviews/extitemdelegate.h"

class DbAlbum;
class DbAlbumModel;
class DbTrack;

// The drop-down of the release's tracks that edits one row of the assignment table.
class DbTaggerAssignmentDelegate : public ExtItemDelegate
{
    Q_OBJECT
public:
    DbTaggerAssignmentDelegate(QList<DbTrack *> *assignments, QObject *parent = nullptr);

    void setAlbum(DbAlbum *album);
    DbAlbum *album() const;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // Not owned; entry i belongs to table row i, and null means no track.
    QList<DbTrack *> *assignments;
    DbAlbumModel *albumModel = nullptr;
};
