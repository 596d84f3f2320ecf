/*
 * Decides where the strings of a file are cut and builds the file's segments from the pieces. The
 * marking steps communicate through two fields of the shared words: category, which says what a
 * word was claimed as, and boundary, where a non-zero value ends a segment after that word. Steps
 * that use all files' groups run first, then a fixed chain of markers per string, then a
 * comparison of sections within one file, and last the actual cutting. A claimed word is mostly
 * left alone by later steps, so the order of the calls decides which reading wins.
 */
#include "app/identification/stages/normalizeidstrings.h"
#include "app/identification/identificationtextids.h"

#include "app/identification/idaudiofile.h"
#include "app/identification/idgroup.h"
#include "app/identification/idsection.h"
#include "app/identification/idsegment.h"
#include "app/identification/idstring.h"
#include "app/identification/idstringlist.h"
#include "app/identification/idtable.h"
#include "app/identification/idtexttests.h"
#include "app/identification/idtracknumbergroup.h"
#include "app/identification/idword.h"
#include "app/identification/idwordlists.h"
#include "app/identification/idwork.h"
#include "libcore/log/logger.h"
#include "libcore/text/stringutils.h"
#include "libcore/text/textmatching.h"

namespace {
// The coarse cut that the per-string steps work on. Tag strings cut early by
// splitFileNameAtTagValue use the same mask, so their sections agree with those made when their
// own turn comes.
constexpr quint32 StringStepBreaks = IdSectionBreak::DashBreak | IdSectionBreak::BracketedNumberBreak;
// The finer cut used only for comparing sections within a file. It adds leading numbers and short
// hyphenations, which are too weak to end a segment unless a repeated text confirms them.
constexpr quint32 RepeatedSectionBreaks = IdSectionBreak::DashBreak | IdSectionBreak::LeadingNumberBreak
    | IdSectionBreak::BracketedNumberBreak | IdSectionBreak::ShortHyphenation;

// A segment must end after this word.
constexpr quint32 SegmentEnd = 2;

bool isWord(const IdWord *word)
{
    return word->kind() == IdWordKind::Word;
}

// The empty check comes first, so firstCodePoint is not asked of a word without text.
bool startsWith(const IdWord *word, QChar::Category category)
{
    return !word->text().isEmpty() && word->firstCodePoint().category() == category;
}

bool isBracket(const IdWord *word)
{
    return startsWith(word, QChar::Punctuation_Open) || startsWith(word, QChar::Punctuation_Close);
}

// Makes a segment start at k by ending one at k - 1. With k 0 nothing is done, since the string's
// start already begins a segment; k may equal the word count, which ends the last word.
void endBefore(const QList<IdWord *> &words, qsizetype k)
{
    if (k > 0 && k - 1 < words.size())
        words.at(k - 1)->boundary = SegmentEnd;
}

// Both ends are included and clamped to the list, and a range with from above to changes nothing.
// Words that already have a category keep it, which is what gives earlier markers priority over
// later ones.
void setCategory(const QList<IdWord *> &words, qsizetype from, qsizetype to, int category)
{
    for (qsizetype k = qMax<qsizetype>(from, 0); k <= to && k < words.size(); ++k) {
        if (words.at(k)->category == IdWordCategory::PlainWord)
            words.at(k)->category = category;
    }
}

// The index of the next Word-kind word from `from` on, -1 without one.
qsizetype nextWord(const QList<IdWord *> &words, qsizetype from)
{
    for (qsizetype k = qMax<qsizetype>(from, 0); k < words.size(); ++k) {
        if (isWord(words.at(k)))
            return k;
    }
    return -1;
}

// Searches down from `from` itself, so callers pass the position before the one they stand on. A
// negative `from` gives -1, but one beyond the last word is not clamped and must not be passed.
qsizetype previousWord(const QList<IdWord *> &words, qsizetype from)
{
    for (qsizetype k = from; k >= 0; --k) {
        if (isWord(words.at(k)))
            return k;
    }
    return -1;
}

// A string without a list gives -1, which equals none of the kinds the callers test for.
int kindOf(const IdString *string)
{
    return string->stringList() ? string->stringList()->kind() : -1;
}

// An opening (step -1) or closing (step 1) mark beside a year: a dash or a bracket with only
// separators between; -1 without one, -2 when a word comes first.
qsizetype yearMark(const QList<IdWord *> &words, qsizetype i, int step)
{
    // The bracket must face the year: an opening one to its left, a closing one to its right.
    // Other marks that are not words are stepped over like separators, and reaching the end of the
    // string gives -1, which markYears accepts as well as a mark.
    const QChar::Category bracket = step < 0 ? QChar::Punctuation_Open : QChar::Punctuation_Close;
    for (qsizetype k = i + step; k >= 0 && k < words.size(); k += step) {
        const IdWord *word = words.at(k);
        if (isWord(word))
            return -2;
        if (word->kind() == IdWordKind::Dash || startsWith(word, bracket))
            return k;
    }
    return -1;
}

// Tells whether the mark at k could divide two fields. Dashes qualify, and so does other
// punctuation except the ASCII marks listed below, which are common inside ordinary text. The
// nearest word on both sides must exist and belong to no group, so marks at the edge of a string
// or beside a group's word are left out.
bool isSharedSeparatorCandidate(const QList<IdWord *> &words, qsizetype k)
{
    const IdWord *word = words.at(k);
    if (isWord(word))
        return false;
    if (word->kind() != IdWordKind::Dash) {
        const CodePoint c = word->firstCodePoint();
        if (!c.isPunct()
            || (c.value() < 0x80 && QStringLiteral("!\"&',.?").contains(QChar(char16_t(c.value())))))
            return false;
    }
    const qsizetype before = previousWord(words, k - 1);
    const qsizetype after = nextWord(words, k + 1);
    return before != -1 && after != -1 && !words.at(before)->group && !words.at(after)->group;
}

// A section reduced to what splitAtRepeatedSections needs: the key to compare and the section's
// last word, whose boundary cuts after the section.
struct SectionEntry {
    QString key;
    IdWord *word;
};
} // namespace

// Looks for a keyword, a small number and optionally a separator with a count, and claims the
// parts with separate categories. The same scan serves tracks and discs. For "Disc 1" the keyword
// and the number end up in segments of their own; a keyword without a small number as the next
// word is passed over and stays unclaimed.
void markNumberPhrases(IdString *string, bool isTrack)
{
    if (isTrack && kindOf(string) == 0)
        return;
    const int keywordCategory = isTrack ? IdWordCategory::NotTitle : IdWordCategory::DiscKeyword;
    const int numberCategory = isTrack ? IdWordCategory::TrackNumberValue : IdWordCategory::DiscNumberValue;
    const int countCategory = isTrack ? IdWordCategory::TrackCountValue : IdWordCategory::DiscCountValue;
    const QList<IdWord *> words = string->words();
    qsizetype i = 0;
    while (i < words.size()) {
        const QString &text = words.at(i)->text();
        if (!(isTrack ? endsWithTrackNumberWord(text) : isDiscNumberWord(text))) {
            ++i;
            continue;
        }
        // A bridge word between keyword and number is counted to the keyword, so the number is
        // then looked for behind it.
        qsizetype keywordEnd = i;
        const qsizetype bridge = nextWord(words, i + 1);
        if (bridge != -1 && isNumberBridgeWord(words.at(bridge)->text()))
            keywordEnd = bridge;
        const qsizetype searchStart = keywordEnd + 1;
        const qsizetype numberEnd = nextWord(words, searchStart);
        const int p = numberEnd == -1 ? -1 : smallNumber(words.at(numberEnd)->text());
        if (p == -1) {
            ++i;
            continue;
        }
        endBefore(words, i);
        setCategory(words, i, keywordEnd, keywordCategory);
        words.at(keywordEnd)->boundary = SegmentEnd;
        // Holds just the words claimed here. If number and count turn out to be swapped, only
        // these are changed again, and words that an earlier step had claimed keep their category.
        QList<IdWord *> numberWords;
        for (qsizetype k = searchStart; k <= numberEnd; ++k) {
            if (words.at(k)->category == IdWordCategory::PlainWord) {
                words.at(k)->category = numberCategory;
                numberWords.append(words.at(k));
            }
        }
        words.at(numberEnd)->boundary = SegmentEnd;

        // The separator test comes before the word test, so a separator that is itself a word is
        // found too. Any other word ends the search, because a count must follow the number
        // directly.
        qsizetype separator = -1;
        for (qsizetype k = numberEnd + 1; k < words.size(); ++k) {
            if (isNumberSeparatorWord(words.at(k)->text())) {
                separator = k;
                break;
            }
            if (isWord(words.at(k)))
                break;
        }
        const qsizetype countEnd = separator == -1 ? -1 : nextWord(words, separator + 1);
        const int q = countEnd == -1 ? -1 : smallNumber(words.at(countEnd)->text());
        // Without a count the number stands alone. Scanning resumes behind it, so its words are
        // not tried as a keyword again.
        if (q == -1) {
            i = numberEnd + 1;
            continue;
        }
        setCategory(words, numberEnd + 1, separator, IdWordCategory::IgnoredWord);
        words.at(separator)->boundary = SegmentEnd;
        // With 3 and 12 the first number is the value and the second the count; equal numbers are
        // read the same way. With 12 and 3 the second becomes the value and the words of the first
        // are turned into the count below.
        if (p <= q) {
            setCategory(words, separator + 1, countEnd, countCategory);
        } else {
            // The larger number is the count.
            setCategory(words, separator + 1, countEnd, numberCategory);
            for (IdWord *word : std::as_const(numberWords))
                word->category = countCategory;
        }
        words.at(countEnd)->boundary = SegmentEnd;
        i = countEnd + 1;
    }
}

// Finds a tag value at the front of a string of kind 1 and puts a cut behind it, for names that
// join two values without a dash. Only the first section that has words and is not a bare number
// is looked at. The cut is made when the tag value resembles the front of that section and there
// is a second sign that the cut is right.
void splitFileNameAtTagValue(IdString *string)
{
    if (kindOf(string) != 1)
        return;
    const IdSection *first = nullptr;
    for (const IdSection *section : string->sections()) {
        if (section->hasWords() && !isDecimalNumber(section->text())) {
            first = section;
            break;
        }
    }
    const IdAudioFile *file = string->audioFile();
    if (!first || !file)
        return;
    QList<const IdSection *> candidates;
    for (const IdStringList *list : file->stringLists()) {
        if (list->kind() < 2 || list->kind() > 4)
            continue;
        for (IdString *tagString : list->strings()) {
            // These strings may come later in the file's lists and not be cut yet. None of them is
            // the string being split, whose kind is 1, so `first` is not affected by the cut.
            tagString->setSectionBreaks(StringStepBreaks);
            for (const IdSection *section : tagString->sections())
                candidates.append(section);
        }
    }
    // Longer texts are tried first, so a short value that happens to begin a longer one does not
    // win over it. The stable sort keeps list order between texts of equal length.
    std::stable_sort(candidates.begin(), candidates.end(), [](const IdSection *a, const IdSection *b) {
        return a->text().size() > b->text().size();
    });
    const QList<IdWord *> &fWords = first->words();
    for (qsizetype c = 0; c < candidates.size(); ++c) {
        const IdSection *t = candidates.at(c);
        const QString key = alphanumericKey(t->text());
        if (key.isEmpty())
            continue;
        QString prefix;
        QString bestPrefix;
        int bestDistance = -1;
        qsizetype bestEnd = -1;
        // Adds one word at a time and follows the edit distance to the key until it rises. For "07
        // Blue Sky Live" against "Blue Sky", "07" is skipped, the distance goes from 7 to 3 at
        // "Blue" and to 0 at "Sky", where the search stops. Numbers are skipped only before the
        // first word taken; later ones count as part of the name.
        for (qsizetype k = 0; k < fWords.size(); ++k) {
            if (bestEnd == -1 && isDecimalNumber(fWords.at(k)->text()))
                continue;
            prefix += alphanumericKey(fWords.at(k)->text());
            const int d = editDistance(prefix, key);
            if (bestEnd != -1 && d > bestDistance)
                break;
            bestPrefix = prefix;
            bestDistance = d;
            bestEnd = k;
            if (d == 0)
                break;
        }
        // The loop yields the nearest prefix even when nothing is close, so it must also pass the
        // similarity test.
        if (bestEnd == -1 || !isSimilarText(bestPrefix, key))
            continue;
        const int tagKind = t->string() ? kindOf(t->string()) : -1;
        // A tag of kind 2 or 3 is enough by itself if the string is a single section. In the other
        // cases the text behind the prefix must resemble another candidate.
        bool accepted = string->sections().size() == 1 && (tagKind == 2 || tagKind == 3);
        if (!accepted) {
            QString rest;
            bool restHasWord = false;
            for (qsizetype k = bestEnd + 1; k < fWords.size(); ++k) {
                rest += fWords.at(k)->text();
                restHasWord |= isWord(fWords.at(k));
            }
            // The candidate that matched the prefix cannot also confirm the rest, though an equal
            // text from another tag string can. A rest without any word confirms nothing.
            for (qsizetype u = 0; restHasWord && !accepted && u < candidates.size(); ++u)
                accepted = u != c && isSimilarWordText(candidates.at(u)->text(), rest);
        }
        if (!accepted)
            continue;
        // The weaker value 1 is written only over 0, so a SegmentEnd set earlier stays. The first
        // accepted candidate settles the string.
        if (fWords.at(bestEnd)->boundary == 0)
            fWords.at(bestEnd)->boundary = 1;
        return;
    }
}

// Claims a year only if it stands apart: on both sides the next thing must be a dash, a fitting
// bracket or the end of the string. "Title (1999)" and "1999 - Title" qualify, while "1999 Title"
// does not because a word follows directly.
void markYears(IdString *string)
{
    const QList<IdWord *> words = string->words();
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (!isWord(words.at(i)))
            continue;
        const int y = isYear(words.at(i)->text());
        if (y == -1)
            continue;
        const qsizetype opening = yearMark(words, i, -1);
        const qsizetype closing = yearMark(words, i, 1);
        if (opening == -2 || closing == -2)
            continue;
        // Together with the mirrored test below this leaves year ranges alone. In "1998 - 2003"
        // the later year sees a smaller one before its dash and the earlier year sees a larger one
        // after it, so neither is claimed. In "2003 - 1998" both are.
        if (opening >= 0 && words.at(opening)->kind() == IdWordKind::Dash) {
            const qsizetype before = previousWord(words, i - 1);
            if (before != -1) {
                const int other = isYear(words.at(before)->text());
                if (other != -1 && other < y)
                    continue;
            }
        }
        if (closing >= 0 && words.at(closing)->kind() == IdWordKind::Dash) {
            const qsizetype after = nextWord(words, i + 1);
            if (after != -1) {
                const int other = isYear(words.at(after)->text());
                if (other != -1 && other > y)
                    continue;
            }
        }
        // Cuts on both sides of the opening mark, so it joins neither the text before it nor the
        // year.
        if (opening >= 0) {
            endBefore(words, opening);
            words.at(opening)->boundary = SegmentEnd;
        }
        endBefore(words, i);
        setCategory(words, i, i, IdWordCategory::YearWord);
        words.at(i)->boundary = SegmentEnd;
        if (closing >= 0) {
            if (closing + 1 < words.size())
                words.at(closing + 1)->boundary = SegmentEnd;
            words.at(closing)->boundary = SegmentEnd;
        }
    }
}

// Ignores a bracket that holds at least six numbers of up to four characters and no other word.
// "(1 2 3 4 5 6)" is claimed as a whole, brackets included, and "(1 2 3 4 5)" stays. Marks between
// the numbers do not matter.
void markBracketedNumberLists(IdString *string)
{
    const QList<IdWord *> words = string->words();
    qsizetype i = 0;
    while (i < words.size()) {
        if (!startsWith(words.at(i), QChar::Punctuation_Open)) {
            ++i;
            continue;
        }
        int numbers = 0;
        qsizetype closing = -1;
        for (qsizetype j = i + 1; j < words.size(); ++j) {
            const IdWord *word = words.at(j);
            if (isWord(word)) {
                if (word->text().size() < 5 && isDecimalNumber(word->text())) {
                    ++numbers;
                    continue;
                }
                // A word that is not a short number ends the attempt with no closing bracket
                // found. The outer loop then moves on by one word, so a bracket nested further in
                // still gets its own try.
                break;
            }
            if (startsWith(word, QChar::Punctuation_Close)) {
                closing = j;
                break;
            }
        }
        if (numbers > 5 && closing != -1) {
            endBefore(words, i);
            setCategory(words, i, closing, IdWordCategory::IgnoredWord);
            words.at(closing)->boundary = SegmentEnd;
            i = closing + 1;
        } else {
            ++i;
        }
    }
}

// Ignores a web address from its first word up to the next space or bracket, or to the end of the
// string. A start word counts only with the right character directly behind it, so "http" or "www"
// used as a plain word stays. The loop stops before the last word, since that one has nothing
// behind it to test.
void markWebAddresses(IdString *string)
{
    const QList<IdWord *> words = string->words();
    qsizetype i = 0;
    while (i + 1 < words.size()) {
        const IdWord *word = words.at(i);
        const QString &text = word->text();
        const char16_t following =
            words.at(i + 1)->text().isEmpty() ? 0 : words.at(i + 1)->text().at(0).unicode();
        const bool starts = isWord(word)
            && (((text.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
                  || text.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
                 && following == u':')
                || (text.compare(QLatin1String("www"), Qt::CaseInsensitive) == 0 && following == u'.'));
        if (!starts) {
            ++i;
            continue;
        }
        qsizetype end = words.size();
        // Starts two words on because the colon or dot has already been checked and belongs to the
        // address.
        for (qsizetype k = i + 2; k < words.size(); ++k) {
            const IdWord *w = words.at(k);
            if (!w->text().isEmpty() && (w->firstCodePoint().isSpace() || isBracket(w))) {
                end = k;
                break;
            }
        }
        endBefore(words, i);
        setCategory(words, i, end - 1, IdWordCategory::IgnoredWord);
        words.at(end - 1)->boundary = SegmentEnd;
        i = end + 1;
    }
}

// Ignores words that name a source or format, in strings of kind 0 only. It runs after the number
// and year steps, and a run with a word claimed by one of them is not taken as a source tag.
void markSourceTags(IdString *string)
{
    if (kindOf(string) != 0)
        return;
    const QList<IdWord *> words = string->words();
    const auto unclaimed = [](const QList<IdWord *> &run) {
        return std::all_of(run.cbegin(), run.cend(), [](const IdWord *word) {
            return !isWord(word) || word->category == IdWordCategory::PlainWord;
        });
    };
    const auto mark = [&words](qsizetype from, qsizetype to) {
        endBefore(words, from);
        setCategory(words, from, to, IdWordCategory::IgnoredWord);
        words.at(to)->boundary = SegmentEnd;
    };

    // "[MP3 320]", "(WEB)": a bracket holding nothing else.
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (!startsWith(words.at(i), QChar::Punctuation_Open))
            continue;
        qsizetype closing = i + 1;
        // Stops at a bracket of either sort. If that is another opening one, the outer bracket is
        // given up and the inner one is tried when the loop reaches it.
        while (closing < words.size() && !isBracket(words.at(closing)))
            ++closing;
        if (closing == words.size() || !startsWith(words.at(closing), QChar::Punctuation_Close))
            continue;
        const QList<IdWord *> inner = words.mid(i + 1, closing - i - 1);
        if (unclaimed(inner) && isSourceTag(inner)) {
            mark(i, closing);
            i = closing;
        }
    }

    // "Artist - Album - WEB - 2016": between dashes only after two parts that name something,
    // so that an album called "Vinyl" stays.
    int named = 0;
    qsizetype start = 0;
    // Goes one step past the last word so that the run behind the last dash is handled as well.
    for (qsizetype k = 0; k <= words.size(); ++k) {
        if (k < words.size() && words.at(k)->kind() != IdWordKind::Dash)
            continue;
        const QList<IdWord *> run = words.mid(start, k - start);
        // A run with a bracket in it is not marked here, as brackets were dealt with above, but it
        // can still count as a part that names something.
        const bool bracketed = std::any_of(run.cbegin(), run.cend(), isBracket);
        // In the example "Artist" and "Album" raise the count to 2, so "WEB" is tested and marked.
        // Numbers and words claimed earlier do not raise the count, so a leading "2016" does not
        // help a tag to qualify.
        if (!bracketed && named >= 2 && k > start && unclaimed(run) && isSourceTag(run))
            mark(start, k - 1);
        else if (std::any_of(run.cbegin(), run.cend(), [](const IdWord *word) {
                     return isWord(word) && word->category == IdWordCategory::PlainWord
                         && !isDecimalNumber(word->text());
                 }))
            ++named;
        start = k + 1;
    }
}

// Classifies each run between dashes and brackets as a whole and gives its unclaimed words the
// matching category. The dashes and brackets themselves are not claimed here. Runs that are found
// valid get neither a category nor a cut.
void markInvalidPhrases(IdString *string)
{
    const QList<IdWord *> words = string->words();
    qsizetype start = 0;
    for (qsizetype k = 0; k <= words.size(); ++k) {
        if (k < words.size() && words.at(k)->kind() != IdWordKind::Dash && !isBracket(words.at(k)))
            continue;
        const QList<IdWord *> run = words.mid(start, k - start);
        const bool hasWord = std::any_of(run.cbegin(), run.cend(), isWord);
        // A run without words has nothing to classify and is treated as ignorable. Even an empty
        // run, such as between a dash and a bracket that touch, still causes a cut before its
        // position.
        const InvalidTextClass c = hasWord ? classifyInvalidWords(run) : InvalidTextClass::InvalidGeneral;
        if (c != InvalidTextClass::NotInvalid) {
            int category = IdWordCategory::IgnoredWord;
            switch (c) {
            case InvalidTextClass::InvalidGeneral:
                category = IdWordCategory::IgnoredWord;
                break;
            case InvalidTextClass::VariousArtists:
                category = IdWordCategory::VariousArtistsPhrase;
                break;
            case InvalidTextClass::InvalidArtist:
                category = IdWordCategory::NotArtist;
                break;
            case InvalidTextClass::InvalidAlbum:
                category = IdWordCategory::NotAlbum;
                break;
            case InvalidTextClass::InvalidTitle:
                category = IdWordCategory::NotTitle;
                break;
            default:
                // An unknown class is only logged; the run is then ignored like a generally
                // invalid one, through the initial value of `category`.
                Logger::error(UnknownInvalidClassTextId, {int(c)});
                break;
            }
            endBefore(words, start);
            setCategory(words, start, k - 1, category);
            if (k > start)
                words.at(k - 1)->boundary = SegmentEnd;
        }
        start = k + 1;
    }
}

// Turns the section ends of the current cut into weak boundaries and leaves stronger ones as they
// are. The result depends on the mask the string was last cut with.
void markSectionEnds(IdString *string)
{
    for (const IdSection *section : string->sections()) {
        if (!section->words().isEmpty() && section->words().last()->boundary == 0)
            section->words().last()->boundary = 1;
    }
}

// Ends a segment wherever the category changes, so no segment mixes words with different claims.
// Categories assigned after this step would not be covered.
void markCategoryChanges(IdString *string)
{
    const QList<IdWord *> words = string->words();
    for (qsizetype k = 1; k < words.size(); ++k) {
        if (words.at(k - 1)->category != words.at(k)->category)
            words.at(k - 1)->boundary = SegmentEnd;
    }
}

// Cuts around the words of each group entry and records the size of the group on them. It also
// claims the words of track-number groups, so it has to run before the other markers, which then
// respect that claim.
void markGroupEntryBoundaries(const QList<IdGroup *> &groups)
{
    for (const IdGroup *group : groups) {
        IdWork::add(group->entryCount());
        for (int e = 0; e < group->entryCount(); ++e) {
            const IdGroupEntry *entry = group->entry(e);
            const QList<IdWord *> entryWords = entry->words();
            if (entryWords.isEmpty() || !entry->string())
                continue;
            const QList<IdWord *> all = entry->string()->words();
            const qsizetype d = all.indexOf(entryWords.first());
            qsizetype x = all.indexOf(entryWords.last());
            if (d == -1 || x == -1)
                continue;
            qsizetype start = 0;
            // Walks back to the nearest word or dash and cuts behind it. Marks in between, such as
            // an opening bracket, thus become part of the entry's stretch; if nothing is found the
            // stretch begins with the string.
            for (qsizetype k = d - 1; k >= 0; --k) {
                if (isWord(all.at(k)) || all.at(k)->kind() == IdWordKind::Dash) {
                    all.at(k)->boundary = SegmentEnd;
                    start = k + 1;
                    break;
                }
            }
            // Separators behind the entry are taken in, so the next segment does not begin with
            // them.
            while (x + 1 < all.size() && all.at(x + 1)->kind() == IdWordKind::Separator)
                ++x;
            all.at(x)->boundary = SegmentEnd;
            // Runs over the whole stretch, so the marks and separators in it get the category and
            // group size too, not just the entry's own words.
            for (qsizetype k = start; k <= x; ++k) {
                IdWord *word = all.at(k);
                if (group->kind() == IdGroup::TrackNumber && word->category == IdWordCategory::PlainWord)
                    word->category = IdWordCategory::TrackGroupWord;
                word->groupSize = group->entryCount();
            }
        }
    }
}

void splitTrackGroupStrings(const QList<IdGroup *> &groups)
{
    for (IdGroup *group : groups) {
        // At least five entries are required before a shared mark is taken as a pattern. The kind
        // test is also what makes the cast below valid.
        if (group->kind() != IdGroup::TrackNumber || group->entryCount() <= 4)
            continue;
        for (int kind = 1; kind <= 4; ++kind)
            splitAtSharedSeparators(static_cast<IdTrackNumberGroup *>(group), kind);
    }
}

// Lines up the strings of one kind from all files in the group, one file per row, and looks in
// each column for a mark that every row has exactly once. Such a mark is taken as the field
// separator of the naming scheme and cut on both sides.
void splitAtSharedSeparators(IdTrackNumberGroup *group, int kind)
{
    IdTable<IdString *> table;
    for (int e = 0; e < group->entryCount(); ++e) {
        const IdString *string = group->entry(e)->string();
        const IdAudioFile *file = string ? string->audioFile() : nullptr;
        if (const IdStringList *list = file ? file->stringList(kind) : nullptr)
            table.appendRow(list->strings());
    }
    for (int c = 0; c < table.width; ++c) {
        QList<QList<IdWord *>> rows; // per participating row: its words
        QList<QList<qsizetype>> candidates;
        bool dropped = false;
        IdWork::add(table.rows.size());
        for (const QList<IdString *> &row : std::as_const(table.rows)) {
            // A file with fewer strings takes no part in this column and does not prevent a match
            // among the others.
            if (row.size() <= c)
                continue;
            const QList<IdWord *> words = row.at(c)->words();
            QList<qsizetype> found;
            for (qsizetype k = 0; k < words.size(); ++k) {
                if (isSharedSeparatorCandidate(words, k))
                    found.append(k);
            }
            // One row without any candidate is enough to give up the column, since no mark could
            // then be common to all rows.
            if (found.isEmpty()) {
                dropped = true;
                break;
            }
            rows.append(words);
            candidates.append(found);
        }
        if (dropped)
            continue;
        // The distinct marks of the column in the order they are met. They are compared by code
        // point, so a hyphen and a longer dash count as different marks.
        QList<quint32> codePoints;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            for (qsizetype k : candidates.at(r)) {
                const quint32 p = rows.at(r).at(k)->firstCodePoint().value();
                if (!codePoints.contains(p))
                    codePoints.append(p);
            }
        }
        for (quint32 p : std::as_const(codePoints)) {
            IdWork::add(rows.size());
            QList<qsizetype> chosen;
            for (qsizetype r = 0; r < rows.size(); ++r) {
                qsizetype only = -1;
                int count = 0;
                for (qsizetype k : candidates.at(r)) {
                    if (rows.at(r).at(k)->firstCodePoint().value() == p) {
                        only = k;
                        ++count;
                    }
                }
                // Two hits are as bad as none, because it would be unclear which one divides the
                // fields. Leaving early keeps `chosen` shorter than `rows`, and the size test
                // below rejects the mark. If four names have one dash and the fifth has two, the
                // dash is not used.
                if (count != 1)
                    break;
                chosen.append(only);
            }
            if (chosen.size() != rows.size())
                continue;
            for (qsizetype r = 0; r < rows.size(); ++r) {
                const QList<IdWord *> &words = rows.at(r);
                endBefore(words, chosen.at(r));
                words.at(chosen.at(r))->boundary = SegmentEnd;
            }
        }
    }
}

// Returns the one track number the file's strings agree on. In lists of kind 5 every word is
// considered, elsewhere only words claimed as track numbers, so the markers must have run on all
// of the file's strings. Finding 7 twice gives 7; finding 7 and 8 gives -1, the same as finding
// none.
int trackNumberOf(const IdAudioFile *file)
{
    int number = -1;
    for (const IdStringList *list : file->stringLists()) {
        for (const IdString *string : list->strings()) {
            for (const IdWord *word : string->words()) {
                if (list->kind() != 5 && word->category != IdWordCategory::TrackGroupWord
                    && word->category != IdWordCategory::TrackNumberValue)
                    continue;
                const int value = smallNumber(word->text());
                if (value == -1)
                    continue;
                if (number == -1)
                    number = value;
                else if (value != number)
                    return -1;
            }
        }
    }
    return number;
}

// Uses repetition within one file as evidence for cuts: a text that occurs in two places is
// probably a value of its own. Sections of all strings are compared by key, and where a matching
// stretch begins or ends, its neighbours are cut off.
void splitAtRepeatedSections(IdAudioFile *file)
{
    const int track = trackNumberOf(file);
    QList<QList<SectionEntry>> rows;
    for (const IdStringList *list : file->stringLists()) {
        const bool base = list->kind() == 1 || list->kind() == 4;
        for (IdString *string : list->strings()) {
            for (IdWord *word : string->words()) {
                if (!(word->breakFlags & IdSectionBreak::LeadingNumberBreak))
                    continue;
                // A break at a leading number is kept only if the number is the file's known track
                // number, in a list of kind 1 or 4 and outside any group. Elsewhere the flag is
                // removed from the word for good, so a number that belongs to a title is not split
                // from it.
                const bool keep = track != -1 && base && !word->group && smallNumber(word->text()) == track;
                if (!keep)
                    word->breakFlags &= ~quint32(IdSectionBreak::LeadingNumberBreak);
            }
            // The flags changed: cut the string again whatever its mask was.
            string->setSectionBreaks(0);
            string->setSectionBreaks(RepeatedSectionBreaks);
            QList<SectionEntry> row;
            for (const IdSection *section : string->sections()) {
                if (!section->hasWords())
                    continue;
                IdWord *last = section->words().last();
                row.append({alphanumericKey(section->text()), last});
                // An existing boundary closes the row, so sections that are already apart are not
                // treated as neighbours below.
                if (last->boundary != 0) {
                    rows.append(row);
                    row.clear();
                }
            }
            if (!row.isEmpty())
                rows.append(row);
        }
    }
    for (qsizetype a = 0; a < rows.size(); ++a) {
        for (qsizetype b = 0; b < rows.at(a).size(); ++b) {
            for (qsizetype c = a; c < rows.size(); ++c) {
                // Within one row the comparison starts behind b, so a section is not compared with
                // itself and no pair is visited twice.
                for (qsizetype d = c == a ? b + 1 : 0; d < rows.at(c).size(); ++d) {
                    const QList<SectionEntry> &x = rows.at(a);
                    const QList<SectionEntry> &y = rows.at(c);
                    if (x.at(b).key != y.at(d).key)
                        continue;
                    const bool xFirst = b == 0;
                    const bool yFirst = d == 0;
                    // Cuts before the pair unless the match already began one section earlier or
                    // both sections start their rows. With rows A B C and A B D the pair of Bs
                    // gets no cut before it, because the As match too.
                    if (!(!xFirst && !yFirst && x.at(b - 1).key == y.at(d - 1).key) && !(xFirst && yFirst)) {
                        if (!xFirst)
                            x.at(b - 1).word->boundary = SegmentEnd;
                        if (!yFirst)
                            y.at(d - 1).word->boundary = SegmentEnd;
                    }
                    const bool xLast = b + 1 == x.size();
                    const bool yLast = d + 1 == y.size();
                    // Cuts after the pair where the match stops. In the same example the As are
                    // followed by equal sections and stay joined to them, while C and D differ, so
                    // both rows are cut after B and "A B" remains one piece.
                    if (xLast || yLast || x.at(b + 1).key != y.at(d + 1).key) {
                        x.at(b).word->boundary = SegmentEnd;
                        y.at(d).word->boundary = SegmentEnd;
                    }
                }
            }
        }
    }
}

// Cuts every string of the file after each word with a non-zero boundary and replaces the file's
// segments with the result. Both boundary strengths count the same here, so all marking must be
// finished.
void createSegments(IdAudioFile *file)
{
    QList<IdSegment *> segments;
    for (const IdStringList *list : file->stringLists()) {
        for (IdString *string : list->strings()) {
            const QList<IdWord *> words = string->words();
            qsizetype start = 0;
            for (qsizetype k = 0; k < words.size(); ++k) {
                // The last word closes a stretch even without a boundary, so the tail of a string
                // is not lost.
                if (words.at(k)->boundary == 0 && k + 1 < words.size())
                    continue;
                const QList<IdWord *> stretch = words.mid(start, k - start + 1);
                start = k + 1;
                // Stretches made only of dashes, brackets or separators produce no segment.
                if (std::any_of(stretch.cbegin(), stretch.cend(), isWord))
                    segments.append(new IdSegment(string, stretch, file));
            }
        }
    }
    file->setSegments(segments);
}

void normalizeIdStrings(const QList<IdAudioFile *> &files, const QList<IdGroup *> &groups)
{
    // The group steps come before the loop because they touch strings of many files, and a file's
    // segments are built as soon as its turn is over.
    markGroupEntryBoundaries(groups);
    splitTrackGroupStrings(groups);
    for (IdAudioFile *file : files) {
        for (const IdStringList *list : file->stringLists()) {
            for (IdString *string : list->strings()) {
                // The file-name step and markSectionEnds both read the sections, so the string
                // must be cut with this mask before them.
                string->setSectionBreaks(StringStepBreaks);
                // Tracks go before discs, so a word that would fit both is claimed for the track.
                markNumberPhrases(string, true);
                markNumberPhrases(string, false);
                splitFileNameAtTagValue(string);
                markYears(string);
                markBracketedNumberLists(string);
                markWebAddresses(string);
                markSourceTags(string);
                markInvalidPhrases(string);
                markSectionEnds(string);
                // Has to follow the last step that assigns categories.
                markCategoryChanges(string);
            }
        }
        // Waits until all strings of the file are marked, since it reads the track number from
        // their categories and compares their sections with one another. It can still add
        // boundaries, so the segments are created after it.
        splitAtRepeatedSections(file);
        createSegments(file);
    }
}
