#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// The names under which the tag a save replaces held its values, by the item type each was
// read into: a format that reads a field under several names ("DESCRIPTION" and "COMMENT")
// writes each value again under the name it came from.
class StoredFieldNames
{
public:
    void add(int itemType, const QString &name, const QString &value);
    bool isEmpty() const { return m_fields.isEmpty(); }
    // The stored values of the type, in order.
    QStringList values(int itemType) const;
    bool hasType(int itemType) const { return m_fields.contains(itemType); }
    // The first name of the type's fields whose alphanumeric key is the given one and that held
    // a value, spelt as the replaced tag held it; empty when it held none.
    QString storedName(int itemType, const QString &key) const;

    // The names each value of the type is written under, in the order of values. A value
    // goes under every stored name that held that same text; another value under a name of
    // the type that no value kept, else under the first name of the type. A type the tag held
    // no field of, and one the format writes under several names at once (writeEveryName) whose
    // stored names held one value, writes every value under the format's own names.
    QList<QStringList> namesFor(int itemType, const QStringList &values, const QStringList &ownNames,
                                bool writeEveryName) const;

    // The values with each one that no stored value of the type holds as it is replaced by a
    // stored value that reads as the same item (reads(index of the value, stored text)), each
    // stored value taken once: an unchanged value keeps the text it was read in
    // ("2024-01-15T10:30:00Z" for a date the format writes "2024-01-15T10:30:00").
    QStringList withReadForms(int itemType, const QStringList &values,
                              const std::function<bool(qsizetype, const QString &)> &reads) const;

    // The values of namesFor grouped under each name, names in the order they first come.
    QList<std::pair<QString, QStringList>> valuesByName(int itemType, const QStringList &values,
                                                        const QStringList &ownNames, bool writeEveryName) const;

    // The fields a write makes (name and value, in order) with the blank values of the fields
    // it replaces put back, which the reading skipped: those of a name go back where its other
    // values are written as they stood, in their places among them; a name that held blank values
    // alone keeps them. A name whose values the write changes, or no longer writes, loses them.
    static QList<std::pair<QString, QString>> withBlankValues(const QList<std::pair<QString, QString>> &written,
                                                              const QList<std::pair<QString, QString>> &replaced,
                                                              Qt::CaseSensitivity names);

    // The places a write gives its values (places[i] for value i, where the stored fields put
    // it) handed out again within each group of values (groups[i]: values made from one item
    // type under one name), in ascending order and in the values' order: the values keep the
    // places the stored fields give them among the others, and their own order as the tag
    // holds them (a name's new first value stays first, before one kept from the file).
    static void keepOrderWithinGroups(QList<double> &places, const QList<int> &groups);

    // The name case-folded (QString::toCaseFolded), plain ASCII without Unicode's tables.
    static QString foldedName(QStringView name);

    // Stored bytes (name and data) as the texts a save hands on (TaggingSettings::replacedTexts),
    // byte for byte in Latin-1; and back.
    // Writers hand on no value above maximumHandedOnSize bytes but where its blank neighbours need
    // it: the undo history may keep several such lists for each file, and an undo gives such a
    // value back in the form the write makes.
    static constexpr qsizetype maximumHandedOnSize = 0x10000;
    static QList<std::pair<QString, QString>> bytesAsTexts(const QList<std::pair<QString, QByteArray>> &data);
    static QList<std::pair<QString, QByteArray>> textsAsBytes(const QList<std::pair<QString, QString>> &texts);

private:
    struct Field {
        QString name;
        QString value;
    };
    QHash<int, QList<Field>> m_fields;
};
