/*
 * Holds the matches of a search as an owned, ordered list with a cursor on one of them, and
 * gathers their cells into a selection on demand. Adding or dropping entries only marks that
 * selection dirty; cells() rebuilds it when next asked. Re-sorting leaves it valid, since the
 * order changes but the cells do not.
 */
#include "app/search/searchresult.h"

#include <algorithm>

#include "app/search/searchscope.h"

SearchResultEntry::SearchResultEntry(AudioFile *file, const ModelDataType &dataType, const QString &text,
                                     const QList<SearchMatch> &matches, QObject *parent, int valueIndex)
    : QObject(parent),
      m_file(file),
      m_dataType(dataType),
      m_valueIndex(valueIndex),
      m_text(text),
      m_matches(matches)
{
}

SearchResult::SearchResult(IAudioFileModel *model, QObject *parent)
    : QObject(parent),
      m_cellsCache(model)
{
}

void SearchResult::addEntry(SearchResultEntry *entry)
{
    if (!entry)
        return;
    // Reparenting hands over ownership, so entries still listed die with this object.
    entry->setParent(this);
    m_entries.append(entry);
    m_cellsDirty = true;
}

void SearchResult::removeEntry(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    delete m_entries.takeAt(index);
    m_cellsDirty = true;
}

void SearchResult::stepForward(bool wrap)
{
    const int last = count() - 1;
    // From no current entry the first step lands on the first entry.
    if (m_currentIndex < 0) {
        m_currentIndex = last >= 0 ? 0 : -1;
        return;
    }
    // setCurrentIndex() checks no range, so a cursor past the end counts as the last entry: with 5
    // entries, 9 becomes 4.
    const int i = qMin(m_currentIndex, last);
    if (i < last)
        m_currentIndex = i + 1;
    else
        m_currentIndex = wrap ? 0 : last;
}

void SearchResult::stepBack(bool wrap)
{
    const int last = count() - 1;
    const int i = qMin(m_currentIndex, last);
    if (i > 0)
        m_currentIndex = i - 1;
    else
        m_currentIndex = wrap ? last : 0;
}

AudioFileSelection SearchResult::cells()
{
    if (m_cellsDirty) {
        m_cellsCache.clear();
        for (const SearchResultEntry *entry : std::as_const(m_entries))
            m_cellsCache.insertCell(entry->file(), entry->dataType());
        m_cellsDirty = false;
    }
    return m_cellsCache;
}

void SearchResult::updateForScope(const SearchScope &scope)
{
    // Remembers the entry, not its index, which the sort may change; an index outside the list
    // gives null and ends as -1.
    SearchResultEntry *current = m_entries.value(m_currentIndex);
    if (!m_entries.isEmpty()) {
        QList<QPair<int, SearchResultEntry *>> keyed;
        keyed.reserve(m_entries.size());
        for (SearchResultEntry *entry : std::as_const(m_entries))
            keyed.append({scope.indexOf(entry), entry});
        // Matching values of one cell share a key, so the sort must be stable to keep their order.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (qsizetype i = 0; i < keyed.size(); ++i)
            m_entries[i] = keyed.at(i).second;
    }
    m_currentIndex = current ? int(m_entries.indexOf(current)) : -1;
}

void SearchResult::removeAudioFiles(const QSet<AudioFile *> &files)
{
    const qsizetype before = m_entries.size();
    // With A, B, C, D and C current at 2, dropping A and C counts 1 here, and 2 - 1 lands on D.
    // Dropping all entries ends at -1.
    int removedBeforeCurrent = 0;
    qsizetype kept = 0;
    // Kept entries slide down in place; the write index never passes i, so no unread entry is
    // overwritten.
    for (qsizetype i = 0; i < before; ++i) {
        SearchResultEntry *entry = m_entries.at(i);
        if (files.contains(entry->file())) {
            delete entry;
            if (i < m_currentIndex)
                ++removedBeforeCurrent;
        } else {
            m_entries[kept++] = entry;
        }
    }
    m_entries.resize(kept);
    if (m_entries.size() == before)
        return;
    m_cellsDirty = true;
    // The current entry stays current; when it was dropped, the one that took its place is.
    if (m_currentIndex >= 0)
        m_currentIndex = qMin(m_currentIndex - removedBeforeCurrent, int(m_entries.size()) - 1);
}
