#pragma once

#include <QList>
#include <QMap>

class AudioTag;

// Takes every format's stored tag out of the map, each once, and returns them for the caller
// to delete; the combined tag (type 0, which may stand under another type too) stays.
QList<AudioTag *> takeStoredTags(QMap<int, AudioTag *> &tags);
