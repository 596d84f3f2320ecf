/*
 * Adds a name to a text item and makes that name its key.
 */
#include "libtagging/model/unknownstringtagitem.h"

UnknownStringTagItem::UnknownStringTagItem(QObject *parent)
    : StringTagItem(parent)
{
}

UnknownStringTagItem::UnknownStringTagItem(const QString &name, const QString &value, QObject *parent)
    : StringTagItem(value, parent),
      name(name)
{
}

bool UnknownStringTagItem::hasSameKey(const TagItem *other) const
{
    // The cast is unchecked: callers must pass a non-null item of this class family.
    return static_cast<const UnknownStringTagItem *>(other)->name == name;
}
