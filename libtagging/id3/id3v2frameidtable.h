#pragma once

#include <QList>
#include <QString>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

// A frame id of three or four characters as one number: its bytes big-endian, a three-
// character id in the top three. Ids are compared and looked up by it, without hashing
// their text. 0 for anything else (no id has a zero byte).
constexpr quint32 frameKey(std::string_view id)
{
    if (id.size() != 3 && id.size() != 4)
        return 0;
    quint32 key = 0;
    for (size_t i = 0; i < 4; ++i)
        key = key << 8 | (i < id.size() ? quint8(id[i]) : 0u);
    return key;
}
inline quint32 frameKey(QStringView id)
{
    if (id.size() != 3 && id.size() != 4)
        return 0;
    char bytes[4];
    for (qsizetype i = 0; i < id.size(); ++i) {
        const char16_t c = id[i].unicode();
        if (c == 0 || c > 0x7F)
            return 0;
        bytes[i] = char(c);
    }
    return frameKey(std::string_view(bytes, size_t(id.size())));
}

// Values by frame key in a table sorted once it is built.
template<typename T>
class FrameKeyMap
{
public:
    // The first value given for a key stays.
    void insert(quint32 key, const T &value)
    {
        if (key != 0)
            m_entries.emplace_back(key, value);
    }
    void finish()
    {
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        m_entries.erase(std::unique(m_entries.begin(), m_entries.end(),
                                    [](const auto &a, const auto &b) { return a.first == b.first; }),
                        m_entries.end());
    }
    const T *find(quint32 key) const
    {
        const auto it = std::lower_bound(m_entries.cbegin(), m_entries.cend(), key,
                                         [](const auto &entry, quint32 k) { return entry.first < k; });
        return it != m_entries.cend() && it->first == key ? &it->second : nullptr;
    }

private:
    std::vector<std::pair<quint32, T>> m_entries;
};

// One frame under its id in each version; an empty id: the version has no such frame.
struct Id3v2FrameIdRow {
    QString id22;
    QString id23;
    QString id24;
};

// The correspondence of frame ids between ID3v2.2, 2.3 and 2.4. Reading turns every id
// into its 2.3 spelling so one set of handlers serves all versions; writing turns the
// writer's ids into the spelling of the version written. Built once, read-only afterwards.
class Id3v2FrameIdTable
{
public:
    static const QList<Id3v2FrameIdRow> &rows();
    // The id as spelt in version 2.<version>; empty when that version cannot hold the frame.
    // An id outside the table is kept when it is already valid for the version.
    static QString convert(const QString &id, int version);
    // Three (version 2) or four (versions 3, 4) characters of A-Z, 0-9 and blank.
    static bool isValidFrameId(const QString &id, int version);
};
