#include "app/shell/audiofiletableview.h"

#include <algorithm>
#include <utility>

#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyleOptionHeader>
#include <QTimer>
#include <QUrl>

#include "app/commands/commandtrees.h"
#include "app/commands/viewactions.h"
#include "app/model/iaudiofilemodel.h"
#include "app/model/modeldatatype.h"
#include "app/shell/audiofiletabledelegate.h"
#include "app/shell/shelltextids.h"
#include "app/shell/tageditorrouting.h"
#include "libcore/io/folderwalk.h"
#include "libgui/icons/icons.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/combos/extcombobox.h"
#include "libgui/edits/extlineedit.h"
#include "libgui/itemviews/selectiongeometry.h"
#include "libgui/layout/layoututil.h"

namespace {
QAction *headerAction(const char *icon, quint32 text, QObject *parent)
{
    return new QAction(loadIcon(QLatin1String(icon)), upperCaseFirst(textForId(text)), parent);
}

// Widths in average character widths.
int defaultColumnChars(const ModelDataType &type)
{
    if (type.category == ModelDataType::CategoryFileProperty) {
        switch (type.id) {
        case FileProperty::filePath:
        case FileProperty::folderPath:
        case FileProperty::parentFolderPath:
            return 45;
        case FileProperty::fileName:
        case FileProperty::fileNameWithoutSuffix:
        case FileProperty::folderName:
        case FileProperty::parentFolderName:
            return 40;
        default:
            return 20;
        }
    }
    if (!type.isTagItem())
        return 20;
    switch (type.id) {
    case TagItemType::FileName:
        return 40;
    case TagItemType::Album:
    case TagItemType::AlbumArtist:
    case TagItemType::Artist:
    case TagItemType::Title:
        return 25;
    case TagItemType::Rating:
    case TagItemType::Artwork:
        return 10;
    default:
        break;
    }
    switch (TagItem::dataTypeOf(type.id)) {
    case TagItemDataType::Boolean:
    case TagItemDataType::FloatingPoint:
    case TagItemDataType::Integer:
        return 10;
    case TagItemDataType::DateTime:
        return 15;
    default:
        return 20;
    }
}
} // namespace

AudioFileTableView::AudioFileTableView(OperationQueue *operationQueue, IAudioFileModel *model,
                                       QWidget *parent)
    : QTableView(parent),
      model(model),
      operationQueue(operationQueue)
{
    setModel(model->itemModel());

    QHeaderView *header = horizontalHeader();
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSortIndicator(0, Qt::AscendingOrder);
    header->setContextMenuPolicy(Qt::CustomContextMenu);

    QHeaderView *rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(rows->minimumSectionSize() + 2);

    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerItem);
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectItems);
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed);
    // Tab leaves the table for the window's other parts (the arrow keys move between cells);
    // in an in-place editor Tab still goes on to the next editable cell.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setSortingEnabled(true);
    setAlternatingRowColors(true);
    setStyleSheet(
        QStringLiteral("QTableView { font-size: %1pt; }").arg(QApplication::font().pointSize() - 1));
    setAcceptDrops(true);

    selectColumnAction = headerAction("selectAll", SelectColumnTextId, this);
    connect(selectColumnAction, &QAction::triggered, this, &AudioFileTableView::onSelectColumn);
    sortAscendingAction = headerAction("sortAscending", SortAscendingTextId, this);
    connect(sortAscendingAction, &QAction::triggered, this, &AudioFileTableView::onSortColumnAscending);
    sortDescendingAction = headerAction("sortDescending", SortDescendingTextId, this);
    connect(sortDescendingAction, &QAction::triggered, this, &AudioFileTableView::onSortColumnDescending);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &AudioFileTableView::onSelectionChangedByUser);
    QAbstractItemModel *itemModel = model->itemModel();
    connect(itemModel, SIGNAL(selectionChanged(QItemSelection)), this,
            SLOT(onSelectionChangedByModel(QItemSelection)));
    connect(itemModel, &QAbstractItemModel::modelAboutToBeReset, this,
            &AudioFileTableView::onModelAboutToBeReset);
    connect(itemModel, &QAbstractItemModel::modelReset, this, &AudioFileTableView::onModelReset);
    // The highlighted cells are the wrapped model's: sorting the table leaves them with their
    // files, but when the wrapped model's rows move, come or go, or it is reset, the files of
    // the highlighted rows no longer say which cells are highlighted.
    const auto *proxy = qobject_cast<const QAbstractProxyModel *>(itemModel);
    const QAbstractItemModel *cellsModel = proxy && proxy->sourceModel() ? proxy->sourceModel() : itemModel;
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved,
                              &QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(cellsModel, signal, this, &AudioFileTableView::forgetHighlightedRows);
    connect(cellsModel, &QAbstractItemModel::layoutChanged, this, &AudioFileTableView::forgetHighlightedRows);
    connect(cellsModel, &QAbstractItemModel::modelAboutToBeReset, this,
            &AudioFileTableView::forgetHighlightedRows);
    connect(header, &QWidget::customContextMenuRequested, this, &AudioFileTableView::onColumnContextMenu);
    connect(header, &QHeaderView::sectionResized, this, &AudioFileTableView::onSectionResized);

    setItemDelegate(new AudioFileTableDelegate(operationQueue, model, this));
    onModelReset();
}

QItemSelection AudioFileTableView::normalizedSelection() const
{
    return normalizeSelection(selectionModel()->selection());
}

int AudioFileTableView::defaultColumnWidth(const ModelDataType &dataType) const
{
    // Never narrower than the column's title with room for the sort arrow, so that a column of
    // short values ("Track number") still shows its whole name.
    QStyleOptionHeader option;
    option.initFrom(horizontalHeader());
    option.text = upperCaseFirst(dataTypeDisplayName(dataType));
    option.sortIndicator = QStyleOptionHeader::SortDown;
    const int titleWidth =
        style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), horizontalHeader()).width();
    return qMax(defaultColumnChars(dataType) * fontMetrics().averageCharWidth(), titleWidth);
}

void AudioFileTableView::highlightSelectedRows()
{
    QAbstractItemModel *itemModel = model->itemModel();
    const int lastColumn = itemModel->columnCount() - 1;
    QItemSelection rowsSelection;
    QList<AudioFile *> files;
    if (lastColumn >= 0) {
        for (const QItemSelectionRange &range : selectionModel()->selection()) {
            rowsSelection.append(QItemSelectionRange(itemModel->index(range.top(), 0),
                                                     itemModel->index(range.bottom(), lastColumn)));
            for (int row = range.top(); row <= range.bottom(); ++row)
                files.append(model->audioFile(itemModel->index(row, 0)));
        }
    }
    // Other cells of the same rows (an undo selects the cells it changed) keep the highlight
    // as it is: building it again for every cell of thousands of rows cost more than the undo.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    if (highlightedColumnCount == lastColumn + 1 && files == highlightedRowFiles)
        return;
    model->setHighlightedCells(HighlightKind::PaletteHighlight, normalizeSelection(rowsSelection));
    highlightedRowFiles = files;
    highlightedColumnCount = lastColumn + 1;
}

void AudioFileTableView::forgetHighlightedRows()
{
    highlightedRowFiles.clear();
    highlightedColumnCount = -1;
}

void AudioFileTableView::onSelectionChangedByUser()
{
    highlightSelectedRows();
    if (!applyingModelSelection)
        Q_EMIT selectionChanged();
}

void AudioFileTableView::onSelectionChangedByModel(const QItemSelection &selection)
{
    // The table is hidden while a new selection goes in; the same cells again (a redo selects
    // the cells its undo selected) change nothing, and hiding the table for them would only
    // make it paint every cell again instead of the changed ones.
    const bool conceal = selectionModel()->selection() != selection;
    if (conceal)
        setWidgetConcealed(this, true);
    applyingModelSelection = true;
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!selection.isEmpty()) {
        const QRect r = selectionBoundingRect(selection);
        QAbstractItemModel *itemModel = model->itemModel();
        const QModelIndex topLeft = itemModel->index(r.top(), r.left());
        const QModelIndex bottomRight = itemModel->index(r.bottom(), r.right());
        // The keyboard goes on from the cells selected (an undo's, a redo's): the arrow keys
        // and F2 start there, not at a cell left elsewhere. A cell being edited keeps it: a
        // new current cell would end that edit.
        if (!selection.contains(currentIndex()) && state() != EditingState)
            selectionModel()->setCurrentIndex(firstSelectedCell(selection), QItemSelectionModel::NoUpdate);
        // Scrolled to the bottom right and back, the table would paint every cell again.
        if (!cornersStayInView(topLeft, bottomRight)) {
            scrollTo(bottomRight, EnsureVisible);
            scrollTo(topLeft, EnsureVisible);
        }
    }
    applyingModelSelection = false;
    if (conceal)
        setWidgetConcealed(this, false);
}

bool AudioFileTableView::cornersStayInView(const QModelIndex &topLeft, const QModelIndex &bottomRight) const
{
    if (!isVisible())
        return false;
    const QRect view = viewport()->rect();
    const QRect first = visualRect(topLeft);
    const QRect last = visualRect(bottomRight);
    if (first.isEmpty() || last.isEmpty() || !view.contains(first))
        return false;
    // Either the last cell is in view too, or the cells are larger than the view and start at
    // its edge, where showing the first cell after the last one brings them back.
    const bool rowsStay =
        last.bottom() <= view.bottom() || (first.top() == view.top() && last.bottom() > view.bottom());
    const bool columnsStay = last.right() <= view.right()
        || (first.left() == view.left() && last.right() - first.left() >= view.width());
    return rowsStay && columnsStay;
}

void AudioFileTableView::onModelAboutToBeReset()
{
    // The base class drops an open editor on a reset, and what was typed into it with it.
    if (auto *delegate = dynamic_cast<AudioFileTableDelegate *>(itemDelegate()))
        delegate->takeOpenEditor();
    setWidgetConcealed(this, true);
}

void AudioFileTableView::onModelReset()
{
    if (isSortingEnabled())
        sortRows(horizontalHeader()->sortIndicatorSection(), horizontalHeader()->sortIndicatorOrder());
    const QList<ModelDataType> types = model->dataTypes();
    for (int i = 0; i < types.size(); ++i) {
        const ModelDataType &type = types.at(i);
        if (!columnWidths.contains(type))
            columnWidths.insert(type, defaultColumnWidth(type));
        setColumnWidth(i, columnWidths.value(type));
    }
    setWidgetConcealed(this, false);
    highlightSelectedRows();
    Q_EMIT selectionChanged();
}

void AudioFileTableView::onSectionResized(int logicalIndex, int oldSize, int newSize)
{
    Q_UNUSED(oldSize)
    const QList<ModelDataType> types = model->dataTypes();
    const ModelDataType type =
        logicalIndex >= 0 && logicalIndex < types.size() ? types.at(logicalIndex) : ModelDataType();
    if (type.category == ModelDataType::CategoryNone)
        return;
    columnWidths[type] = newSize;
}

void AudioFileTableView::onColumnContextMenu(const QPoint &pos)
{
    QHeaderView *header = horizontalHeader();
    QMenu menu;
    addColumnActions(&menu, header->logicalIndexAt(pos));
    menu.addSeparator();
    menu.addAction(ViewActions::changeColumnsAction());
    menu.exec(header->mapToGlobal(pos));
}

void AudioFileTableView::addColumnActions(QMenu *menu, int column)
{
    contextColumn = column;
    const bool enabled = contextColumn != -1 && model->itemModel()->rowCount() > 0;
    selectColumnAction->setEnabled(enabled);
    sortAscendingAction->setEnabled(enabled);
    sortDescendingAction->setEnabled(enabled);
    menu->addAction(selectColumnAction);
    menu->addAction(sortAscendingAction);
    menu->addAction(sortDescendingAction);
}

void AudioFileTableView::onSelectColumn()
{
    if (contextColumn != -1)
        selectColumn(contextColumn);
}

void AudioFileTableView::sortRows(int column, Qt::SortOrder order)
{
    // QTableView::sortByColumn sorts twice when the indicator moves (once through the header's
    // signal, once itself); a sort of a large list is worth doing once.
    QHeaderView *header = horizontalHeader();
    if (!isSortingEnabled()
        || (header->sortIndicatorSection() == column && header->sortIndicatorOrder() == order)) {
        header->setSortIndicator(column, order);
        if (QAbstractItemModel *itemModel = QTableView::model())
            itemModel->sort(column, order);
        return;
    }
    header->setSortIndicator(column, order);
}

void AudioFileTableView::onSortColumnAscending()
{
    if (contextColumn != -1)
        sortRows(contextColumn, Qt::AscendingOrder);
}

void AudioFileTableView::onSortColumnDescending()
{
    if (contextColumn != -1)
        sortRows(contextColumn, Qt::DescendingOrder);
}

void AudioFileTableView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu;
    fillCellContextMenu(&menu);
    // The column header's menu is the mouse's: from the keyboard (the menu key, Shift+F10)
    // the current cell's column is selected and sorted from here.
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid()) {
        if (!menu.actions().isEmpty())
            menu.addSeparator();
        addColumnActions(&menu, currentIndex().column());
        const QRect cell = visualRect(currentIndex());
        at = viewport()->mapToGlobal(cell.isValid() ? cell.center() : QPoint());
    }
    if (!menu.actions().isEmpty())
        menu.exec(at);
}

void AudioFileTableView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls() && (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void AudioFileTableView::dragMoveEvent(QDragMoveEvent *event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void AudioFileTableView::dropEvent(QDropEvent *event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (!event->mimeData()->hasUrls())
        return;
    const bool wasEmpty = pendingDropPaths.isEmpty() && pendingUndecodablePaths.isEmpty();
    for (const QUrl &url : event->mimeData()->urls()) {
        if (!url.isLocalFile())
            continue;
        // The URL keeps the bytes of a name that is not UTF-8 percent-encoded; its local file
        // text would name another file.
        const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (!isFaithfulName(bytes))
            pendingUndecodablePaths.append(bytes);
        else if (const QString path = url.toLocalFile(); !path.isEmpty())
            pendingDropPaths.append(path);
    }
    if (wasEmpty && (!pendingDropPaths.isEmpty() || !pendingUndecodablePaths.isEmpty()))
        QTimer::singleShot(DropBatchMs, this, &AudioFileTableView::emitDragAndDropSignal);
}

void AudioFileTableView::emitDragAndDropSignal()
{
    if (pendingDropPaths.isEmpty() && pendingUndecodablePaths.isEmpty())
        return;
    const QStringList paths = std::exchange(pendingDropPaths, {});
    const QList<QByteArray> undecodable = std::exchange(pendingUndecodablePaths, {});
    Q_EMIT dragAndDrop(paths, undecodable);
}

void AudioFileTableView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        // Without a current cell there is nothing to edit.
        if (!currentIndex().isValid() || !edit(currentIndex(), EditKeyPressed, event))
            event->ignore();
        return;
    default:
        QTableView::keyPressEvent(event);
    }
}

void AudioFileTableView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    closingEditor = true;
    QTableView::closeEditor(editor, hint);
    closingEditor = false;
}

QModelIndex AudioFileTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    if (!closingEditor || (action != MoveNext && action != MovePrevious) || !current.isValid())
        return QTableView::moveCursor(action, modifiers);
    // The walk goes through the cells as they stand on screen: columns in the header's order,
    // which a moved section changes, rows as the table shows them.
    QAbstractItemModel *itemModel = model->itemModel();
    const QHeaderView *columnHeader = horizontalHeader();
    const QHeaderView *rowHeader = verticalHeader();
    const int rows = itemModel->rowCount();
    const int columns = itemModel->columnCount();
    const int startRow = rowHeader->visualIndex(current.row());
    const int startColumn = columnHeader->visualIndex(current.column());
    if (startRow < 0 || startColumn < 0)
        return QTableView::moveCursor(action, modifiers);
    int row = startRow;
    int column = startColumn;
    for (;;) {
        if (action == MoveNext) {
            if (++column >= columns) {
                column = 0;
                if (++row >= rows)
                    row = 0;
            }
        } else if (--column < 0) {
            column = columns - 1;
            if (--row < 0)
                row = rows - 1;
        }
        if (row == startRow && column == startColumn)
            break;
        const int logicalRow = rowHeader->logicalIndex(row);
        const int logicalColumn = columnHeader->logicalIndex(column);
        if (isRowHidden(logicalRow) || isColumnHidden(logicalColumn))
            continue;
        const QModelIndex index = itemModel->index(logicalRow, logicalColumn);
        const Qt::ItemFlags flags = itemModel->flags(index);
        if (!(flags & Qt::ItemIsSelectable) || !(flags & Qt::ItemIsEnabled))
            continue;
        if (model->isEditable(index))
            return index;
    }
    return QTableView::moveCursor(action, modifiers);
}

QItemSelectionModel::SelectionFlags AudioFileTableView::selectionCommand(const QModelIndex &index,
                                                                         const QEvent *event) const
{
    // Ctrl+Shift+Home and Ctrl+Shift+End stretch the selection to the first or last row, as
    // Shift does with the other movement keys; the base class moves the cursor only.
    if (event && event->type() == QEvent::KeyPress && selectionMode() == ExtendedSelection) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End)
            && modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
            return QItemSelectionModel::SelectCurrent;
    }
    return QTableView::selectionCommand(index, event);
}

void AudioFileTableView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                     const QList<int> &roles)
{
    // An open editor takes the new value from the base's range update.
    if (state() == EditingState && topLeft != bottomRight) {
        QTableView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // Cell by cell: the base repaints single cells instead of the whole viewport. Only the
    // cells on screen need it: the sorted table gets the change of scattered rows of the
    // wrapped model as one range from the first to the last, and visiting every cell of
    // every such range cost seconds after a change of thousands of rows.
    QAbstractItemModel *itemModel = model->itemModel();
    int firstRow = topLeft.row();
    int lastRow = bottomRight.row();
    const QHeaderView *rows = verticalHeader();
    if (!rows->sectionsMoved() && rows->hiddenSectionCount() == 0) {
        const int top = rowAt(0);
        const int bottom = rowAt(viewport()->height() - 1);
        if (top < 0)
            return;
        firstRow = std::max(firstRow, top);
        lastRow = std::min(lastRow, bottom < 0 ? itemModel->rowCount(topLeft.parent()) - 1 : bottom);
    }
    const int width = viewport()->width();
    for (int column = topLeft.column(); column <= bottomRight.column(); ++column) {
        const int x = columnViewportPosition(column);
        if (x >= width || x + columnWidth(column) <= 0)
            continue;
        for (int row = firstRow; row <= lastRow; ++row) {
            const QModelIndex index = itemModel->index(row, column, topLeft.parent());
            QTableView::dataChanged(index, index, roles);
        }
    }
}

bool AudioFileTableView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const QItemSelection selection = normalizedSelection();
    const AudioFileSelection cells = model->cellSelection(selection);
    bool result = false;
    if (trigger != AllEditTriggers) {
        if (!(editTriggers() & trigger) || (editTriggers() != NoEditTriggers && trigger == NoEditTriggers))
            return false;
        if (trigger == DoubleClicked || trigger == SelectedClicked) {
            result = selection.contains(index);
            if (!result)
                return false;
        }
    }
    const QModelIndex cell = selection.isEmpty() ? index : QModelIndex(selection.first().topLeft());
    const int fileCount = int(cells.dataTypesByFile().size());
    const QList<ModelDataType> types = cells.filesByDataType().keys();

    if (fileCount == 1 && types.size() == 1 && model->isEditable(cell)) {
        if (!QTableView::edit(cell, trigger, nullptr))
            return false;
        QWidget *widget = indexWidget(cell);
        if (!widget)
            return false;
        while (widget->focusProxy())
            widget = widget->focusProxy();
        bool forwardMouse = false;
        if (auto *combo = qobject_cast<ExtComboBox *>(widget)) {
            if (combo->isEditable())
                combo->lineEdit()->selectAll();
            else
                combo->showPopupInstantly();
        } else if (auto *line = qobject_cast<ExtLineEdit *>(widget)) {
            if (!line->inputMask().isEmpty())
                line->setCursorPosition(0);
            else
                forwardMouse = true;
        }
        if (!event)
            return true;
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick
            || event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove) {
            if (result && forwardMouse) {
                auto *mouse = static_cast<QMouseEvent *>(event);
                const QPointF global = mouse->globalPosition();
                QMouseEvent press(QEvent::MouseButtonPress, widget->mapFromGlobal(global), global,
                                  mouse->button(), mouse->buttons(), mouse->modifiers());
                QApplication::sendEvent(widget, &press);
            }
            return true;
        }
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
                QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                               ushort(key->count()));
                QApplication::sendEvent(widget, &copy);
            }
            return true;
        }
        event->setAccepted(true);
        QApplication::sendEvent(widget, event);
        return true;
    }

    if (types.size() == 1 && types.first().isTagItem()) {
        const int itemType = types.first().id;
        const int mode = TagEditorRouting::isMultiValueItemType(itemType) ? 3 : 1;
        if (TagEditorRouting::hasEditor(itemType, mode))
            return TagEditorRouting::runSingleTagEditorDialog(itemType, mode, cells, operationQueue, this);
    }
    if (trigger == AnyKeyPressed)
        return false; // typing never opens the multi-tag dialog
    return TagEditorRouting::runMultiTagEditorDialog(cells, operationQueue, this);
}
