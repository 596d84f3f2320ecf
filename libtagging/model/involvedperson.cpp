#include "libtagging/model/involvedperson.h"

#include "libcore/text/formatting.h"

InvolvedPerson InvolvedPerson::fromPerformerText(const QString &text)
{
    InvolvedPerson person = parsePerformerText(text);
    person.readText = text;
    return person;
}

QString InvolvedPerson::performerText() const
{
    // A save writes back what it read: blanks at the ends, or around the role, are the file's.
    if (!readText.isEmpty()) {
        const InvolvedPerson read = parsePerformerText(readText);
        if (read.name == name && read.role == role)
            return readText;
    }
    // One pass, so that a "%2" in the name stays as it is.
    const QString withRole = fillPlaceholders(QStringLiteral("%1 (%2)"), {name, role});
    if (!role.isEmpty())
        return withRole;
    const InvolvedPerson alone = parsePerformerText(name);
    return alone.name == name && alone.role.isEmpty() ? name : withRole;
}

InvolvedPerson InvolvedPerson::parsePerformerText(const QString &text)
{
    const QString trimmed = text.trimmed();
    const qsizetype open = trimmed.lastIndexOf(QLatin1Char('('));
    if (open < 0 || !trimmed.endsWith(QLatin1Char(')')))
        return InvolvedPerson(Musician, trimmed, QString());
    const QString inner = trimmed.mid(open + 1, trimmed.size() - open - 2);
    if (inner.contains(QLatin1Char('(')) || inner.contains(QLatin1Char(')')))
        return InvolvedPerson(Musician, trimmed, QString());
    return InvolvedPerson(Musician, trimmed.left(open).trimmed(), inner.trimmed());
}

