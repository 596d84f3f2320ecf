/*
 * Holds a date and time that may be partly unknown, and converts it to and from texts and
 * variants. The "[data]" text and the reading of texts share one pattern, storagePattern, so both
 * sides change together. fromVariant tries the exact date types first, then integers, then text,
 * and assigns the value only on success.
 */
#include "libtagging/model/datetimetagitem.h"

#include "libcore/util/variants.h"

#include <QDateTime>

namespace {
const QString &storagePattern()
{
    // Built on the first call and kept, as each "[data]" text and each text read asks for it.
    static const QString pattern = PartialDateTime::storageFormat();
    return pattern;
}

bool isUnknown(const PartialDateTime &d)
{
    return d == PartialDateTime();
}

} // namespace

DateTimeTagItem::DateTimeTagItem(QObject *parent)
    : TagItem(parent)
{
}

DateTimeTagItem::DateTimeTagItem(const PartialDateTime &value, QObject *parent)
    : TagItem(parent),
      value(value)
{
}

bool DateTimeTagItem::equals(const TagItem *other) const
{
    return other && other->type() == type() && static_cast<const DateTimeTagItem *>(other)->value == value;
}

bool DateTimeTagItem::isEmpty() const
{
    return isUnknown(value);
}

bool DateTimeTagItem::isSimilar(const TagItem *other) const
{
    // The test runs one way, from this item's value to the other's, so it matters which of the two
    // items is asked.
    return other && other->type() == type()
        && value.contains(static_cast<const DateTimeTagItem *>(other)->value);
}

bool DateTimeTagItem::isTextual() const
{
    return true;
}

QString DateTimeTagItem::toString(const QString &format) const
{
    if (format.isEmpty())
        return value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"));
    if (format == QLatin1String("[data]"))
        return value.toString(storagePattern());
    return value.toString(format);
}

bool DateTimeTagItem::isPlainValue() const
{
    return true;
}

QVariant DateTimeTagItem::toVariant() const
{
    return QVariant::fromValue(value);
}

bool DateTimeTagItem::fromVariant(const QVariant &v)
{
    const QMetaType type = v.metaType();
    if (type == QMetaType::fromType<PartialDateTime>()) {
        value = v.value<PartialDateTime>();
        return true;
    }
    if (type == QMetaType::fromType<QDateTime>()) {
        value = PartialDateTime(v.toDateTime());
        return true;
    }
    if (type == QMetaType::fromType<QDate>()) {
        value = PartialDateTime(v.toDate());
        return true;
    }
    if (type == QMetaType::fromType<QTime>()) {
        value = PartialDateTime(v.toTime());
        return true;
    }
    // A bare number is a year: 1999 sets the year alone. A negative number is refused, zero is let
    // through.
    if (isIntegerVariant(v)) {
        bool ok = false;
        const int year = v.toInt(&ok);
        if (!ok || year < 0)
            return false;
        value = PartialDateTime(year);
        return true;
    }
    // Only a text that is a date and nothing more: read by the places of its characters,
    // "31/12/2020" would be the day 20 of no year and "1999 and more" the year 1999.
    const PartialDateTime parsed = PartialDateTime::fromWholeText(v.toString(), storagePattern());
    // The parse went into a local, so a text that is no date leaves the held value untouched.
    if (!parsed.isValid())
        return false;
    value = parsed;
    return true;
}

int DateTimeTagItem::dataType() const
{
    return TagItemDataType::DateTime;
}
