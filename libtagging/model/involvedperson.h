#pragma once

#include <QString>

// One credit: who did what.
struct InvolvedPerson {
    enum Kind : qint8 {
        Involvement = 0, // a role in the production
        Musician = 1     // an instrument or a part performed
    };

    InvolvedPerson() = default;
    InvolvedPerson(qint8 kind, const QString &name, const QString &role)
        : kind(kind),
          name(name),
          role(role)
    {
    }

    // Reads a performer text "name (role)"; a text without a trailing parenthesised role,
    // or with nested parentheses in it, is all name. Always a musician credit.
    static InvolvedPerson fromPerformerText(const QString &text);
    // The text fromPerformerText reads back as this credit: the text it was read from while
    // that still reads as this name and role (its blanks kept), else "name (role)", or the
    // name alone when there is no role and the name does not look like a name with a role.
    QString performerText() const;

    // The credit, whatever text it was read from.
    bool operator==(const InvolvedPerson &other) const
    {
        return kind == other.kind && name == other.name && role == other.role;
    }

    qint8 kind = Involvement;
    QString name;
    QString role;
    // The performer text as the file held it; empty for a credit made otherwise.
    QString readText;

private:
    static InvolvedPerson parsePerformerText(const QString &text);
};
