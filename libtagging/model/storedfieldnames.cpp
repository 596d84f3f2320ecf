/*
 * Remembers, per item type, field names and values in the order add() received them, so that
 * values can go back under the names they came from. namesFor() matches values to fields by exact
 * text, so a value has to carry its stored form, which withReadForms() can give it. valuesByName()
 * turns the matches into one group per name. The static helpers work on the lists passed in and
 * leave the stored fields alone.
 */
#include "libtagging/model/storedfieldnames.h"

#include "libcore/text/stringutils.h"

#include <QSet>

#include <algorithm>
#include <numeric>

void StoredFieldNames::add(int itemType, const QString &name, const QString &value)
{
    m_fields[itemType].append({name, value});
}

QStringList StoredFieldNames::values(int itemType) const
{
    QStringList result;
    for (const Field &field : m_fields.value(itemType))
        result.append(field.value);
    return result;
}

QStringList
StoredFieldNames::withReadForms(int itemType, const QStringList &values,
                                const std::function<bool(qsizetype, const QString &)> &reads) const
{
    const auto it = m_fields.constFind(itemType);
    if (it == m_fields.constEnd())
        return values;
    const QList<Field> &fields = *it;
    QList<bool> used(fields.size(), false);
    QList<bool> asStored(values.size(), false);
    // Exact matches are settled for all values first, so that the looser test below cannot take a
    // field that another value equals exactly. Each value claims one field at most, and each field
    // serves one value.
    for (qsizetype v = 0; v < values.size(); ++v) {
        for (qsizetype f = 0; f < fields.size() && !asStored[v]; ++f) {
            if (!used[f] && fields[f].value == values[v])
                used[f] = asStored[v] = true;
        }
    }
    QStringList result = values;
    for (qsizetype v = 0; v < values.size(); ++v) {
        for (qsizetype f = 0; f < fields.size() && !asStored[v]; ++f) {
            // The callback gets the value's index and a stored text and decides whether that text
            // stands for the value; if so, the stored spelling replaces the value.
            if (!used[f] && reads(v, fields[f].value)) {
                result[v] = fields[f].value;
                used[f] = asStored[v] = true;
            }
        }
    }
    return result;
}

QString StoredFieldNames::storedName(int itemType, const QString &key) const
{
    for (const Field &field : m_fields.value(itemType)) {
        // Only the stored name is converted, so the key must already be in the form
        // alphanumericKey() gives.
        if (alphanumericKey(field.name) == key && !field.value.trimmed().isEmpty())
            return field.name;
    }
    return QString();
}

QList<QStringList> StoredFieldNames::namesFor(int itemType, const QStringList &values,
                                              const QStringList &ownNames, bool writeEveryName) const
{
    QList<QStringList> result(values.size());
    const auto it = m_fields.constFind(itemType);
    // A value the format writes under several names goes under all of them, as readers know
    // one or the other; names that held other values each keep their own.
    const bool agreeing = it == m_fields.constEnd()
        || std::all_of(it->cbegin(), it->cend(), [&](const Field &f) { return f.value == it->first().value; });
    if ((writeEveryName && agreeing) || it == m_fields.constEnd() || it->isEmpty()) {
        for (QStringList &names : result)
            names = ownNames;
        return result;
    }
    const QList<Field> &fields = *it;
    QList<bool> kept(fields.size(), false);
    // A value takes every free field that held it: stored under both A and B, it goes back under
    // both. If the same value comes twice, the first takes all these fields and the second is left
    // to the loop below.
    for (qsizetype v = 0; v < values.size(); ++v) {
        for (qsizetype f = 0; f < fields.size(); ++f) {
            if (!kept[f] && fields[f].value == values[v]) {
                kept[f] = true;
                if (!result[v].contains(fields[f].name))
                    result[v].append(fields[f].name);
            }
        }
    }
    // Values without a match take the names of fields still free, in order, and the first field's
    // name once none is free. Fields A=x, B=y with values x, z, w give A for x, B for z and A
    // again for w.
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
    QList<std::pair<QString, QStringList>> groups;
    const auto it = m_fields.constFind(itemType);
    if (values.isEmpty())
        return groups;
    if (it == m_fields.constEnd() || it->isEmpty()) {
        // Every value under every own name (namesFor), without a list of names per value.
        for (qsizetype n = 0; n < ownNames.size(); ++n) {
            const QString &name = ownNames.at(n);
            // A repeated own name is handled once, at its first place, and each value is then
            // repeated in a row: names A, A with values x, y give one group A holding x, x, y, y,
            // just as the general path would.
            if (ownNames.indexOf(name) != n)
                continue;
            const qsizetype times = ownNames.count(name);
            QStringList named;
            if (times == 1) {
                named = values;
            } else {
                named.reserve(values.size() * times);
                for (const QString &value : values)
                    named.append(QStringList(times, value));
            }
            groups.append({name, named});
        }
        return groups;
    }
    const QList<QStringList> names = namesFor(itemType, values, ownNames, writeEveryName);
    qsizetype most = 0;
    for (const QStringList &valueNames : names)
        most += valueNames.size();
    groups.reserve(most);
    for (qsizetype v = 0; v < values.size(); ++v) {
        for (const QString &name : names[v]) {
            auto group =
                std::find_if(groups.begin(), groups.end(), [&name](const auto &g) { return g.first == name; });
            // Groups stand in the order their names are first used, and the values within a group
            // keep their own order.
            if (group == groups.end()) {
                groups.append({name, QStringList()});
                group = groups.end() - 1;
            }
            group->second.append(values[v]);
        }
    }
    return groups;
}

// Puts the blank fields of the replaced list back among the written ones. Replaced A=x, A="", A=y
// with written A=x, A=y gives x, "", y again; had y become z, A would get no blanks back.
QList<std::pair<QString, QString>> StoredFieldNames::withBlankValues(const QList<std::pair<QString, QString>> &written,
                                                                    const QList<std::pair<QString, QString>> &replaced,
                                                                    Qt::CaseSensitivity names)
{
    const auto key = [names](const QString &name) { return names == Qt::CaseSensitive ? name : name.toCaseFolded(); };
    const auto blank = [](const QString &value) { return value.trimmed().isEmpty(); };
    // The replaced fields of each name that held a blank value, in their order.
    QHash<QString, QList<std::pair<QString, QString>>> held;
    for (const auto &[name, value] : replaced) {
        if (blank(value))
            held.insert(key(name), {});
    }
    if (held.isEmpty())
        return written;
    // A second pass is needed because a name's fields may stand before its first blank one, and
    // those belong in the list too.
    for (const auto &field : replaced) {
        const auto it = held.find(key(field.first));
        if (it != held.end())
            it->append(field);
    }
    // Only names whose other values are written as they stood.
    for (auto it = held.begin(); it != held.end();) {
        QStringList kept;
        for (const auto &field : std::as_const(*it)) {
            if (!blank(field.second))
                kept.append(field.second);
        }
        QStringList now;
        for (const auto &[name, value] : written) {
            if (key(name) == it.key())
                now.append(value);
        }
        // The lists must agree in order and number, so a blank value already among the written
        // ones also rules the name out.
        if (now == kept)
            ++it;
        else
            it = held.erase(it);
    }
    if (held.isEmpty())
        return written;

    QList<std::pair<QString, QString>> result;
    QHash<QString, qsizetype> next; // the position in the held values of each name
    // The blank values of the name from its position on, up to its next value that is not blank.
    const auto blanksFrom = [&](const QString &k) {
        const QList<std::pair<QString, QString>> &fields = held[k];
        qsizetype &at = next[k];
        for (; at < fields.size() && blank(fields[at].second); ++at)
            result.append(fields[at]);
    };
    for (const auto &field : written) {
        const QString k = key(field.first);
        if (held.contains(k)) {
            // This call matters for blanks ahead of the name's first value; later ones are placed
            // by the call that follows each value.
            blanksFrom(k);
            // Steps over the held field that equals the one being written; the comparison above
            // ensures that they run in parallel.
            ++next[k];
            result.append(field);
            blanksFrom(k);
        } else {
            result.append(field);
        }
    }
    // Names that hold blank values alone, in the order they stood.
    QSet<QString> done;
    for (const auto &[name, value] : replaced) {
        const QString k = key(name);
        // Position 0 means that no written field had this name, so its blanks have not been placed
        // yet.
        if (held.contains(k) && !done.contains(k) && next.value(k) == 0) {
            done.insert(k);
            blanksFrom(k);
        }
    }
    return result;
}

// Hands each group's places out again in ascending order, without moving a place to another group.
// Places 3, 1, 2 with groups 7, 7, 8 become 1, 3, 2. Entries beyond the shorter list are left
// alone.
void StoredFieldNames::keepOrderWithinGroups(QList<double> &places, const QList<int> &groups)
{
    // The values by group, each group's in their order, then each group's places sorted.
    const qsizetype count = qMin(groups.size(), places.size());
    QList<qsizetype> order(count);
    std::iota(order.begin(), order.end(), 0);
    // The sort has to be stable: within a group the indexes stay ascending, so the smallest place
    // goes to the earliest value.
    std::stable_sort(order.begin(), order.end(), [&groups](qsizetype a, qsizetype b) { return groups[a] < groups[b]; });
    QList<double> sorted;
    for (qsizetype start = 0; start < count;) {
        qsizetype end = start + 1;
        while (end < count && groups[order[end]] == groups[order[start]])
            ++end;
        if (end - start > 1) {
            sorted.clear();
            for (qsizetype n = start; n < end; ++n)
                sorted.append(places.at(order[n]));
            std::sort(sorted.begin(), sorted.end());
            for (qsizetype n = start; n < end; ++n)
                places[order[n]] = sorted.at(n - start);
        }
        start = end;
    }
}

// Lowers ASCII names in a single pass. The first character from 0x80 up drops the partly filled
// buffer and folds the whole name through toCaseFolded() instead.
QString StoredFieldNames::foldedName(QStringView name)
{
    QString folded(name.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(folded.data());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return name.toString().toCaseFolded();
        *out++ = u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
    }
    return folded;
}

// Latin-1 maps each byte to the character of the same number, so no byte is lost and
// textsAsBytes() can restore the data.
QList<std::pair<QString, QString>>
StoredFieldNames::bytesAsTexts(const QList<std::pair<QString, QByteArray>> &data)
{
    QList<std::pair<QString, QString>> texts;
    texts.reserve(data.size());
    for (const auto &[name, bytes] : data)
        texts.append({name, QString::fromLatin1(bytes)});
    return texts;
}

// Reverses bytesAsTexts(); characters above U+00FF have no Latin-1 byte, so texts from elsewhere
// must stay within that range.
QList<std::pair<QString, QByteArray>>
StoredFieldNames::textsAsBytes(const QList<std::pair<QString, QString>> &texts)
{
    QList<std::pair<QString, QByteArray>> data;
    data.reserve(texts.size());
    for (const auto &[name, text] : texts)
        data.append({name, text.toLatin1()});
    return data;
}
