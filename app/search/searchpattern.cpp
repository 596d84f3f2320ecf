/*
 * Compiles a typed search text once, then runs it over cell texts and hands back each hit as a
 * position, a length and its captured texts. Fixed strings go through plain QString searching and
 * leave the expression unset, so the syntax is checked before the expression is used. Wildcards
 * are rewritten as a regular expression and share that path from there on, with both search
 * directions ending in the same conversion of the Qt match. A pattern that does not compile finds
 * nothing.
 */
#include "app/search/searchpattern.h"

SearchPattern::SearchPattern(const QString &pattern, Syntax syntax, Qt::CaseSensitivity caseSensitivity)
    : m_pattern(pattern),
      m_syntax(syntax),
      m_caseSensitivity(caseSensitivity)
{
    if (syntax == FixedString)
        return;
    // With Unicode properties, \b and \w take in letters beyond ASCII, so a whole-word search sees
    // "é" as part of a word.
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (caseSensitivity == Qt::CaseInsensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    if (syntax == Wildcard)
        options |= QRegularExpression::DotMatchesEverythingOption;
    m_expression.setPattern(syntax == Wildcard ? wildcardToRegularExpression(pattern) : pattern);
    m_expression.setPatternOptions(options);
    m_expression.optimize();
}

// Escaping keeps typed signs literal: "a.b" becomes "\ba\.b\b". The result has RegularExpression
// syntax, so pattern() returns this built expression, not the typed text.
SearchPattern SearchPattern::wholeWord(const QString &text, Qt::CaseSensitivity caseSensitivity)
{
    return SearchPattern(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(text)), RegularExpression,
                         caseSensitivity);
}

// The expression is not anchored, so it can match inside a longer text. "a?[!0-9]" becomes
// "a.[^0-9]".
QString SearchPattern::wildcardToRegularExpression(const QString &wildcard)
{
    QString rx;
    rx.reserve(wildcard.size() * 2);
    const qsizetype size = wildcard.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = wildcard.at(i);
        if (c == u'*') {
            rx += QLatin1String(".*");
        } else if (c == u'?') {
            rx += u'.';
        } else if (c == u'[') {
            // A set runs to the next ']' (a ']' right after the opening, or after its
            // negation, belongs to the set); an unclosed '[' stands for itself.
            qsizetype j = i + 1;
            if (j < size && (wildcard.at(j) == u'!' || wildcard.at(j) == u'^'))
                ++j;
            if (j < size && wildcard.at(j) == u']')
                ++j;
            while (j < size && wildcard.at(j) != u']')
                ++j;
            // Only the bracket is consumed; what follows is read again as ordinary wildcard text,
            // so "a[b*" becomes "a\[b.*".
            if (j >= size) {
                rx += QLatin1String("\\[");
                continue;
            }
            rx += u'[';
            qsizetype k = i + 1;
            if (wildcard.at(k) == u'!' || wildcard.at(k) == u'^') {
                rx += u'^';
                ++k;
            }
            for (; k < j; ++k) {
                const QChar s = wildcard.at(k);
                // '-' stays unescaped so that ranges such as 0-9 keep working.
                if (s == u'\\' || s == u'[' || s == u']' || s == u'^')
                    rx += u'\\';
                rx += s;
            }
            rx += u']';
            // i now stands on the closing ']', and the loop's own increment steps past it.
            i = j;
        } else {
            rx += QRegularExpression::escape(QString(c));
        }
    }
    return rx;
}

bool SearchPattern::isValid() const
{
    return m_syntax == FixedString || m_expression.isValid();
}

int SearchPattern::captureCount() const
{
    // Qt answers -1 for an invalid expression; raising it to 0 keeps captureCount() + 1 at one or
    // more.
    return m_syntax == FixedString ? 0 : qMax(0, m_expression.captureCount());
}

SearchMatch SearchPattern::fromMatch(const QRegularExpressionMatch &match) const
{
    SearchMatch result;
    if (!match.hasMatch())
        return result;
    result.position = match.capturedStart();
    result.length = match.capturedLength();
    // For "(a)|(b)" on "a" the match lists two texts, and the loop below brings the list to three.
    result.capturedTexts = match.capturedTexts();
    // Groups that took no part at the end are left out by the match; the list always has
    // one element per group.
    while (result.capturedTexts.size() < captureCount() + 1)
        result.capturedTexts.append(QString());
    return result;
}

SearchMatch SearchPattern::indexIn(const QString &text, qsizetype from) const
{
    if (m_syntax == FixedString) {
        SearchMatch result;
        const qsizetype position = text.indexOf(m_pattern, from, m_caseSensitivity);
        if (position >= 0) {
            result.position = position;
            result.length = m_pattern.size();
            // Taken from the text, not the pattern, so a search that ignores case captures the
            // cell's own spelling.
            result.capturedTexts = QStringList{text.mid(position, m_pattern.size())};
        }
        return result;
    }
    if (!m_expression.isValid() || from > text.size())
        return SearchMatch();
    return fromMatch(m_expression.match(text, from));
}

SearchMatch SearchPattern::lastIndexIn(const QString &text) const
{
    if (m_syntax == FixedString) {
        SearchMatch result;
        const qsizetype position = text.lastIndexOf(m_pattern, text.size(), m_caseSensitivity);
        if (position >= 0) {
            result.position = position;
            result.length = m_pattern.size();
            result.capturedTexts = QStringList{text.mid(position, m_pattern.size())};
        }
        return result;
    }
    if (!m_expression.isValid())
        return SearchMatch();
    QRegularExpressionMatch match;
    if (text.lastIndexOf(m_expression, text.size(), &match) < 0)
        return SearchMatch();
    return fromMatch(match);
}

bool SearchPattern::operator==(const SearchPattern &other) const
{
    // The expression is derived from these three fields, so it needs no comparison.
    return m_syntax == other.m_syntax && m_caseSensitivity == other.m_caseSensitivity
        && m_pattern == other.m_pattern;
}
