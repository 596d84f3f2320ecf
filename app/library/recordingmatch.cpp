#include "app/library/recordingmatch.h"

#include <cstdlib>

#include "libcore/log/exception.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/datetimetagitem.h"
#include "libtagging/model/tagitem.h"

namespace {

const TagItem *firstItem(AudioFile *file, int itemType)
{
    const AudioTag *tag = file ? file->combinedTag() : nullptr;
    const TagItem *item = tag ? tag->item(itemType) : nullptr;
    return item && !item->isEmpty() ? item : nullptr;
}

} // namespace

const QList<int> &RecordingMatch::distinguishingItemTypes()
{
    static const QList<int> types{TagItemType::Album, TagItemType::ReleaseDate, TagItemType::DiscNumber,
                                  TagItemType::TrackNumber, TagItemType::Subtitle};
    return types;
}

bool RecordingMatch::disagree(AudioFile *a, AudioFile *b, int itemType)
{
    const TagItem *x = firstItem(a, itemType);
    const TagItem *y = firstItem(b, itemType);
    if (!x || !y)
        return false;
    if (x->dataType() == TagItemDataType::DateTime && y->dataType() == TagItemDataType::DateTime) {
        // "2000" and "2000-05-01" name the same release, at different precision.
        return !x->equals(y) && !x->isSimilar(y) && !y->isSimilar(x);
    }
    if (x->dataType() == TagItemDataType::String || y->dataType() == TagItemDataType::String)
        return x->toString().trimmed().compare(y->toString().trimmed(), Qt::CaseInsensitive) != 0;
    return x->toVariant() != y->toVariant();
}

int RecordingMatch::durationOf(AudioFile *file)
{
    if (!file)
        return 0;
    try {
        return file->audioProperties().duration;
    } catch (const Exception &) {
        return 0;
    }
}

bool RecordingMatch::isSameRecording(AudioFile *a, AudioFile *b)
{
    if (a == b)
        return true;
    const int da = durationOf(a);
    const int db = durationOf(b);
    if (da > 0 && db > 0 && std::abs(da - db) > DurationToleranceMs)
        return false;
    for (int type : distinguishingItemTypes()) {
        if (disagree(a, b, type))
            return false;
    }
    return true;
}
