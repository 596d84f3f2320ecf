/*
 * Edits the release country with a combo box over the country table. Loading selects the entry for
 * the item's two-letter code; the test for emptiness and the writing both turn the input into a
 * table row through rowOfInput(), so they agree on which texts name a country.
 */
#include "app/tageditors/releasecountrytageditorwidget.h"

#include "libcore/locale/localetables.h"
#include "libgui/combos/extcombobox.h"
#include "libtagging/model/releasecountrytagitem.h"

namespace {

// The table row the typed text denotes; the empty row when it names none.
auto rowOfInput(const QWidget *input)
{
    const QString code = localeTableCodeOfInput(input);
    // decltype only borrows the row type from countryByCode() and does not call it.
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
    // Null when the items differ or are of another class; the empty code is then selected.
    const auto *item = dynamic_cast<const ReleaseCountryTagItem *>(uniformItem(items, uniform));
    selectLocaleTableCode(input, item ? item->country.iso3166_1_A2 : QString());
}

bool ReleaseCountryTagEditorWidget::isInputEmpty(QWidget *input) const
{
    return rowOfInput(input).iso3166_1_A2.isEmpty();
}

void ReleaseCountryTagEditorWidget::writeInput(TagItem *item, QWidget *input)
{
    if (auto *target = dynamic_cast<ReleaseCountryTagItem *>(item)) {
        target->country = rowOfInput(input);
        // Row and string value are set together so that they cannot disagree.
        target->value = target->country.iso3166_1_A2;
    }
}
