#include "app/tageditors/scripttageditorwidget.h"

#include "libcore/locale/localetables.h"
#include "libgui/combos/extcombobox.h"
#include "libtagging/model/scripttagitem.h"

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
    auto *combo = static_cast<ScriptComboBox *>(input);
    const auto *item = dynamic_cast<const ScriptTagItem *>(uniformItem(items, uniform));
    const int index = item
        ? combo->findData(item->script.iso15924, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive)
        : -1;
    combo->setCurrentIndex(index);
}

bool ScriptTagEditorWidget::isInputEmpty(QWidget *input) const
{
    return rowOfInput(input).iso15924.isEmpty();
}

void ScriptTagEditorWidget::writeInput(TagItem *item, QWidget *input)
{
    if (auto *target = dynamic_cast<ScriptTagItem *>(item)) {
        target->script = rowOfInput(input);
        target->value = target->script.iso15924;
    }
}
