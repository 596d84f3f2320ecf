#pragma once

#include <QItemSelection>
#include <QMap>
#include <QStringList>
#include <QTableView>

#include "app/model/modeldatatype.h"

class QMenu;
class AudioFile;
class IAudioFileModel;
class OperationQueue;
class QAction;

// The main window's table of the loaded files: rows of files, columns of data types. It
// keeps its selection and the model's in step, remembers column widths per data type for
// the run, collects dropped files in batches and decides how an edit request is served: in
// place, in the single-tag dialog or in the multi-tag dialog.
class AudioFileTableView : public QTableView
{
    Q_OBJECT
public:
    AudioFileTableView(OperationQueue *operationQueue, IAudioFileModel *model, QWidget *parent = nullptr);

    // The current selection as few maximal rectangles.
    QItemSelection normalizedSelection() const;
    // The default width of a column of the data type, in pixels.
    int defaultColumnWidth(const ModelDataType &dataType) const;
    void highlightSelectedRows();
    // Sorts the rows by the column and shows it in the header, sorting once.
    void sortRows(int column, Qt::SortOrder order);
    // Serves an edit request: in place, in a tag dialog, or not at all (false).
    using QTableView::edit;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

    // How long drops are collected into one batch.
    static constexpr int DropBatchMs = 100;

    IAudioFileModel *model;
    OperationQueue *operationQueue;
    QAction *selectColumnAction;
    QAction *sortAscendingAction;
    QAction *sortDescendingAction;
    QMap<ModelDataType, int> columnWidths;
    int contextColumn = -1;

Q_SIGNALS:
    void selectionChanged();
    // Paths that are not valid UTF-8 come as their bytes: no text names them.
    void dragAndDrop(const QStringList &paths, const QList<QByteArray> &undecodablePaths);

public Q_SLOTS:
    void onModelAboutToBeReset();
    void onModelReset();

private Q_SLOTS:
    void onSelectionChangedByUser();
    void onSelectionChangedByModel(const QItemSelection &selection);
    void onColumnContextMenu(const QPoint &pos);
    void onSectionResized(int logicalIndex, int oldSize, int newSize);
    void onSelectColumn();
    void onSortColumnAscending();
    void onSortColumnDescending();
    void emitDragAndDropSignal();

protected Q_SLOTS:
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;

private:
    // The column menu's select and sort actions, for column (-1: disabled).
    void addColumnActions(QMenu *menu, int column);
    void forgetHighlightedRows();
    // Whether showing the bottom right cell and then the top left one would leave the view
    // where it is.
    bool cornersStayInView(const QModelIndex &topLeft, const QModelIndex &bottomRight) const;

    bool closingEditor = false;
    bool applyingModelSelection = false;
    // The files of the highlighted rows (in pointer order) and the columns they span, while
    // the rows of the table stay where they were; a column count of -1 when unknown.
    QList<AudioFile *> highlightedRowFiles;
    int highlightedColumnCount = -1;
    QStringList pendingDropPaths;
    QList<QByteArray> pendingUndecodablePaths;
};
