/*
 * Pairs a text with the description that names it, so that two texts have the same key only when
 * their descriptions match exactly.
 */
#include "libtagging/model/userdefinedtexttagitem.h"

UserDefinedTextTagItem::UserDefinedTextTagItem(QObject *parent)
    : StringTagItem(parent)
{
}

UserDefinedTextTagItem::UserDefinedTextTagItem(const QString &value, const QString &description,
                                               QObject *parent)
    : StringTagItem(value, parent),
      description(description)
{
}

TagItem *UserDefinedTextTagItem::clone(QObject *parent) const
{
    return new UserDefinedTextTagItem(value, description, parent);
}

bool UserDefinedTextTagItem::hasSameKey(const TagItem *other) const
{
    // Needs a non-null item of this class, as the cast does not test it.
    return static_cast<const UserDefinedTextTagItem *>(other)->description == description;
}

int UserDefinedTextTagItem::type() const
{
    return Type;
}
