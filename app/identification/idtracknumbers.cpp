/*
 * Finds the words that number the tracks across a set of files. Candidate functions collect small
 * numbers by their place in the row, chooseNumberSequence accepts a set only if it forms a nearly
 * gapless run, and buildTrackNumberGroups turns accepted runs into groups. The callers above these
 * repeat the search over sub-tables, compare two search orders and extend default groups until
 * nothing changes. Progress lives in the words and files themselves: a word's group takes it out
 * of later searches, and a file's inGroup takes its rows out of the search for ungrouped files.
 */
#include "app/identification/idtracknumbers.h"

#include "app/identification/iddefaultgroup.h"
#include "app/identification/idaudiofile.h"
#include "app/identification/idsection.h"
#include "app/identification/idstring.h"
#include "app/identification/idstringlist.h"
#include "app/identification/idtexttests.h"
#include "app/identification/idtracknumbergroup.h"
#include "app/identification/idword.h"
#include "app/identification/idwordlists.h"
#include "libcore/text/textmatching.h"
#include "libcore/util/listutil.h"

#include <QHash>
#include <QSet>

namespace {
// A word already claimed by a track-number group is no candidate again.
bool qualifies(const IdWord *word)
{
    // Words of default groups stay available; buildTrackNumberGroups takes them out of the old
    // group when it claims them.
    return !word->group || word->group->kind() == IdGroup::Default;
}

void addIfNumber(QList<IdNumberCandidate> &candidates, IdWord *word)
{
    if (!qualifies(word))
        return;
    const int number = smallNumber(word->text());
    if (number != -1)
        candidates.append({word, number});
}

int distanceFromEnd(const IdWord *word)
{
    const IdString *string = word->string();
    // In a string of five real words, the word with index 4 is at distance 1. Numbers at the end
    // of strings of different length thus share a value.
    return (string ? int(string->realWords().size()) : 0) - word->stringIndex;
}

int sumOfEntries(const QList<IdTrackNumberGroup *> &groups)
{
    int sum = 0;
    for (const IdTrackNumberGroup *group : groups)
        sum += group->entryCount();
    return sum;
}

IdSectionTable sectionTableOf(const IdWordTable &table)
{
    IdSectionTable sections;
    for (const QList<IdWord *> &row : table.rows) {
        if (row.isEmpty())
            continue;
        IdString *string = row.first()->string();
        // This changes the string itself, so sections obtained earlier under other breaks should
        // not be relied on afterwards. The row's first word must belong to a string.
        string->setSectionBreaks(IdSectionBreak::DashBreak | IdSectionBreak::LeadingNumberBreak
                                 | IdSectionBreak::BracketedNumberBreak);
        // Empty rows are left out above, so a row here need not have the same index as in the word
        // table. The sections cover the whole string, even when the row holds only some of its
        // words.
        sections.appendRow(string->sectionsWithWords());
    }
    return sections;
}

IdAudioFile *fileOfEntry(const IdGroupEntry *entry)
{
    const IdString *string = entry->string();
    return string ? string->audioFile() : nullptr;
}

// What extending default groups by a number needs of a track-number group: its numbers and
// the default groups its files' words belong to. Worked out once per group and pass.
struct ExtensionTarget {
    explicit ExtensionTarget(IdTrackNumberGroup *group)
    {
        for (int i = 0; i < group->entryCount(); ++i) {
            const auto *entry = static_cast<const IdTrackNumberGroupEntry *>(group->entry(i));
            numbers.insert(entry->number);
            // The first entry sets both limits, as starting from 0 would pull the lowest number
            // down. Without entries both stay 0 and the empty number set tells the caller.
            lowest = i == 0 ? entry->number : qMin(lowest, entry->number);
            highest = i == 0 ? entry->number : qMax(highest, entry->number);
            const IdString *string = entry->word ? entry->word->string() : nullptr;
            if (!string)
                continue;
            for (const IdWord *word : string->realWords()) {
                if (word->group && word->group->kind() == IdGroup::Default) {
                    auto *defaultGroup = static_cast<IdDefaultGroup *>(word->group);
                    if (!defaultGroups.contains(defaultGroup))
                        defaultGroups.append(defaultGroup);
                }
            }
        }
    }

    QSet<int> numbers;
    int lowest = 0;
    int highest = 0;
    QList<IdDefaultGroup *> defaultGroups; // in the order first met
};

// Adds the string's words to the group when it holds the group's words in order, ungrouped.
bool addStringToGroup(const IdString *string, IdDefaultGroup *group)
{
    const QList<IdWord *> all = string->words();
    QList<IdWord *> found;
    qsizetype at = 0;
    for (int j = 0; j < group->wordCount(); ++j) {
        const QString text = group->wordText(j);
        // Other words may lie between the matches, and a word that already has a group is passed
        // over.
        while (at < all.size()
               && (all.at(at)->group || !equalStrings(all.at(at)->text(), text, Qt::CaseInsensitive)))
            ++at;
        if (at == all.size())
            return false;
        found.append(all.at(at++));
    }
    // Words are claimed only after the full match, so a string that fails halfway is left
    // unchanged.
    for (IdWord *word : std::as_const(found))
        word->group = group;
    group->addEntry(new IdDefaultGroupEntry(found, group));
    return true;
}

bool extendByNumber(IdWord *word, int number, const ExtensionTarget &target)
{
    // The number must fill a gap or continue the run by one. For a group with 2, 3 and 5, the
    // numbers 1, 4 and 6 pass, while 3 is taken and 7 is too far.
    if (target.numbers.isEmpty() || target.numbers.contains(number) || number > target.highest + 1
        || number < target.lowest - 1)
        return false;
    bool extended = false;
    const IdString *string = word->string();
    // Each default group is tried, not just the first that fits. The number itself does not join
    // the track-number group; a later search has to pick it up.
    for (IdDefaultGroup *group : target.defaultGroups) {
        if (string && addStringToGroup(string, group))
            extended = true;
    }
    return extended;
}
} // namespace

namespace {
QList<IdNumberCandidate> endNumberCandidates(const IdWordTable &table, bool first)
{
    QList<IdNumberCandidate> candidates;
    for (const QList<IdWord *> &row : table.rows) {
        if (!row.isEmpty())
            addIfNumber(candidates, first ? row.first() : row.last());
    }
    return candidates;
}
} // namespace

QList<IdNumberCandidate> firstNumberCandidates(const IdWordTable &table)
{
    return endNumberCandidates(table, true);
}

QList<IdNumberCandidate> lastNumberCandidates(const IdWordTable &table)
{
    return endNumberCandidates(table, false);
}

QList<IdNumberCandidate> numbersAfterTrackWords(const IdWordTable &table)
{
    QList<IdNumberCandidate> candidates;
    for (const QList<IdWord *> &row : table.rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (!endsWithTrackNumberWord(row.at(i)->text()))
                continue;
            // One bridge word at most is skipped between the track word and its number. A row with
            // several track words can give several candidates.
            qsizetype j = i + 1;
            if (j < row.size() && isNumberBridgeWord(row.at(j)->text()))
                ++j;
            if (j < row.size())
                addIfNumber(candidates, row.at(j));
        }
    }
    return candidates;
}

QList<IdNumberCandidate> isolatedNumberCandidates(const IdWordTable &table)
{
    QList<IdNumberCandidate> candidates;
    for (const QList<IdWord *> &row : table.rows) {
        bool afterNumber = false;
        for (IdWord *word : row) {
            // After an accepted number, the next one is dropped if only separator words lie
            // between, as it is likely a total. In a row of 3, a separator and 12, only 3 remains.
            // The flag is then cleared, so a third number counts again.
            if (afterNumber) {
                if (isNumberSeparatorWord(word->text()))
                    continue;
                if (smallNumber(word->text()) != -1) {
                    afterNumber = false;
                    continue;
                }
            }
            const qsizetype before = candidates.size();
            addIfNumber(candidates, word);
            // Comparing sizes shows whether the word was really taken; a number in a track-number
            // group is not, and does not hide the next one.
            afterNumber = candidates.size() > before;
        }
    }
    return candidates;
}

QList<IdNumberCandidate> singleNumberSectionCandidates(const IdSectionTable &table)
{
    QList<IdNumberCandidate> candidates;
    for (const QList<IdSection *> &row : table.rows) {
        for (const IdSection *section : row) {
            const QList<IdWord *> words = section->realWords();
            // A section counts only when the number is all it has.
            if (words.size() == 1)
                addIfNumber(candidates, words.first());
        }
    }
    return candidates;
}

QList<IdNumberCandidate> sectionStartNumberCandidates(const QList<IdSection *> &sections)
{
    QList<IdNumberCandidate> candidates;
    for (const IdSection *section : sections) {
        const QList<IdWord *> words = section->realWords();
        if (!words.isEmpty())
            addIfNumber(candidates, words.first());
    }
    return candidates;
}

int dominantValue(const QMap<int, int> &counts, int total)
{
    int value = -1;
    int highest = 0;
    int second = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // An equal count lands in second, so a tie for first place fails the last test.
        if (it.value() > highest) {
            second = highest;
            highest = it.value();
            value = it.key();
        } else if (it.value() > second) {
            second = it.value();
        }
    }
    // The winner needs more than half of the total and more than twice the runner-up. Of 10,
    // counts of 7 and 3 give the first value, while 6 and 4 give -1.
    if (value == -1 || highest <= total / 2)
        return -1;
    if (counts.size() > 1 && 2 * second >= highest)
        return -1;
    return value;
}

QList<IdNumberCandidate> chooseNumberSequence(QList<IdNumberCandidate> candidates)
{
    const int total = int(candidates.size());
    // Three numbers or fewer line up too easily by chance to count as a sequence.
    if (total <= 3)
        return {};
    QMap<int, int> positions;
    QMap<int, int> distances;
    QHash<const IdAudioFile *, int> perFile; // candidates of the same file, counted once
    for (const IdNumberCandidate &c : std::as_const(candidates)) {
        ++positions[c.word->stringIndex];
        ++distances[distanceFromEnd(c.word)];
        ++perFile[c.word->audioFile()];
    }
    const int position = dominantValue(positions, total);
    const int distance = dominantValue(distances, total);
    for (const IdNumberCandidate &c : std::as_const(candidates)) {
        // The flag may be left over from an earlier call, and would keep the file out of this
        // sequence.
        if (IdAudioFile *file = c.word->audioFile())
            file->pickedForSequence = false;
    }
    // Sorting puts equal numbers side by side, so the loop below can take one run of equal numbers
    // at a time and pick at most one candidate from it.
    ListUtil::sort(candidates, true, [](const IdNumberCandidate &a, const IdNumberCandidate &b) {
        return a.number < b.number;
    });

    QList<IdNumberCandidate> confident;
    QList<IdNumberCandidate> uncertain;
    for (qsizetype start = 0; start < candidates.size();) {
        qsizetype end = start;
        while (end < candidates.size() && candidates.at(end).number == candidates.at(start).number)
            ++end;
        int best = -1;
        // Points into candidates, which must not be changed while the loop runs.
        const IdNumberCandidate *choice = nullptr;
        bool sure = false;
        for (qsizetype i = start; i < end; ++i) {
            const IdNumberCandidate &x = candidates.at(i);
            const IdAudioFile *file = x.word->audioFile();
            // A file that has already supplied a confident number gives no second one. Only
            // confident picks set the flag.
            if (file && file->pickedForSequence)
                continue;
            const int k = perFile.value(file);
            // The file with the fewest candidates wins, since its number is the least ambiguous. A
            // file with a single candidate beats one with three.
            if (best == -1 || k < best) {
                best = k;
                choice = &x;
                sure = true;
            } else if (k == best) {
                sure = false;
                if (x.word->stringIndex == choice->word->stringIndex)
                    continue;
                // Between equally good files, the usual position in the string decides, then the
                // usual distance from its end. If neither settles it, the pick stays uncertain.
                if (position != -1 && x.word->stringIndex == position) {
                    choice = &x;
                    sure = true;
                } else if (distance != -1 && distanceFromEnd(x.word) == distance) {
                    choice = &x;
                    sure = true;
                }
            }
        }
        if (choice) {
            if (sure) {
                if (IdAudioFile *file = choice->word->audioFile())
                    file->pickedForSequence = true;
                confident.append(*choice);
            } else {
                uncertain.append(*choice);
            }
        }
        start = end;
    }
    // Confident picks must make up four fifths of all candidates, repeated numbers included: of 10
    // candidates at least 8. Uncertain picks join only after this test, so they cannot help to
    // pass it.
    if (5 * confident.size() < 4 * total)
        return {};
    confident.append(uncertain);
    if (confident.size() <= 3)
        return {};
    // The uncertain picks were appended at the end, so the list is no longer sorted and the limits
    // have to be searched for.
    int lowest = confident.first().number;
    int highest = lowest;
    for (const IdNumberCandidate &c : std::as_const(confident)) {
        lowest = qMin(lowest, c.number);
        highest = qMax(highest, c.number);
    }
    const qsizetype picks = confident.size();
    const qsizetype span = highest - lowest + 1;
    // Picks must fill at least five sixths of the span. Ten picks from 1 to 12 pass with 60
    // against 60, and from 1 to 13 they fail with 60 against 65. Four picks must be consecutive.
    if (4 * picks <= 5 * span && 6 * picks >= 5 * span)
        return confident;
    return {};
}

QList<IdTrackNumberGroup *> buildTrackNumberGroups(QList<IdNumberCandidate> candidates, QObject *parent)
{
    QList<IdTrackNumberGroup *> groups;
    // The numbers are first tried as they stand, so 101 to 112 alone form one plain sequence
    // without a disc.
    const QList<IdNumberCandidate> sequence = chooseNumberSequence(candidates);
    if (!sequence.isEmpty()) {
        auto *group = new IdTrackNumberGroup(parent);
        for (const IdNumberCandidate &c : sequence)
            group->addEntry(new IdTrackNumberGroupEntry(c.word, c.number, group));
        QMultiHash<const IdWord *, int> picked;
        for (const IdNumberCandidate &c : sequence)
            picked.insert(c.word, c.number);
        // Removes what the first group took, so that the split by disc below sees only the rest.
        candidates.removeIf([&](const IdNumberCandidate &c) { return picked.contains(c.word, c.number); });
        groups.append(group);
    }
    QMap<int, QList<IdNumberCandidate>> perDisc;
    for (const IdNumberCandidate &c : std::as_const(candidates)) {
        // 203 becomes track 3 of disc 2, while 100 stays a plain number. With 101 to 112 and 201
        // to 212, 24 picks over a span of 112 fail as one sequence, but the split gives 1 to 12
        // for disc 1 and for disc 2.
        if (c.number > 100)
            perDisc[c.number / 100].append({c.word, c.number % 100});
        else
            perDisc[-1].append(c);
    }
    for (auto it = perDisc.cbegin(); it != perDisc.cend(); ++it) {
        const QList<IdNumberCandidate> discSequence = chooseNumberSequence(it.value());
        if (discSequence.isEmpty())
            continue;
        auto *group = new IdTrackNumberGroup(parent);
        // Plain numbers have the key -1, which discGroup reads as no disc.
        group->disc = it.key();
        for (const IdNumberCandidate &c : discSequence)
            group->addEntry(new IdTrackNumberGroupEntry(c.word, c.number, group));
        groups.append(group);
    }
    for (IdTrackNumberGroup *group : std::as_const(groups)) {
        for (int i = 0; i < group->entryCount(); ++i) {
            IdWord *word = static_cast<IdTrackNumberGroupEntry *>(group->entry(i))->word;
            if (word->group)
                word->group->removeWord(word);
            word->group = group;
            if (IdAudioFile *file = word->audioFile())
                file->inGroup = true;
        }
    }
    return groups;
}

QList<IdTrackNumberGroup *> findTrackNumberGroups(const IdWordTable &table, QObject *parent)
{
    // Places are tried in a fixed order, and the first one that yields a group ends the search.
    // Candidates from different places are never mixed in one sequence.
    QList<IdTrackNumberGroup *> groups = buildTrackNumberGroups(firstNumberCandidates(table), parent);
    if (!groups.isEmpty())
        return groups;
    groups = buildTrackNumberGroups(lastNumberCandidates(table), parent);
    if (!groups.isEmpty())
        return groups;
    // Sections are worked out only after both ends of the rows have failed, as this sets new
    // breaks on the strings.
    const IdSectionTable sections = sectionTableOf(table);
    groups = buildTrackNumberGroups(singleNumberSectionCandidates(sections), parent);
    if (!groups.isEmpty())
        return groups;
    // Tries the first section of each string, then the second and so on. Strings with fewer
    // sections drop out of the later columns.
    for (int i = 0; i < sections.width; ++i) {
        groups = buildTrackNumberGroups(sectionStartNumberCandidates(sections.column(i)), parent);
        if (!groups.isEmpty())
            return groups;
    }
    groups = buildTrackNumberGroups(numbersAfterTrackWords(table), parent);
    if (!groups.isEmpty())
        return groups;
    return buildTrackNumberGroups(isolatedNumberCandidates(table), parent);
}

QList<IdTrackNumberGroup *> findAllTrackNumberGroups(const IdWordTable &table, QObject *parent)
{
    QList<IdTrackNumberGroup *> all;
    for (;;) {
        // The table stays the same, but words claimed in one round no longer qualify in the next.
        // Each group claims words, so the candidates run out and the loop ends.
        const QList<IdTrackNumberGroup *> groups = findTrackNumberGroups(table, parent);
        if (groups.isEmpty())
            return all;
        all.append(groups);
    }
}

QList<IdTrackNumberGroup *> findTrackNumberGroupsPerDefaultGroup(const IdWordTable &table,
                                                                 const QList<IdGroup *> &defaultGroups,
                                                                 QObject *parent)
{
    // The first row of every file, looked up instead of scanned for every entry.
    QHash<const IdAudioFile *, int> firstRow;
    for (int i = 0; i < table.rows.size(); ++i) {
        const QList<IdWord *> &row = table.rows.at(i);
        if (!row.isEmpty())
            if (!firstRow.contains(row.first()->audioFile()))
                firstRow.insert(row.first()->audioFile(), i);
    }
    QList<IdTrackNumberGroup *> all;
    for (const IdGroup *group : defaultGroups) {
        if (group->kind() != IdGroup::Default)
            continue;
        // The sub-table is complete before the search starts, because the search may take words
        // out of this same default group and change its entries.
        IdWordTable sub;
        for (int i = 0; i < group->entryCount(); ++i) {
            const auto it = firstRow.constFind(fileOfEntry(group->entry(i)));
            if (it != firstRow.cend())
                sub.appendRow(table.rows.at(it.value()));
        }
        all.append(findAllTrackNumberGroups(sub, parent));
    }
    return all;
}

IdWordTable ungroupedFileRows(const IdWordTable &table)
{
    IdWordTable result;
    for (const QList<IdWord *> &row : table.rows) {
        QList<IdWord *> kept;
        for (IdWord *word : row) {
            const IdAudioFile *file = word->audioFile();
            // The test is on the file, not the word: one grouped word removes all of that file's
            // words. Words without a file are kept.
            if (!file || !file->inGroup)
                kept.append(word);
        }
        if (!kept.isEmpty())
            result.appendRow(kept);
    }
    return result;
}

QList<IdTrackNumberGroup *> findTrackNumberGroupsOfUngroupedFiles(const IdWordTable &table, QObject *parent)
{
    return findAllTrackNumberGroups(ungroupedFileRows(table), parent);
}

void setGroupsAssigned(const QList<IdTrackNumberGroup *> &groups, bool assign)
{
    for (IdTrackNumberGroup *group : groups) {
        group->assignWords(assign);
        for (int i = 0; i < group->entryCount(); ++i) {
            // Releasing clears the flag even if another group still holds the file, so release old
            // groups before assigning new ones.
            if (IdAudioFile *file = fileOfEntry(group->entry(i)))
                file->inGroup = assign;
        }
    }
}

QList<IdTrackNumberGroup *> chooseTrackNumberGrouping(const IdWordTable &table,
                                                      const QList<IdGroup *> &defaultGroups, QObject *parent)
{
    // Two orders are tried: default groups first and then the whole table, and the reverse. Words
    // claimed by the first search are closed to the second, so the order can change the result.
    QList<IdTrackNumberGroup *> a = findTrackNumberGroupsPerDefaultGroup(table, defaultGroups, parent);
    a.append(findAllTrackNumberGroups(table, parent));
    const int aCount = sumOfEntries(a);
    // The words must be free again, or the second order would find few candidates. Releasing
    // leaves them without a group; those taken from a default group do not return to it.
    setGroupsAssigned(a, false);
    QList<IdTrackNumberGroup *> b = findAllTrackNumberGroups(table, parent);
    b.append(findTrackNumberGroupsPerDefaultGroup(table, defaultGroups, parent));
    // The order that covers more words wins, and b wins a tie because it is already assigned.
    if (sumOfEntries(b) >= aCount)
        return b;
    // b has to be released first; doing it after assigning a would clear words and files the two
    // have in common.
    setGroupsAssigned(b, false);
    setGroupsAssigned(a, true);
    return a;
}

bool extendDefaultGroupsByNumber(IdWord *word, int number, IdTrackNumberGroup *group)
{
    return extendByNumber(word, number, ExtensionTarget(group));
}

bool extendDefaultGroupsByNumbers(const QList<IdNumberCandidate> &candidates,
                                  const QList<IdTrackNumberGroup *> &groups)
{
    if (candidates.isEmpty())
        return false;
    QList<ExtensionTarget> targets;
    targets.reserve(groups.size());
    // Targets are built once, before any candidate is tried, so default groups extended below do
    // not change them during this call.
    for (IdTrackNumberGroup *group : groups)
        targets.append(ExtensionTarget(group));
    bool extended = false;
    for (const IdNumberCandidate &c : candidates) {
        for (const ExtensionTarget &target : std::as_const(targets)) {
            // No early exit, as one candidate may extend the default groups of several targets.
            if (extendByNumber(c.word, c.number, target))
                extended = true;
        }
    }
    return extended;
}

bool extendGroupsByNumberCandidates(const IdWordTable &table, const QList<IdTrackNumberGroup *> &groups)
{
    const IdWordTable ungrouped = ungroupedFileRows(table);
    bool extended = extendDefaultGroupsByNumbers(numbersAfterTrackWords(ungrouped), groups);
    // The |= operator always runs the call on its right; with || the later kinds of candidates
    // would be skipped after the first success.
    extended |= extendDefaultGroupsByNumbers(firstNumberCandidates(ungrouped), groups);
    extended |= extendDefaultGroupsByNumbers(lastNumberCandidates(ungrouped), groups);
    const IdSectionTable sections = sectionTableOf(ungrouped);
    extended |= extendDefaultGroupsByNumbers(singleNumberSectionCandidates(sections), groups);
    for (int i = 0; i < sections.width; ++i)
        extended |= extendDefaultGroupsByNumbers(sectionStartNumberCandidates(sections.column(i)), groups);
    extended |= extendDefaultGroupsByNumbers(isolatedNumberCandidates(ungrouped), groups);
    return extended;
}

QList<IdTrackNumberGroup *> findTrackNumberGroupsIteratively(const IdWordTable &table,
                                                             const QList<IdGroup *> &defaultGroups,
                                                             QObject *parent)
{
    QList<IdTrackNumberGroup *> result;
    do {
        // Frees the words and files of the previous round, so that the new search starts without
        // its claims. In the first round the list is empty.
        setGroupsAssigned(result, false);
        result = chooseTrackNumberGrouping(table, defaultGroups, parent);
        result.append(findTrackNumberGroupsOfUngroupedFiles(table, parent));
    } while (extendGroupsByNumberCandidates(table, result));
    return result;
}

IdTable<IdString *> stringTableOfKind(const QList<IdAudioFile *> &files, int kind)
{
    IdTable<IdString *> strings;
    for (const IdAudioFile *file : files) {
        // Files without a list of this kind add no row, so a row index is not a file index.
        if (const IdStringList *list = file->stringList(kind))
            strings.appendRow(list->strings());
    }
    return strings;
}

QList<IdTrackNumberGroup *> findTrackNumberGroupsOfKind(const QList<IdAudioFile *> &files, int kind,
                                                        const QList<IdGroup *> &defaultGroups,
                                                        QObject *parent)
{
    const IdTable<IdString *> strings = stringTableOfKind(files, kind);
    QList<IdTrackNumberGroup *> all;
    // Each column holds the strings at the same place in their files' lists and is searched by
    // itself. The inGroup flag belongs to the file, so a file grouped in one column starts the
    // next with the flag still set.
    for (int i = 0; i < strings.width; ++i) {
        IdWordTable table;
        for (const IdString *string : strings.column(i))
            table.appendRow(string->realWords());
        all.append(findTrackNumberGroupsIteratively(table, defaultGroups, parent));
    }
    return all;
}
