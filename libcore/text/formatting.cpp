/*
 * Builds texts for display: filled patterns, lists, durations, bitrates, byte sizes, and names
 * with their invisible characters written out. The arg helpers change the pattern in place, and
 * each call fills the lowest-numbered placeholder left, so they have to be called in the order of
 * the numbers. fillPlaceholders fills a pattern in a single pass instead, so a '%' inside one
 * value is not read as a placeholder for the next. The unit formatters make the number with the
 * former and join it to its unit with the latter.
 */
#include "libcore/text/formatting.h"

#include <algorithm>

#include "libcore/text/codepointstring.h"
#include "libcore/text/texttable.h"

QString upperCaseFirst(const QString &text, bool capitalize)
{
    if (!capitalize || text.isEmpty())
        return text;
    const CodePoint first = codePointAtUnit(text, 0);
    if (first.category() == QChar::Letter_Uppercase)
        return text;
    // This maps one code point to one, so a letter without such a capital, for example U+00DF,
    // comes back as itself and the text is returned unchanged.
    const CodePoint upper(quint32(QChar::toUpper(char32_t(first.value()))));
    if (upper == first)
        return text;
    return upper.toString() + text.mid(first.requiresSurrogates() ? 2 : 1);
}

QString &argInPlace(QString &pattern, const QString &value, int fieldWidth, QChar fill)
{
    pattern = pattern.arg(value, fieldWidth, fill);
    return pattern;
}

QString &argInt(QString &pattern, int value, int fieldWidth, int base)
{
    return argLongLong(pattern, value, fieldWidth, base);
}

QString &argLongLong(QString &pattern, qint64 value, int fieldWidth, int base)
{
    pattern = pattern.arg(value, fieldWidth, base, QLatin1Char('0'));
    return pattern;
}

QString &argDouble(QString &pattern, double value, int fieldWidth, int precision)
{
    pattern = pattern.arg(value, fieldWidth, 'f', precision, QLatin1Char('0'));
    return pattern;
}

namespace {
struct Placeholder {
    qsizetype start;
    qsizetype length;
    int number;
};

// Placeholders as QString::arg reads them: '%', an optional 'L', one or two digits.
QList<Placeholder> findPlaceholders(QStringView pattern)
{
    QList<Placeholder> found;
    const qsizetype len = pattern.size();
    qsizetype i = 0;
    while (i < len) {
        if (pattern[i] != u'%') {
            ++i;
            continue;
        }
        const qsizetype start = i;
        qsizetype j = i + 1;
        if (j < len && pattern[j] == u'L')
            ++j;
        const int d1 = j < len ? pattern[j].digitValue() : -1;
        if (d1 < 0) {
            // Scanning resumes right after this '%', not after the characters looked at, so "%%1"
            // still yields the "%1" inside it.
            i = start + 1;
            continue;
        }
        int number = d1;
        ++j;
        // A third digit is plain text: "%123" is placeholder 12 followed by a 3.
        if (j < len && pattern[j].digitValue() >= 0) {
            number = number * 10 + pattern[j].digitValue();
            ++j;
        }
        found.append({start, j - start, number});
        i = j;
    }
    return found;
}
} // namespace

QString fillPlaceholders(const QString &pattern, const QStringList &values)
{
    if (values.isEmpty())
        return pattern;
    const QList<Placeholder> found = findPlaceholders(pattern);
    if (found.isEmpty())
        return pattern;
    // Numbers in ascending order; the i-th distinct number takes values[i].
    QList<int> numbers;
    for (const Placeholder &p : found)
        numbers.append(p.number);
    // Sorting and removing repeats makes a number's rank the index of its value: "%5 of %2 (%5)"
    // gives 2 and 5, so %2 takes values[0] and both %5 take values[1].
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    QString result;
    result.reserve(pattern.size());
    qsizetype done = 0;
    for (const Placeholder &p : found) {
        const qsizetype index = numbers.indexOf(p.number);
        // A placeholder without a value stays in the text: `done` is not moved, so it is copied
        // along with what surrounds it.
        if (index >= values.size())
            continue;
        result.append(QStringView(pattern).mid(done, p.start - done));
        result.append(values.at(index));
        done = p.start + p.length;
    }
    result.append(QStringView(pattern).mid(done));
    return result;
}

QString placeholderSequence(int count, const QString &separator)
{
    QString result;
    for (int i = 1; i <= count; ++i) {
        result += QStringLiteral("%") + QString::number(i);
        if (i < count)
            result += separator;
    }
    return result;
}

QString listPattern(int count)
{
    if (count <= 0)
        return QString();
    if (count == 1)
        return QStringLiteral("%1");
    QString result;
    // arg replaces the "%1" and leaves the first '%', so i = 1 gives "%1, ". For a count of 3 the
    // whole result is "%1, %2 ", the conjunction, and " %3".
    for (int i = 1; i <= count - 2; ++i)
        result += QStringLiteral("%%1, ").arg(i);
    result += QStringLiteral("%%1 ").arg(count - 1);
    result += textForId(ListConjunctionTextId) + QLatin1Char(' ');
    result += QStringLiteral("%%1").arg(count);
    return result;
}

QString formatDuration(int milliseconds, bool withMilliseconds)
{
    const int ms = milliseconds;
    QString result;
    // 3599999 is the last millisecond below one hour, so the minutes need no remainder in this
    // branch.
    if (ms <= 3599999) {
        result = QStringLiteral("%1:%2");
        argInt(result, ms / 60000, 2);
        argInt(result, (ms / 1000) % 60, 2);
    } else {
        result = QStringLiteral("%1:%2:%3");
        // For 3723000 ms the three calls give 1, 62 % 60 = 2 and 3723 % 60 = 3, hence "01:02:03".
        argInt(result, ms / 3600000, 2);
        argInt(result, (ms / 60000) % 60, 2);
        argInt(result, (ms / 1000) % 60, 2);
    }
    if (withMilliseconds) {
        QString suffix = QStringLiteral(" (%L1 ms)");
        result += argInt(suffix, ms);
    }
    return result;
}

namespace {
QString localeNumber(double value, int precision)
{
    // The L makes arg write the number with the default locale's separators.
    QString n = QStringLiteral("%L1");
    return argDouble(n, value, 0, precision);
}

QString localeNumber(qint64 value)
{
    QString n = QStringLiteral("%L1");
    return argLongLong(n, value);
}
} // namespace

QString formatBitrate(int bitsPerSecond)
{
    // The largest step that gives at least 1 is used: 1500000 is shown as 1.5 M, 128000 as 128 k,
    // each followed by the unit.
    const double k = bitsPerSecond / 1000.0;
    const double m = k / 1000.0;
    const double g = m / 1000.0;
    const QString unit = textForId(BitrateUnitTextId);
    // The unit text comes from the text table: it is filled in the same pass as the number,
    // so a '%' in it is never read as a placeholder.
    if (g >= 1)
        return fillPlaceholders(QStringLiteral("%1 G%2"), {localeNumber(g, 2), unit});
    if (m >= 1)
        return fillPlaceholders(QStringLiteral("%1 M%2"), {localeNumber(m, 1), unit});
    if (k >= 1)
        return fillPlaceholders(QStringLiteral("%1 k%2"), {localeNumber(k, 0), unit});
    // The cast chooses the whole-number overload; an int converts equally well to double and to
    // qint64, so the call would be ambiguous without it.
    return fillPlaceholders(QStringLiteral("%1 %2"), {localeNumber(qint64(bitsPerSecond)), unit});
}

QString withNamedControlCharacters(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        // A line feed becomes "U+000A"; toUpper is needed for the hex digits, which arg writes in
        // lower case.
        if (c.category() == QChar::Other_Control)
            result += QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            result += c;
    }
    return result;
}

bool isHiddenCodePoint(char32_t u)
{
    // A surrogate category means an unpaired unit as long as the caller joins pairs first, as
    // withVisibleMarks does.
    switch (QChar::category(u)) {
    case QChar::Other_Format:
    case QChar::Other_Control:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        break;
    }
    // Default-ignorable code points of other categories that a font draws as nothing; the
    // variation selectors are left out, as they change how an emoji before them looks.
    return u == 0x034F || u == 0x115F || u == 0x1160 || u == 0x17B4 || u == 0x17B5 || u == 0x3164 || u == 0xFFA0
        || (u >= 0x2060 && u <= 0x206F) || (u >= 0xFFF0 && u <= 0xFFF8) || (u >= 0xE0000 && u <= 0xE00FF);
}

namespace {

constexpr char16_t MarkOpen = 0x27E8;
constexpr char16_t MarkClose = 0x27E9;

// The code point at the unit, a lone surrogate as itself; `length` gets its units.
char32_t codePointAt(QStringView text, qsizetype i, qsizetype *length)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    *length = 1;
    return c.unicode();
}

QString withVisibleMarks(QStringView text, bool keepLayout)
{
    const auto marked = [keepLayout](char32_t u) {
        if (keepLayout && (u == u'\n' || u == u'\t'))
            return false;
        // An opening mark already in the text is written out too, so a bracketed code in the text
        // cannot pass for one added here.
        return u == MarkOpen || isHiddenCodePoint(u);
    };
    // Most names hold none: the text is copied only once one is found.
    qsizetype first = 0;
    qsizetype length = 1;
    // The condition sets `length` before the step uses it, so a pair is passed over as a whole.
    while (first < text.size() && !marked(codePointAt(text, first, &length)))
        first += length;
    if (first == text.size())
        return text.toString();
    QString result;
    result.reserve(text.size() + 16);
    result += text.left(first);
    for (qsizetype i = first; i < text.size(); i += length) {
        const char32_t u = codePointAt(text, i, &length);
        if (marked(u)) {
            result += QChar(MarkOpen);
            // Four digits is the minimum, not the limit: U+200B has four, U+E0001 gets five.
            result += QStringLiteral("U+%1").arg(quint32(u), 4, 16, QLatin1Char('0')).toUpper();
            result += QChar(MarkClose);
        } else {
            result += text.mid(i, length);
        }
    }
    return result;
}

} // namespace

QString visibleName(QStringView name)
{
    return withVisibleMarks(name, false);
}

QString visibleText(QStringView text)
{
    // Line feeds and tabs stay as they are; a carriage return is still written out.
    return withVisibleMarks(text, true);
}

QString formatByteSize(qint64 bytes, bool binary)
{
    const double step = binary ? 1024.0 : 1000.0;
    // 1500000 bytes is 1.50 MB in steps of 1000 and 1.43 MiB in steps of 1024. A size below one
    // step, negative ones included, passes all three tests and is shown as a whole number of
    // bytes.
    const double k = double(bytes) / step;
    const double m = k / step;
    const double g = m / step;
    const auto pattern = QStringLiteral("%1 %2");
    if (g >= 1)
        return fillPlaceholders(pattern,
                                {localeNumber(g, 2), binary ? QStringLiteral("GiB") : QStringLiteral("GB")});
    if (m >= 1)
        return fillPlaceholders(pattern,
                                {localeNumber(m, 2), binary ? QStringLiteral("MiB") : QStringLiteral("MB")});
    if (k >= 1)
        return fillPlaceholders(pattern,
                                {localeNumber(k, 1), binary ? QStringLiteral("KiB") : QStringLiteral("kB")});
    return fillPlaceholders(pattern, {localeNumber(bytes), textForId(ByteUnitTextId)});
}
