/*
 * Stores one number and converts it to text and QVariant and back from QVariant; type() is left to
 * subclasses, and Rating gets its range enforced on input.
 */
#include "libtagging/model/floatingpointtagitem.h"

#include <cmath>

FloatingPointTagItem::FloatingPointTagItem(QObject *parent)
    : TagItem(parent)
{
}

FloatingPointTagItem::FloatingPointTagItem(double value, QObject *parent)
    : TagItem(parent),
      value(value)
{
}

bool FloatingPointTagItem::equals(const TagItem *other) const
{
    // An exact comparison without tolerance; a NaN value is unequal even to itself.
    return other && other->type() == type()
        && static_cast<const FloatingPointTagItem *>(other)->value == value;
}

bool FloatingPointTagItem::isTextual() const
{
    return true;
}

QString FloatingPointTagItem::toString(const QString &format) const
{
    int decimals = 2;
    if (format == QLatin1String("[data]")) {
        decimals = 6;
    } else if (!format.isEmpty()) {
        // Text that is no number reads as 0, so "abc" and "0" both keep two decimals, while "3"
        // gives three.
        const int n = format.toInt();
        if (n != 0)
            decimals = n;
    }
    return QString::number(value, 'f', decimals);
}

bool FloatingPointTagItem::isPlainValue() const
{
    return true;
}

QVariant FloatingPointTagItem::toVariant() const
{
    return QVariant(value);
}

bool FloatingPointTagItem::fromVariant(const QVariant &v)
{
    bool ok = false;
    double number = v.toDouble(&ok);
    // A failed conversion leaves the old value in place.
    if (!ok)
        return false;
    if (type() == TagItemType::Rating) {
        // Written this way round so that NaN falls to 0 as well.
        if (number > 1.0)
            number = 1.0;
        else if (!(number > 0.0))
            number = 0.0;
    }
    value = number;
    return true;
}

int FloatingPointTagItem::dataType() const
{
    return TagItemDataType::FloatingPoint;
}

int FloatingPointTagItem::ratingOnScale(double rating, int steps)
{
    // Below four steps a star can be left without a value: with 3 steps, three stars would give
    // low 3 and high 2.
    if (steps < 4)
        return 0;
    // Outside 0 to 1 (and NaN) as the nearest end of the scale.
    const double r = rating > 1.0 ? 1.0 : rating > 0.0 ? rating : 0.0;
    const int stars = int(4 * r);
    // The values that show those stars; the quarters are exact in binary.
    const int low = int(std::ceil(stars * steps / 4.0));
    const int high = stars >= 4 ? steps : int(std::ceil((stars + 1) * steps / 4.0)) - 1;
    // Rounding alone could gain a star. For 0.74 on 5 steps, stars is 2 and low and high are both
    // 3; 3.7 rounds to 4, which would show three stars, and is held at 3.
    return qBound(low, int(std::lround(r * steps)), high);
}
