/*
 * Lays a release out as a four-column tree and links its track rows to their DbTrack objects in
 * both directions. The constructor does all the filling and records one cell per track in two
 * hashes; indexOf() looks a track up in one, objectAt() checks a row's cells against the other.
 * Tracks are held as plain pointers, so the release must stay alive while the results are used.
 */
#include "app/dbtagger/dbalbummodel.h"

#include "app/model/modeldatatype.h"
#include "app/webservice/dbalbum.h"
#include "app/webservice/dbmedium.h"
#include "app/webservice/dbtrack.h"
#include "libcore/text/formatting.h"
#include "libgui/icons/icons.h"
#include "libtagging/model/tagitem.h"

QString trackDurationText(int milliseconds)
{
    return milliseconds == 0 ? QString() : upperCaseFirst(formatDuration(milliseconds));
}

DbAlbumModel::DbAlbumModel(DbAlbum *album, bool withEmptyEntry, QObject *parent)
    : QStandardItemModel(0, 4, parent),
      m_album(album)
{
    setHorizontalHeaderLabels({upperCaseFirst(TagItem::typeName(TagItemType::TrackNumber)),
                               upperCaseFirst(TagItem::typeName(TagItemType::Title)),
                               upperCaseFirst(TagItem::typeName(TagItemType::Artist)),
                               upperCaseFirst(audioPropertyDisplayName(5))});
    // The empty entry is stored under null, which is how indexOf(nullptr) finds it. It is added
    // before the check for a release, so with a null album it is the only row.
    if (withEmptyEntry) {
        const QList<QStandardItem *> row =
            makeRow(new QStandardItem, Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        appendRow(row);
        objectItems.insert(nullptr, row.first());
        itemObjects.insert(row.first(), nullptr);
    }
    if (!album)
        return;
    const QIcon disc = loadIcon(QStringLiteral("disc"));
    const QIcon music = loadIcon(QStringLiteral("music"));
    const QIcon user = loadIcon(QStringLiteral("user"));
    // Enabled but not selectable, so a release or medium row cannot be picked. Track rows keep the
    // default flags of QStandardItem, which include selectable.
    const QList<QStandardItem *> releaseRow =
        makeRow(new QStandardItem(disc, album->title), Qt::ItemIsEnabled);
    appendRow(releaseRow);
    for (DbMedium *medium : std::as_const(album->media)) {
        const QList<QStandardItem *> mediumRow =
            makeRow(new QStandardItem(disc, medium->displayName()), Qt::ItemIsEnabled);
        releaseRow.first()->appendRow(mediumRow);
        for (DbTrack *track : std::as_const(medium->tracks)) {
            auto *title = new QStandardItem(track->title);
            mediumRow.first()->appendRow({new QStandardItem(music, QString::number(track->position)), title,
                                          new QStandardItem(user, track->artistCredit),
                                          new QStandardItem(trackDurationText(track->length))});
            // The title cell in column 1 stands for the track, while the empty entry is registered
            // by its cell in column 0.
            objectItems.insert(track, title);
            itemObjects.insert(title, track);
        }
    }
}

QList<QStandardItem *> DbAlbumModel::makeRow(QStandardItem *first, Qt::ItemFlags flags)
{
    QList<QStandardItem *> row{first, new QStandardItem, new QStandardItem, new QStandardItem};
    for (QStandardItem *item : row)
        item->setFlags(flags);
    return row;
}

QModelIndex DbAlbumModel::indexOf(QObject *object) const
{
    QStandardItem *item = objectItems.value(object);
    return item ? item->index() : QModelIndex();
}

DbTrack *DbAlbumModel::objectAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    // The index may lie in any column, so the row is searched for its registered cell. From the
    // duration in column 3 of a track row, column 0 misses and column 1 finds the track; a release
    // row misses in all four.
    for (int column = 0; column < columnCount(index.parent()); ++column) {
        QStandardItem *item = itemFromIndex(index.siblingAtColumn(column));
        const auto it = itemObjects.constFind(item);
        if (it != itemObjects.constEnd())
            return static_cast<DbTrack *>(it.value());
    }
    return nullptr;
}
