/*
 * Edits an ordered list of duplicate resolution conditions on a working copy, so the library stays
 * as it was until the page is stored. loadFromLibrary() copies the library's records into
 * conditions, and the buttons then change that copy and the visible list together. Row i of the
 * list stands for conditions[i], and each handler must keep the two in step because the selected
 * row is used directly as an index. storeToLibrary() replaces the library's records with fresh
 * copies. setupGui() has to run before loading, since rebuildList() uses the list and the buttons
 * without checking them.
 */
#include "app/library/libraryduplicateresolutionsettingspage.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/library/duplicateresolutionconditioneditordialog.h"
#include "app/library/musiclibrary.h"
#include "app/model/datatypevalues.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"
#include "libgui/tables/tableeditorwidget.h"

LibraryDuplicateResolutionSettingsPage::LibraryDuplicateResolutionSettingsPage(MusicLibrary *library,
                                                                               QWidget *parent)
    : LibraryEditorDialogPage(library, parent)
{
    setTitle(upperCaseFirst(textForId(ConditionPageTitleTextId)));
}

void LibraryDuplicateResolutionSettingsPage::setupGui()
{
    auto *box = new QWidget();
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    conditionList = new QListWidget(box);
    // Long lines (a date or size as preferred value) wrap instead of hiding behind a scroll bar.
    conditionList->setWordWrap(true);
    conditionList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Adjust lays the items out again when the list is resized, so the wrapped lines follow the
    // new width.
    conditionList->setResizeMode(QListView::Adjust);
    connect(conditionList, &QListWidget::currentRowChanged, this,
            &LibraryDuplicateResolutionSettingsPage::updateGui);
    row->addWidget(conditionList);

    auto *buttons = new QVBoxLayout();
    buttons->setAlignment(Qt::AlignTop);
    // Each row names the member that receives the button, so the loop below can create, connect
    // and store the buttons in one pass.
    struct ButtonSpec {
        QToolButton **button;
        const char *icon;
        quint32 toolTip;
        void (LibraryDuplicateResolutionSettingsPage::*slot)();
    };
    const ButtonSpec specs[] = {
        {&addButton, "add", TableEditorAddTextId,
         &LibraryDuplicateResolutionSettingsPage::onAddButtonClicked},
        {&removeButton, "remove", TableEditorRemoveTextId,
         &LibraryDuplicateResolutionSettingsPage::onRemoveButtonClicked},
        {&upButton, "up", TableEditorUpTextId, &LibraryDuplicateResolutionSettingsPage::onUpButtonClicked},
        {&downButton, "down", TableEditorDownTextId,
         &LibraryDuplicateResolutionSettingsPage::onDownButtonClicked},
    };
    // Static, so the icons are loaded on the first call only. The order must match specs, because
    // the same index reads both arrays.
    static const QIcon icons[] = {loadIcon(QStringLiteral("add")), loadIcon(QStringLiteral("remove")),
                                  loadIcon(QStringLiteral("up")), loadIcon(QStringLiteral("down"))};
    const int size = defaultIconSize();
    // The bound equals the length of both arrays; a further button needs an entry in each of them
    // and a higher bound.
    for (int i = 0; i < 4; ++i) {
        auto *button = new QToolButton(box);
        button->setIcon(icons[i]);
        button->setIconSize(QSize(size, size));
        button->setToolTip(upperCaseFirst(textForId(specs[i].toolTip)));
        connect(button, &QToolButton::clicked, this, specs[i].slot);
        *specs[i].button = button;
        buttons->addWidget(button);
    }
    row->addLayout(buttons);
    addSection(box, upperCaseFirst(textForId(ConditionPageTitleTextId)),
               upperCaseFirst(textForId(ConditionPageDescriptionTextId)));
}

void LibraryDuplicateResolutionSettingsPage::loadFromLibrary()
{
    // The copy starts empty, so loading again does not double the conditions. Null entries are
    // skipped, which means they are also gone from the library after the next store.
    conditions.clear();
    for (const DuplicateResolutionCondition *condition :
         std::as_const(library->duplicateResolutionConditions)) {
        if (condition)
            conditions.append(*condition);
    }
    rebuildList();
}

void LibraryDuplicateResolutionSettingsPage::storeToLibrary()
{
    // The library's list holds pointers to heap objects, which are freed here before new copies
    // are appended. A pointer taken from that list earlier is invalid afterwards.
    qDeleteAll(library->duplicateResolutionConditions);
    library->duplicateResolutionConditions.clear();
    for (const DuplicateResolutionCondition &condition : std::as_const(conditions))
        library->duplicateResolutionConditions.append(new DuplicateResolutionCondition(condition));
}

// Builds the line from the inside out: first the direction, then the description with the data
// type's name, then the numbered line. The number is the position counted from one, so index 0 is
// shown as 1 and every line after a moved or removed condition has to be built again.
QString LibraryDuplicateResolutionSettingsPage::conditionText(int index) const
{
    if (index < 0 || index >= conditions.size())
        return QString();
    const DuplicateResolutionCondition &condition = conditions.at(index);
    QString direction;
    switch (condition.type) {
    case DuplicateResolutionCondition::PreferLowest:
        direction = textForId(PreferLowestTextId);
        break;
    case DuplicateResolutionCondition::PreferHighest:
        direction = textForId(PreferHighestTextId);
        break;
    case DuplicateResolutionCondition::PreferClosest:
        // The preferred value is formatted by the rules of the condition's own data type, so a
        // date reads as a date and not as a raw number.
        direction =
            textForId(PreferClosestToValueTextId)
                .arg(formatValue(condition.preferredValue, Qt::DisplayRole, valueFormat(condition.dataType))
                         .toString());
        break;
    default:
        direction = QStringLiteral("%2");
        break;
    }
    // With two arguments arg() replaces both markers in a single pass, so a percent sign in the
    // inserted text is not taken for a marker.
    const QString description =
        textForId(ConditionDescriptionTextId).arg(dataTypeDisplayName(condition.dataType), direction);
    return textForId(ConditionLineTextId).arg(QString::number(index + 1), upperCaseFirst(description));
}

void LibraryDuplicateResolutionSettingsPage::rebuildList()
{
    conditionList->clear();
    for (int i = 0; i < conditions.size(); ++i)
        conditionList->addItem(conditionText(i));
    // Nothing stays selected after a rebuild; callers that want a selection set it afterwards.
    // Setting -1 emits no signal when the row is already -1, hence the direct call of updateGui().
    conditionList->setCurrentRow(-1);
    updateGui();
}

void LibraryDuplicateResolutionSettingsPage::updateGui()
{
    // The list is null until setupGui() has run.
    if (!conditionList)
        return;
    // The row is -1 without a selection, which disables all three buttons. With three conditions,
    // row 0 allows remove and down, row 1 all three, and row 2 remove and up.
    const int row = conditionList->currentRow();
    removeButton->setEnabled(row != -1);
    upButton->setEnabled(row > 0);
    downButton->setEnabled(row != -1 && row < conditionList->count() - 1);
}

void LibraryDuplicateResolutionSettingsPage::onAddButtonClicked()
{
    auto *dialog = new DuplicateResolutionConditionEditorDialog(this);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // Copied out before the dialog is deleted, as the condition is a member of the dialog.
    const DuplicateResolutionCondition condition = dialog->condition;
    delete dialog;
    if (!accepted)
        return;
    conditions.append(condition);
    // Appending leaves the numbers of the earlier lines valid, so one new line is enough and no
    // rebuild is needed.
    conditionList->addItem(conditionText(conditions.size() - 1));
    conditionList->setCurrentRow(conditions.size() - 1);
    updateGui();
}

void LibraryDuplicateResolutionSettingsPage::onRemoveButtonClicked()
{
    const int row = conditionList->currentRow();
    if (row < 0 || row >= conditions.size())
        return;
    // The lines after the removed one change their number, so the whole list is rebuilt; this also
    // clears the selection.
    conditions.removeAt(row);
    rebuildList();
}

void LibraryDuplicateResolutionSettingsPage::onUpButtonClicked()
{
    const int row = conditionList->currentRow();
    if (row <= 0 || row >= conditions.size())
        return;
    // For A, B, C with row 2 selected this gives A, C, B, and row 1 is selected afterwards. The
    // selection follows the condition, so repeated clicks carry it further up.
    conditions.swapItemsAt(row - 1, row);
    rebuildList();
    conditionList->setCurrentRow(row - 1);
    updateGui();
}

void LibraryDuplicateResolutionSettingsPage::onDownButtonClicked()
{
    const int row = conditionList->currentRow();
    // The last row has nothing below it to swap with. Both the list and the conditions are
    // checked, since row + 1 is used as an index.
    if (row < 0 || row >= conditionList->count() - 1 || row + 1 >= conditions.size())
        return;
    conditions.swapItemsAt(row, row + 1);
    rebuildList();
    conditionList->setCurrentRow(row + 1);
    updateGui();
}
