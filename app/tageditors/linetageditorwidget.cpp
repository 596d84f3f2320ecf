/*
 * Lays out a tag field as rows of one input and a cell of buttons, and carries edits from the
 * inputs to the files' items. The rows list runs parallel to the base class's rows, so both have
 * to grow and shrink together. A row is either being edited or closed; a closed row's input is
 * disabled and not filled. Input signals mark a row as changed unless the loading counter is
 * raised. For a commit, readInputValues must run first, because isRowModified, isRowEmpty and
 * writeRow rely on the emptiness it stores. Values from the details dialog wait in pendingDetails,
 * keyed by row, until writeRow applies them.
 */
#include "app/tageditors/linetageditorwidget.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/tageditors/tageditordetailsdialog.h"
#include "libgui/icons/icons.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libcore/util/commonvariantvalue.h"
#include "libcore/util/variants.h"
#include "libgui/layout/layoututil.h"
#include "libtagging/model/tagitem.h"

namespace {

// Margins kept round a row scrolled into view.
constexpr int VisibleRowMargin = 10;

} // namespace

LineTagEditorWidget::LineTagEditorWidget(int itemType, int mode, QWidget *parent)
    : UniformTagEditorWidget(itemType, mode, parent)
{
}

LineTagEditorWidget::~LineTagEditorWidget()
{
    // The inputs outlive this part of the editor (QWidget deletes them): their last signals
    // must not reach its slots.
    for (const LineEditorRow *r : std::as_const(rows)) {
        r->input->disconnect(this);
        for (QWidget *button : r->inputButtons)
            button->disconnect(this);
    }
    // This frees only the row records; the widgets they point to belong to the widget tree.
    qDeleteAll(rows);
}

QString LineTagEditorWidget::rowToolTip(quint32 textId) const
{
    return upperCaseFirst(textForId(textId).arg(TagItem::typeName(itemType())));
}

void LineTagEditorWidget::loadInput(int row, bool enabled, bool fill, bool uniform)
{
    LineEditorRow *r = rows.value(row);
    if (!r)
        return;
    // While the counter is above zero, inputChanged does not take the signals of the filled input
    // for edits by the user. A counter, unlike a flag, also survives nested loads.
    ++loading;
    // A completion list left open would offer the values of the files loaded before.
    if (QLineEdit *line = lineEditOf(r->input); line && line->completer()) {
        if (QWidget *popup = QApplication::activePopupWidget(); popup && popup == line->completer()->popup())
            popup->hide();
    }
    setInputWidgetEnabled(r->input, enabled);
    // Agreed values are shown from the first file's item: no list of thousands for one value.
    if (fill && uniform)
        setInputItems(r->input,
                      files().isEmpty() ? QList<TagItem *>()
                                        : QList<TagItem *>{workingItem(files().first(), row)},
                      true);
    else if (fill)
        setInputItems(r->input, itemsAtRow(row), uniform);
    --loading;
}

void LineTagEditorWidget::updateGui()
{
    UniformTagEditorWidget::updateGui();
    // A field without values still gets one row, so there is an input to type into.
    if (rowCount() == 0)
        UniformTagEditorWidget::insertRow(nullptr, 0);
    while (rows.size() < rowCount())
        createRow();
    // Removing from the end leaves the indices of the remaining rows unchanged.
    while (rows.size() > rowCount())
        removeRowWidgets(int(rows.size()) - 1);
    for (int row = 0; row < rows.size(); ++row) {
        LineEditorRow *r = rows.at(row);
        const bool editing = isRowEditing(row);
        r->editButton->setVisible(!editing);
        // A hidden undo button on a row being edited means that it was loaded that way and not
        // opened by the user. finishEditing depends on this distinction.
        r->undoButton->setVisible(false);
        for (QWidget *button : std::as_const(r->inputButtons))
            button->setEnabled(editing);
        r->label->setVisible(false);
        r->changed = false;
        r->openedByClick = false;
        loadInput(row, editing, editing, true);
    }
    // Details accepted in the dialog but not yet written are dropped on a reload, since they
    // belonged to the previous contents.
    pendingDetails.clear();
}

// Builds the widgets of one row and appends it to rows only at the end. Until then, an empty rows
// list means that this is the first row, which takes the focus proxy and the add button.
void LineTagEditorWidget::createRow()
{
    auto *r = new LineEditorRow;
    r->input = createInputWidget(this);
    r->input->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Return in any text field finishes the edit: a line edit's own, a spin box's, an
    // editable combo box's.
    if (QLineEdit *line = lineEditOf(r->input))
        connect(line, &QLineEdit::returnPressed, this, &LineTagEditorWidget::onReturnPressed,
                Qt::UniqueConnection);
    if (rows.isEmpty())
        setFocusProxy(r->input);
    // An empty QGridLayout already reports one row, so the first input has to be put in row 0
    // explicitly. The grid does not shrink after removals, so a grid row can be higher than the
    // index in rows.
    const int gridRow = gridLayout->count() == 0 ? 0 : gridLayout->rowCount();
    // Buttons are stacked beside a tall multi-line box and placed side by side next to a
    // single-line input.
    if (qobject_cast<QPlainTextEdit *>(r->input))
        r->buttonLayout = new QVBoxLayout;
    else
        r->buttonLayout = new QHBoxLayout;
    r->buttonLayout->setContentsMargins(0, 0, 0, 0);
    r->buttonLayout->setSpacing(0);
    gridLayout->addWidget(r->input, gridRow, 0);
    gridLayout->addLayout(r->buttonLayout, gridRow, 1, Qt::AlignLeft | Qt::AlignVCenter);
    // The layout shows a new child only later; an added row's input takes the focus at once.
    if (isVisible())
        r->input->show();

    auto makeButton = [this, r](const QString &icon, quint32 toolTip) {
        auto *button = new QToolButton(this);
        button->setIcon(loadIcon(icon));
        button->setToolTip(rowToolTip(toolTip));
        button->setAutoRaise(true);
        r->buttonLayout->addWidget(button, 0, Qt::AlignLeft);
        return button;
    };
    // Its tip speaks of clearing because the button opens the row with an empty field meant for
    // all files.
    r->editButton = makeButton(QStringLiteral("edit"), ClearRowTextId);
    r->editButton->hide();
    connect(r->editButton, &QToolButton::clicked, this, &LineTagEditorWidget::onEditOrUndoButtonClicked);
    r->undoButton = makeButton(QStringLiteral("undo"), UndoRowTextId);
    r->undoButton->hide();
    connect(r->undoButton, &QToolButton::clicked, this, &LineTagEditorWidget::onEditOrUndoButtonClicked);
    // The first row carries the add button and later ones a remove button, so the buttons cannot
    // take away the first row.
    if (mode() == MultiValueMode || mode() == DockMode) {
        if (rows.isEmpty()) {
            addButton = makeButton(QStringLiteral("add"), AddRowTextId);
            connect(addButton, &QToolButton::clicked, this, &LineTagEditorWidget::onAddButtonClicked);
        } else {
            r->removeButton = makeButton(QStringLiteral("remove"), RemoveRowTextId);
            // Queued: the click may delete the button.
            connect(r->removeButton, &QToolButton::clicked, this, &LineTagEditorWidget::onRemoveButtonClicked,
                    Qt::QueuedConnection);
        }
    }
    // In InlineMode the detail button stays null, which is why other methods test it before use.
    if (mode() != InlineMode) {
        r->detailButton = makeButton(QStringLiteral("list"), RowDetailsTextId);
        r->detailButton->setVisible(detailsVisible);
        connect(r->detailButton, &QToolButton::clicked, this, &LineTagEditorWidget::onDetailButtonClicked);
        r->inputButtons = createInputButtons(r->input, this);
        for (QWidget *button : std::as_const(r->inputButtons))
            r->buttonLayout->addWidget(button, 0, Qt::AlignLeft);
    }
    r->label = new QLabel(this);
    r->label->setTextFormat(Qt::PlainText);
    r->label->hide();
    r->buttonLayout->addWidget(r->label, 0, Qt::AlignLeft);
    // Keeps the row at least as high as a button, even while its buttons are hidden.
    gridLayout->setRowMinimumHeight(gridRow, r->editButton->sizeHint().height());
    rows.append(r);
}

void LineTagEditorWidget::removeRowWidgets(int row)
{
    LineEditorRow *r = rows.value(row);
    if (!r)
        return;
    // The grid position has to be looked up while the input is still in the layout.
    int gridRow = -1, column = 0, rowSpan = 0, columnSpan = 0;
    const int index = gridLayout->indexOf(r->input);
    if (index >= 0)
        gridLayout->getItemPosition(index, &gridRow, &column, &rowSpan, &columnSpan);
    if (r->removeButton)
        r->removeButton->disconnect(this);
    // The proxy must not point to an input that is about to go; the end of this method names the
    // first remaining one.
    if (focusProxy() == r->input)
        setFocusProxy(nullptr);
    if (gridRow >= 0) {
        removeGridRow(gridLayout, gridRow, true);
        // The emptied grid row remains in the layout, so its minimum height and stretch are reset
        // to keep it from leaving a gap.
        gridLayout->setRowMinimumHeight(gridRow, 0);
        gridLayout->setRowStretch(gridRow, 0);
    }
    if (row == 0)
        addButton = nullptr;
    delete r;
    rows.removeAt(row);
    if (row == 0 && !rows.isEmpty())
        setFocusProxy(rows.first()->input);
}

// Rows can be added only at the end; a request for another position is ignored. The base class
// adds its row first, so that loadInput finds both the row and its widgets.
void LineTagEditorWidget::insertRow(const TagItem *item, int row)
{
    if (row != rowCount())
        return;
    UniformTagEditorWidget::insertRow(item, row);
    createRow();
    // An added row counts as changed from the start, so it takes part in the commit even if no
    // signal came from its input.
    rows.last()->changed = true;
    loadInput(row, true, true, true);
}

void LineTagEditorWidget::onRowRemoved(int row)
{
    if (row < 0 || row >= rows.size())
        return;
    UniformTagEditorWidget::onRowRemoved(row);
    // Moves the pending details of later rows down by one. With 4 rows and details at 1 and 3,
    // removing row 1 drops its entry, puts the one from 3 at 2 and clears 3.
    for (int b = row; b <= rowCount(); ++b) {
        if (pendingDetails.contains(b + 1))
            pendingDetails.insert(b, pendingDetails.value(b + 1));
        else
            pendingDetails.remove(b);
    }
    setWidgetConcealed(this, true);
    removeRowWidgets(row);
    setWidgetConcealed(this, false);
}

// Stores once whether each input is empty, so that the checks made for each file need not ask the
// widgets again. The stored flags go stale as soon as an input changes.
void LineTagEditorWidget::readInputValues()
{
    for (LineEditorRow *r : std::as_const(rows))
        r->inputEmpty = isInputEmpty(r->input);
}

// Decides whether the input's content goes into the items. An untouched row does not write, nor
// does one whose content is refused, while a row emptied after the edit button was pressed does.
bool LineTagEditorWidget::writesInput(const LineEditorRow *r, int row) const
{
    // A row opened by a click and left empty keeps each file's own value.
    return r && isRowEditing(row) && r->changed && !(r->openedByClick && r->inputEmpty)
        && !isInputRefused(r->input);
}

bool LineTagEditorWidget::isInputRefused(QWidget *input) const
{
    Q_UNUSED(input)
    return false;
}

QWidget *LineTagEditorWidget::refusedInput() const
{
    for (int row = 0; row < rows.size(); ++row) {
        if (isRowEditing(row) && isInputRefused(rows.at(row)->input))
            return rows.at(row)->input;
    }
    return nullptr;
}

bool LineTagEditorWidget::isRowModified(AudioFile *file, int row) const
{
    Q_UNUSED(file)
    if (writesInput(rows.value(row), row))
        return true;
    // Details from the dialog make a row modified even when its input was not touched.
    return !pendingDetails.value(row).isEmpty();
}

bool LineTagEditorWidget::isRowEmpty(AudioFile *file, int row) const
{
    const LineEditorRow *r = rows.value(row);
    if (writesInput(r, row))
        return r->inputEmpty;
    // If the input is not written, the row is empty exactly for those files that have no item in
    // it.
    return workingItem(file, row) == nullptr;
}

void LineTagEditorWidget::writeRow(TagItem *item, AudioFile *file, int row)
{
    Q_UNUSED(file)
    const LineEditorRow *r = rows.value(row);
    if (writesInput(r, row))
        writeInput(item, r->input);
    // Details are applied after the input, so they act on an item that already has its new value.
    const QMap<int, QVariant> details = pendingDetails.value(row);
    for (auto it = details.constBegin(); it != details.constEnd(); ++it)
        setDetailValue(item, it.key(), it.value());
}

void LineTagEditorWidget::finishEditing(QEvent *event)
{
    Q_UNUSED(event)
    // A mixed row opened and left untouched shows the different values again, and so does
    // a row whose input holds what it refused; any other such row shows its value again.
    for (int row = 0; row < rows.size(); ++row) {
        LineEditorRow *r = rows.at(row);
        if (isRowEditing(row) && isInputRefused(r->input)) {
            // With the undo button hidden there is no closed state to return to, so the agreed
            // value is loaded again instead of toggling the row.
            if (r->undoButton->isHidden()) {
                loadInput(row, true, true, true);
                r->changed = false;
            } else {
                toggleRowEditing(row);
            }
            continue;
        }
        if (!isRowEditing(row) || r->undoButton->isHidden())
            continue;
        if (!r->changed || (r->openedByClick && isInputEmpty(r->input)))
            toggleRowEditing(row);
    }
    // Runs backwards because each removal shifts the rows after it: if rows 1 and 2 are empty, 2
    // goes first and 1 keeps its index. Row 0 stays as the place to type.
    for (int row = int(rows.size()) - 1; row >= 1; --row) {
        const LineEditorRow *r = rows.at(row);
        // Rows with a visible undo button are left out, because an empty input there can mean
        // clearing the field in the files.
        if (r->undoButton->isHidden() && isRowEditing(row) && isInputEmpty(r->input))
            onRowRemoved(row);
    }
    Q_EMIT editingFinished(this);
}

void LineTagEditorWidget::toggleRowEditing(int row)
{
    LineEditorRow *r = rows.value(row);
    if (!r)
        return;
    // The base class flips the state first, so the value read next is the new one.
    UniformTagEditorWidget::toggleRowEditing(row);
    const bool editing = isRowEditing(row);
    setWidgetConcealed(this, true);
    // Passing false for uniform tells the input that the values differ; an integer row, for
    // example, opens with a cleared spin box.
    loadInput(row, editing, editing, false);
    r->undoButton->setVisible(editing);
    r->editButton->setVisible(!editing);
    for (QWidget *button : std::as_const(r->inputButtons))
        button->setEnabled(editing);
    // Closing a row discards what was typed. On opening, the caller decides whether the row counts
    // as changed.
    if (!editing)
        r->changed = false;
    r->openedByClick = false;
    setWidgetConcealed(this, false);
}

// Returns true only if this call opened a row; a disabled editor, a foreign widget or a row
// already being edited gives false.
bool LineTagEditorWidget::openMixedRowAt(QWidget *widget)
{
    if (!widget || !isEnabled())
        return false;
    for (int row = 0; row < rows.size(); ++row) {
        LineEditorRow *r = rows.at(row);
        // The click may land on a child of the input, such as the line edit inside a spin box.
        if (r->input != widget && !r->input->isAncestorOf(widget))
            continue;
        if (isRowEditing(row))
            return false;
        // Unlike the edit button, the click alone is no choice to give every file one value.
        toggleRowEditing(row);
        // This has to follow toggleRowEditing, which clears the flag.
        r->openedByClick = true;
        r->input->setFocus(Qt::MouseFocusReason);
        ensureRowVisible(row);
        return true;
    }
    return false;
}

void LineTagEditorWidget::keyPressEvent(QKeyEvent *event)
{
    // Enter in an input without a text field to report it (a list to choose from, the
    // stars) finishes the edit as it does in a text field. The key goes on, to a dialog's
    // default button; in the table the view's delegate ends the edit itself.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mode() != InlineMode) {
        QWidget *focus = QApplication::focusWidget();
        for (const LineEditorRow *r : std::as_const(rows)) {
            if (focus && (r->input == focus || r->input->isAncestorOf(focus)) && !lineEditOf(r->input)) {
                finishEditingLater();
                break;
            }
        }
    }
    UniformTagEditorWidget::keyPressEvent(event);
}

QList<QWidget *> LineTagEditorWidget::createInputButtons(QWidget *input, QWidget *parent)
{
    Q_UNUSED(input)
    Q_UNUSED(parent)
    return {};
}

// The three detail methods work together: a field listed here is read with detailValue for the
// dialog and stored with setDetailValue. As long as the list is empty and nothing is pending, no
// dialog opens.
QList<int> LineTagEditorWidget::detailFields() const
{
    return {};
}

QVariant LineTagEditorWidget::detailValue(const TagItem *item, int field) const
{
    Q_UNUSED(item)
    Q_UNUSED(field)
    return QVariant();
}

void LineTagEditorWidget::setDetailValue(TagItem *item, int field, const QVariant &value)
{
    Q_UNUSED(item)
    Q_UNUSED(field)
    Q_UNUSED(value)
}

// Finds the row by its input or by a widget in its button cell, so one slot can serve all rows.
// The result is -1 for a null or unknown sender.
int LineTagEditorWidget::rowOfSender(QObject *sender) const
{
    if (!sender)
        return -1;
    for (int row = 0; row < rows.size(); ++row) {
        const LineEditorRow *r = rows.at(row);
        if (r->input == sender)
            return row;
        if (auto *widget = qobject_cast<QWidget *>(sender); widget && r->buttonLayout->indexOf(widget) >= 0)
            return row;
    }
    return -1;
}

void LineTagEditorWidget::ensureRowVisible(int row)
{
    const LineEditorRow *r = rows.value(row);
    if (!r)
        return;
    // Walks up to the nearest enclosing scroll area; without one there is nothing to scroll.
    for (QWidget *w = r->input->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            ensureWidgetVisible(area, r->input, VisibleRowMargin, VisibleRowMargin);
            return;
        }
    }
}

void LineTagEditorWidget::setDetailsVisible(bool visible)
{
    // The setting is remembered because createRow applies it to rows added later.
    detailsVisible = visible;
    for (LineEditorRow *r : std::as_const(rows)) {
        if (r->detailButton)
            r->detailButton->setVisible(visible);
    }
}

int LineTagEditorWidget::buttonColumnWidth() const
{
    int width = 0;
    for (int row = 0; row < gridLayout->rowCount(); ++row) {
        if (QLayoutItem *item = gridLayout->itemAtPosition(row, 1)) {
            // Buttons may have been shown or hidden since the last layout pass, so the cached size
            // is dropped before measuring.
            item->invalidate();
            width = qMax(width, item->sizeHint().width());
        }
    }
    return width;
}

void LineTagEditorWidget::setButtonColumnWidth(int width)
{
    gridLayout->setColumnMinimumWidth(1, width);
    for (LineEditorRow *r : std::as_const(rows)) {
        bool shownButton = false;
        for (int i = 0; i < r->buttonLayout->count(); ++i) {
            auto *button = qobject_cast<QToolButton *>(r->buttonLayout->itemAt(i)->widget());
            // isHidden reports a button's own setting, whereas isVisible would also be false while
            // the window is not shown yet.
            if (button && !button->isHidden())
                shownButton = true;
        }
        // The label appears only in a row without a shown tool button, and only if the column is
        // given a width.
        r->label->setVisible(width > 0 && !shownButton);
    }
}

void LineTagEditorWidget::onAddButtonClicked()
{
    for (int row = 0; row < rows.size(); ++row) {
        QWidget *input = rows.at(row)->input;
        // An empty row that is open for editing has to be filled before another is added; it gets
        // the focus and a tip instead.
        if (isRowEditing(row) && isInputEmpty(input)) {
            input->setFocus(Qt::OtherFocusReason);
            ensureRowVisible(row);
            QToolTip::showText(input->mapToGlobal(QPoint(0, 0)), rowToolTip(FillEmptyRowFirstTextId), input);
            return;
        }
    }
    insertRow(nullptr, rowCount());
    rows.last()->input->setFocus(Qt::OtherFocusReason);
    ensureRowVisible(int(rows.size()) - 1);
}

void LineTagEditorWidget::onEditOrUndoButtonClicked()
{
    const int row = rowOfSender(sender());
    if (row < 0)
        return;
    // Both buttons lead here, since toggling opens a closed row and closes an open one.
    toggleRowEditing(row);
    // The button empties the field for every file: left as it is, by whatever way, the field
    // is cleared in all of them, as its tip says; what is typed replaces that. A click into
    // the field instead opens it for typing only.
    if (isRowEditing(row)) {
        rows.at(row)->changed = true;
        rows.at(row)->input->setFocus(Qt::OtherFocusReason);
    }
    ensureRowVisible(row);
}

void LineTagEditorWidget::onRemoveButtonClicked()
{
    const int row = rowOfSender(sender());
    if (row < 0)
        return;
    onRowRemoved(row);
    // The row above stays in view. Remove buttons are created only after the first row, and
    // ensureRowVisible ignores an index without a row.
    ensureRowVisible(row - 1);
}

void LineTagEditorWidget::onInputChanged()
{
    // sender() is set only during a signal call, so other callers have to use inputChanged and
    // pass the input themselves.
    inputChanged(sender());
}

void LineTagEditorWidget::inputChanged(QObject *input)
{
    const int row = rowOfSender(input);
    if (row < 0)
        return;
    LineEditorRow *r = rows.at(row);
    if (!loading) {
        r->changed = true;
        markTouched();
    }
    // This also runs while loading, so the button follows the loaded content. An open row with an
    // empty input has no value to attach details to.
    if (r->detailButton)
        r->detailButton->setEnabled(!(isRowEditing(row) && isInputEmpty(r->input)));
}

void LineTagEditorWidget::onReturnPressed()
{
    finishEditingLater();
}

void LineTagEditorWidget::onDetailButtonClicked()
{
    const int row = rowOfSender(sender());
    if (row < 0)
        return;
    // Starts from details accepted earlier but not yet written, so reopening the dialog shows them
    // instead of the items' older values.
    QMap<int, QVariant> values = pendingDetails.value(row);
    for (int field : detailFields()) {
        if (values.contains(field))
            continue;
        CommonVariantValue common;
        for (AudioFile *file : files()) {
            const TagItem *entry = workingItem(file, row);
            // Files without an item are skipped, and the first disagreement ends the comparison.
            if (entry && common.add(detailValue(entry, field)))
                break;
        }
        // Files without any value of the detail agree on an empty one.
        QVariant value = common.representative;
        if (isUnsetVariant(value))
            value = QString();
        values.insert(field, value);
    }
    if (values.isEmpty())
        return;
    // Counts the files the details would reach: all of them if the row is being edited, otherwise
    // those with an item. With 5 files of which 2 have one, a closed row gives 2 of 5.
    int changed = 0;
    for (AudioFile *file : files()) {
        if (isRowEditing(row) || workingItem(file, row))
            ++changed;
    }
    auto *dialog = new TagEditorDetailsDialog(values, itemType(), changed, int(files().size()), this);
    if (dialog->exec() == QDialog::Accepted) {
        markTouched();
        // Nothing is written to the items yet; writeRow does that when the edit is committed.
        pendingDetails.insert(row, dialog->values());
        finishEditingLater();
    }
    delete dialog;
}
