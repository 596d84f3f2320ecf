#pragma once

#include "libtagging/model/tagitem.h"
#include "libtagging/model/timedevent.h"

// A list of timed event codes.
class EventTimingTagItem : public TagItem
{
public:
    static constexpr int Type = 39;
    static constexpr int MpegFrames = 1;
    static constexpr int Milliseconds = 2;

    explicit EventTimingTagItem(QObject *parent = nullptr);
    explicit EventTimingTagItem(const QList<TimedEvent> &events, QObject *parent = nullptr);

    TagItem *clone(QObject *parent = nullptr) const override;
    // The time unit and every event with its time.
    bool equals(const TagItem *other) const override;
    bool isEmpty() const override;
    int type() const override;

    // The unit of the times as ID3v2 stores it: 1 MPEG frames, 2 milliseconds. Kept as read,
    // so that a save does not turn one unit into another or into none.
    int timestampFormat = Milliseconds;
    QList<TimedEvent> events;
};
