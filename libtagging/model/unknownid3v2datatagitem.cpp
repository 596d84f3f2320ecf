/*
 * Keeps an ID3v2 frame's header flags beside its id and content, which the base holds.
 */
#include "libtagging/model/unknownid3v2datatagitem.h"

UnknownId3v2DataTagItem::UnknownId3v2DataTagItem(const QString &frameId, const Id3v2FrameFlags &flags,
                                                 const QByteArray &data, QObject *parent)
    : UnknownDataTagItem(frameId, data, parent),
      flags(flags)
{
}

TagItem *UnknownId3v2DataTagItem::clone(QObject *parent) const
{
    // The flags come second here, between name and data, unlike the base's constructor.
    return new UnknownId3v2DataTagItem(name, flags, data, parent);
}

int UnknownId3v2DataTagItem::type() const
{
    return Type;
}
