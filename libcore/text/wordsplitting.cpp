/*
 * Normalises text and cuts it into words, and separately cuts patterns at numbered placeholders.
 * splitWords rewrites one string in stages: dots and apostrophes survive the first separator pass
 * because the optional joining stages still need them, and each becomes a space once its stage is
 * over. Accent removal goes through a table read once per process, with a bit set of possible
 * first units so that units beginning no key skip the lookup.
 */
#include "libcore/text/wordsplitting.h"

#include "libcore/log/exception.h"
#include "libcore/text/codepoint.h"
#include "libcore/text/codepointiterator.h"
#include "libcore/text/codepointstring.h"
#include "libcore/text/stringutils.h"
#include "libcore/io/wholefile.h"
#include "libcore/text/textcodec.h"

#include <QRegularExpression>

#include <bitset>
#include <memory>

namespace {
// QRegularExpression's \w and \b leave out marks; the word characters here are letters,
// numbers, marks and '_'.
#define WORD "[\\p{L}\\p{N}\\p{M}_]"
#define NOT_WORD "[^\\p{L}\\p{N}\\p{M}_]"
// A word character that is not a decimal digit.
#define NON_DIGIT_WORD "[\\p{L}\\p{Nl}\\p{No}\\p{M}_]"
// Zero-width tests, so a neighbouring character is checked without being consumed and can still
// belong to the next match; both also hold at the ends of the text.
#define WORD_START "(?<!" WORD ")"
#define WORD_END "(?!" WORD ")"

QRegularExpression regex(const char *pattern)
{
    return QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::UseUnicodePropertiesOption);
}

const QString AccentTablePath = QStringLiteral(":/libcore/data/accents.csv");
} // namespace

QStringList splitWords(const QString &text, int flags)
{
    static const QRegularExpression separators = regex("[^\\p{L}\\p{N}\\p{M}_.']");
    static const QRegularExpression initial =
        regex(WORD_START "(" NON_DIGIT_WORD ")\\.(?=" NON_DIGIT_WORD WORD_END ")");
    // Only these lower-case endings count, so without LowerCase "BAND'S" keeps its ending, which
    // later splits off as a word of its own.
    static const QRegularExpression contraction = regex("(" WORD ")'(re|ve|ll|d|m|s|t)" WORD_END);
    // Joins only after a one-character word: "l'amour" matches, while in "rock'n" the k has a word
    // character before it.
    static const QRegularExpression apostrophe = regex(WORD_START "(" WORD ")'(" WORD "+)");

    QString result = text;
    if (flags & WordSplitFlag::LowerCase)
        result = result.toLower();
    if (flags & WordSplitFlag::RemoveAccents)
        result = removeAccents(result);
    // Must come before the separator pass, which spares only the plain apostrophe and would turn a
    // typographic one into a space.
    result = normalizeApostrophes(result);
    // The patterns count '_' as a word character, so the separator pass would leave it in place.
    result.replace(QLatin1Char('_'), QLatin1Char(' '));
    result.replace(separators, QStringLiteral(" "));
    if (flags & WordSplitFlag::JoinInitials) {
        // Matches are taken from the text as it was, so "J.R.R." joins to "JRR.".
        QString joined;
        qsizetype done = 0;
        auto it = initial.globalMatch(result);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            // Copies up to and including the letter; done then skips the dot.
            joined += QStringView(result).mid(done, match.capturedEnd(1) - done);
            done = match.capturedEnd(0);
        }
        joined += QStringView(result).mid(done);
        result = joined;
    }
    result.replace(QLatin1Char('.'), QLatin1Char(' '));
    if (flags & WordSplitFlag::DropContractions)
        result.replace(contraction, QStringLiteral("\\1"));
    if (flags & WordSplitFlag::JoinApostrophes)
        result.replace(apostrophe, QStringLiteral("\\1\\2"));
    result.replace(QLatin1Char('\''), QLatin1Char(' '));
    return result.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString removeAccents(const QString &text)
{
    return removeAccents(text, accentTable());
}

namespace {
// The units that begin a key of one or two units: only there can a replacement start.
using FirstUnits = std::bitset<0x10000>;

// Keys of other lengths are left out because removeAccents looks up only one or two units.
void markFirstUnits(const QHash<QString, QString> &table, FirstUnits &units)
{
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (it.key().size() == 1 || it.key().size() == 2)
            units.set(it.key().at(0).unicode());
    }
}
} // namespace

QString removeAccents(const QString &text, const QHash<QString, QString> &table)
{
    if (table.isEmpty())
        return text;
    // The process-wide table's first units are found once; another table's for this text.
    static const FirstUnits *const shared = [] {
        auto *units = new FirstUnits;
        markFirstUnits(accentTable(), *units);
        return units;
    }();
    std::unique_ptr<FirstUnits> own;
    // Tables are told apart by address, so an equal copy still gets a set of its own.
    if (&table != &accentTable()) {
        own = std::make_unique<FirstUnits>();
        markFirstUnits(table, *own);
    }
    const FirstUnits &starts = own ? *own : *shared;
    QString result;
    result.reserve(text.size());
    const QStringView view(text);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!starts.test(text.at(i).unicode())) {
            result += text.at(i);
            continue;
        }
        const QString two = view.mid(i, 2).toString();
        // At the last unit mid() yields just one, which leaves only the one-unit lookup.
        if (two.size() == 2) {
            const QString replacement = table.value(two);
            // An empty two-unit replacement counts as no entry and falls through, whereas an empty
            // one-unit replacement below deletes the character.
            if (!replacement.isEmpty()) {
                result += replacement;
                ++i;
                continue;
            }
        }
        const auto found = table.constFind(view.mid(i, 1).toString());
        if (found != table.constEnd())
            result += found.value();
        else
            result += text.at(i);
    }
    return result;
}

const QHash<QString, QString> &accentTable()
{
    // A failed read leaves the table empty for the rest of the process; it is not tried again.
    static const QHash<QString, QString> table = readAccentTable(AccentTablePath);
    return table;
}

QHash<QString, QString> readAccentTable(const QString &path)
{
    QHash<QString, QString> table;
    QString content;
    try {
        content = readTextFile(path, TextCodec::codecForMib(106));
    } catch (const Exception &) {
        return table;
    }
    const QStringList lines = content.split(QLatin1Char('\n'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList columns = lines.at(i).split(QLatin1Char('\t'));
        if (columns.size() == 2)
            table.insert(columns.at(0), columns.at(1));
    }
    return table;
}

QString normalizeApostrophes(const QString &text)
{
    QString result;
    result.reserve(text.size());
    CodePointIterator it(text);
    while (it.position < text.size()) {
        const CodePoint c = it.next();
        if (c.isApostrophe())
            result += QLatin1Char('\'');
        else
            result += c.toString();
    }
    return result;
}

// Each round looks for the next number and cuts its first occurrence out; the first number not
// found ends the search. "%1 and %3" therefore gives "%1" and "and %3", and a repeated "%1" stays
// inside its text.
QStringList splitAtPlaceholders(const QString &pattern)
{
    QStringList pieces{pattern};
    for (int n = 1;; ++n) {
        const QString placeholder = QLatin1Char('%') + QString::number(n);
        // "%1" must not find the start of "%10".
        const QRegularExpression exact(QRegularExpression::escape(placeholder) + QStringLiteral("(?![0-9])"));
        qsizetype index = -1;
        QRegularExpressionMatch match;
        // Stops at the first hit, so match still belongs to the piece at index.
        for (qsizetype i = 0; i < pieces.size() && index < 0; ++i) {
            match = exact.match(pieces.at(i));
            if (match.hasMatch())
                index = i;
        }
        if (index < 0)
            break;
        const QString piece = pieces.at(index);
        const qsizetype at = match.capturedStart();
        pieces.replace(index, piece.left(at));
        pieces.insert(index + 1, placeholder);
        pieces.insert(index + 2, piece.mid(at + placeholder.size()));
    }
    QStringList result;
    for (const QString &piece : std::as_const(pieces)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            result.append(trimmed);
    }
    return result;
}
