/*
 * Edits the language field through a combo box backed by the locale tables. Loading selects the
 * entry for the item's ISO 639-2/T code, and reading looks up the table row that the typed text
 * denotes.
 */
#include "app/tageditors/languagetageditorwidget.h"

#include "libcore/locale/localetables.h"
#include "libgui/combos/extcombobox.h"
#include "libtagging/model/languagetagitem.h"

namespace {

// The table row the typed text denotes; the empty row when it names none.
auto rowOfInput(const QWidget *input)
{
    const QString code = localeTableCodeOfInput(input);
    // The decltype names the row type that languageByCode returns, so both branches agree and the
    // first gives a default-constructed row.
    return code.isEmpty() ? decltype(languageByCode(code))() : languageByCode(code);
}

} // namespace

LanguageTagEditorWidget::LanguageTagEditorWidget(int mode, QWidget *parent)
    : ComboBoxStringTagEditorWidget(TagItemType::Language, mode, parent)
{
}

QWidget *LanguageTagEditorWidget::createInputWidget(QWidget *parent)
{
    // This combo box replaces the inherited one, so its signals have to be connected here.
    auto *combo = new LanguageComboBox(parent);
    connectInput(combo);
    combo->setCurrentIndex(-1);
    return combo;
}

void LanguageTagEditorWidget::setInputItems(QWidget *input, const QList<TagItem *> &items, bool uniform)
{
    const auto *item = dynamic_cast<const LanguageTagItem *>(uniformItem(items, uniform));
    selectLocaleTableCode(input, item ? item->language.iso639_2T : QString());
}

bool LanguageTagEditorWidget::isInputEmpty(QWidget *input) const
{
    // Text that denotes no language has an empty code and therefore counts as empty input.
    return rowOfInput(input).iso639_2T.isEmpty();
}

void LanguageTagEditorWidget::writeInput(TagItem *item, QWidget *input)
{
    if (auto *target = dynamic_cast<LanguageTagItem *>(item)) {
        // The language row and the plain value are set together so that they name the same code.
        target->language = rowOfInput(input);
        target->value = target->language.iso639_2T;
    }
}
