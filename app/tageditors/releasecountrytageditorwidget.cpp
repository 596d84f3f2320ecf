#include "app/tageditors/releasecountrytageditorwidget.h"

#include "libcore/locale/localetables.h"
#include "libgui/combos/extcombobox.h"
#include "libtagging/model/releasecountrytagitem.h"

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
    return code.isEmpty() ? decltype(countryByCode(code))() : countryByCode(code);
}

} // namespace

ReleaseCountryTagEditorWidget::ReleaseCountryTagEditorWidget(int mode, QWidget *parent)
    : ComboBoxStringTagEditorWidget(TagItemType::ReleaseCountry, mode, parent)
{
}

QWidget *ReleaseCountryTagEditorWidget::createInputWidget(QWidget *parent)
{
    auto *combo = new CountryComboBox(parent);
    connectInput(combo);
    combo->setCurrentIndex(-1);
    return combo;
}

void ReleaseCountryTagEditorWidget::setInputItems(QWidget *input, const QList<TagItem *> &items, bool uniform)
{
    auto *combo = static_cast<CountryComboBox *>(input);
    const auto *item = dynamic_cast<const ReleaseCountryTagItem *>(uniformItem(items, uniform));
    const int index = item
        ? combo->findData(item->country.iso3166_1_A2, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive)
        : -1;
    combo->setCurrentIndex(index);
}

bool ReleaseCountryTagEditorWidget::isInputEmpty(QWidget *input) const
{
    return rowOfInput(input).iso3166_1_A2.isEmpty();
}

void ReleaseCountryTagEditorWidget::writeInput(TagItem *item, QWidget *input)
{
    if (auto *target = dynamic_cast<ReleaseCountryTagItem *>(item)) {
        target->country = rowOfInput(input);
        target->value = target->country.iso3166_1_A2;
    }
}
