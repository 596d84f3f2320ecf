#pragma once

#include <QList>

#include "libtagging/model/keyedentries.h"

class AudioTag;

// A stream's tags by tag type, the combined tag (type 0) first. A stream holds a few (the
// combined tag and one or two formats'): they live inside the stream instead of a tree node
// each, which every loaded file kept.
using TagsByType = KeyedEntries<AudioTag *, 4>;

// Takes every format's stored tag out of the map, each once, and returns them for the caller
// to delete; the combined tag (type 0, which may stand under another type too) stays.
QList<AudioTag *> takeStoredTags(TagsByType &tags);
