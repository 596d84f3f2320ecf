/*
 * Edits a working copy of the stored update sets and writes it back in one go. load copies the
 * sets and makes one row for each, the button handlers change the copy and its row together and
 * report valueChanged, and store removes and saves. The sets and the rows run in parallel: row n
 * shows the set at index n, and the handlers rely on that when they use the current row as an
 * index.
 */
#include "app/settings/updatesetlistsettingeditorwidget.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/tageditors/updateseteditordialog.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"

namespace {

QToolButton *toolButton(const QString &iconName, quint32 toolTipId, const QSize &iconSize)
{
    auto *button = new QToolButton;
    button->setIcon(loadIcon(iconName));
    button->setIconSize(iconSize);
    button->setToolTip(upperCaseFirst(textForId(toolTipId)));
    return button;
}

} // namespace

UpdateSetListSettingEditorWidget::UpdateSetListSettingEditorWidget(QWidget *parent)
    : SettingEditorWidget(QString(), parent)
{
    const QSize iconSize(defaultIconSize(), defaultIconSize());
    list = new QListWidget;
    list->setIconSize(iconSize);
    setFocusProxy(list);
    addButton = toolButton(QStringLiteral("add"), UpdateSetListAddTextId, iconSize);
    editButton = toolButton(QStringLiteral("edit"), UpdateSetListEditTextId, iconSize);
    removeButton = toolButton(QStringLiteral("remove"), UpdateSetListRemoveTextId, iconSize);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    auto *buttons = new QVBoxLayout;
    buttons->setAlignment(Qt::AlignTop);
    buttons->addWidget(addButton);
    buttons->addWidget(editButton);
    buttons->addWidget(removeButton);
    layout->addLayout(buttons);

    connect(list, &QListWidget::currentRowChanged, this, &UpdateSetListSettingEditorWidget::updateGui);
    connect(list, &QListWidget::itemDoubleClicked, this,
            &UpdateSetListSettingEditorWidget::onEditButtonClicked);
    connect(addButton, &QToolButton::clicked, this, &UpdateSetListSettingEditorWidget::onAddButtonClicked);
    connect(editButton, &QToolButton::clicked, this, &UpdateSetListSettingEditorWidget::onEditButtonClicked);
    connect(removeButton, &QToolButton::clicked, this,
            &UpdateSetListSettingEditorWidget::onRemoveButtonClicked);
    updateGui();
}

void UpdateSetListSettingEditorWidget::load()
{
    // A copy in the order of the map's keys, so by ascending id; edits below change the copy.
    sets = UpdateSet::all().values();
    removedSets.clear();
    for (qsizetype i = 0; i < sets.size(); ++i) {
        // Taken out before the rows are made, otherwise every row from its place on would stand
        // for the wrong index.
        if (sets.at(i).id == UpdateSet::DefaultSetId) {
            sets.removeAt(i);
            break;
        }
    }
    list->clear();
    for (const UpdateSet &set : std::as_const(sets))
        appendRow(set);
    if (list->count() > 0)
        list->setCurrentRow(0);
    // With no sets left no row becomes current, so the buttons cannot wait for the row signal to
    // disable them.
    updateGui();
    Q_EMIT valueChanged();
}

void UpdateSetListSettingEditorWidget::store()
{
    // Removals first: a new set may take an entry's place only after it is gone.
    for (UpdateSet &set : removedSets)
        set.remove();
    // Forgotten once removed, so that a second store without a load in between does not remove
    // them again.
    removedSets.clear();
    for (UpdateSet &set : sets)
        set.save();
}

void UpdateSetListSettingEditorWidget::updateGui()
{
    // The current row is -1 when the list is empty or nothing is current.
    const bool current = list->currentRow() >= 0;
    editButton->setEnabled(current);
    removeButton->setEnabled(current);
}

void UpdateSetListSettingEditorWidget::appendRow(const UpdateSet &set)
{
    static const QIcon icon = loadIcon(QStringLiteral("editTag"));
    list->addItem(new QListWidgetItem(icon, set.name));
}

void UpdateSetListSettingEditorWidget::onAddButtonClicked()
{
    UpdateSet set;
    // Marks the set as not stored yet; the dialog fills in this local set, and Cancel drops it
    // with the function's end.
    set.id = UpdateSet::UnstoredSetId;
    UpdateSetEditorDialog dialog(&set, this);
    dialog.setWindowTitle(upperCaseFirst(textForId(UpdateSetListNewSetTitleTextId)));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The set goes in before its row, because making the row current already runs updateGui and
    // both lists must match by then.
    sets.append(set);
    appendRow(set);
    list->setCurrentRow(list->count() - 1);
    updateGui();
    Q_EMIT valueChanged();
}

void UpdateSetListSettingEditorWidget::onEditButtonClicked()
{
    const int row = list->currentRow();
    // Also reached by a double click, and with no current row the index would be -1.
    if (row < 0 || row >= sets.size())
        return;
    // The dialog holds a pointer into the list, so nothing may add or remove sets while it is
    // open.
    UpdateSetEditorDialog dialog(&sets[row], this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (QListWidgetItem *item = list->item(row))
        item->setText(sets.at(row).name);
    updateGui();
    Q_EMIT valueChanged();
}

void UpdateSetListSettingEditorWidget::onRemoveButtonClicked()
{
    const int row = list->currentRow();
    if (row < 0 || row >= sets.size())
        return;
    const QString text =
        upperCaseFirst(fillPlaceholders(textForId(UpdateSetListRemoveQuestionTextId), {sets.at(row).name}));
    if (QMessageBox::question(this, window()->windowTitle(), text, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::Yes)
        != QMessageBox::Yes)
        return;
    // Both lists lose the same index: with A, B, C and row 1 current, A and C remain in each. The
    // removed set waits for store.
    removedSets.append(sets.takeAt(row));
    // takeItem hands the item to the caller, so it has to be deleted here.
    delete list->takeItem(row);
    updateGui();
    Q_EMIT valueChanged();
}
