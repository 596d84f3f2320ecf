/*
 * Splits an artist text into a name and one movable word, and joins them again for display or
 * sorting. Parsing tries the patterns from the most to the least certain and falls back to the
 * whole text as the name. The setters work on the split value: while no article is set, they look
 * for the new part inside the current name and keep the rest as the other part. The placement flag
 * records how the text was written, but joining goes by the caller's argument or the setting
 * instead.
 */
#include "app/identification/idartistname.h"

#include "app/identification/idwordlists.h"
#include "libcore/settings/settingsstore.h"
#include "libcore/text/stringutils.h"

#include <QRegularExpression>

namespace {
// \s and \w as the toolkit reads them in any script: \w is a letter, number, mark or '_'.
#define SPACE "\\s"
#define WORD "[\\p{L}\\p{N}\\p{M}_]"

// The Unicode option makes \s follow Unicode properties, and the dot also matches line breaks, so
// a name containing one is still matched whole.
QRegularExpression regex(const QString &pattern, bool caseInsensitive = false)
{
    QRegularExpression::PatternOptions options =
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::DotMatchesEverythingOption;
    if (caseInsensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(pattern, options);
}

// The greedy first group splits at the last usable comma: "Wind, Rain, The" gives "Wind, Rain" and
// "The". The pattern is compiled once, on first use.
const QRegularExpression &articleAtEndPattern()
{
    static const QRegularExpression re =
        regex(QStringLiteral("^" SPACE "*(.+)" SPACE "*," SPACE "*(" WORD "+)" SPACE "*$"));
    return re;
}

const QRegularExpression &articleInFrontPattern()
{
    static const QRegularExpression re =
        regex(QStringLiteral("^" SPACE "*(" WORD "+)" SPACE "+(.+)" SPACE "*$"));
    return re;
}

const QRegularExpression &twoWordsPattern()
{
    static const QRegularExpression re =
        regex(QStringLiteral("^" SPACE "*(" WORD "+)" SPACE "*," SPACE "*(" WORD "+)" SPACE "*$"));
    return re;
}

enum : int { ArticleAtEndFormat = 1, ArticleAtEndWithSortNameFormat = 3 };
} // namespace

IdArtistName::IdArtistName(const QString &text)
{
    parse(text);
}

void IdArtistName::parse(const QString &text)
{
    // The first two patterns accept any word in the article's place, so isArticle() has to confirm
    // it; otherwise "Red Lumens" would lose "Red".
    QRegularExpressionMatch match = articleAtEndPattern().match(text);
    if (match.hasMatch() && isArticle(match.captured(2))) {
        articleWasAtEnd = true;
        article = match.captured(2);
        name = match.captured(1).trimmed();
        return;
    }
    match = articleInFrontPattern().match(text);
    if (match.hasMatch() && isArticle(match.captured(1))) {
        articleWasAtEnd = false;
        article = match.captured(1);
        name = match.captured(2).trimmed();
        return;
    }
    // Tried last because it takes any word after the comma as the movable one. "Stone, Anna" is
    // split, while "Stone, Anna Lee" has two words there and stays whole.
    match = twoWordsPattern().match(text);
    if (match.hasMatch()) {
        articleWasAtEnd = true;
        article = match.captured(2);
        name = match.captured(1);
        return;
    }
    articleWasAtEnd = false;
    article = QString();
    name = text;
}

QString IdArtistName::toString(bool articleAtEnd) const
{
    if (article.isEmpty())
        return name;
    return articleAtEnd ? name + QStringLiteral(", ") + article : article + QLatin1Char(' ') + name;
}

QString IdArtistName::formatted() const
{
    // A missing or non-numeric setting reads as 0, which puts the article in front.
    const int format =
        SettingsStore::value(QStringLiteral("identification/artistNameFormat")).toInt(nullptr, 10);
    return toString(format == ArticleAtEndFormat || format == ArticleAtEndWithSortNameFormat);
}

QString IdArtistName::sortKey() const
{
    // "Lumens, The" sorts by "Lumens" alone, but "Stone, Anna" by "AnnaStone", because "Anna" is
    // not an article.
    return alphanumericKey(isArticle(article) ? name : article + name);
}

void IdArtistName::setArticle(const QString &text)
{
    if (text == article || (text.isEmpty() && article.isEmpty()))
        return;
    // With an article already split off, or a blank new one, the name has nothing to give up and
    // stays as it is.
    if (!article.isEmpty() || text.trimmed().isEmpty()) {
        article = text.trimmed();
        return;
    }
    // Escaped so that punctuation in the text, such as a dot, matches literally.
    const QString escaped = QRegularExpression::escape(text);
    QRegularExpressionMatch match =
        regex(QStringLiteral("^" SPACE "*(") + escaped + QStringLiteral(")" SPACE "+(.+)" SPACE "*$"), true)
            .match(name);
    // The name's own spelling wins: setting "the" on "The Lumens" stores "The" and "Lumens".
    if (match.hasMatch()) {
        articleWasAtEnd = false;
        article = match.captured(1);
        name = match.captured(2).trimmed();
        return;
    }
    match = regex(QStringLiteral("^" SPACE "*(.+)" SPACE "*," SPACE "*(") + escaped
                      + QStringLiteral(")" SPACE "*$"),
                  true)
                .match(name);
    if (match.hasMatch()) {
        articleWasAtEnd = true;
        article = match.captured(2);
        name = match.captured(1).trimmed();
        return;
    }
    article = text.trimmed();
}

void IdArtistName::setName(const QString &text)
{
    if (text == name)
        return;
    // A change the key does not see is a respelling of the whole name, so no article is split off.
    if (!article.isEmpty() || alphanumericKey(text) == alphanumericKey(name)) {
        name = text.trimmed();
        return;
    }
    const QString escaped = QRegularExpression::escape(text);
    QRegularExpressionMatch match =
        regex(QStringLiteral("^" SPACE "*(.+)" SPACE "+(") + escaped + QStringLiteral(")" SPACE "*$"), true)
            .match(name);
    // Setting "Stone" on "Anna Stone" keeps "Anna" as the article; the branch below does the same
    // for "Stone, Anna".
    if (match.hasMatch()) {
        articleWasAtEnd = false;
        article = match.captured(1).trimmed();
        name = match.captured(2);
        return;
    }
    match = regex(QStringLiteral("^" SPACE "*(") + escaped
                      + QStringLiteral(")" SPACE "*," SPACE "*(.+)" SPACE "*$"),
                  true)
                .match(name);
    if (match.hasMatch()) {
        articleWasAtEnd = true;
        article = match.captured(2).trimmed();
        name = match.captured(1);
        return;
    }
    name = text.trimmed();
}

QVariant IdArtistName::toVariant() const
{
    // Registered under its own name on first use, so that variants carry it by that name.
    static const int registered = qRegisterMetaType<IdArtistName>("IdArtistName");
    Q_UNUSED(registered);
    return QVariant::fromValue(*this);
}

IdArtistName IdArtistName::fromVariant(const QVariant &value)
{
    // The exact type is compared first because value() would otherwise attempt a conversion from
    // other types.
    return value.metaType() == QMetaType::fromType<IdArtistName>() ? value.value<IdArtistName>()
                                                                   : IdArtistName();
}
