/*
 * Holds a yes/no value and turns it into text and back. fromVariant changes the value only when it
 * accepts the input, so a refused one leaves the item as it was.
 */
#include "libtagging/model/booleantagitem.h"

#include "libcore/text/formatting.h"
#include "libcore/text/texttable.h"

BooleanTagItem::BooleanTagItem(QObject *parent)
    : TagItem(parent)
{
}

BooleanTagItem::BooleanTagItem(bool value, QObject *parent)
    : TagItem(parent),
      value(value)
{
}

bool BooleanTagItem::equals(const TagItem *other) const
{
    // The type is compared before the cast, which would be invalid on another kind of item.
    return other && other->type() == type() && static_cast<const BooleanTagItem *>(other)->value == value;
}

bool BooleanTagItem::isTextual() const
{
    return true;
}

QString BooleanTagItem::toString(const QString &format) const
{
    // These two digits do not depend on the language, and fromVariant reads both back.
    if (format == QLatin1String("[data]"))
        return value ? QStringLiteral("1") : QStringLiteral("0");
    return upperCaseFirst(textForId(value ? BooleanYesTextId : BooleanNoTextId));
}

bool BooleanTagItem::isPlainValue() const
{
    return true;
}

QVariant BooleanTagItem::toVariant() const
{
    return QVariant(value);
}

bool BooleanTagItem::fromVariant(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool) {
        value = v.toBool();
        return true;
    }
    // Numbers are refused too: an integer 1 fails here, while the text "1" is accepted below.
    if (v.typeId() != QMetaType::QString)
        return false;
    const QString text = v.toString().trimmed().toLower();
    if (text == u"true" || text == u"yes" || text == u"on" || text == u"1") {
        value = true;
        return true;
    }
    if (text == u"false" || text == u"no" || text == u"off" || text == u"0") {
        value = false;
        return true;
    }
    return false;
}

int BooleanTagItem::dataType() const
{
    return TagItemDataType::Boolean;
}
