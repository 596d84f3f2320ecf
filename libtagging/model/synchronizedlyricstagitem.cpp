/*
 * Holds timed text lines as one tag value: the constructors fill the text fields, clone carries
 * everything over, and equality and emptiness each look at chosen fields only. The time unit and
 * the language code are set after construction, since no constructor takes them.
 */
#include "libtagging/model/synchronizedlyricstagitem.h"

SynchronizedLyricsTagItem::SynchronizedLyricsTagItem(QObject *parent)
    : TagItem(parent)
{
}

SynchronizedLyricsTagItem::SynchronizedLyricsTagItem(const LanguageInfo &language, const QString &description,
                                                     int contentType,
                                                     const QList<SynchronizedLyricsLine> &lines,
                                                     QObject *parent)
    : TagItem(parent),
      language(language),
      description(description),
      contentType(contentType),
      lines(lines)
{
}

SynchronizedLyricsTagItem::SynchronizedLyricsTagItem(const QString &description, int contentType,
                                                     const QList<SynchronizedLyricsLine> &lines,
                                                     QObject *parent)
    : SynchronizedLyricsTagItem(LanguageInfo(), description, contentType, lines, parent)
{
}

TagItem *SynchronizedLyricsTagItem::clone(QObject *parent) const
{
    auto *copy = new SynchronizedLyricsTagItem(language, description, contentType, lines, parent);
    // Without these two assignments a copy would fall back to milliseconds and an empty language
    // code.
    copy->timestampFormat = timestampFormat;
    copy->languageCode = languageCode;
    return copy;
}

bool SynchronizedLyricsTagItem::equals(const TagItem *other) const
{
    if (!other || other->type() != Type)
        return false;
    const auto *o = static_cast<const SynchronizedLyricsTagItem *>(other);
    return o->description == description && o->contentType == contentType
        && o->timestampFormat == timestampFormat && o->lines == lines;
}

bool SynchronizedLyricsTagItem::isEmpty() const
{
    // A description or language alone leaves the item empty, while a single line with blank text
    // does not.
    return lines.isEmpty();
}

bool SynchronizedLyricsTagItem::isTextual() const
{
    return true;
}

QString SynchronizedLyricsTagItem::toString(const QString &) const
{
    QString text;
    for (const SynchronizedLyricsLine &line : lines) {
        text += line.text;
        text += QLatin1Char('\n');
    }
    // Trimming drops the last newline and blank lines at both ends, but keeps those between: the
    // texts "", "a", "", "b" give "a", a blank line, "b".
    return text.trimmed();
}

int SynchronizedLyricsTagItem::type() const
{
    return Type;
}
