/*
 * Edits a setting whose value is picked from options added at run time. The style fixed at
 * construction decides which widgets exist: buttons that carry their option in the "value"
 * property, or list items that carry it in Qt::UserRole. load() decodes the stored text and hands
 * the values to setSelectedValues(), while store() takes selectedValues() and encodes them.
 * Options have to be added before load(), because a value that matches no option is dropped and a
 * later store() no longer writes it.
 */
#include "libgui/settings/enumsettingeditorwidget.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "libcore/settings/settingsstore.h"
#include "libcore/text/codepointiterator.h"
#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libgui/buttons/wordwrappedbutton.h"
#include "libgui/icons/icons.h"

EnumSettingEditorWidget::EnumSettingEditorWidget(const QString &key, Style style, QWidget *parent)
    : SettingEditorWidget(key, parent),
      style(style)
{
    if (style == OrderedCheckList) {
        static const QSize iconSize(defaultIconSize(), defaultIconSize());
        boxLayout = new QHBoxLayout(this);
        listWidget = new QListWidget();
        listWidget->setIconSize(iconSize);
        boxLayout->addWidget(listWidget);
        connect(listWidget, &QListWidget::currentRowChanged, this, &EnumSettingEditorWidget::updateGui);
        // Covers check marks only; moving a row does not raise itemChanged, so moveCurrentRow()
        // emits valueChanged itself.
        connect(listWidget, &QListWidget::itemChanged, this, &SettingEditorWidget::valueChanged);
        auto *buttons = new QVBoxLayout();
        buttons->setAlignment(Qt::AlignTop);
        boxLayout->addLayout(buttons);
        static const QIcon upIcon = loadIcon(QStringLiteral("up"));
        static const QIcon downIcon = loadIcon(QStringLiteral("down"));
        upButton = new QToolButton();
        upButton->setIcon(upIcon);
        upButton->setIconSize(iconSize);
        upButton->setToolTip(upperCaseFirst(textForId(EnumSettingMoveUpTextId)));
        downButton = new QToolButton();
        downButton->setIcon(downIcon);
        downButton->setIconSize(iconSize);
        downButton->setToolTip(upperCaseFirst(textForId(EnumSettingMoveDownTextId)));
        buttons->addWidget(upButton);
        buttons->addWidget(downButton);
        connect(upButton, &QToolButton::clicked, this, &EnumSettingEditorWidget::onUpButtonClicked);
        connect(downButton, &QToolButton::clicked, this, &EnumSettingEditorWidget::onDownButtonClicked);
        updateGui();
    } else {
        boxLayout = new QVBoxLayout(this);
    }
    boxLayout->setContentsMargins(0, 0, 0, 0);
}

void EnumSettingEditorWidget::addOption(const QString &text, const QVariant &value)
{
    QAbstractButton *button = nullptr;
    if (style == RadioButtons) {
        auto *radio = new ExtRadioButton(text);
        radio->setWordWrap(true);
        radioButtons.append(radio);
        button = radio;
    } else if (style == CheckBoxes) {
        auto *check = new ExtCheckBox(text);
        check->setWordWrap(true);
        checkBoxes.append(check);
        button = check;
    } else {
        // The icon is read at this moment, so itemIcon has to be set before the options are added.
        auto *item = new QListWidgetItem(itemIcon, text);
        item->setData(Qt::UserRole, value);
        // An item without a check state shows no check box. Setting it before the item joins the
        // list raises no itemChanged.
        item->setData(Qt::CheckStateRole, Qt::Unchecked);
        listWidget->addItem(item);
        updateGui();
        return;
    }
    // The layout makes this widget the parent of every button, and sharing a parent is what makes
    // the radio buttons exclude one another.
    boxLayout->addWidget(button);
    button->setProperty("value", value);
    connect(button, &QAbstractButton::toggled, this, &SettingEditorWidget::valueChanged);
}

// Check boxes give their values in the order the options were added, the check list in its present
// row order. Radio buttons give one value at most, and an empty list when none is checked.
QList<QVariant> EnumSettingEditorWidget::selectedValues() const
{
    QList<QVariant> values;
    if (style == RadioButtons) {
        for (const ExtRadioButton *button : radioButtons) {
            if (button->isChecked())
                return {button->property("value")};
        }
    } else if (style == CheckBoxes) {
        for (const ExtCheckBox *box : checkBoxes) {
            if (box->isChecked())
                values.append(box->property("value"));
        }
    } else {
        for (int row = 0; row < listWidget->count(); ++row) {
            const QListWidgetItem *item = listWidget->item(row);
            if (item->data(Qt::CheckStateRole).toInt() == Qt::Checked)
                values.append(item->data(Qt::UserRole));
        }
    }
    return values;
}

// Clears the old choice first and then checks the options that match. Buttons raise valueChanged
// as they change, so a listener may see an empty or partial selection halfway through.
void EnumSettingEditorWidget::setSelectedValues(const QList<QVariant> &values)
{
    if (style == RadioButtons) {
        // Exclusive buttons cannot all be unchecked while the group is exclusive.
        for (ExtRadioButton *button : std::as_const(radioButtons)) {
            button->setAutoExclusive(false);
            button->setChecked(false);
            button->setAutoExclusive(true);
        }
        // The first value that matches an option wins; the rest are ignored.
        for (const QVariant &value : values) {
            for (ExtRadioButton *button : std::as_const(radioButtons)) {
                if (button->property("value") == value) {
                    button->setChecked(true);
                    return;
                }
            }
        }
        return;
    }
    if (style == CheckBoxes) {
        for (ExtCheckBox *box : std::as_const(checkBoxes))
            box->setChecked(false);
        for (const QVariant &value : values) {
            for (ExtCheckBox *box : std::as_const(checkBoxes)) {
                if (box->property("value") == value) {
                    box->setChecked(true);
                    break;
                }
            }
        }
        return;
    }
    for (int row = 0; row < listWidget->count(); ++row)
        listWidget->item(row)->setData(Qt::CheckStateRole, Qt::Unchecked);
    // Moves each chosen item to its place in the list and leaves the unchecked ones behind. With
    // rows A, B, C and values C, A, the first pass gives C, A, B and the second puts A back at row
    // 1.
    for (int position = 0; position < values.size(); ++position) {
        for (int row = 0; row < listWidget->count(); ++row) {
            if (listWidget->item(row)->data(Qt::UserRole) != values.at(position))
                continue;
            QListWidgetItem *item = listWidget->takeItem(row);
            item->setData(Qt::CheckStateRole, Qt::Checked);
            // The position also counts values that matched no option, so it can lie past the end
            // and is capped at the row count.
            listWidget->insertItem(qMin(position, listWidget->count()), item);
            break;
        }
    }
    updateGui();
}

QString EnumSettingEditorWidget::encodeValues(const QList<QVariant> &values)
{
    QStringList parts;
    for (const QVariant &value : values) {
        QString text = value.toString();
        // Backslashes go first; done second, this would also double the ones added in front of
        // commas. The values "a,b" and "c" become a\,b,c.
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        text.replace(QLatin1Char(','), QStringLiteral("\\,"));
        parts.append(text);
    }
    return parts.join(QLatin1Char(','));
}

// Undoes encodeValues() when isList is true; otherwise the whole text is one value, and commas and
// backslashes in it are plain characters. The text a\,b,7 gives the string "a,b" and the int 7.
// Empty text gives one empty string, not an empty list.
QList<QVariant> EnumSettingEditorWidget::decodeValues(const QString &text, bool isList)
{
    QStringList parts;
    if (!isList) {
        parts.append(text);
    } else {
        QString part;
        bool escaped = false;
        CodePointIterator it(text);
        while (it.hasNext()) {
            const CodePoint c = it.next();
            // The character after a backslash is taken as it is, so an escaped comma does not end
            // the part.
            if (escaped) {
                part += c.toString();
                escaped = false;
            } else if (c == CodePoint('\\')) {
                escaped = true;
            } else if (c == CodePoint(',')) {
                parts.append(part);
                part.clear();
            } else {
                part += c.toString();
            }
        }
        // The last part has no comma after it and is added here.
        parts.append(part);
    }
    QList<QVariant> values;
    for (const QString &part : std::as_const(parts)) {
        bool isNumber = false;
        // Whole numbers become ints to match options added with int values. Text such as "007"
        // also turns into 7 and loses its zeros.
        const int number = part.toInt(&isNumber, 10);
        values.append(isNumber ? QVariant(number) : QVariant(part));
    }
    return values;
}

QList<QVariant> EnumSettingEditorWidget::settingValues(const QString &key, bool isList)
{
    return decodeValues(SettingsStore::value(key), isList);
}

void EnumSettingEditorWidget::load()
{
    setSelectedValues(settingValues(key(), style != RadioButtons));
}

void EnumSettingEditorWidget::store()
{
    const QList<QVariant> values = selectedValues();
    // A single value is written without escapes, since load() reads this style with isList false.
    // No checked button gives empty text.
    if (style == RadioButtons)
        SettingsStore::setValue(key(), values.isEmpty() ? QString() : values.first().toString());
    else
        SettingsStore::setValue(key(), encodeValues(values));
}

void EnumSettingEditorWidget::updateGui()
{
    // The buttons exist only for the ordered check list, and the list is connected to this slot
    // before they are created.
    if (!listWidget || !upButton || !downButton)
        return;
    const int row = listWidget->currentRow();
    const int count = listWidget->count();
    // currentRow() is -1 when no row is current, which disables both buttons.
    upButton->setEnabled(row > 0);
    downButton->setEnabled(row != -1 && row < count - 1);
}

void EnumSettingEditorWidget::moveCurrentRow(int offset)
{
    const int row = listWidget->currentRow();
    const int target = row + offset;
    if (row < 0 || target < 0 || target >= listWidget->count())
        return;
    QListWidgetItem *item = listWidget->takeItem(row);
    listWidget->insertItem(target, item);
    // Taking the item out moves the current row elsewhere, so it is set again; repeated clicks
    // then keep moving the same item.
    listWidget->setCurrentRow(target);
    Q_EMIT valueChanged();
}

void EnumSettingEditorWidget::onUpButtonClicked()
{
    moveCurrentRow(-1);
}

void EnumSettingEditorWidget::onDownButtonClicked()
{
    moveCurrentRow(1);
}
