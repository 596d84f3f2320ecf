/*
 * Keeps one int for the item types derived from it and turns it into text and variants and back.
 * Values from outside come in through fromVariant, which stores a number only once it has
 * converted.
 */
#include "libtagging/model/integertagitem.h"

#include "libcore/util/partialdatetime.h"

IntegerTagItem::IntegerTagItem(QObject *parent)
    : TagItem(parent)
{
}

IntegerTagItem::IntegerTagItem(int value, QObject *parent)
    : TagItem(parent),
      value(value)
{
}

bool IntegerTagItem::equals(const TagItem *other) const
{
    // The type test comes before the cast and keeps equal numbers in items of different types
    // apart.
    return other && other->type() == type() && static_cast<const IntegerTagItem *>(other)->value == value;
}

bool IntegerTagItem::isTextual() const
{
    return true;
}

QString IntegerTagItem::toString(const QString &) const
{
    return QString::number(value);
}

bool IntegerTagItem::isPlainValue() const
{
    return true;
}

QVariant IntegerTagItem::toVariant() const
{
    return QVariant(value);
}

bool IntegerTagItem::fromVariant(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<PartialDateTime>()) {
        value = v.value<PartialDateTime>().year();
        return true;
    }
    // Text such as "12" is taken as 12, while "A1" or -3 returns false and leaves the old value
    // standing.
    bool ok = false;
    const int number = v.toInt(&ok);
    if (!ok || number < 0)
        return false;
    value = number;
    return true;
}

int IntegerTagItem::dataType() const
{
    return TagItemDataType::Integer;
}
