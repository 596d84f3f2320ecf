/*
 * Scores a file's segments as track, disc or date evidence and decides whether the file counts as
 * one of several artists. detectMultipleArtists writes that decision to the context: it looks at
 * the file's own segments first, then at the group of its track segment, whose verdict goes
 * through the context's cache when there is one. applyNumberEvidence walks the segments in order
 * and adds to the scores they already have. Segments whose category settles their role claim one
 * field, the others go through scorePlainNumber. Neither entry point reads what the other writes.
 */
#include "app/identification/idnumberevidence.h"
#include "app/identification/idwork.h"

#include "app/identification/idartistname.h"
#include "app/identification/idaudiofile.h"
#include "app/identification/idgroup.h"
#include "app/identification/idinterpretationresult.h"
#include "app/identification/idscoringcontext.h"
#include "app/identification/idscoringgroupcache.h"
#include "app/identification/idsegment.h"
#include "app/identification/idstring.h"
#include "app/identification/idtexttests.h"
#include "app/identification/idversionitem.h"
#include "libcore/text/codepointstring.h"
#include "libcore/text/textmatching.h"

#include <QHash>

namespace {
// Compared with the plain int of sourceKind(), so the values must agree with the numbering used
// there.
enum SourceKind : int { FolderName = 0, BaseName = 1, TrackNumberTag = 5, DiscNumberTag = 6, YearTag = 7 };

// The version kind of a featured or a remixing artist.
constexpr int OtherArtistVersionKind = 2;

IdAudioFile *audioFileOf(const IdGroupEntry *entry)
{
    const IdString *string = entry ? entry->string() : nullptr;
    return string ? string->audioFile() : nullptr;
}

// A file votes for several artists when its name holds one widely shared word run (the
// album) and at least two rare ones (artist and title).
bool votesForSeveralArtists(const IdAudioFile *file)
{
    if (!file)
        return false;
    int shared = 0;
    int rare = 0;
    for (const IdSegment *s : file->segments()) {
        if (s->sourceKind() != BaseName || s->category != IdWordCategory::PlainWord || !s->hasOtherWords())
            continue;
        // A groupSize of 1 or 2 still counts as rare; shared begins at 3.
        ++(s->groupSize > 2 ? shared : rare);
    }
    return shared == 1 && rare >= 2;
}

bool namesAnotherArtist(const IdAudioFile *file)
{
    const QList<IdSegment *> &segments = file->segments();
    return std::any_of(segments.cbegin(), segments.cend(), [](const IdSegment *s) {
        return s->versionItem()->containsKind(OtherArtistVersionKind);
    });
}

// True when at least half of the entries vote for several artists, or when every file of the group
// names another artist in some segment. A group without files gives true as well.
bool votesOrVersionsSaySeveral(const IdGroup *group)
{
    int yes = 0;
    int no = 0;
    QList<const IdAudioFile *> voted;
    const int entries = group->entryCount();
    IdWork::add(entries);
    for (int i = 0; i < entries; ++i) {
        const IdAudioFile *file = audioFileOf(group->entry(i));
        // An entry without a file votes no, but stays out of the list below, whose members are
        // dereferenced.
        ++(votesForSeveralArtists(file) ? yes : no);
        if (file)
            voted.append(file);
    }
    if (yes >= no)
        return true;
    return std::all_of(voted.cbegin(), voted.cend(), namesAnotherArtist);
}

// No single artist chosen in the first pass covers four fifths of the group's files.
bool firstArtistsDiffer(const IdGroup *group)
{
    QHash<QString, int> counts;
    int highest = 0;
    const int entries = group->entryCount();
    IdWork::add(entries);
    for (int i = 0; i < entries; ++i) {
        const IdAudioFile *file = audioFileOf(group->entry(i));
        const IdInterpretationResult *result = file ? file->results().value(IdField::Artist) : nullptr;
        if (!result)
            continue;
        const QString key = IdArtistName::fromVariant(result->value()).sortKey();
        if (!key.isEmpty())
            highest = qMax(highest, ++counts[key]);
    }
    // Entries without an artist still count in the total. Of 10 entries, a top artist with 7 gives
    // 35 < 40 and the artists differ; with 8 it is 40 < 40 and they do not. If no entry has an
    // artist, nothing is claimed.
    return !counts.isEmpty() && 5 * qint64(highest) < 4 * qint64(entries);
}

IdScoringGroupCache::ArtistVerdict judgeGroup(const IdGroup *group, bool firstPass)
{
    IdScoringGroupCache::ArtistVerdict verdict;
    verdict.multiple = votesOrVersionsSaySeveral(group);
    // The artists of the first pass are compared only in a later pass, and only when the votes
    // have not decided already; false can therefore also mean that the question was not asked.
    verdict.differentFirstArtists = !firstPass && !verdict.multiple && firstArtistsDiffer(group);
    return verdict;
}

IdScoringGroupCache::ArtistVerdict verdictOf(const IdScoringContext &context, const IdGroup *group)
{
    if (!context.groupCache)
        return judgeGroup(group, context.firstPass);
    // The pass is part of the key because the same group can get another verdict once first-pass
    // artists are compared.
    if (const auto *cached = context.groupCache->artistVerdict(group, context.firstPass))
        return *cached;
    const IdScoringGroupCache::ArtistVerdict verdict = judgeGroup(group, context.firstPass);
    context.groupCache->setArtistVerdict(group, context.firstPass, verdict);
    return verdict;
}

bool isBracketed(const QString &text)
{
    const QString t = text.trimmed();
    // Works on code points, not UTF-16 units, and checks only the outer characters: "(1999)"
    // passes, "(1999) Night Songs" does not.
    return !t.isEmpty() && codePointAt(t, 0).category() == QChar::Punctuation_Open
        && lastCodePoint(t).category() == QChar::Punctuation_Close;
}

bool isDash(CodePoint c)
{
    return c.category() == QChar::Punctuation_Dash;
}

// The word run before a disc number or a bracketed year, or the word after it, gains a little
// on the album: "Night Songs (Disc 2)", "(1999) Night Songs".
void liftAlbumNeighbour(const QList<IdSegment *> &segments, qsizetype i, bool disc)
{
    const IdSegment *self = segments.at(i);
    const auto belongs = [self](const IdSegment *s) {
        return s && s->category == IdWordCategory::PlainWord && s->sourceKind() == self->sourceKind()
            && s->string() == self->string();
    };
    IdSegment *previous = nullptr;
    // The walk goes on after a plain word, so previous ends up as the earliest one of the unbroken
    // run. For a disc number the keyword in between, as in "Disc 2", is stepped over; any other
    // category ends the walk.
    for (qsizetype j = i - 1; j >= 0; --j) {
        IdSegment *s = segments.at(j);
        if (s->category == IdWordCategory::PlainWord)
            previous = s;
        else if (!(disc && s->category == IdWordCategory::DiscKeyword))
            break;
    }
    // The album word must come from the same source and the same string as the number; a word of
    // another tag or folder gets nothing.
    if (!belongs(previous))
        previous = nullptr;
    IdSegment *next = i + 1 < segments.size() ? segments.at(i + 1) : nullptr;
    if (!belongs(next))
        next = nullptr;

    // With one neighbour there is no contest. With two, a word beats a number, then a shared one
    // beats a rare one, then dashes decide.
    IdSegment *winner = previous ? previous : next;
    if (previous && next) {
        const bool previousNumeric = isDecimalNumber(previous->text());
        const bool nextNumeric = isDecimalNumber(next->text());
        const bool previousShared = previous->groupSize > 2;
        const bool nextShared = next->groupSize > 2;
        if (previousNumeric != nextNumeric) {
            winner = previousNumeric ? next : previous;
        } else if (previousShared != nextShared) {
            winner = previousShared ? previous : next;
        } else {
            const QString before = previous->text().trimmed();
            const QString after = next->text().trimmed();
            const bool previousCut = !before.isEmpty() && isDash(lastCodePoint(before));
            const bool nextCut = !after.isEmpty() && isDash(codePointAt(after, 0));
            // A dash towards the number separates that neighbour from it: with "Night Songs -"
            // before and "Live" after, "Live" wins. If both or neither are cut off, nobody gains.
            winner = previousCut == nextCut ? nullptr : previousCut ? next : previous;
        }
    }
    if (winner)
        winner->score(IdField::Album) += 10;
}

// A plain segment that may be a number: disc, track or year evidence.
void scorePlainNumber(const IdScoringContext &context, const QList<IdSegment *> &segments, qsizetype i)
{
    IdSegment *s = segments.at(i);
    const int kind = s->sourceKind();
    const QString text = s->text();
    bool ok = false;
    const int n = text.toInt(&ok, 10);

    if (kind != DiscNumberTag) {
        const bool leadsName = kind == BaseName && (i == 0 || segments.at(i - 1)->sourceKind() != kind);
        // A disc number may lead the base name when its group is as large as the track segment's,
        // as "2" in "2 05 Title" can be. Values outside 1 to 10 get the penalty.
        const bool disc = context.trackSegment && context.trackSegment->groupSize == s->groupSize && leadsName
            && ok && n >= 1 && n <= 10;
        s->score(IdField::DiscNumber) += disc ? 10 : -50;
    }

    int track = -100;
    int date = -100;
    bool number = false;
    // A small number is tried before a year, so a segment is evidence for one of them at most. In
    // a folder name only the year is considered.
    if (kind != FolderName && smallNumber(text) > 0) {
        track = 2;
        number = true;
    } else if (isYear(text) > 0) {
        date = 5;
        number = true;
    }
    if (kind == TrackNumberTag || kind == YearTag) {
        // Their own tag bonus came with the source evidence.
        track = qMin(track, 0);
        date = qMin(date, 0);
    } else if (track > 0) {
        s->markPreferredField(IdField::TrackNumber);
    } else if (date > 0) {
        s->markPreferredField(IdField::ReleaseDate);
    }
    s->score(IdField::TrackNumber) += track;
    s->score(IdField::ReleaseDate) += date;
    // A rare number is an unlikely name: a score of 12 falls to 7, and 40 falls to 25 because of
    // the cap. Numbers with a groupSize above 2 are spared.
    if (number && s->groupSize <= 2) {
        for (int field : {IdField::Artist, IdField::Album, IdField::Title}) {
            int &score = s->score(field);
            score = qMin(score - 5, 25);
        }
    }
}
} // namespace

void detectMultipleArtists(IdScoringContext &context)
{
    const QList<IdSegment *> &segments = context.file->segments();
    context.multipleArtists = std::any_of(segments.cbegin(), segments.cend(), [](const IdSegment *s) {
        return s->category == IdWordCategory::VariousArtistsPhrase;
    });
    if (context.multipleArtists)
        return;
    const IdSegment *track = context.trackSegment;
    // Without a group there are no other files to ask, so only the file's own segments decide.
    if (!track || !track->group) {
        context.multipleArtists = namesAnotherArtist(context.file);
        return;
    }
    const IdScoringGroupCache::ArtistVerdict verdict = verdictOf(context, track->group);
    context.multipleArtists = verdict.multiple || (track->groupSize > 1 && verdict.differentFirstArtists);
}

void applyNumberEvidence(IdScoringContext &context)
{
    const QList<IdSegment *> &segments = context.file->segments();
    for (qsizetype i = 0; i < segments.size(); ++i) {
        IdSegment *s = segments.at(i);
        // Lowers the segment's scores by 50 and then raises one field, so a gain of 80 leaves that
        // field 30 up and the others 50 down.
        const auto claim = [s](int field, int gain) {
            s->addToAll(-50);
            s->score(field) += gain;
        };
        switch (s->category) {
        case IdWordCategory::TrackGroupWord:
            claim(IdField::TrackNumber, 105);
            break;
        case IdWordCategory::TrackNumberValue:
            claim(IdField::TrackNumber, 80);
            break;
        case IdWordCategory::TrackCountValue:
            claim(IdField::TrackCount, 80);
            break;
        case IdWordCategory::DiscNumberValue:
            claim(IdField::DiscNumber, 90);
            // The lift reaches an earlier segment after its own scoring and a later one before it,
            // so the cap of 25 on rare numbers can still cut the later one's gain.
            liftAlbumNeighbour(segments, i, true);
            break;
        case IdWordCategory::DiscCountValue:
            claim(IdField::DiscCount, 80);
            break;
        case IdWordCategory::DiscFromTrackNumber:
            claim(IdField::DiscNumber, 90);
            break;
        case IdWordCategory::YearWord:
            claim(IdField::ReleaseDate, 90);
            // A year without brackets, or one outside a folder name, claims the date but lifts no
            // neighbour.
            if (s->sourceKind() == FolderName && isBracketed(s->text()))
                liftAlbumNeighbour(segments, i, false);
            break;
        default:
            scorePlainNumber(context, segments, i);
            break;
        }
    }
}
