/*
 * Builds, copies and matches lyrics items made of the inherited text, a description and a
 * language.
 */
#include "libtagging/model/lyricstagitem.h"

LyricsTagItem::LyricsTagItem(QObject *parent)
    : StringTagItem(parent)
{
}

LyricsTagItem::LyricsTagItem(const QString &value, const QString &description, const LanguageInfo &language,
                             QObject *parent)
    : StringTagItem(value, parent),
      description(description),
      language(language)
{
}

LyricsTagItem::LyricsTagItem(const QString &value, const QString &description, QObject *parent)
    : LyricsTagItem(value, description, LanguageInfo(), parent)
{
}

TagItem *LyricsTagItem::clone(QObject *parent) const
{
    auto *copy = new LyricsTagItem(value, description, language, parent);
    // No constructor takes the stored code, so it is copied by hand; without this line a clone
    // would lose it.
    copy->languageCode = languageCode;
    return copy;
}

bool LyricsTagItem::hasSameKey(const TagItem *other) const
{
    // The cast is unchecked, so a caller must pass a non-null item of this type.
    return static_cast<const LyricsTagItem *>(other)->description == description;
}

int LyricsTagItem::type() const
{
    return Type;
}
