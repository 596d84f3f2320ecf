/*
 * Groups sections by their lowercased text, lets the members of each group vote on letter case,
 * then replaces rare texts with similar frequent ones. This runs column by column for kinds 1, 2
 * and 3, and finally over the sections of all five kinds together, where only texts that share a
 * file may correct each other. Case is settled before typos, so that a correction copies text that
 * has already been through the vote. The groups hold pointers to the sections and keep their
 * original keys while the texts change.
 */
#include "app/identification/stages/unifycapitalizationandtypos.h"
#include "app/identification/identificationtextids.h"

#include "app/identification/idaudiofile.h"
#include "app/identification/idsection.h"
#include "app/identification/idstring.h"
#include "app/identification/idstringlist.h"
#include "app/identification/idword.h"
#include "app/identification/idwork.h"
#include "libcore/log/logger.h"
#include "libcore/progress/linearprogressobject.h"
#include "libcore/text/codepoint.h"
#include "libcore/text/codepointiterator.h"
#include "libcore/text/textmatching.h"

#include <QSet>

#include <map>

namespace {
// A text seen more often than this is no typo.
constexpr int MaxTypoCount = 6;
// Least count of a correcting text, and also the threshold for texts counted at most twice.
constexpr int MinCorrectionCount = 3;

void advance(LinearProgressObject *progress)
{
    if (progress)
        progress->advance(1);
}

void appendSectionRows(IdTable<IdSection *> &table, const IdStringList *list)
{
    if (!list)
        return;
    // Each string becomes a row of its own, so a table column holds the sections at one index
    // across strings and files.
    for (IdString *string : list->strings()) {
        string->setSectionBreaks(DashAndNumberBreaks);
        table.appendRow(string->sectionsWithWords());
    }
}

using EntryMap = std::map<QString, IdCapsAndTypoEntry>;

void unifyCapitalization(EntryMap &entries)
{
    for (auto &[key, entry] : entries) {
        // Votes word by word. The loop ends at the first position that fewer than two sections
        // reach, so an entry with a single section is left alone at once.
        for (int position = 0;; ++position) {
            QList<IdWord *> words;
            QStringList texts;
            IdWork::add(entry.sections.size());
            for (qsizetype i = 0; i < entry.sections.size(); ++i) {
                const QList<IdWord *> real = entry.sections.at(i)->realWords();
                if (position >= real.size())
                    continue;
                words.append(real.at(position));
                // Sections that do not count have no vote, but their words are in the other list
                // and are rewritten too.
                if (entry.counted.at(i))
                    texts.append(real.at(position)->text());
            }
            if (words.size() < 2)
                break;
            if (texts.isEmpty()) {
                Logger::error(NoCountedSectionTextId);
                continue;
            }
            const QString majority = majorityCaseText(texts);
            if (majority.isNull())
                continue; // texts equal under toLower() but not under case folding
            for (IdWord *word : words)
                word->setText(majority);
        }
    }
}

// The entry pointer stays valid because nothing is added to or removed from the map while
// candidates are in use.
struct TypoCandidate {
    QString key;
    const IdCapsAndTypoEntry *entry;
    int count;
    QString similarityKey;
    QSet<const IdAudioFile *> files;
};

QSet<const IdAudioFile *> filesOf(const IdCapsAndTypoEntry &entry)
{
    QSet<const IdAudioFile *> files;
    for (const IdSection *section : entry.sections)
        files.insert(section->audioFile());
    return files;
}

// A rare text similar to a clearly more frequent one takes the frequent one's text. Only texts
// seen at least three times can correct another, so they are picked out once and every rare
// text is compared with them alone.
void unifyTypos(EntryMap &entries, bool sameFileOnly)
{
    QList<TypoCandidate> frequent;
    for (const auto &[key, entry] : entries) {
        const int count = entry.count();
        if (count >= MinCorrectionCount)
            frequent.append({key, &entry, count, similarWordKey(key),
                             sameFileOnly ? filesOf(entry) : QSet<const IdAudioFile *>()});
    }
    if (frequent.isEmpty())
        return;
    for (auto &[key, entry] : entries) {
        const int count = entry.count();
        // Counts from 3 to 6 are on both sides: such a text can correct a rarer one and be
        // corrected by a more frequent one.
        if (count > MaxTypoCount)
            continue;
        // Counts of 1 and 2 need a candidate seen 3 times. Above that the factor is one and a
        // half, rounded down: 3 needs 4, 4 needs 6, 5 needs 7 and 6 needs 9.
        const int threshold = count <= 2 ? MinCorrectionCount : count * 3 / 2;
        const QString similarityKey = similarWordKey(key);
        const QSet<const IdAudioFile *> files = sameFileOnly ? filesOf(entry) : QSet<const IdAudioFile *>();
        const TypoCandidate *best = nullptr;
        IdWork::add(frequent.size());
        // The highest count wins, and on a tie the candidate met first, in key order, stays. The
        // similarity test comes last, so it runs only for candidates that could still win.
        for (const TypoCandidate &candidate : std::as_const(frequent)) {
            if (candidate.entry == &entry || candidate.count < threshold
                || (best && candidate.count <= best->count))
                continue;
            if (sameFileOnly && !files.intersects(candidate.files))
                continue;
            if (isSimilarText(similarityKey, candidate.similarityKey))
                best = &candidate;
        }
        if (!best)
            continue;
        // Read at this moment, so an entry that was itself corrected earlier in the loop passes on
        // its new text.
        const QString text = best->entry->sections.first()->text();
        for (IdSection *section : std::as_const(entry.sections))
            section->setTextKeepingBlanks(text);
    }
}
} // namespace

void IdCapsAndTypoEntry::add(IdSection *section)
{
    sections.append(section);
    bool counts = true;
    const IdString *string = section->string();
    const IdStringList *list = string ? string->stringList() : nullptr;
    // In a list of kind 0 the index of the string is its folder level. A text counts once per
    // level, since files in the same folder repeat it: ten files with the same name at level 1 add
    // 1, not 10. The section is still stored, so it gets rewritten with the rest.
    if (list && list->kind() == 0) {
        const int level = string->indexInList();
        if (level < 0) {
            Logger::error(FolderLevelMissingTextId, {string->text()});
        } else if (folderLevels.contains(level)) {
            counts = false;
        } else {
            folderLevels.append(level);
        }
    }
    // Kept parallel to the sections, one flag for each.
    counted.append(counts);
}

int IdCapsAndTypoEntry::count() const
{
    return int(counted.count(true));
}

void unifyCapitalizationAndTypos(const QList<IdAudioFile *> &files, LinearProgressObject *progress)
{
    // Each file advances the progress once in each of the three rounds by kind and once while the
    // last table is filled.
    if (progress)
        progress->setMaximum(4 * int(files.size()));
    for (int kind : {1, 2, 3})
        unifyCapitalizationForKind(files, kind, progress);
    IdTable<IdSection *> table;
    for (const IdAudioFile *file : files) {
        // The order matters for the result: the first section of an entry supplies the text of a
        // correction, and the first counted one is the fallback of the case vote.
        for (int kind : {1, 0, 2, 3, 4})
            appendSectionRows(table, file->stringList(kind));
        advance(progress);
    }
    unifyCapitalizationAndTyposInColumn(table, -1);
}

void unifyCapitalizationForKind(const QList<IdAudioFile *> &files, int kind, LinearProgressObject *progress)
{
    IdTable<IdSection *> table;
    for (const IdAudioFile *file : files) {
        appendSectionRows(table, file->stringList(kind));
        advance(progress);
    }
    for (int c = 0; c < table.width; ++c)
        unifyCapitalizationAndTyposInColumn(table, c);
}

void unifyCapitalizationAndTyposInColumn(const IdTable<IdSection *> &table, int column)
{
    EntryMap entries;
    // Texts that differ only in case meet in one entry.
    const auto collect = [&](IdSection *section) { entries[section->text().toLower()].add(section); };
    if (column < 0) {
        for (const QList<IdSection *> &row : table.rows) {
            for (IdSection *section : row)
                collect(section);
        }
    } else {
        for (IdSection *section : table.column(column))
            collect(section);
    }
    unifyCapitalization(entries);
    unifyTypos(entries, column < 0);
}

// Builds the text one code point at a time, each in the case most texts use there. The result is
// null for an empty list or when the texts differ in more than case.
QString majorityCaseText(const QStringList &texts)
{
    if (texts.isEmpty())
        return {};
    const QString &first = texts.first();
    if (texts.size() == 1)
        return first;
    for (const QString &text : texts) {
        if (text.compare(first, Qt::CaseInsensitive) != 0)
            return {};
    }
    QList<CodePointIterator> others;
    for (qsizetype i = 1; i < texts.size(); ++i)
        others.append(CodePointIterator(texts.at(i)));
    const int n = int(texts.size());
    QString result;
    CodePointIterator it(first);
    while (it.position < first.size()) {
        const CodePoint c = it.next();
        const CodePoint lower = CodePoint(QChar::toLower(char32_t(c.value())));
        const CodePoint upper = CodePoint(QChar::toUpper(char32_t(c.value())));
        QList<CodePoint> column;
        // Read before the caseless check below, so that the other texts move on together with the
        // first. A text that has ended yields a default code point.
        for (CodePointIterator &other : others)
            column.append(other.position < other.text.size() ? other.next() : CodePoint());
        if (lower == upper) {
            result += c.toString();
            continue;
        }
        int l = c == lower ? 1 : 0;
        int m = c == upper ? 1 : 0;
        for (CodePoint o : std::as_const(column)) {
            l += o == lower ? 1 : 0;
            m += o == upper ? 1 : 0;
        }
        // Some text has neither the lower nor the upper form here, so the vote is void and the
        // whole first text is returned.
        if (l + m != n)
            return first;
        // A tie goes to upper case: "Love" and "love" give "Love", while a second "love" turns it
        // to "love".
        result += (l > m ? lower : upper).toString();
    }
    return result;
}
