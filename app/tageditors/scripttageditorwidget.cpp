/*
 * Edits the script of a text with a combo box over the script table. Loading selects the entry for
 * the item's ISO 15924 code; isInputEmpty() and writeInput() both resolve the input through
 * rowOfInput(), so a text counts as filled in exactly when it yields a code to write.
 */
#include "app/tageditors/scripttageditorwidget.h"

#include "libcore/locale/localetables.h"
#include "libgui/combos/extcombobox.h"
#include "libtagging/model/scripttagitem.h"

namespace {

// The table row the typed text denotes; the empty row when it names none.
auto rowOfInput(const QWidget *input)
{
    const QString code = localeTableCodeOfInput(input);
    return code.isEmpty() ? decltype(scriptByCode(code))() : scriptByCode(code);
}

} // namespace

ScriptTagEditorWidget::ScriptTagEditorWidget(int mode, QWidget *parent)
    : ComboBoxStringTagEditorWidget(TagItemType::Script, mode, parent)
{
}

QWidget *ScriptTagEditorWidget::createInputWidget(QWidget *parent)
{
    auto *combo = new ScriptComboBox(parent);
    connectInput(combo);
    combo->setCurrentIndex(-1);
    return combo;
}

void ScriptTagEditorWidget::setInputItems(QWidget *input, const QList<TagItem *> &items, bool uniform)
{
    // Null when the items differ or are of another class, which selects the empty code.
    const auto *item = dynamic_cast<const ScriptTagItem *>(uniformItem(items, uniform));
    selectLocaleTableCode(input, item ? item->script.iso15924 : QString());
}

bool ScriptTagEditorWidget::isInputEmpty(QWidget *input) const
{
    return rowOfInput(input).iso15924.isEmpty();
}

void ScriptTagEditorWidget::writeInput(TagItem *item, QWidget *input)
{
    if (auto *target = dynamic_cast<ScriptTagItem *>(item)) {
        // Takes the row first, as the string value is derived from its code.
        target->script = rowOfInput(input);
        target->value = target->script.iso15924;
    }
}
