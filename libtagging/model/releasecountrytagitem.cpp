/*
 * Ties a country record to the inherited string value: the record constructor and fromVariant()
 * set both together. Code that changes one must change the other, as clone() passes on the record
 * alone.
 */
#include "libtagging/model/releasecountrytagitem.h"

#include "libcore/locale/localetables.h"

ReleaseCountryTagItem::ReleaseCountryTagItem(QObject *parent)
    : StringTagItem(parent)
{
}

ReleaseCountryTagItem::ReleaseCountryTagItem(const CountryInfo &country, QObject *parent)
    : StringTagItem(country.iso3166_1_A2, parent),
      country(country)
{
}

TagItem *ReleaseCountryTagItem::clone(QObject *parent) const
{
    return new ReleaseCountryTagItem(country, parent);
}

bool ReleaseCountryTagItem::equals(const TagItem *other) const
{
    // The cast is reached only once the base comparison has passed, so the order of the two
    // matters.
    return StringTagItem::equals(other)
        && static_cast<const ReleaseCountryTagItem *>(other)->country.iso3166_1_A2 == country.iso3166_1_A2;
}

QString ReleaseCountryTagItem::toString(const QString &format) const
{
    if (format.isEmpty())
        return country.name;
    if (format == QLatin1String("ISO_3166_1_A2"))
        return country.iso3166_1_A2;
    if (format == QLatin1String("ISO_3166_1_A3"))
        return country.iso3166_1_A3;
    return QString();
}

int ReleaseCountryTagItem::type() const
{
    return Type;
}

bool ReleaseCountryTagItem::fromVariant(const QVariant &v)
{
    if (!v.canConvert<QString>())
        return false;
    const QString text = v.toString().trimmed();
    // Trimming came first, so a text of blanks clears the item and succeeds instead of being
    // looked up.
    if (text.isEmpty()) {
        country = CountryInfo();
        value.clear();
        return true;
    }
    const CountryInfo found = countryByCode(text);
    // A record without an alpha-2 code means no match; returning before the assignments leaves
    // country and value as they were.
    if (found.iso3166_1_A2.isEmpty())
        return false;
    country = found;
    value = found.iso3166_1_A2;
    return true;
}
