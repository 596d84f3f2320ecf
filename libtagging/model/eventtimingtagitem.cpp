/*
 * Keeps a list of timed events with the unit of their times; both must match for two items to be
 * equal, while the events alone decide whether one is empty.
 */
#include "libtagging/model/eventtimingtagitem.h"

EventTimingTagItem::EventTimingTagItem(QObject *parent)
    : TagItem(parent)
{
}

EventTimingTagItem::EventTimingTagItem(const QList<TimedEvent> &events, QObject *parent)
    : TagItem(parent),
      events(events)
{
}

TagItem *EventTimingTagItem::clone(QObject *parent) const
{
    auto *copy = new EventTimingTagItem(events, parent);
    // The constructor takes only the events; without this line a copy of an item in MPEG frames
    // would claim Milliseconds.
    copy->timestampFormat = timestampFormat;
    return copy;
}

bool EventTimingTagItem::equals(const TagItem *other) const
{
    if (!other || other->type() != Type)
        return false;
    const auto *o = static_cast<const EventTimingTagItem *>(other);
    return o->timestampFormat == timestampFormat && o->events == events;
}

bool EventTimingTagItem::isEmpty() const
{
    return events.isEmpty();
}

int EventTimingTagItem::type() const
{
    return Type;
}
