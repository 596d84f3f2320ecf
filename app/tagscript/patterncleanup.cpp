#include "app/tagscript/patterncleanup.h"

#include <algorithm>

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

#include "libcore/io/paths.h"

namespace {

QRegularExpression unicodeExpression(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

// Characters nobody sees that change how a name reads: control characters, and the marks,
// embeddings, overrides and isolates of bidirectional text ("x\u202Egpj.mp3" shows as
// "x3pm.jpg"). A name made from tags keeps none of them.
bool isHiddenNameCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F
        || u == 0x061C || c.category() == QChar::Other_Control;
}

// The name as a file system takes it, without the characters that would hide what it is
// (all of them lie in the Basic Multilingual Plane, so no surrogate is parted).
QString safePatternName(QString name)
{
    name.removeIf(isHiddenNameCharacter);
    return sanitizeFileName(name);
}

} // namespace

QString cleanUpPatternResult(const QString &text, bool trimAroundSlashes)
{
    static const QRegularExpression hyphens = unicodeExpression(QStringLiteral("-(\\s*-)+"));
    static const QRegularExpression underscores = unicodeExpression(QStringLiteral("_(\\s*_)+"));
    static const QRegularExpression emptyBrackets[] = {
        unicodeExpression(QStringLiteral("\\(\\s*\\)")),
        unicodeExpression(QStringLiteral("\\[\\s*\\]")),
        unicodeExpression(QStringLiteral("\\{\\s*\\}")),
    };
    static const QRegularExpression whiteSpace = unicodeExpression(QStringLiteral("\\s+"));
    static const QRegularExpression leading = unicodeExpression(QStringLiteral("^[-_ ]*"));
    static const QRegularExpression trailing = unicodeExpression(QStringLiteral("[-_ ]*$"));
    static const QRegularExpression aroundSlash = unicodeExpression(QStringLiteral("[-_ ]*/[-_ ]*"));

    QString result = text;
    result.replace(hyphens, QStringLiteral("-"));
    result.replace(underscores, QStringLiteral("_"));
    // Removing an inner pair can empty an outer one.
    QString before;
    do {
        before = result;
        for (const QRegularExpression &brackets : emptyBrackets)
            result.remove(brackets);
    } while (result != before);
    result.replace(whiteSpace, QStringLiteral(" "));
    result.remove(leading);
    result.remove(trailing);
    if (trimAroundSlashes)
        result.replace(aroundSlash, QStringLiteral("/"));
    return result;
}

bool isUsablePatternName(const QString &name)
{
    const QString safe = safePatternName(name);
    return std::any_of(safe.cbegin(), safe.cend(),
                       [](QChar c) { return !c.isSpace() && c != QLatin1Char('.'); });
}

QString fitFileNameBytes(const QString &stem, qsizetype reservedBytes, bool *shortened)
{
    if (shortened)
        *shortened = false;
    const qsizetype room = MaxFileNameBytes - reservedBytes;
    if (room <= 0 || stem.toUtf8().size() <= room)
        return stem;
    // Whole characters only: a cut inside one would leave half a letter or a lone accent.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, stem);
    qsizetype end = 0;
    qsizetype bytes = 0;
    for (qsizetype next = graphemes.toNextBoundary(); next > 0; next = graphemes.toNextBoundary()) {
        const qsizetype more = QStringView(stem).mid(end, next - end).toUtf8().size();
        if (bytes + more > room)
            break;
        bytes += more;
        end = next;
    }
    QString cut = stem.left(end);
    while (!cut.isEmpty() && (cut.back().isSpace() || cut.back() == QLatin1Char('.')))
        cut.chop(1);
    if (cut.isEmpty())
        return stem;
    if (shortened)
        *shortened = true;
    return cut;
}

QString usablePatternLevel(const QString &name, qsizetype reservedBytes, bool *shortened)
{
    QString safe = safePatternName(name);
    // A leading dot hides the file or folder: "...And Justice for All" stays visible.
    qsizetype start = 0;
    while (start < safe.size() && (safe.at(start) == QLatin1Char('.') || safe.at(start).isSpace()))
        ++start;
    safe.remove(0, start);
    return fitFileNameBytes(safe, reservedBytes, shortened);
}

QString patternFileName(const QString &name, const QString &suffix, bool *shortened)
{
    if (suffix.isEmpty())
        return usablePatternLevel(name, 0, shortened);
    return usablePatternLevel(name, 1 + suffix.toUtf8().size(), shortened) + QLatin1Char('.') + suffix;
}

QString usablePatternFolder(const QString &folder, bool *shortened)
{
    if (shortened)
        *shortened = false;
    QStringList levels;
    for (const QString &level : folder.split(QLatin1Char('/'))) {
        if (!isUsablePatternName(level))
            continue;
        bool cut = false;
        levels.append(usablePatternLevel(level, 0, &cut));
        if (cut && shortened)
            *shortened = true;
    }
    return levels.join(QLatin1Char('/'));
}
