/*
 * Weighs folder names against a file's other texts and gives the parts of its base name a field,
 * changing scores and marks directly on the segments reached through the scoring context. The
 * folder step sorts plain folder words by level, counts which of them reappear in the file's own
 * texts, lifts likely artist and album levels and lowers the levels above. The base-name step
 * marks parts by score first, then fills the rest by default rules or by the field order its
 * track-number group agrees on. That order comes from counts gathered in the first pass, so the
 * files of a group must go through that pass before the second can use it.
 */
#include "app/identification/idfolderlevelsteps.h"
#include "app/identification/identificationtextids.h"

#include "app/identification/idaudiofile.h"
#include "app/identification/idgroup.h"
#include "app/identification/idscoringcontext.h"
#include "app/identification/idsegment.h"
#include "app/identification/idsegmentgroup.h"
#include "app/identification/idwordlists.h"
#include "libcore/log/logger.h"
#include "libcore/text/textmatching.h"

#include <QHash>

namespace {
enum : int {
    // Level 0 is the nearest folder. The value is also the largest result rateFolderLevels gives,
    // meaning that no level is left to penalise.
    FolderLevels = 3,
    // A folder level gains this much on artist and album when its words are found elsewhere.
    SingleMatchBonus = 33,
    MatchBonus = 30,
    AbovePenalty = 30,
};

// A folder segment that matched at least one of the file's own texts, with the artist and album
// scores of all the texts it matched added up. High sums mean that the same words already look
// like an artist or an album elsewhere.
struct FolderRecord {
    IdSegment *segment = nullptr;
    int artistSum = 0;
    int albumSum = 0;
};

bool isFolderSegment(const IdSegment *s)
{
    return s->sourceKind() == 0 && s->category == IdWordCategory::PlainWord;
}

bool hasNumberScore(const IdSegment *s, int limit)
{
    // The limit itself still passes: with 29 a score of 30 counts as a number, with 0 any positive
    // score does.
    return s->fieldScore(IdField::TrackNumber) > limit || s->fieldScore(IdField::DiscNumber) > limit
        || s->fieldScore(IdField::ReleaseDate) > limit;
}

// A segment of the file's own texts that a folder name may be compared with.
bool mayMatchFolder(const IdSegment *s, bool filtered)
{
    // The filtered form accepts only segments with a group size of 5 or more. Likely titles and
    // numbers stay out in both forms, so that a folder called like a track is not taken for
    // evidence.
    return s->sourceKind() != 0 && s->category == IdWordCategory::PlainWord
        && s->fieldScore(IdField::Title) <= 29 && !hasNumberScore(s, 29) && (!filtered || s->groupSize > 4);
}

void gain(IdSegment *s, int field, int delta)
{
    s->score(field) += delta;
}

void gainAll(const QList<IdSegment *> &segments, int field, int delta)
{
    for (IdSegment *s : segments)
        gain(s, field, delta);
}

// A year or a release tag beside the words of a folder name: "Artist - Album (2016) [FLAC]",
// "Artist - 2001 - Album".
bool isBesideNames(const IdSegment *s)
{
    return s->category == IdWordCategory::YearWord
        || (s->category == IdWordCategory::IgnoredWord && isSourceTag(s->words()));
}

// Decides which folder level holds the artist and which the album; returns the first level
// that holds neither. `nearestNamesBoth`: the nearest folder's own name reads as artist and
// album.
int rateFolderLevels(const QList<QList<IdSegment *>> &levels, const QList<QList<FolderRecord>> &records,
                     int matchCount, bool multipleArtists, bool nearestNamesBoth)
{
    // The highest level with a match becomes the top. It stays -1 when no folder word was found in
    // the file's texts, and then only the folder layout decides, with lifts of 1 that other
    // evidence easily outweighs.
    int top = -1;
    for (int level = FolderLevels - 1; level >= 0 && top < 0; --level) {
        if (!records.at(level).isEmpty())
            top = level;
    }
    if (top < 0) {
        const QList<IdSegment *> &nearest = levels.at(0);
        if (multipleArtists) {
            // After the caller has closed up missing levels, an empty nearest level means that
            // there are no folder words at all, so the 0 returned here penalises nothing.
            if (nearest.isEmpty())
                return 0;
            gain(nearest.first(), IdField::Album, 1);
            return 1;
        }
        // Downloads and rips are kept as "Artist - Album (Year)" under a folder of any name:
        // the folder above names the artist only where the album folder's name does not.
        if (levels.at(1).size() == 1 && !nearestNamesBoth) {
            gain(levels.at(1).first(), IdField::Artist, 1);
            if (!nearest.isEmpty())
                gain(nearest.first(), IdField::Album, 1);
            return 2;
        }
        if (nearest.isEmpty())
            return 0;
        // The nearest folder is read as "Artist - Album": the first part gets the artist and all
        // later parts the album. A folder name with a single part therefore counts as the artist.
        gain(nearest.first(), IdField::Artist, 1);
        gainAll(nearest.mid(1), IdField::Album, 1);
        return 1;
    }

    const QList<FolderRecord> &atTop = records.at(top);
    QList<IdSegment *> below;
    for (int level = 0; level < top; ++level)
        below += levels.at(level);
    // With several artists a matching folder is more likely the album, so the first match gets the
    // album and no level gets the artist.
    if (multipleArtists) {
        gain(atTop.first().segment, IdField::Album, 1);
        return top + 1;
    }
    // True when some top word matched more than one text or a lower level matched too. One folder
    // word found in two texts gives matchCount 2 with one record, hence a bonus of 33; two words
    // with three matches get 30 each. The levels below the top get the same bonus for the album.
    if (matchCount > 1 && matchCount > atTop.size()) {
        const int bonus = matchCount == 2 && atTop.size() == 1 ? SingleMatchBonus : MatchBonus;
        for (const FolderRecord &record : atTop)
            gain(record.segment, IdField::Artist, bonus);
        gainAll(below, IdField::Album, bonus);
        return top + 1;
    }
    // Here matchCount equals the number of top records: each matched exactly one text and no lower
    // level matched. The scores of those texts must now tell artist and album apart.
    if (matchCount > 1) {
        const auto any = [&atTop](int FolderRecord::*sum) {
            return std::any_of(atTop.cbegin(), atTop.cend(),
                               [sum](const FolderRecord &r) { return r.*sum >= 5; });
        };
        const bool artistLike = any(&FolderRecord::artistSum);
        const bool albumLike = any(&FolderRecord::albumSum);
        // If one record already looks like the artist (sum of 5 or more), the weak ones become
        // album candidates, and the other way round below. When both kinds are present the scores
        // already separate them and nothing is added.
        if (artistLike && !albumLike) {
            for (const FolderRecord &record : atTop) {
                if (record.artistSum <= 4)
                    gain(record.segment, IdField::Album, 1);
            }
        } else if (albumLike && !artistLike) {
            for (const FolderRecord &record : atTop) {
                if (record.albumSum <= 4)
                    gain(record.segment, IdField::Artist, 1);
            }
        } else if (!artistLike && !albumLike) {
            gain(atTop.first().segment, IdField::Artist, 1);
            for (qsizetype i = 1; i < atTop.size(); ++i)
                gain(atTop.at(i).segment, IdField::Album, 1);
        }
        return top + 1;
    }

    // One match, so one record.
    const FolderRecord &record = atTop.first();
    // A single match above other folder words reads as "Artist/Album". One segment below gets the
    // full 33 for the album; several get 10 each, since they cannot all be the album.
    if (top > 0 && !below.isEmpty()) {
        gain(record.segment, IdField::Artist, SingleMatchBonus);
        gainAll(below, IdField::Album, below.size() > 1 ? 10 : SingleMatchBonus);
        return top + 1;
    }
    const QList<IdSegment *> &level = levels.at(top);
    if (level.size() > 1) {
        // A tie or a weak album sum falls to the artist: only an album sum of 5 or more turns the
        // matched part into the album, whatever its artist sum is.
        const bool album = record.albumSum > 4;
        gain(record.segment, album ? IdField::Album : IdField::Artist, 5);
        if (album) {
            for (IdSegment *s : level) {
                if (s != record.segment)
                    gain(s, IdField::Artist, 1);
            }
            return top + 1;
        }
        // The album is named next to the artist: "Artist-Album-2004-Group",
        // "Label - Artist - Album", "Album - Artist". A bonus for every other segment would
        // leave a release group level with the album.
        const qsizetype at = level.indexOf(record.segment);
        // The part after the artist is preferred; the one before it is used only when the artist
        // comes last. In "Label - Artist - Album" index 1 leads to 2, in "Album - Artist" index 1
        // leads back to 0.
        const qsizetype next = at + 1 < level.size() ? at + 1 : at - 1;
        if (next >= 0 && next < level.size())
            gain(level.at(next), IdField::Album, 1);
        return top + 1;
    }
    // A lone folder word that matched an album-like text is the album, so the folder above it is
    // taken for the artist. Returning top + 2 keeps that folder out of the penalty; the test
    // against 2 keeps top + 1 inside the list.
    if (record.albumSum > 4 && record.artistSum <= 4 && top != 2 && !levels.at(top + 1).isEmpty()) {
        gain(levels.at(top + 1).first(), IdField::Artist, 1);
        gain(record.segment, IdField::Album, 1);
        return top + 2;
    }
    gain(record.segment, IdField::Artist, 1);
    return top + 1;
}

bool isBaseNameWord(const IdSegment *s)
{
    // Any positive number score disqualifies a part, which is stricter than the limit of 29 used
    // for folder matches.
    return s->sourceKind() == 1 && s->category == IdWordCategory::PlainWord && !hasNumberScore(s, 0);
}

bool mayBeArtistOrAlbum(const IdSegment *s)
{
    // One field at -20 or better is enough; a part is ruled out only when both scores are lower.
    return s->fieldScore(IdField::Artist) >= -20 || s->fieldScore(IdField::Album) >= -20;
}

bool mayBeArtistAlbumOrTitle(const IdSegment *s)
{
    return mayBeArtistOrAlbum(s) || s->fieldScore(IdField::Title) >= -20;
}

void markAndGain(IdSegment *s, int field)
{
    s->markPreferredField(field);
    gain(s, field, 2);
}

// The k-th candidate takes the k-th field, the last field once the order is used up.
void assignInOrder(const QList<IdSegment *> &candidates, const QList<int> &order)
{
    // The order may be empty only if there are no candidates, because its last index is used for
    // the overflow. With the order artist, album, three candidates get artist, album, album.
    for (qsizetype k = 0; k < candidates.size(); ++k)
        markAndGain(candidates.at(k), order.at(qMin(k, order.size() - 1)));
}

// The mark a base-name segment earns by its category, then by its own and its group's scores.
void markByScores(IdSegment *s)
{
    switch (s->category) {
    case IdWordCategory::NotArtist:
        s->markPreferredField(IdField::Artist);
        break;
    case IdWordCategory::NotAlbum:
        s->markPreferredField(IdField::Album);
        break;
    case IdWordCategory::NotTitle:
        s->markPreferredField(IdField::Title);
        break;
    default:
        break;
    }
    // A segment without a group gets the lowest possible group score, so only its own score can
    // then reach the threshold.
    IdSegmentGroup *group = s->segmentGroup;
    const auto groupScore = [group](int field) {
        return group ? group->score(field) : std::numeric_limits<int>::min();
    };
    // The first field to reach 10 wins, in the order artist, album, title. A segment with an own
    // album score of 12 whose group has an artist score of 10 is marked as artist.
    if (s->fieldScore(IdField::Artist) > 9 || groupScore(IdField::Artist) >= 10)
        s->markPreferredField(IdField::Artist);
    else if (s->fieldScore(IdField::Album) > 9 || groupScore(IdField::Album) >= 10)
        s->markPreferredField(IdField::Album);
    else if (s->fieldScore(IdField::Title) > 9 || groupScore(IdField::Title) > 9)
        s->markPreferredField(IdField::Title);
}

// The file name's parts without a mark get fields by how widely they are shared.
void assignDefaultFields(const IdScoringContext &context, const QList<IdSegment *> &baseName)
{
    // Indexed directly by field value, so the fields from Artist to Title must stay below 4.
    bool taken[4] = {};
    for (const IdSegment *s : baseName) {
        if (s->preferred && s->preferredField >= IdField::Artist && s->preferredField <= IdField::Title)
            taken[s->preferredField] = true;
    }
    // The limit splits the unmarked parts into two disjoint sets: those shared more widely can
    // name the artist or album, the others can also hold the title. No part is a candidate in both
    // rounds.
    const int sharedLimit = context.titleShareOffset + 1;

    QList<int> order;
    // With several artists a widely shared part is not offered the artist here. The artist stays
    // free for the second round, where parts that differ between files can take it: "Compilation -
    // X - Y" gives album, artist, title.
    if (taken[IdField::Artist] || context.multipleArtists) {
        if (!taken[IdField::Album])
            order = {IdField::Album};
    } else {
        order = {IdField::Artist};
        if (!taken[IdField::Album])
            order.append(IdField::Album);
    }
    QList<IdSegment *> candidates;
    for (IdSegment *s : baseName) {
        if (!s->preferred && isBaseNameWord(s) && s->groupSize > sharedLimit && mayBeArtistOrAlbum(s))
            candidates.append(s);
    }
    if (!order.isEmpty() && !candidates.isEmpty()) {
        // A single widely shared part becomes the artist, and the album stays open for the second
        // round.
        if (order.size() == 2 && candidates.size() == 1)
            order.removeOne(IdField::Album);
        assignInOrder(candidates, order);
        // Repeats the index rule of assignInOrder so that exactly the fields handed out count as
        // taken.
        for (qsizetype k = 0; k < candidates.size(); ++k)
            taken[order.at(qMin(k, order.size() - 1))] = true;
    }

    order.clear();
    for (int field = IdField::Artist; field <= IdField::Title; ++field) {
        if (!taken[field])
            order.append(field);
    }
    candidates.clear();
    for (IdSegment *s : baseName) {
        if (!s->preferred && isBaseNameWord(s) && s->groupSize <= sharedLimit && mayBeArtistAlbumOrTitle(s))
            candidates.append(s);
    }
    if (order.isEmpty() || candidates.isEmpty())
        return;
    // With too few parts the album is given up first, then the artist. For one part, artist,
    // album, title shrinks to artist, title and then to title; if only artist and album are free,
    // the part becomes the artist.
    if (order.size() == 3 && candidates.size() <= 2)
        order.removeOne(IdField::Album);
    if (order.size() == 2 && candidates.size() == 1) {
        order.removeOne(IdField::Album);
        if (order.size() == 2)
            order.removeOne(IdField::Artist);
    }
    assignInOrder(candidates, order);
}

// Where the group's dominant order pairs with a marked word, both stay; the runs between
// those pairs are fitted to each other and the words take the fields of the pattern.
void alignWithPattern(const QList<int> &pattern, const QList<IdSegment *> &words)
{
    const qsizetype patternSize = pattern.size();
    const qsizetype wordCount = words.size();
    QList<bool> patternPaired(patternSize, false);
    QList<bool> wordPaired(wordCount, false);
    // Pairs each pattern position with a marked word of the same field, searching only from the
    // same index onwards, first from the pattern's side and then from the word's. A word or
    // position is used once, so a repeated field needs as many marked words as it has positions.
    for (qsizetype j = 0; j < qMin(patternSize, wordCount); ++j) {
        if (!patternPaired.at(j)) {
            for (qsizetype k = j; k < wordCount; ++k) {
                const IdSegment *w = words.at(k);
                if (!wordPaired.at(k) && w->preferred && w->preferredField == pattern.at(j)) {
                    patternPaired[j] = wordPaired[k] = true;
                    break;
                }
            }
        }
        const IdSegment *w = words.at(j);
        if (!wordPaired.at(j) && w->preferred) {
            for (qsizetype k = j; k < patternSize; ++k) {
                if (!patternPaired.at(k) && pattern.at(k) == w->preferredField) {
                    patternPaired[k] = wordPaired[j] = true;
                    break;
                }
            }
        }
    }

    qsizetype p = 0;
    qsizetype w = 0;
    // Both sides hold the same number of pairs, so the runs between them are walked in step. With
    // the pattern artist, album, title and a first word already marked as artist, the first round
    // is empty and the second gives the next two words album and title. A marked word that found
    // no partner belongs to a run and can receive another field.
    while (p < patternSize || w < wordCount) {
        QList<int> fields;
        for (; p < patternSize && !patternPaired.at(p); ++p)
            fields.append(pattern.at(p));
        ++p;
        QList<IdSegment *> run;
        for (; w < wordCount && !wordPaired.at(w); ++w)
            run.append(words.at(w));
        ++w;
        if (fields.isEmpty() || run.isEmpty())
            continue;
        if (run.size() < fields.size()) {
            // Fields are dropped until the run fits, album before artist; the title is kept.
            // Should neither be left to drop, the loop ends and the surplus fields are simply not
            // handed out below.
            while (fields.size() > run.size()
                   && (fields.removeOne(IdField::Album) || fields.removeOne(IdField::Artist))) {
            }
        } else if (run.size() > fields.size()) {
            // Surplus words repeat one field, by preference the title, then the artist, then the
            // album. The copies go beside the original, so the order holds: artist, title for four
            // words becomes artist, title, title, title. 0 means that none was found.
            int copy = 0;
            for (const int field : {IdField::Title, IdField::Artist, IdField::Album}) {
                if (fields.contains(field)) {
                    copy = field;
                    break;
                }
            }
            if (copy == 0)
                continue;
            fields.insert(fields.indexOf(copy), run.size() - fields.size(), copy);
        }
        for (qsizetype k = 0; k < qMin(run.size(), fields.size()); ++k)
            markAndGain(run.at(k), fields.at(k));
    }
}

void recordFieldPattern(IdGroup *group, const QList<IdSegment *> &baseName)
{
    QList<int> pattern;
    for (const IdSegment *s : baseName) {
        if (s->preferred && s->preferredField >= IdField::Artist && s->preferredField <= IdField::Title)
            pattern.append(s->preferredField);
    }
    // Patterns are compared whole, including order and repeats. A file without any mark records
    // the empty pattern, which counts as a competitor like the others.
    for (IdGroup::FieldPattern &record : group->fieldPatterns) {
        if (record.pattern == pattern) {
            ++record.count;
            return;
        }
    }
    group->fieldPatterns.append({pattern, 1});
}
} // namespace

void applyFolderLevelEvidence(IdScoringContext &context)
{
    const QList<IdSegment *> segments = context.file->segments();
    QList<QList<IdSegment *>> levels(FolderLevels);
    for (IdSegment *s : segments) {
        if (!isFolderSegment(s))
            continue;
        // Checked before any score changes, so a bad level leaves the file untouched. It also
        // makes the level a valid index for the records further down.
        const int level = s->indexOfString();
        if (level < 0 || level >= FolderLevels) {
            Logger::error(FolderLevelTextId, {level});
            return;
        }
        levels[level].append(s);
    }

    // Widely shared words say more; only when none of them matches are the others compared.
    QList<QList<FolderRecord>> records(FolderLevels);
    // Counts matching pairs, not folder words: one folder word found in three texts adds 3.
    // rateFolderLevels relies on this when it compares the count with the number of records.
    int matchCount = 0;
    // Keeps each segment's comparison key, since the nested loops below, a possible second round
    // and the check for a repeated artist ask for the same ones again.
    QHash<const IdSegment *, QString> keys;
    const auto keyOf = [&keys](const IdSegment *s) {
        auto it = keys.find(s);
        if (it == keys.end())
            it = keys.insert(s, similarWordKey(s->text()));
        return it.value();
    };
    for (const bool filtered : {true, false}) {
        for (IdSegment *s : segments) {
            if (!isFolderSegment(s))
                continue;
            const QString key = keyOf(s);
            FolderRecord record{s};
            int matches = 0;
            for (IdSegment *o : segments) {
                if (!mayMatchFolder(o, filtered) || !isSimilarText(key, keyOf(o)))
                    continue;
                ++matches;
                record.artistSum += o->fieldScore(IdField::Artist);
                record.albumSum += o->fieldScore(IdField::Album);
            }
            if (matches > 0)
                records[s->indexOfString()].append(record);
            matchCount += matches;
        }
        if (matchCount > 0)
            break;
    }

    QList<bool> besideNames(FolderLevels, false);
    for (const IdSegment *s : segments) {
        // Years and tags are not plain words and so passed no range check above; a level outside
        // the range is skipped here.
        const int level = s->sourceKind() == 0 ? s->indexOfString() : -1;
        if (level >= 0 && level < FolderLevels && isBesideNames(s))
            besideNames[level] = true;
    }

    // Missing levels close up, so that the nearest folders present count as levels 0 and 1.
    for (const int level : {1, 0}) {
        // Level 1 has to be handled before level 0. If only level 2 has words, it first moves to 1
        // and then to 0; the other way round it would stop at 1 and leave the nearest level empty.
        // The three lists must shift together, as they share the level as index.
        if (levels.at(level).isEmpty()) {
            levels.removeAt(level);
            levels.append(QList<IdSegment *>());
            records.removeAt(level);
            records.append(QList<FolderRecord>());
            besideNames.removeAt(level);
            besideNames.append(false);
        }
    }

    // "Lumens/Lumens - Quiet Hours": the folder above repeats the artist.
    const bool artistAbove = levels.at(1).size() == 1 && !levels.at(0).isEmpty()
        && isSimilarText(keyOf(levels.at(1).first()), keyOf(levels.at(0).first()));
    const bool nearestNamesBoth = levels.at(0).size() > 1 && (besideNames.at(0) || artistAbove);
    const int firstPenalised =
        rateFolderLevels(levels, records, matchCount, context.multipleArtists, nearestNamesBoth);
    // The levels that hold neither artist nor album lose 30 on both fields. A result of 3 skips
    // the loop.
    for (int level = qMax(firstPenalised, 0); level < FolderLevels; ++level) {
        for (IdSegment *s : levels.at(level)) {
            gain(s, IdField::Artist, -AbovePenalty);
            gain(s, IdField::Album, -AbovePenalty);
        }
    }
}

QList<int> dominantFieldPattern(const IdGroup *group)
{
    const QList<IdGroup::FieldPattern> &records = group->fieldPatterns;
    if (records.size() < 2)
        return {};
    qsizetype best = 0;
    for (qsizetype i = 1; i < records.size(); ++i) {
        // On equal counts the pattern recorded first stays the best.
        if (records.at(i).count > records.at(best).count)
            best = i;
    }
    qsizetype runnerUp = -1;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (i != best && (runnerUp < 0 || records.at(i).count > records.at(runnerUp).count))
            runnerUp = i;
    }
    const int bestCount = records.at(best).count;
    const int runnerUpCount = records.at(runnerUp).count;
    // The runner-up may have at most 4 files and must trail by at least 5. Counts of 9 and 4 give
    // the pattern; 9 and 5 do not, nor do 20 and 5.
    if (runnerUpCount < 5 && bestCount - runnerUpCount > 4)
        return records.at(best).pattern;
    return {};
}

void alignBaseNameFields(IdScoringContext &context)
{
    QList<IdSegment *> baseName;
    for (IdSegment *s : context.file->segments()) {
        if (s->sourceKind() == 1)
            baseName.append(s);
    }
    // Marks from scores have to come first: both the alignment with the pattern and the default
    // rules build on the parts already marked.
    for (IdSegment *s : std::as_const(baseName))
        markByScores(s);

    IdSegment *track = context.trackSegment;
    IdGroup *trackGroup = track ? track->group : nullptr;
    bool aligned = false;
    // Without a track segment or its group there is no shared field order, so such a file gets the
    // default fields in both passes.
    if (!context.firstPass && trackGroup) {
        const QList<int> pattern = dominantFieldPattern(trackGroup);
        QList<IdSegment *> words;
        for (IdSegment *s : std::as_const(baseName)) {
            if (isBaseNameWord(s) && mayBeArtistAlbumOrTitle(s))
                words.append(s);
        }
        // An empty pattern means that no order stands out, and the default rules below take over.
        if (!pattern.isEmpty() && !words.isEmpty()) {
            alignWithPattern(pattern, words);
            aligned = true;
        }
    }
    if (!aligned)
        assignDefaultFields(context, baseName);
    // Recorded after the defaults are assigned, so the group counts the complete field order of
    // the file name and not just the marks earned by scores.
    if (context.firstPass && trackGroup)
        recordFieldPattern(trackGroup, baseName);
}
