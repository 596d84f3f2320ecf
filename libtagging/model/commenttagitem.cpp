/*
 * Builds, copies and matches comments, which are text items told apart by their description.
 */
#include "libtagging/model/commenttagitem.h"

CommentTagItem::CommentTagItem(QObject *parent)
    : StringTagItem(parent)
{
}

CommentTagItem::CommentTagItem(const QString &value, const QString &description, const LanguageInfo &language,
                               QObject *parent)
    : StringTagItem(value, parent),
      description(description),
      language(language)
{
}

CommentTagItem::CommentTagItem(const QString &value, const QString &description, QObject *parent)
    : CommentTagItem(value, description, LanguageInfo(), parent)
{
}

TagItem *CommentTagItem::clone(QObject *parent) const
{
    auto *copy = new CommentTagItem(value, description, language, parent);
    // The language code is no constructor argument, so the copy would lack it without this line.
    copy->languageCode = languageCode;
    return copy;
}

bool CommentTagItem::hasSameKey(const TagItem *other) const
{
    // A comment without a description (ID3v1's, which holds none) is the copy of any other.
    const QString &theirs = static_cast<const CommentTagItem *>(other)->description;
    // Casts unchecked, so the caller must pass a comment item. Matching does not chain: "a" and
    // "b" each match an empty description but not each other.
    return theirs == description || theirs.isEmpty() || description.isEmpty();
}

int CommentTagItem::type() const
{
    return Type;
}
