/*
 * Adds two ASF record numbers to a named text; they travel with copies, while the key comparison
 * stays the base's.
 */
#include "libtagging/model/unknownasfstringtagitem.h"

UnknownAsfStringTagItem::UnknownAsfStringTagItem(QObject *parent)
    : UnknownStringTagItem(parent)
{
}

UnknownAsfStringTagItem::UnknownAsfStringTagItem(const QString &name, const QString &value, int number1,
                                                 int number2, QObject *parent)
    : UnknownStringTagItem(name, value, parent),
      number1(number1),
      number2(number2)
{
}

TagItem *UnknownAsfStringTagItem::clone(QObject *parent) const
{
    // The copy goes through the constructor, so a new field has to be passed here as well.
    return new UnknownAsfStringTagItem(name, value, number1, number2, parent);
}

int UnknownAsfStringTagItem::type() const
{
    return Type;
}
