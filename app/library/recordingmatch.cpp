/*
 * Judges by tags and measured durations whether two files hold the same recording. The comparison
 * begins with the durations and then asks disagree() about one distinguishing item type after
 * another, stopping at the first conflict. Titles and versions are split and normalised before
 * they are compared, while the other items are compared by their data type. A missing value is no
 * conflict, except for the version. No result is kept between calls.
 */
#include "app/library/recordingmatch.h"

#include <QPair>

#include <cstdlib>

#include "libcore/log/exception.h"
#include "libtagging/model/audiofile.h"
#include "libtagging/model/audiotag.h"
#include "libtagging/model/datetimetagitem.h"
#include "libtagging/model/tagitem.h"

namespace {

// A null file, a missing tag, a missing item and an empty item all give null, so callers need a
// single check for "no value".
const TagItem *firstItem(AudioFile *file, int itemType)
{
    const AudioTag *tag = file ? file->combinedTag() : nullptr;
    const TagItem *item = tag ? tag->item(itemType) : nullptr;
    return item && !item->isEmpty() ? item : nullptr;
}

QString simplified(const QString &text)
{
    return text.simplified().toCaseFolded();
}

// The title without a bracketed part at its end, and that part; no part when the title is
// nothing but brackets.
QPair<QString, QString> splitVersion(const QString &title)
{
    const QString text = title.trimmed();
    static const QList<QPair<QChar, QChar>> brackets{
        {u'(', u')'}, {u'[', u']'}, {u'{', u'}'}, {QChar(0xFF08), QChar(0xFF09)}};
    for (const auto &[open, close] : brackets) {
        if (!text.endsWith(close))
            continue;
        // The last opening bracket counts: "Song (A) (B)" gives "Song (A)" and "B". An index of 0
        // is refused along with -1, because nothing would be left as the title.
        const qsizetype at = text.lastIndexOf(open);
        if (at <= 0)
            continue;
        const QString base = text.left(at).trimmed();
        const QString version = text.mid(at + 1, text.size() - at - 2).trimmed();
        if (!base.isEmpty() && !version.isEmpty())
            return {base, version};
    }
    return {text, QString()};
}

QString titleText(AudioFile *file)
{
    const TagItem *item = firstItem(file, TagItemType::Title);
    return item ? item->toString() : QString();
}

} // namespace

const QList<int> &RecordingMatch::distinguishingItemTypes()
{
    static const QList<int> types{TagItemType::Title,       TagItemType::Album,
                                  TagItemType::ReleaseDate, TagItemType::DiscNumber,
                                  TagItemType::TrackNumber, TagItemType::Subtitle};
    return types;
}

QString RecordingMatch::titleOf(AudioFile *file)
{
    return simplified(splitVersion(titleText(file)).first);
}

QString RecordingMatch::versionOf(AudioFile *file)
{
    // A subtitle wins over the brackets in the title; one of white space alone falls through to
    // them.
    if (const TagItem *subtitle = firstItem(file, TagItemType::Subtitle)) {
        const QString text = simplified(subtitle->toString());
        if (!text.isEmpty())
            return text;
    }
    return simplified(splitVersion(titleText(file)).second);
}

bool RecordingMatch::disagree(AudioFile *a, AudioFile *b, int itemType)
{
    if (itemType == TagItemType::Subtitle) {
        // "Live" beside nothing is a live version beside the studio one.
        return versionOf(a) != versionOf(b);
    }
    if (itemType == TagItemType::Title) {
        // Titles are compared without their version, so "Song" and "Song (Live)" agree here and
        // are told apart by the Subtitle type.
        const QString x = titleOf(a);
        const QString y = titleOf(b);
        return !x.isEmpty() && !y.isEmpty() && x != y;
    }
    const TagItem *x = firstItem(a, itemType);
    const TagItem *y = firstItem(b, itemType);
    if (!x || !y)
        return false;
    // Similarity is asked in both directions, so the answer does not depend on which file holds
    // the less precise date.
    if (x->dataType() == TagItemDataType::DateTime && y->dataType() == TagItemDataType::DateTime) {
        // "2000" and "2000-05-01" name the same release, at different precision.
        return !x->equals(y) && !x->isSimilar(y) && !y->isSimilar(x);
    }
    // One text value is enough to compare both as text, ignoring case and outer white space.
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

bool RecordingMatch::isCutShort(AudioFile *file)
{
    if (!file)
        return false;
    try {
        return file->audioProperties().cutShort;
    } catch (const Exception &) {
        return false;
    }
}

// The relation is not transitive: durations of 180000, 180900 and 181800 ms match as neighbours,
// but the first and last differ by 1800 ms. Grouping code cannot infer one match from two others.
bool RecordingMatch::isSameRecording(AudioFile *a, AudioFile *b)
{
    if (a == b)
        return true;
    // A duration of 0 means unknown and skips the check. A difference of exactly 1000 ms still
    // passes.
    const int da = durationOf(a);
    const int db = durationOf(b);
    // A file cut short tells the length of its part, not of its recording: a damaged copy
    // meets its intact one as every format's does, in the duplicates' review.
    if (da > 0 && db > 0 && std::abs(da - db) > DurationToleranceMs && !isCutShort(a) && !isCutShort(b))
        return false;
    for (int type : distinguishingItemTypes()) {
        if (disagree(a, b, type))
            return false;
    }
    return true;
}
