/*
 * Independent text helpers for classifying, normalising and shortening texts, and for formatting
 * or hashing values. They share no state, so the order of calls does not matter. Where a character
 * may take two UTF-16 units, the pair is kept or dropped as a whole. withoutLoneSurrogates relies
 * on indexOfSurrogate to skip the part that needs no repair.
 */
#include "libcore/text/stringutils.h"

#include <algorithm>

#include <QHash>
#include <QUuid>

#include "libcore/text/codepoint.h"
#include "libcore/text/codepointiterator.h"

int countPlaceholders(QStringView text)
{
    int count = 0;
    const qsizetype len = text.size();
    for (qsizetype i = 0; i < len; ++i) {
        if (text[i] != u'%')
            continue;
        qsizetype j = i + 1;
        if (j < len && text[j] == u'L')
            ++j;
        // Only the first digit is looked at, so "%12" counts once, like "%1".
        if (j < len && text[j].isDigit())
            ++count;
        // Scanning goes on right after the '%' (or its 'L'): "%%1" counts once.
        i = j - 1;
    }
    return count;
}

bool isUrlText(const QString &text)
{
    const QString t = text.trimmed().toLower();
    for (const char *prefix : {"http:", "https:", "www.", "ftp:", "ftps:"}) {
        if (t.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

QString alphanumericKey(QStringView text)
{
    QString key(text.size(), Qt::Uninitialized);
    QChar *out = key.data();
    qsizetype length = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            // Letters are lowered here already, so that the final pass changes nothing
            // in a plain ASCII text and copies nothing.
            if ((unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9'))
                out[length++] = QChar(unit);
            else if (unit >= u'A' && unit <= u'Z')
                out[length++] = QChar(char16_t(unit + (u'a' - u'A')));
            continue;
        }
        // A pair is judged as one letter or number; a lone surrogate is judged by its own value.
        const bool pair = QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const CodePoint c(pair ? quint32(QChar::surrogateToUcs4(unit, text[i + 1].unicode()))
                               : quint32(unit));
        if (c.isLetter() || c.isNumber()) {
            out[length++] = QChar(unit);
            if (pair)
                out[length++] = text[i + 1];
        }
        if (pair)
            ++i;
    }
    key.truncate(length);
    return std::move(key).toLower();
}

QString withoutLoneSurrogates(QString text)
{
    const qsizetype size = text.size();
    // Most texts hold no surrogate at all and come back without a copy.
    qsizetype i = indexOfSurrogate(reinterpret_cast<const char16_t *>(text.constData()), size);
    for (; i < size; ++i) {
        if (!text.at(i).isSurrogate())
            continue;
        if (text.at(i).isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        // The first write is what detaches from the caller's copy; at() above only reads.
        text[i] = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

qsizetype indexOfSurrogate(const char16_t *units, qsizetype count)
{
    constexpr qsizetype Block = 32;
    qsizetype i = 0;
    // No exit inside a block: the compiler checks its units side by side.
    for (; i + Block <= count; i += Block) {
        // Subtracting 0xD800 in 16 bits maps surrogates to 0..0x7FF and wraps smaller units to
        // large values: 0xDC00 gives 0x400, 0x0041 gives 0x2841.
        char16_t found = 0;
        for (qsizetype k = 0; k < Block; ++k)
            found |= char16_t(char16_t(units[i + k] - 0xD800u) < 0x800u);
        if (found)
            break;
    }
    // Finds the exact index inside the block that hit, or checks the tail shorter than a block:
    // with 70 units, those from 64 on.
    for (; i < count; ++i) {
        if (char16_t(units[i] - 0xD800u) < 0x800u)
            return i;
    }
    return count;
}

QString toCamelCase(QStringView text)
{
    QString result;
    result.reserve(text.size());
    bool upper = false;
    CodePointIterator it(text.toString());
    while (it.hasNext()) {
        const quint32 v = it.next().value();
        const bool kept =
            (v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z') || (v >= '0' && v <= '9') || v == '_';
        if (!kept) {
            upper = true;
            continue;
        }
        const QChar c{char16_t(v)};
        // A letter with no gap before it is lowered, so "HTTPServer" becomes "httpserver"; a
        // leading gap capitalises, so " hello" becomes "Hello".
        result.append(upper ? c.toUpper() : c.toLower());
        upper = false;
    }
    return result;
}

QString shortenedText(const QString &text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    // With length 5 and a high surrogate at index 4, the cut falls at 4. The ellipsis comes on
    // top, so the result may have length + 1 units.
    const qsizetype cut = length > 0 && text.at(length - 1).isHighSurrogate() ? length - 1 : length;
    return text.left(cut) + QChar(0x2026);
}

QString pointerToString(const void *pointer)
{
    // The width is a minimum: 0xbeef becomes "0x0000beef", longer addresses keep every digit.
    return QStringLiteral("0x%1").arg(quintptr(pointer), 8, 16, QLatin1Char('0'));
}

QString uuidToString(const QUuid &uuid, int format)
{
    switch (format) {
    case UuidWithBraces:
        return uuid.toString(QUuid::WithBraces).toLower();
    case UuidWithoutBraces:
        return uuid.toString(QUuid::WithoutBraces).toLower();
    default:
        return QString();
    }
}

size_t stringListHash(const QStringList &list, size_t seed) noexcept
{
    if (list.isEmpty())
        return 0;
    // The full size goes in, so texts past the 100th still count by their number. XOR ignores
    // order: the same texts rearranged give the same hash.
    size_t h = size_t(list.size());
    const qsizetype n = std::min<qsizetype>(list.size(), 100);
    for (qsizetype i = 0; i < n; ++i)
        h ^= qHash(QStringView(list.at(i)).left(100), seed);
    return h;
}
