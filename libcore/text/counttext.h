#pragma once

#include "libcore/text/texttable.h"

// The text id for a count of things: `oneId` (the singular wording) for exactly one, else
// `manyId`. Every text that takes a count has both ids, and every caller chooses through
// here, so "1 file" and "2 files" both read right.
constexpr quint32 countTextId(qint64 count, quint32 oneId, quint32 manyId)
{
    return count == 1 ? oneId : manyId;
}

inline QString textForCount(qint64 count, quint32 oneId, quint32 manyId)
{
    return textForId(countTextId(count, oneId, manyId));
}
