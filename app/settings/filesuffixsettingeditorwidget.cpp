/*
 * Edits a list of suffixes held twice: as plain text in m_suffixes and as "*." rows in the list
 * widget. The two must keep the same order and length, because a row number is used as an index
 * into m_suffixes. load() fills both from the settings, adding and removing change both and then
 * emit valueChanged, and store() writes m_suffixes alone.
 */
#include "app/settings/filesuffixsettingeditorwidget.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/settings/settingstextids.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/icons/icons.h"

namespace {

// For display only: "lrc" is shown as "*.lrc", and ".lrc", with its dot kept, as "*..lrc".
QString suffixRowText(const QString &suffix)
{
    return QStringLiteral("*.%1").arg(suffix);
}

} // namespace

FileSuffixSettingEditorWidget::FileSuffixSettingEditorWidget(const QString &key, QWidget *parent)
    : SettingEditorWidget(key, parent)
{
    const QSize iconSize(defaultIconSize(), defaultIconSize());
    listWidget = new QListWidget(this);
    addButton = new QToolButton(this);
    addButton->setIcon(loadIcon(QStringLiteral("add")));
    addButton->setIconSize(iconSize);
    addButton->setToolTip(upperCaseFirst(textForId(AddSuffixToolTipTextId)));
    removeButton = new QToolButton(this);
    removeButton->setIcon(loadIcon(QStringLiteral("remove")));
    removeButton->setIconSize(iconSize);
    removeButton->setToolTip(upperCaseFirst(textForId(RemoveSuffixToolTipTextId)));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(listWidget);
    auto *buttons = new QVBoxLayout();
    buttons->setAlignment(Qt::AlignTop);
    buttons->addWidget(addButton);
    buttons->addWidget(removeButton);
    layout->addLayout(buttons);
    // Removal depends on a current row, so each move of the selection refreshes the remove button.
    connect(listWidget, &QListWidget::currentRowChanged, this, &FileSuffixSettingEditorWidget::updateGui);
    connect(addButton, &QToolButton::clicked, this, &FileSuffixSettingEditorWidget::onAddButtonClicked);
    connect(removeButton, &QToolButton::clicked, this, &FileSuffixSettingEditorWidget::onRemoveButtonClicked);
    // No row is current in the new, empty list, so the remove button starts disabled.
    updateGui();
}

void FileSuffixSettingEditorWidget::load()
{
    // Both copies are emptied before filling, so a repeated load() replaces the entries instead of
    // doubling them. Stored entries are taken as they are, without trimming.
    m_suffixes.clear();
    const int count = SettingsStore::count(key());
    for (int i = 0; i < count; ++i)
        m_suffixes.append(SettingsStore::value(key(), i));
    listWidget->clear();
    for (const QString &suffix : std::as_const(m_suffixes))
        listWidget->addItem(suffixRowText(suffix));
    updateGui();
}

void FileSuffixSettingEditorWidget::store()
{
    // Clears the old entries first, since a shorter list would otherwise leave its former tail in
    // the settings.
    SettingsStore::remove(key());
    for (int i = 0; i < m_suffixes.size(); ++i)
        SettingsStore::setValue(key(), m_suffixes.at(i), i);
}

bool FileSuffixSettingEditorWidget::addSuffix(const QString &suffix)
{
    const QString trimmed = suffix.trimmed();
    if (trimmed.isEmpty())
        return false;
    // Duplicates are not looked for: adding "lrc" twice gives two entries and two rows.
    m_suffixes.append(trimmed);
    listWidget->addItem(suffixRowText(trimmed));
    Q_EMIT valueChanged();
    return true;
}

void FileSuffixSettingEditorWidget::updateGui()
{
    removeButton->setEnabled(listWidget->currentRow() >= 0);
}

void FileSuffixSettingEditorWidget::onAddButtonClicked()
{
    // A cancelled dialog gives an empty text, which adds nothing.
    const QString answer =
        QInputDialog::getText(this, upperCaseFirst(textForId(AddSuffixTitleTextId)),
                              upperCaseFirst(textForId(AddSuffixPromptTextId)), QLineEdit::Normal, QString());
    addSuffix(answer);
}

void FileSuffixSettingEditorWidget::onRemoveButtonClicked()
{
    const int row = listWidget->currentRow();
    // currentRow() is -1 when nothing is selected; the upper bound keeps removeAt() within the
    // list.
    if (row < 0 || row >= m_suffixes.size())
        return;
    m_suffixes.removeAt(row);
    // takeItem() hands ownership of the row to the caller, so it must be deleted here.
    delete listWidget->takeItem(row);
    updateGui();
    Q_EMIT valueChanged();
}
