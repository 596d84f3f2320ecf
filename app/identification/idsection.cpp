/*
 * Keeps a run of owned words in step with its text and numbering, and works out where a whole
 * string may be cut into such runs. Edits rebuild the words or the text, renumber, and then have
 * the owning string update itself. The break analysis clears the flags and runs four passes over
 * the words, whose order matters because later passes replace or read the flags set by earlier
 * ones.
 */
#include "app/identification/idsection.h"

#include "app/identification/idstring.h"
#include "app/identification/idtexttests.h"
#include "app/identification/idversionitem.h"
#include "app/identification/idword.h"
#include "app/identification/idwordlists.h"
#include "libcore/text/codepointstring.h"
#include "libcore/text/textmatching.h"

IdSection::IdSection(const QList<IdWord *> &words, IdString *string)
    : m_string(string)
{
    m_words.reserve(words.size());
    for (IdWord *word : words) {
        adopt(word);
        m_words.append(word);
        m_text += word->text();
    }
    updateHasWords();
    renumberWords();
}

IdSection::~IdSection()
{
    // Words handed back through takeWords have already left this list and survive.
    qDeleteAll(m_words);
}

QList<IdWord *> IdSection::realWords() const
{
    QList<IdWord *> result;
    for (IdWord *word : m_words) {
        if (word->kind() == IdWordKind::Word)
            result.append(word);
    }
    return result;
}

IdAudioFile *IdSection::audioFile() const
{
    return m_string ? m_string->audioFile() : nullptr;
}

void IdSection::setText(const QString &text)
{
    // Returning early keeps the word objects and their break flags. Past this point the old words
    // are deleted, so pointers to them must not be kept across a call with a new text.
    if (text == m_text)
        return;
    qDeleteAll(m_words);
    m_words.clear();
    m_text = text;
    for (IdWord *word : splitIntoIdWords(text)) {
        adopt(word);
        m_words.append(word);
    }
    updateHasWords();
    renumberWords();
    // Comes last, when the section's text, words and numbering agree again.
    if (m_string)
        m_string->updateText();
}

void IdSection::setTextKeepingBlanks(const QString &text)
{
    qsizetype start = 0;
    while (start < m_text.size() && m_text.at(start).isSpace())
        ++start;
    qsizetype end = m_text.size();
    // Stopping at start keeps blanks from being counted twice: a text of blanks alone is wholly
    // leading, and the new text goes after it. Otherwise " Foo " with "Bar" becomes " Bar ".
    while (end > start && m_text.at(end - 1).isSpace())
        --end;
    setText(m_text.left(start) + text.trimmed() + m_text.mid(end));
}

IdWord *IdSection::insertWord(int sectionIndex, const QString &text)
{
    qsizetype at = m_words.size();
    for (qsizetype i = 0; i < m_words.size(); ++i) {
        // Non-words all carry -1, so pass an index from 0 up; -1 would match the first separator
        // or dash.
        if (m_words.at(i)->sectionIndex == sectionIndex) {
            at = i;
            break;
        }
    }
    auto *word = new IdWord(text);
    adopt(word);
    m_words.insert(at, word);
    updateText();
    return word;
}

void IdSection::updateText()
{
    m_text.clear();
    for (const IdWord *word : m_words)
        m_text += word->text();
    updateHasWords();
    renumberWords();
    if (m_string)
        m_string->updateText();
}

void IdSection::updateHasWords()
{
    m_hasWords = std::any_of(m_words.cbegin(), m_words.cend(),
                             [](const IdWord *word) { return word->kind() == IdWordKind::Word; });
}

void IdSection::renumberWords()
{
    int next = 0;
    // The words of "A - B" get 0, -1, -1, -1, 1, so the index counts real words and is not a
    // position in m_words.
    for (IdWord *word : m_words)
        word->sectionIndex = word->kind() == IdWordKind::Word ? next++ : -1;
}

QList<IdWord *> IdSection::takeWords()
{
    QList<IdWord *> words;
    // The swap leaves the section without words, so its destructor deletes none of those returned.
    // The caller owns them from here; m_text still holds the old text.
    words.swap(m_words);
    for (IdWord *word : words)
        word->m_section = nullptr;
    return words;
}

void IdSection::adopt(IdWord *word)
{
    word->m_section = this;
}

namespace {
bool isNonWord(const IdWord *word)
{
    return word->kind() != IdWordKind::Word;
}

bool beginsWith(const IdWord *word, QChar::Category category)
{
    return !word->text().isEmpty() && word->firstCodePoint().category() == category;
}

// Pass 1: numbers, dashes and brackets.
void markNumbersDashesAndBrackets(const QList<IdWord *> &words)
{
    const int n = int(words.size());
    bool wordSeen = false;
    int i = 0;
    while (i < n) {
        IdWord *word = words.at(i);
        IdWord *previous = i > 0 ? words.at(i - 1) : nullptr;
        // A flag ends a section after its word, so flagging the previous word as well cuts on both
        // sides. The first word has no previous one.
        const auto add = [&](quint32 flags, IdWord *a, IdWord *b) {
            if (a)
                a->breakFlags |= flags;
            if (b)
                b->breakFlags |= flags;
        };
        // In "01 Song 2" the 01 gets both flags, as no word came before it, while the 2 gets the
        // plain number flag.
        if (smallNumber(word->text()) != -1) {
            add(wordSeen ? IdSectionBreak::NumberBreak
                         : IdSectionBreak::NumberBreak | IdSectionBreak::LeadingNumberBreak,
                previous, word);
        } else if (isNonWord(word) && beginsWith(word, QChar::Punctuation_Open)) {
            // Brackets holding only numbers.
            int realWords = 0;
            // Separators and dashes inside are passed over, and the first word that is not a
            // decimal number ends the search. For "(12)" the flags cut around both brackets; empty
            // brackets get none.
            for (int j = i + 1; j < n; ++j) {
                IdWord *inside = words.at(j);
                if (isNonWord(inside)) {
                    if (!beginsWith(inside, QChar::Punctuation_Close))
                        continue;
                    if (realWords > 0) {
                        add(IdSectionBreak::BracketedNumberBreak, previous, word);
                        add(IdSectionBreak::BracketedNumberBreak, words.at(j - 1), inside);
                    }
                    break;
                }
                if (!isDecimalNumber(inside->text()))
                    break;
                ++realWords;
            }
            // Brackets holding only version phrases are passed over as a whole.
            int k = i + 1;
            // Without a closing bracket k reaches n and the opening one is treated like other
            // non-words. When the skip below applies, numbers and dashes inside get no flags, and
            // a number after the brackets no longer counts as leading.
            while (k < n && !(isNonWord(words.at(k)) && beginsWith(words.at(k), QChar::Punctuation_Close)))
                ++k;
            if (k < n) {
                const IdVersionItem version(words.mid(i, k - i + 1));
                if (!version.hasOtherWords()) {
                    wordSeen = true;
                    i = k + 1;
                    continue;
                }
            }
        } else if (word->kind() == IdWordKind::Dash) {
            add(IdSectionBreak::DashBreak, previous, word);
        }
        if (word->kind() == IdWordKind::Word)
            wordSeen = true;
        ++i;
    }
}

// The year of the first Word-kind word from `from` in steps of `step` past separators; -1
// when a dash or the end comes first.
int yearBeside(const QList<IdWord *> &words, int from, int step)
{
    for (int i = from; i >= 0 && i < words.size(); i += step) {
        const IdWord *word = words.at(i);
        if (word->kind() == IdWordKind::Separator)
            continue;
        if (word->kind() == IdWordKind::Dash)
            return -1;
        // The nearest real word decides alone: in "1990 Live - 1995" the word before the dash is
        // Live, so there is no range.
        return isYear(word->text());
    }
    return -1;
}

// Pass 2: the dash of a rising year range never cuts.
void markYearRanges(const QList<IdWord *> &words)
{
    const int n = int(words.size());
    for (int i = 1; i <= n - 2; ++i) {
        if (words.at(i)->kind() != IdWordKind::Dash)
            continue;
        const int before = yearBeside(words, i - 1, -1);
        const int after = yearBeside(words, i + 1, 1);
        if (before != -1 && after != -1 && before < after) {
            // Assigning instead of adding drops the DashBreak of pass 1. "1990 - 1995" rises and
            // loses it, while "1995 - 1990" stays a cut.
            words.at(i - 1)->breakFlags = IdSectionBreak::YearRange;
            words.at(i)->breakFlags = IdSectionBreak::YearRange;
        }
    }
}

bool isSeparatorAt(const QList<IdWord *> &words, int i)
{
    return i >= 0 && i < words.size() && words.at(i)->kind() == IdWordKind::Separator;
}

// Pass 3: an unspaced dash with a short side is a hyphen inside a name.
void markShortHyphenations(const QList<IdWord *> &words)
{
    const int n = int(words.size());
    // Once one dash in the string has a blank beside it, unspaced dashes are more readily taken
    // for hyphens. In "Semi-Formal" the shorter side has 4 code points, not below 4, so the dash
    // still cuts; in "Artist - Semi-Formal" the limit is 8 and it becomes a hyphen.
    int threshold = 4;
    for (int i = 0; i < n; ++i) {
        if (words.at(i)->kind() == IdWordKind::Dash
            && (isSeparatorAt(words, i - 1) || isSeparatorAt(words, i + 1))) {
            threshold = 8;
            break;
        }
    }
    for (int i = 0; i < n; ++i) {
        IdWord *dash = words.at(i);
        if (dash->kind() != IdWordKind::Dash || (dash->breakFlags & IdSectionBreak::YearRange)
            || isSeparatorAt(words, i - 1) || isSeparatorAt(words, i + 1))
            continue;
        // The range may include the neighbouring dash itself, since rangeTextLength trims
        // non-words at both ends.
        int leftStart = 0;
        for (int k = i - 1; k >= 0; --k) {
            if (words.at(k)->kind() == IdWordKind::Dash) {
                leftStart = k;
                break;
            }
        }
        int rightEnd = n - 1;
        for (int k = i + 1; k < n; ++k) {
            if (words.at(k)->kind() == IdWordKind::Dash) {
                rightEnd = k;
                break;
            }
        }
        const int left = i == 0 ? -1 : rangeTextLength(words, leftStart, i - 1);
        const int right = rangeTextLength(words, i + 1, rightEnd);
        // A side that is empty or holds only numbers gives -1 and keeps the cut, so the dash in
        // "01-Intro" still separates the track number.
        if (left != -1 && right != -1 && qMin(left, right) < threshold) {
            // Replaces the earlier flags, including a NumberBreak on the word before the dash.
            if (i > 0)
                words.at(i - 1)->breakFlags = IdSectionBreak::ShortHyphenation;
            dash->breakFlags = IdSectionBreak::ShortHyphenation;
        }
    }
}

// Whether the words from `from` in steps of `step` up to the next dash hold exactly one
// Word-kind word, and a common one.
bool isCommonWordSide(const QList<IdWord *> &words, int from, int step)
{
    // Two dashes in a row, or a dash at the string's edge, leave an empty side, which never
    // qualifies.
    if (from < 0 || from >= words.size() || words.at(from)->kind() == IdWordKind::Dash)
        return false;
    const IdWord *only = nullptr;
    for (int i = from; i >= 0 && i < words.size() && words.at(i)->kind() != IdWordKind::Dash; i += step) {
        if (words.at(i)->kind() != IdWordKind::Word)
            continue;
        if (only)
            return false;
        only = words.at(i);
    }
    return only && isCommonWord(only->text());
}

// Pass 4: a hyphen joined to a single common word.
void markCommonWordHyphenations(const QList<IdWord *> &words)
{
    for (int i = 0; i < words.size(); ++i) {
        IdWord *dash = words.at(i);
        if (dash->kind() != IdWordKind::Dash)
            continue;
        // One matching side is enough, and unlike in pass 3 a dash with blanks around it is
        // considered too.
        if (isCommonWordSide(words, i - 1, -1) || isCommonWordSide(words, i + 1, 1)) {
            const auto mark = [](IdWord *word) {
                // Of the earlier flags only ShortHyphenation survives, so a mask that cuts at
                // dashes or numbers no longer cuts here.
                word->breakFlags = (word->breakFlags & IdSectionBreak::ShortHyphenation)
                    | IdSectionBreak::CommonWordHyphenation;
            };
            if (i > 0)
                mark(words.at(i - 1));
            mark(dash);
        }
    }
}
} // namespace

int rangeTextLength(const QList<IdWord *> &words, int first, int last)
{
    const int n = int(words.size());
    // Must come before the clamping, which would turn a range wholly outside the list into a valid
    // one.
    if (last < 0 || first >= n)
        return -1;
    first = qMax(first, 0);
    last = qMin(last, n - 1);
    while (first <= last && isNonWord(words.at(first)))
        ++first;
    while (last >= first && isNonWord(words.at(last)))
        --last;
    if (last < first)
        return -1;
    int length = 0;
    bool onlyNumbers = true;
    for (int i = first; i <= last; ++i) {
        const IdWord *word = words.at(i);
        // Separators and dashes between the words count too: " Foo Bar " has length 7.
        length += codePointLength(word->text());
        if (word->kind() == IdWordKind::Word && !isDecimalNumber(word->text()))
            onlyNumbers = false;
    }
    return onlyNumbers ? -1 : length;
}

void analyseSectionBreaks(const QList<IdWord *> &words)
{
    // Pass 1 adds to the flags, so leftovers of an earlier analysis would otherwise cause cuts.
    for (IdWord *word : words)
        word->breakFlags = 0;
    // Pass 3 skips the dashes that pass 2 marked as year ranges, and pass 4 keeps the mark of pass
    // 3.
    markNumbersDashesAndBrackets(words);
    markYearRanges(words);
    markShortHyphenations(words);
    markCommonWordHyphenations(words);
}
