#include "libtagging/model/storedfieldnames.h"

#include <algorithm>

void StoredFieldNames::add(int itemType, const QString &name, const QString &value)
{
    m_fields[itemType].append({name, value});
}

QList<QStringList> StoredFieldNames::namesFor(int itemType, const QStringList &values,
                                              const QStringList &ownNames, bool writeEveryName) const
{
    QList<QStringList> result(values.size());
    const auto it = m_fields.constFind(itemType);
    // A value the format writes under several names goes under all of them, as readers know
    // one or the other.
    if (writeEveryName || it == m_fields.constEnd() || it->isEmpty()) {
        for (QStringList &names : result)
            names = ownNames;
        return result;
    }
    const QList<Field> &fields = *it;
    QList<bool> kept(fields.size(), false);
    for (qsizetype v = 0; v < values.size(); ++v) {
        for (qsizetype f = 0; f < fields.size(); ++f) {
            if (!kept[f] && fields[f].value == values[v]) {
                kept[f] = true;
                if (!result[v].contains(fields[f].name))
                    result[v].append(fields[f].name);
            }
        }
    }
    for (qsizetype v = 0; v < values.size(); ++v) {
        if (!result[v].isEmpty())
            continue;
        const qsizetype free = kept.indexOf(false);
        if (free >= 0)
            kept[free] = true;
        result[v].append(fields[free >= 0 ? free : 0].name);
    }
    return result;
}

QList<std::pair<QString, QStringList>> StoredFieldNames::valuesByName(int itemType, const QStringList &values,
                                                                      const QStringList &ownNames,
                                                                      bool writeEveryName) const
{
    const QList<QStringList> names = namesFor(itemType, values, ownNames, writeEveryName);
    QList<std::pair<QString, QStringList>> groups;
    for (qsizetype v = 0; v < values.size(); ++v) {
        for (const QString &name : names[v]) {
            auto group =
                std::find_if(groups.begin(), groups.end(), [&name](const auto &g) { return g.first == name; });
            if (group == groups.end()) {
                groups.append({name, QStringList()});
                group = groups.end() - 1;
            }
            group->second.append(values[v]);
        }
    }
    return groups;
}
