#pragma once

#include <QList>

#include "libgui/dialogs/commondialog.h"

class DbAlbum;
class DbAlbumModel;
class DbTrack;
class QToolButton;
class QTreeView;

// Assigns a block of consecutive tracks to a block of rows: the block is shown marked in the
// release's track tree and moved with two buttons.
class DbTaggerAssignmentEditorDialog : public CommonDialog
{
    Q_OBJECT
public:
    DbTaggerAssignmentEditorDialog(DbAlbum *album, QList<DbTrack *> *assignments, QWidget *parent = nullptr);

    void setRange(int first, int n);

    QList<DbTrack *> *assignments;
    int firstRow = 0;
    QList<DbTrack *> tracks;
    int blockStart = 0;
    int count = 0;
    DbAlbumModel *albumModel = nullptr;
    QTreeView *trackTree = nullptr;
    QToolButton *upButton = nullptr;
    QToolButton *downButton = nullptr;

public Q_SLOTS:
    void updateGui();
    void onUpButtonClicked();
    void onDownButtonClicked();
    void accept() override;
};
