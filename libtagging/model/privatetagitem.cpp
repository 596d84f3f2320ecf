/*
 * Implements an item of an owner name and opaque bytes, whose equality needs the same type, owner
 * and bytes.
 */
#include "libtagging/model/privatetagitem.h"

PrivateTagItem::PrivateTagItem(QObject *parent)
    : TagItem(parent)
{
}

PrivateTagItem::PrivateTagItem(const QString &owner, const QByteArray &data, QObject *parent)
    : TagItem(parent),
      owner(owner),
      data(data)
{
}

TagItem *PrivateTagItem::clone(QObject *parent) const
{
    // The copy belongs to the parent passed in, not to this item's own.
    return new PrivateTagItem(owner, data, parent);
}

bool PrivateTagItem::equals(const TagItem *other) const
{
    // Null and other types are turned away here, before the cast relies on the type.
    if (!other || other->type() != Type)
        return false;
    const auto *o = static_cast<const PrivateTagItem *>(other);
    return o->owner == owner && o->data == data;
}

bool PrivateTagItem::isEmpty() const
{
    return data.isEmpty();
}

int PrivateTagItem::type() const
{
    return Type;
}
