/*
 * Connects the generic key and value editor to UserDefinedLinkTagItem: the key column is the
 * item's description and the value column its link. The base class works with plain TagItem
 * pointers, so each accessor casts to the concrete type first. An item of another type, or a null
 * pointer, reads as a null string and is left unchanged by the setters.
 */
#include "app/tageditors/userdefinedlinktageditorwidget.h"

#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"
#include "libtagging/model/userdefinedlinktagitem.h"

UserDefinedLinkTagEditorWidget::UserDefinedLinkTagEditorWidget(int mode, QWidget *parent)
    : KeyValueStringTagEditorWidget(TagItemType::UserDefinedLink, mode, parent)
{
    // Titles in column order, the key before the value.
    setColumnTitles(
        {upperCaseFirst(textForId(KeyColumnTextId)), upperCaseFirst(textForId(LinkColumnTextId))});
}

QString UserDefinedLinkTagEditorWidget::itemKey(const TagItem *item) const
{
    const auto *typed = dynamic_cast<const UserDefinedLinkTagItem *>(item);
    return typed ? typed->description : QString();
}

QString UserDefinedLinkTagEditorWidget::itemValue(const TagItem *item) const
{
    const auto *typed = dynamic_cast<const UserDefinedLinkTagItem *>(item);
    return typed ? typed->value : QString();
}

void UserDefinedLinkTagEditorWidget::setItemKey(TagItem *item, const QString &key)
{
    if (auto *typed = dynamic_cast<UserDefinedLinkTagItem *>(item))
        typed->description = key;
}

void UserDefinedLinkTagEditorWidget::setItemValue(TagItem *item, const QString &value)
{
    if (auto *typed = dynamic_cast<UserDefinedLinkTagItem *>(item))
        typed->value = value;
}
