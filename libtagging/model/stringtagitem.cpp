#include "libtagging/model/stringtagitem.h"

#include "libcore/text/stringutils.h"
#include "libcore/text/textmatching.h"
#include "libcore/text/wordsplitting.h"

#include <algorithm>

namespace {

// Byte lengths at which size-limited formats cut a value: 30 for the texts of ID3v1, 28 for
// its comment beside a track number; some writers cut one or more bytes earlier.
constexpr qsizetype ShortestCut = 27;
constexpr qsizetype LongestCut = 30;

// The code point at i, which moves past it; a lone surrogate stands for itself.
char32_t nextCodePoint(QStringView text, qsizetype &i)
{
    const QChar c = text.at(i++);
    if (c.isHighSurrogate() && i < text.size() && text.at(i).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(i++));
    return c.unicode();
}

qsizetype utf8Length(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Whether copy is what a format of single bytes (each character it cannot hold written as
// one "?") or one of UTF-8 (utf8) makes of full: the same characters, cut at a field length
// with the blanks before the cut dropped, or whole with blanks at the end dropped. The blanks
// at the start count in the field's length, and its reader may have dropped them (ID3v1's
// values are read trimmed).
bool isCopyIn(QStringView copy, QStringView full, bool utf8)
{
    qsizetype c = 0;
    qsizetype f = 0;
    qsizetype bytes = 0;
    if (copy.isEmpty() || !copy.front().isSpace()) {
        while (f < full.size() && full.at(f).isSpace()) {
            bytes += utf8 ? utf8Length(full.at(f).unicode()) : 1;
            ++f;
        }
    }
    while (c < copy.size()) {
        if (f >= full.size())
            return false;
        const char32_t kept = nextCodePoint(copy, c);
        const char32_t original = nextCodePoint(full, f);
        if (kept == original)
            bytes += utf8 ? utf8Length(original) : 1;
        else if (!utf8 && kept == u'?' && original >= 0x80)
            ++bytes;
        else
            return false;
    }
    qsizetype blanks = 0;
    while (f < full.size()) {
        const char32_t original = nextCodePoint(full, f);
        if (QChar::isSpace(original)) {
            ++blanks;
            continue;
        }
        // The cut lies somewhere from the copy's end to just before this character's end.
        const qsizetype latestCut = bytes + blanks + (utf8 ? utf8Length(original) : 1) - 1;
        return bytes <= LongestCut && latestCut >= ShortestCut;
    }
    return true;
}

} // namespace

StringTagItem::StringTagItem(QObject *parent)
    : TagItem(parent)
{
}

StringTagItem::StringTagItem(const QString &value, QObject *parent)
    : TagItem(parent),
      value(value)
{
}

bool StringTagItem::equals(const TagItem *other) const
{
    return other && other->type() == type() && static_cast<const StringTagItem *>(other)->value == value
        && hasSameKey(other);
}

bool StringTagItem::hasSameKey(const TagItem *) const
{
    return true;
}

bool StringTagItem::isEmpty() const
{
    return value.trimmed().isEmpty();
}

bool StringTagItem::isSimilar(const TagItem *other) const
{
    if (!other || other->type() != type() || !hasSameKey(other))
        return false;
    const QString text = other->toString();
    if (text.size() < value.size())
        return false;
    if (equalNumbers(value, text))
        return true;
    // ID3v1 cuts texts to 30 bytes, and some writers one or more characters earlier.
    if (value.size() >= 27 && value.size() <= 30 && text.startsWith(value))
        return true;
    const QString key = alphanumericKey(value);
    const QString otherKey = alphanumericKey(text);
    if (key == otherKey)
        return true;
    if (key.size() > 19 && otherKey.startsWith(key))
        return true;
    // One of the names that another tag joins by "/" or "; " (an ID3v2.3 frame holds one text,
    // older writers join its values so), copied alone: "Paul Simon" beside "Paul Simon/Art
    // Garfunkel". A list that holds it and more is the fuller value.
    if (!key.isEmpty() && (text.contains(u'/') || text.contains(QLatin1String("; ")))) {
        for (const QString &name : text.split(u'/')) {
            for (const QString &part : name.split(QLatin1String("; "))) {
                if (alphanumericKey(part) == key)
                    return true;
            }
        }
    }
    // A copy without the accents that its format could not hold or that older taggers fold, in
    // any case ("Antonin Dvorak", "SIGUR ROS"): the value with the accents is the fuller one,
    // never the other way round. The key drops the marks that decomposing a letter leaves; the
    // accent table folds the letters that have none (o with stroke, sharp s) where it is loaded.
    // Most texts have nothing to fold.
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x80; })) {
        const auto folded = [&](const QString &plain) {
            const QString plainKey = alphanumericKey(plain);
            return plainKey != otherKey && (key == plainKey || (key.size() > 19 && plainKey.startsWith(key)));
        };
        if (folded(text.normalized(QString::NormalizationForm_D)) || folded(removeAccents(text)))
            return true;
    }
    // A copy in a single-byte or size-limited format beside the Unicode value it was made
    // from (ID3v1, RIFF INFO): "?" for what the format could not hold, cut at its length.
    return isCopyIn(value, text, false) || isCopyIn(value, text, true);
}

bool StringTagItem::isTextual() const
{
    return true;
}

QString StringTagItem::toString(const QString &) const
{
    return value;
}

bool StringTagItem::isPlainValue() const
{
    return true;
}

QVariant StringTagItem::toVariant() const
{
    return QVariant(value);
}

bool StringTagItem::fromVariant(const QVariant &v)
{
    if (!v.canConvert<QString>())
        return false;
    value = v.toString();
    return true;
}

int StringTagItem::dataType() const
{
    return TagItemDataType::String;
}
