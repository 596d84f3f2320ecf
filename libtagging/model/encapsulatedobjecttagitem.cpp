/*
 * Holds an embedded object as three strings and its bytes; clone() rebuilds the item through the
 * full constructor, and equals() and isEmpty() look at the same four fields, so a field added to
 * the class has to be carried through each of them.
 */
#include "libtagging/model/encapsulatedobjecttagitem.h"

EncapsulatedObjectTagItem::EncapsulatedObjectTagItem(QObject *parent)
    : TagItem(parent)
{
}

EncapsulatedObjectTagItem::EncapsulatedObjectTagItem(const QString &mimeType, const QString &fileName,
                                                     const QString &description, const QByteArray &data,
                                                     QObject *parent)
    : TagItem(parent),
      mimeType(mimeType),
      fileName(fileName),
      description(description),
      data(data)
{
}

TagItem *EncapsulatedObjectTagItem::clone(QObject *parent) const
{
    return new EncapsulatedObjectTagItem(mimeType, fileName, description, data, parent);
}

bool EncapsulatedObjectTagItem::equals(const TagItem *other) const
{
    // The type is compared first because the cast below is unchecked; null or an item of another
    // type is simply unequal.
    if (!other || other->type() != Type)
        return false;
    const auto *o = static_cast<const EncapsulatedObjectTagItem *>(other);
    return o->mimeType == mimeType && o->fileName == fileName && o->description == description
        && o->data == data;
}

bool EncapsulatedObjectTagItem::isEmpty() const
{
    // An object without bytes may still name a file or say what it is: that is kept.
    return data.isEmpty() && mimeType.isEmpty() && fileName.isEmpty() && description.isEmpty();
}

int EncapsulatedObjectTagItem::type() const
{
    return Type;
}
