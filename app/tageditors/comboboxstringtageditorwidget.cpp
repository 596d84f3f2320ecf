/*
 * Edits a string item through an editable combo box, and holds two helpers that translate between
 * a locale table's entries and their codes. The editor prefers a listed entry for a stored text
 * and falls back to free text. Picks from the popup or the completer meet in onActivated, while
 * index and text changes go to onInputChanged.
 */
#include "app/tageditors/comboboxstringtageditorwidget.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QKeyEvent>

#include "libgui/combos/extcombobox.h"
#include "libtagging/model/stringtagitem.h"

ComboBoxStringTagEditorWidget::ComboBoxStringTagEditorWidget(int itemType, int mode, QWidget *parent)
    : LineTagEditorWidget(itemType, mode, parent)
{
}

void ComboBoxStringTagEditorWidget::connectInput(QComboBox *combo)
{
    // QComboBox::activated covers a pick from the popup by mouse and by keyboard alike.
    connect(combo, &QComboBox::activated, this, &ComboBoxStringTagEditorWidget::onActivated);
    // A combo box that is not editable has no completer.
    if (QCompleter *completer = combo->completer())
        connect(completer, qOverload<const QModelIndex &>(&QCompleter::activated), this,
                &ComboBoxStringTagEditorWidget::onActivated);
    connect(combo, &QComboBox::currentIndexChanged, this, &ComboBoxStringTagEditorWidget::onInputChanged);
    connect(combo, &QComboBox::editTextChanged, this, &ComboBoxStringTagEditorWidget::onInputChanged);
}

QWidget *ComboBoxStringTagEditorWidget::createInputWidget(QWidget *parent)
{
    auto *combo = new ExtComboBox(parent);
    // Must come before the completer is used: it belongs to the line edit that this call creates.
    combo->setEditable(true);
    // Keeps Enter from adding the typed text to the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->completer()->setCompletionMode(QCompleter::PopupCompletion);
    connectInput(combo);
    return combo;
}

const TagItem *ComboBoxStringTagEditorWidget::uniformItem(const QList<TagItem *> &items, bool uniform) const
{
    const TagItem *first = items.value(0);
    return uniform && first && first->type() == itemType() ? first : nullptr;
}

void ComboBoxStringTagEditorWidget::setInputItems(QWidget *input, const QList<TagItem *> &items, bool uniform)
{
    auto *combo = static_cast<QComboBox *>(input);
    const TagItem *item = uniformItem(items, uniform);
    if (!item) {
        // Also clears the text of an editable combo box.
        combo->setCurrentIndex(-1);
        return;
    }
    const QString text = item->toString();
    // Case counts, so a stored "rock" does not select an entry "Rock" and get rewritten as such.
    // The typed text has to be set after setCurrentIndex, because an index of -1 empties the
    // field.
    const int index = combo->findData(text, Qt::DisplayRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(index);
    if (index < 0 && combo->isEditable())
        combo->setEditText(text);
}

bool ComboBoxStringTagEditorWidget::isInputEmpty(QWidget *input) const
{
    // Spaces alone count as empty, but writeInput stores the text untrimmed.
    return static_cast<const QComboBox *>(input)->currentText().trimmed().isEmpty();
}

void ComboBoxStringTagEditorWidget::writeInput(TagItem *item, QWidget *input)
{
    item->fromVariant(QVariant(static_cast<const QComboBox *>(input)->currentText()));
}

void ComboBoxStringTagEditorWidget::onActivated()
{
    if (mode() != InlineMode)
        return;
    // The same key a user would type: the file table ends its in-place edit on it.
    QCoreApplication::postEvent(
        this, new QKeyEvent(QEvent::KeyPress, Qt::Key_Enter, Qt::NoModifier, QString(), false, 1));
}

QString localeTableCodeOfInput(const QWidget *input)
{
    const auto *combo = static_cast<const ValidatedInputComboBox *>(input);
    const QString typed = combo->currentText();
    // The current index can lag behind typing. With "German" current and "french" typed, the names
    // differ, and the search, which ignores case, finds the entry "French" and returns its code.
    // Keeping the current entry while its name still matches matters where two entries share a
    // name.
    int index = combo->currentIndex();
    if (typed.trimmed().isEmpty())
        index = -1;
    else if (index < 0 || combo->itemText(index) != typed)
        index = combo->findData(typed.trimmed(), Qt::DisplayRole, Qt::MatchFixedString);
    return index < 0 ? QString() : combo->itemData(index, Qt::UserRole).toString();
}

void selectLocaleTableCode(QWidget *input, const QString &code)
{
    auto *combo = static_cast<ValidatedInputComboBox *>(input);
    combo->setCurrentIndex(
        code.isEmpty() ? -1 : combo->findData(code, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
}
