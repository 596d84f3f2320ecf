/*
 * Pairs a link with its description, which serves as the key that tells one such link from
 * another.
 */
#include "libtagging/model/userdefinedlinktagitem.h"

UserDefinedLinkTagItem::UserDefinedLinkTagItem(QObject *parent)
    : StringTagItem(parent)
{
}

UserDefinedLinkTagItem::UserDefinedLinkTagItem(const QString &value, const QString &description,
                                               QObject *parent)
    : StringTagItem(value, parent),
      description(description)
{
}

TagItem *UserDefinedLinkTagItem::clone(QObject *parent) const
{
    return new UserDefinedLinkTagItem(value, description, parent);
}

bool UserDefinedLinkTagItem::hasSameKey(const TagItem *other) const
{
    // Reads the other item as this class without checking, so its type must be settled before the
    // call.
    return static_cast<const UserDefinedLinkTagItem *>(other)->description == description;
}

int UserDefinedLinkTagItem::type() const
{
    return Type;
}
