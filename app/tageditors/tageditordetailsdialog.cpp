/*
 * Builds a small form with one row per entry of the details map and reads it back as a map. The
 * constructor makes an input for each key, lets addRow place it in the grid and setRowValue fill
 * it; a row whose value is invalid starts as mixed. The row's buttons switch it between mixed and
 * editing, and values() returns just the rows in editing state. The DetailRow records in rows hold
 * this state, and a row's index there is also its line in the grid.
 */
#include "app/tageditors/tageditordetailsdialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "app/tageditors/linetageditorwidget.h"
#include "app/tageditors/tageditorwidget.h"
#include "libgui/icons/icons.h"
#include "libcore/text/counttext.h"
#include "libcore/locale/localetables.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/combos/extcombobox.h"
#include "libgui/edits/extlineedit.h"
#include "libgui/layout/layoututil.h"
#include "libtagging/model/tagitem.h"

TagEditorDetailsDialog::TagEditorDetailsDialog(const QMap<int, QVariant> &details, int itemType,
                                               int filesWithValue, int fileCount, QWidget *parent,
                                               Qt::WindowFlags flags)
    : CommonDialog(parent, flags)
{
    setSizeFixed(true);
    setWindowIcon(loadIcon(QStringLiteral("list")));
    setWindowTitle(upperCaseFirst(textForId(RowDetailsTextId).arg(TagItem::typeName(itemType))));
    grid = new QGridLayout;
    setContentLayout(grid);
    // QMap iterates in key order, so description (0) stands above language (1) whatever order the
    // caller filled the map in.
    for (auto it = details.constBegin(); it != details.constEnd(); ++it) {
        QWidget *input = nullptr;
        if (it.key() == LanguageDetail)
            input = new LanguageComboBox(this);
        else
            input = new ExtLineEdit(this);
        addRow(it.key(), upperCaseFirst(detailLabel(it.key())), input);
        // addRow has just appended the row, so its index is the last one. Undo is off because a
        // row that starts with a common value has no mixed state to go back to.
        setRowValue(int(rows.size()) - 1, it.value(), it.value().isValid(), false);
    }
    for (const DetailRow *row : std::as_const(rows)) {
        if (row->enabled) {
            row->input->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
    // With a value in 3 of 10 files, the numbers 3 and 10 go into the message that validate()
    // hands out; when every file has one, infoText stays empty.
    if (filesWithValue < fileCount) {
        infoText = upperCaseFirst(textForCount(filesWithValue, PartialDetailsOneTextId, PartialDetailsTextId)
                                      .arg(filesWithValue)
                                      .arg(fileCount)
                                      .arg(TagItem::typeName(itemType)));
    }
    updateDialogGui();
}

TagEditorDetailsDialog::~TagEditorDetailsDialog()
{
    // DetailRow is a plain struct outside the QObject tree, so its records are deleted here; the
    // inputs and buttons they point to are child widgets that go with the dialog.
    qDeleteAll(rows);
}

QString TagEditorDetailsDialog::detailLabel(int key)
{
    switch (key) {
    case DescriptionDetail:
        return textForId(DescriptionDetailTextId);
    case LanguageDetail:
        return textForId(LanguageDetailTextId);
    default:
        return QString();
    }
}

ValidationResult TagEditorDetailsDialog::validate()
{
    ValidationResult result;
    if (!infoText.isEmpty())
        result.messages.append(ValidationMessage(Info, infoText));
    return result;
}

void TagEditorDetailsDialog::addRow(int key, const QString &label, QWidget *input)
{
    const int r = int(rows.size());
    auto *name = new QLabel(label, this);
    name->setTextFormat(Qt::PlainText);
    grid->addWidget(name, r, 0, Qt::AlignRight);
    grid->addWidget(input, r, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    grid->addLayout(buttons, r, 2);

    auto *row = new DetailRow;
    row->key = key;
    row->value = QVariant();
    row->enabled = true;
    row->input = input;
    row->editButton = new QToolButton(this);
    row->editButton->hide();
    row->editButton->setIcon(loadIcon(QStringLiteral("edit")));
    row->editButton->setToolTip(upperCaseFirst(textForId(EditRowTextId).arg(label)));
    connect(row->editButton, &QToolButton::clicked, this, &TagEditorDetailsDialog::onEditOrUndoButtonClicked);
    buttons->addWidget(row->editButton);
    row->undoButton = new QToolButton(this);
    row->undoButton->hide();
    row->undoButton->setIcon(loadIcon(QStringLiteral("undo")));
    row->undoButton->setToolTip(upperCaseFirst(textForId(UndoRowTextId).arg(label)));
    connect(row->undoButton, &QToolButton::clicked, this, &TagEditorDetailsDialog::onEditOrUndoButtonClicked);
    buttons->addWidget(row->undoButton);
    rows.append(row);
}

// Puts a row into editing state with the value, or into mixed state, where the value is dropped
// and the edit button is shown instead of the undo button.
void TagEditorDetailsDialog::setRowValue(int row, const QVariant &value, bool enabled, bool undoable)
{
    DetailRow *r = rows.value(row);
    if (!r)
        return;
    setWidgetConcealed(this, true);
    r->enabled = enabled;
    r->value = enabled ? value : QVariant();
    // This empties an enabled input, so the value has to be written after it.
    TagEditorWidget::setInputWidgetEnabled(r->input, enabled);
    r->undoButton->setVisible(undoable && enabled);
    r->editButton->setVisible(!enabled);
    if (enabled) {
        if (auto *edit = qobject_cast<ExtLineEdit *>(r->input)) {
            edit->setText(value.toString());
        } else if (auto *combo = qobject_cast<LanguageComboBox *>(r->input)) {
            const QString code = languageByCode(value.toString()).iso639_2T;
            combo->setCurrentIndex(code.isEmpty() ? -1
                                                  : combo->findData(code, Qt::UserRole, Qt::MatchExactly));
        }
    }
    setWidgetConcealed(this, false);
}

void TagEditorDetailsDialog::onEditOrUndoButtonClicked()
{
    for (int row = 0; row < rows.size(); ++row) {
        DetailRow *r = rows.at(row);
        if (r->editButton != sender() && r->undoButton != sender())
            continue;
        // Toggles the row: editing begins with an empty value, and undo goes back to mixed, so the
        // files keep their own detail. Undo is on offer after the edit button was used.
        setRowValue(row, QVariant(), !r->enabled, true);
        if (r->enabled)
            r->input->setFocus(Qt::OtherFocusReason);
        return;
    }
}

QMap<int, QVariant> TagEditorDetailsDialog::values() const
{
    QMap<int, QVariant> result;
    for (const DetailRow *r : rows) {
        if (!r->enabled)
            continue;
        if (auto *edit = qobject_cast<ExtLineEdit *>(r->input)) {
            // An emptied line of a row in editing state is returned as an empty string, unlike a
            // mixed row, which has no entry.
            result.insert(r->key, edit->text());
        } else if (auto *combo = qobject_cast<LanguageComboBox *>(r->input)) {
            const int index = combo->inputIndex();
            const QString code = index >= 0 ? combo->itemData(index, Qt::UserRole).toString() : QString();
            result.insert(r->key, languageByCode(code).iso639_2T);
        } else {
            result.insert(r->key, QVariant());
        }
    }
    return result;
}
