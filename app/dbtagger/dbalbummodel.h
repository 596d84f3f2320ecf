#pragma once

#include <QHash>
#include <QStandardItemModel>

class DbAlbum;
class DbTrack;
class QStandardItem;

// One release as a tree: the release, its media and their tracks, with columns for track
// number, title, artist and duration; optionally an empty entry first that stands for "no
// track". Built once; a view of another release gets a new model.
class DbAlbumModel : public QStandardItemModel
{
    Q_OBJECT
public:
    DbAlbumModel(DbAlbum *album, bool withEmptyEntry, QObject *parent = nullptr);

    DbAlbum *album() const { return m_album; }
    // The title cell of the track; for null the empty entry, if any; else invalid.
    QModelIndex indexOf(QObject *object) const;
    // The track of the index's row; null for the empty entry, release and medium rows.
    DbTrack *objectAt(const QModelIndex &index) const;

private:
    QList<QStandardItem *> makeRow(QStandardItem *first, Qt::ItemFlags flags);

    DbAlbum *m_album;
    QHash<QObject *, QStandardItem *> objectItems;
    QHash<QStandardItem *, QObject *> itemObjects;
};

// A track's duration as the tables show it: minutes and seconds, empty for 0.
QString trackDurationText(int milliseconds);
