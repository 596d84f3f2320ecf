#include "app/tageditors/languagetageditorwidget.h"

#include "libcore/locale/localetables.h"
#include "libgui/combos/extcombobox.h"
#include "libtagging/model/languagetagitem.h"

namespace {

// The table row the typed text denotes: the current entry when the text is its name, else the
// first entry so named in any case; the empty row when it names none.
auto rowOfInput(const QWidget *input)
{
    const auto *combo = static_cast<const ValidatedInputComboBox *>(input);
    const QString typed = combo->currentText();
    int index = combo->currentIndex();
    if (typed.trimmed().isEmpty())
        index = -1;
    else if (index < 0 || combo->itemText(index) != typed)
        index = combo->findData(typed.trimmed(), Qt::DisplayRole, Qt::MatchFixedString);
    const QString code = index < 0 ? QString() : combo->itemData(index, Qt::UserRole).toString();
    return code.isEmpty() ? decltype(languageByCode(code))() : languageByCode(code);
}

} // namespace

LanguageTagEditorWidget::LanguageTagEditorWidget(int mode, QWidget *parent)
    : ComboBoxStringTagEditorWidget(TagItemType::Language, mode, parent)
{
}

QWidget *LanguageTagEditorWidget::createInputWidget(QWidget *parent)
{
    auto *combo = new LanguageComboBox(parent);
    connectInput(combo);
    combo->setCurrentIndex(-1);
    return combo;
}

void LanguageTagEditorWidget::setInputItems(QWidget *input, const QList<TagItem *> &items, bool uniform)
{
    auto *combo = static_cast<LanguageComboBox *>(input);
    const auto *item = dynamic_cast<const LanguageTagItem *>(uniformItem(items, uniform));
    const int index = item
        ? combo->findData(item->language.iso639_2T, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive)
        : -1;
    combo->setCurrentIndex(index);
}

bool LanguageTagEditorWidget::isInputEmpty(QWidget *input) const
{
    return rowOfInput(input).iso639_2T.isEmpty();
}

void LanguageTagEditorWidget::writeInput(TagItem *item, QWidget *input)
{
    if (auto *target = dynamic_cast<LanguageTagItem *>(item)) {
        target->language = rowOfInput(input);
        target->value = target->language.iso639_2T;
    }
}
