/*
 * Holds an ordered list of credits and joins it into one line of text for display. Copying and
 * comparing work on the whole list, so the order of the credits counts.
 */
#include "libtagging/model/involvedpeoplelisttagitem.h"

InvolvedPeopleListTagItem::InvolvedPeopleListTagItem(QObject *parent)
    : TagItem(parent)
{
}

InvolvedPeopleListTagItem::InvolvedPeopleListTagItem(const QList<InvolvedPerson> &people, QObject *parent)
    : TagItem(parent),
      people(people)
{
}

TagItem *InvolvedPeopleListTagItem::clone(QObject *parent) const
{
    // The whole credits are copied, including readText, which performerText needs to give back the
    // text as read.
    return new InvolvedPeopleListTagItem(people, parent);
}

bool InvolvedPeopleListTagItem::equals(const TagItem *other) const
{
    // Credits compare by kind, name and role, so a differing readText alone does not make two
    // items unequal.
    return other && other->type() == Type
        && static_cast<const InvolvedPeopleListTagItem *>(other)->people == people;
}

bool InvolvedPeopleListTagItem::isEmpty() const
{
    return people.isEmpty();
}

bool InvolvedPeopleListTagItem::isTextual() const
{
    return true;
}

QString InvolvedPeopleListTagItem::toString(const QString &) const
{
    QString text;
    for (const InvolvedPerson &person : people) {
        const QString name = person.name.trimmed();
        const QString role = person.role.trimmed();
        if (name.isEmpty())
            continue;
        // Testing the text built so far, not the position, avoids a leading comma when the first
        // credits have no name.
        if (!text.isEmpty())
            text += QLatin1String(", ");
        // A credit without a role is the name alone: a performer named without an instrument
        // is still shown.
        text += role.isEmpty() ? name : role + QLatin1String(": ") + name;
    }
    return text;
}

int InvolvedPeopleListTagItem::type() const
{
    return Type;
}
