/*
 * Empties the map down to its type 0 entry; null pointers, repeats and aliases of the combined tag
 * are erased without being returned.
 */
#include "libtagging/model/storedtags.h"

QList<AudioTag *> takeStoredTags(TagsByType &tags)
{
    AudioTag *combined = tags.value(0);
    QList<AudioTag *> taken;
    for (auto it = tags.begin(); it != tags.end();) {
        if (it.key() == 0) {
            ++it;
            continue;
        }
        if (it.value() && it.value() != combined && !taken.contains(it.value()))
            taken.append(it.value());
        it = tags.erase(it);
    }
    return taken;
}
