#include "app/tageditors/datetimetageditorwidget.h"

#include <memory>

#include "libgui/edits/datetimeeditor.h"
#include "libtagging/model/datetimetagitem.h"

DateTimeTagEditorWidget::DateTimeTagEditorWidget(int itemType, int mode, QWidget *parent)
    : LineTagEditorWidget(itemType, mode, parent)
{
}

QWidget *DateTimeTagEditorWidget::createInputWidget(QWidget *parent)
{
    auto *editor = new DateTimeEditor(parent);
    // Inside the table Return and Escape must end the cell's edit even while the tip shows.
    editor->setTipInterceptsKeys(mode() != InlineMode);
    connect(editor, &QLineEdit::returnPressed, this, &DateTimeTagEditorWidget::onReturnPressed);
    // The text changes without the value when the field takes or loses the focus (its
    // frame comes and goes): only a changed value is the user's change.
    auto last = std::make_shared<PartialDateTime>(editor->value());
    connect(editor, &QLineEdit::textChanged, this, [this, editor, last] {
        const PartialDateTime value = editor->value();
        if (value == *last)
            return;
        *last = value;
        inputChanged(editor);
    });
    return editor;
}

void DateTimeTagEditorWidget::setInputItems(QWidget *input, const QList<TagItem *> &items, bool uniform)
{
    auto *editor = static_cast<DateTimeEditor *>(input);
    const auto *item = dynamic_cast<const DateTimeTagItem *>(items.value(0));
    if (uniform && item && item->dataType() == TagItemDataType::DateTime)
        editor->setValue(item->value);
    else
        editor->setValue(PartialDateTime());
}

bool DateTimeTagEditorWidget::isInputRefused(QWidget *input) const
{
    return static_cast<const DateTimeEditor *>(input)->isRefused();
}

void DateTimeTagEditorWidget::showInputRefusal(QWidget *input)
{
    static_cast<DateTimeEditor *>(input)->showRefusal();
}

bool DateTimeTagEditorWidget::isInputEmpty(QWidget *input) const
{
    const PartialDateTime value = static_cast<const DateTimeEditor *>(input)->value();
    return value.year() < 0 && value.month() < 0 && value.day() < 0 && value.hour() < 0 && value.minute() < 0
        && value.second() < 0 && value.msec() < 0;
}

void DateTimeTagEditorWidget::writeInput(TagItem *item, QWidget *input)
{
    if (auto *dateTime = dynamic_cast<DateTimeTagItem *>(item))
        dateTime->value = static_cast<const DateTimeEditor *>(input)->value();
}
