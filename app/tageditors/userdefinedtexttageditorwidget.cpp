/*
 * Connects the generic key and value editor to UserDefinedTextTagItem, with the description as key
 * and the text as value. The item type handed to the base constructor has to match the class the
 * accessors cast to. With any other item, or a null pointer, the getters give a null string and
 * the setters do nothing.
 */
#include "app/tageditors/userdefinedtexttageditorwidget.h"

#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/userdefinedtexttagitem.h"

UserDefinedTextTagEditorWidget::UserDefinedTextTagEditorWidget(int mode, QWidget *parent)
    : KeyValueStringTagEditorWidget(TagItemType::UserDefinedText, mode, parent)
{
    // Titles in column order, the key before the value.
    setColumnTitles(
        {upperCaseFirst(textForId(KeyColumnTextId)), upperCaseFirst(textForId(TextColumnTextId))});
}

QString UserDefinedTextTagEditorWidget::itemKey(const TagItem *item) const
{
    const auto *typed = dynamic_cast<const UserDefinedTextTagItem *>(item);
    return typed ? typed->description : QString();
}

QString UserDefinedTextTagEditorWidget::itemValue(const TagItem *item) const
{
    const auto *typed = dynamic_cast<const UserDefinedTextTagItem *>(item);
    return typed ? typed->value : QString();
}

void UserDefinedTextTagEditorWidget::setItemKey(TagItem *item, const QString &key)
{
    if (auto *typed = dynamic_cast<UserDefinedTextTagItem *>(item))
        typed->description = key;
}

void UserDefinedTextTagEditorWidget::setItemValue(TagItem *item, const QString &value)
{
    if (auto *typed = dynamic_cast<UserDefinedTextTagItem *>(item))
        typed->value = value;
}
