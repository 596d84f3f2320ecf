/*
 * Changes the letter case of texts by style. applyCapitalization picks the function for a style,
 * and most of these walk the text once by code point and leave the decision about each character
 * to applyCase, which obeys the flags. Title case takes three steps: splitTitleSegments finds the
 * word boundaries, titleCaseWordStarts chooses the words to raise, and capitalizeAtPositions
 * rebuilds the text. Positions are code-point indexes throughout, not QString indexes, and must
 * come from the same text they are applied to.
 */
#include "app/tagscript/capitalization.h"

#include "libcore/text/codepointstring.h"

#include <algorithm>
#include <utility>

namespace {

bool isWordCharacter(CodePoint c)
{
    return c.isLetter() || c.isNumber() || c.isApostrophe();
}

// A comma or a slash does not end a segment, so in "hello, the world" the small word after the
// comma is an inner word and stays in lower case.
bool isTitleSegmentSeparator(CodePoint c)
{
    switch (c.value()) {
    case '.':
    case ':':
    case '?':
    case '!':
    case '-':
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
    case '"':
        return true;
    default:
        return false;
    }
}

void appendCodePoint(QString &text, CodePoint c)
{
    if (c.requiresSurrogates())
        text += c.toString();
    else
        text += QChar(c.toUtf16Unit());
}

// Takes the half-open range from `from` up to but not including `to`; an empty range gives a null
// string.
QString textOf(const QList<CodePoint> &points, qsizetype from, qsizetype to)
{
    QString text;
    for (qsizetype i = from; i < to; ++i)
        appendCodePoint(text, points.at(i));
    return text;
}

// The word points[start, end) carries capitals its writer chose: all its letters are
// capitals, or one after its first character is.
bool hasOwnCapitals(const QList<CodePoint> &points, qsizetype start, qsizetype end)
{
    bool upper = false;
    bool lower = false;
    for (qsizetype i = start; i < end; ++i) {
        const auto c = char32_t(points.at(i).value());
        if (QChar::isUpper(c)) {
            // A capital past the start settles it: "McCartney" returns at its second C, "BBC" at
            // its second B.
            if (i > start)
                return true;
            upper = true;
        } else if (QChar::isLower(c)) {
            lower = true;
        }
    }
    // Reached when no capital follows the first character: "I" counts as having its own capitals,
    // "Hello" does not because of its lower-case letters, and "1999" does not for want of a
    // capital.
    return upper && !lower;
}

} // namespace

// A change the flags do not allow leaves the character as it is: with AllowUpperCase alone,
// capitalizeFirst turns "mcCartney" into "McCartney". The mapping is one code point to one, so the
// number of code points stays the same.
CodePoint applyCase(CodePoint c, bool upper, CapitalizationFlags flags)
{
    if (upper)
        return (flags & AllowUpperCase) ? CodePoint(quint32(QChar::toUpper(char32_t(c.value())))) : c;
    return (flags & AllowLowerCase) ? CodePoint(quint32(QChar::toLower(char32_t(c.value())))) : c;
}

QString applyCapitalization(const QString &text, int style, CapitalizationFlags flags)
{
    switch (style) {
    case TitleCase:
        return titleCase(text, flags);
    case Unchanged:
        return text;
    case LowerCase:
        return (flags & AllowLowerCase) ? text.toLower() : text;
    case FirstLetterUpper:
        return capitalizeFirst(text, flags);
    case EachWordUpper:
        return capitalizeWords(text, flags);
    case UpperCase:
        // Converting the whole string may lengthen it, as "ß" becomes "SS", unlike the conversion
        // by code point in applyCase.
        return (flags & AllowUpperCase) ? text.toUpper() : text;
    default:
        // Null rather than empty, which applyCapitalizationKeepingCapitals uses to recognise an
        // unknown style.
        return QString();
    }
}

QString applyCapitalizationAfter(const QString &text, int style, const QList<CodePoint> &characters,
                                 CapitalizationFlags flags)
{
    return capitalizeAfterCharacters(applyCapitalization(text, style, flags), characters);
}

QString applyCapitalizationKeepingCapitals(const QString &text, int style, CapitalizationFlags flags)
{
    const QString styled = applyCapitalization(text, style, flags);
    // Nothing needs restoring here: upper case is meant to raise the kept words too, a null result
    // is passed on, and an unchanged text already has its capitals.
    if (style == UpperCase || styled.isNull() || styled == text)
        return styled;
    const QList<CodePoint> source = toCodePoints(text);
    QList<std::pair<qsizetype, qsizetype>> kept;
    for (qsizetype start = 0; start < source.size();) {
        qsizetype end = start;
        while (end < source.size() && isWordCharacter(source.at(end)))
            ++end;
        if (end > start && hasOwnCapitals(source, start, end))
            kept.append({start, end});
        // After a word this jumps to its end; on any other character, where end equals start, it
        // moves one on, so the loop always advances.
        start = qMax(end, start + 1);
    }
    if (kept.isEmpty())
        return styled;
    QList<CodePoint> result = toCodePoints(styled);
    // With equal lengths the indexes of source fit the result, and the kept words are copied over
    // the styled ones. "the BBC news" with EachWordUpper is first "The Bbc News"; the range 4 to 7
    // is copied back, giving "The BBC News".
    if (result.size() == source.size()) {
        for (const auto &[start, end] : kept)
            std::copy(source.cbegin() + start, source.cbegin() + end, result.begin() + start);
        return textOf(result, 0, result.size());
    }
    // Lower case may change the length of a text (U+0130 gains a dot above): it looks at no
    // neighbours, so the stretches between the kept words are styled one by one.
    QString pieces;
    qsizetype from = 0;
    for (const auto &[start, end] : kept) {
        pieces += applyCapitalization(textOf(source, from, start), style, flags);
        pieces += textOf(source, start, end);
        from = end;
    }
    return pieces + applyCapitalization(textOf(source, from, source.size()), style, flags);
}

QString capitalizeFirst(const QString &text, CapitalizationFlags flags)
{
    QString result;
    result.reserve(text.size());
    bool found = false;
    for (const CodePoint c : toCodePoints(text)) {
        // True for a single character at most: found is set right after it, and the characters
        // before it are passed on as not upper.
        const bool upper = !found && isWordCharacter(c);
        found = found || upper;
        appendCodePoint(result, applyCase(c, upper, flags));
    }
    return result;
}

QString capitalizeWords(const QString &text, CapitalizationFlags flags)
{
    QString result;
    result.reserve(text.size());
    bool inWord = false;
    for (const CodePoint c : toCodePoints(text)) {
        const bool word = isWordCharacter(c);
        appendCodePoint(result, applyCase(c, word && !inWord, flags));
        inWord = word;
    }
    return result;
}

QString capitalizeAtPositions(const QString &text, const QSet<int> &positions, CapitalizationFlags flags)
{
    QString result;
    result.reserve(text.size());
    int i = 0;
    for (const CodePoint c : toCodePoints(text))
        appendCodePoint(result, applyCase(c, positions.contains(i++), flags));
    return result;
}

QString capitalizeAfterCharacters(const QString &text, const QList<CodePoint> &characters)
{
    // A set, so that a long list costs no more per character than a short one.
    const QSet<CodePoint> marks(characters.cbegin(), characters.cend());
    QString result;
    result.reserve(text.size());
    bool after = false;
    for (const CodePoint c : toCodePoints(text)) {
        // The mark is looked up in the source character, and its effect reaches one character
        // only: "ac/dc" with '/' gives "ac/Dc".
        appendCodePoint(result, after ? CodePoint(quint32(QChar::toUpper(char32_t(c.value())))) : c);
        after = marks.contains(c);
    }
    return result;
}

// Records an index whenever the text enters or leaves a word, so each list is made of start and
// end pairs. "the end. of it" gives {0, 3, 4, 7} and {9, 11, 12, 14}. A separator closes an open
// word first, and segments without a word are left out.
QList<QList<int>> splitTitleSegments(const QString &text)
{
    QList<QList<int>> segments;
    QList<int> current;
    bool inWord = false;
    int i = 0;
    for (const CodePoint c : toCodePoints(text)) {
        if (isTitleSegmentSeparator(c)) {
            if (inWord)
                current.append(i);
            if (!current.isEmpty()) {
                segments.append(current);
                current.clear();
            }
            inWord = false;
        } else {
            const bool word = isWordCharacter(c);
            if (word != inWord) {
                current.append(i);
                inWord = word;
            }
        }
        ++i;
    }
    // A word that runs to the end of the text meets no further change of state, so its end is
    // added here.
    if (inWord)
        current.append(i);
    if (!current.isEmpty())
        segments.append(current);
    return segments;
}

// The segments must belong to this text, since their numbers index its code points. In "war of the
// worlds" the list is {0, 3, 4, 6, 7, 10, 11, 17}: the first and last pair are taken
// unconditionally, "of" and "the" are small words, and the result is {0, 11}.
QSet<int> titleCaseWordStarts(const QString &text, const QList<QList<int>> &segments)
{
    const QList<CodePoint> points = toCodePoints(text);
    const QSet<QString> &smallWords = titleCaseSmallWords();
    QSet<int> starts;
    for (const QList<int> &segment : segments) {
        const qsizetype n = segment.size();
        for (qsizetype k = 0; k + 1 < n; k += 2) {
            const int start = segment.at(k);
            if (k == 0 || k == n - 2) {
                starts.insert(start);
                continue;
            }
            QString word;
            for (int j = start; j < segment.at(k + 1); ++j)
                appendCodePoint(word, points.at(j));
            // Looked up in lower case because the set holds lower-case words only; "OF" is thus
            // found as well.
            if (!smallWords.contains(word.toLower()))
                starts.insert(start);
        }
    }
    return starts;
}

QString titleCase(const QString &text, CapitalizationFlags flags)
{
    return capitalizeAtPositions(text, titleCaseWordStarts(text, splitTitleSegments(text)), flags);
}

const QSet<QString> &titleCaseSmallWords()
{
    static const QSet<QString> words{
        QStringLiteral("a"),   QStringLiteral("an"),  QStringLiteral("the"), QStringLiteral("and"),
        QStringLiteral("'n'"), QStringLiteral("n'"),  QStringLiteral("but"), QStringLiteral("or"),
        QStringLiteral("nor"), QStringLiteral("as"),  QStringLiteral("at"),  QStringLiteral("by"),
        QStringLiteral("for"), QStringLiteral("in"),  QStringLiteral("of"),  QStringLiteral("o'"),
        QStringLiteral("on"),  QStringLiteral("to"),  QStringLiteral("cum"), QStringLiteral("mid"),
        QStringLiteral("off"), QStringLiteral("per"), QStringLiteral("qua"), QStringLiteral("re"),
        QStringLiteral("up"),  QStringLiteral("via"),
    };
    return words;
}
