/*
 * Holds an MP4 text with its box name and, for freeform entries, two further texts that set the
 * entry apart when it is stored.
 */
#include "libtagging/model/unknownmp4stringtagitem.h"

UnknownMp4StringTagItem::UnknownMp4StringTagItem(QObject *parent)
    : UnknownStringTagItem(parent)
{
}

// Leaves mean and freeformName null, as for a box that is not freeform.
UnknownMp4StringTagItem::UnknownMp4StringTagItem(const QString &name, const QString &value, QObject *parent)
    : UnknownStringTagItem(name, value, parent)
{
}

UnknownMp4StringTagItem::UnknownMp4StringTagItem(const QString &name, const QString &value,
                                                 const QString &mean, const QString &freeformName,
                                                 QObject *parent)
    : UnknownStringTagItem(name, value, parent),
      mean(mean),
      freeformName(freeformName)
{
}

TagItem *UnknownMp4StringTagItem::clone(QObject *parent) const
{
    // Uses the longest constructor for both kinds, so null freeform texts stay null in the copy.
    return new UnknownMp4StringTagItem(name, value, mean, freeformName, parent);
}

int UnknownMp4StringTagItem::type() const
{
    return Type;
}
