#include "libtagging/model/storedfieldnames.h"

void StoredFieldNames::add(int itemType, const QString &name, const QString &value)
{
    m_fields[itemType].append({name, value});
}

QList<QStringList> StoredFieldNames::namesFor(int itemType, const QStringList &values,
                                              const QStringList &ownNames, bool writeEveryName) const
{
    QList<QStringList> result(values.size());
    const auto it = m_fields.constFind(itemType);
    if (it == m_fields.constEnd() || it->isEmpty()) {
        for (QStringList &names : result)
            names = ownNames;
        return result;
    }
    const QList<Field> &fields = *it;
    const auto addName = [](QStringList &names, const QString &name) {
        if (!names.contains(name))
            names.append(name);
    };
    QList<bool> kept(fields.size(), false);
    for (qsizetype v = 0; v < values.size(); ++v) {
        for (qsizetype f = 0; f < fields.size(); ++f) {
            if (!kept[f] && fields[f].value == values[v]) {
                kept[f] = true;
                addName(result[v], fields[f].name);
            }
        }
    }
    for (qsizetype v = 0; v < values.size(); ++v) {
        if (!result[v].isEmpty())
            continue;
        for (qsizetype f = 0; f < fields.size(); ++f) {
            if (kept[f])
                continue;
            kept[f] = true;
            addName(result[v], fields[f].name);
            if (!writeEveryName)
                break;
        }
        if (result[v].isEmpty()) {
            if (writeEveryName) {
                for (const Field &field : fields)
                    addName(result[v], field.name);
            } else {
                result[v].append(fields.first().name);
            }
        }
    }
    return result;
}
