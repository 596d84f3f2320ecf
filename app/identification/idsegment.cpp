/*
 * Treats a run of a string's words as one candidate value and keeps a score for it per field.
 * Construction derives the shared properties from the words, separates version phrases, and parses
 * what remains as an artist name. The scoring methods then change the scores, telling the segment
 * group, if one is set, that its results are out of date.
 */
#include "app/identification/idsegment.h"
#include "app/identification/identificationtextids.h"

#include "app/identification/idgroup.h"
#include "app/identification/idsegmentgroup.h"
#include "app/identification/idstring.h"
#include "app/identification/idstringlist.h"
#include "app/identification/idversionitem.h"
#include "app/identification/idword.h"
#include "libcore/log/logger.h"
#include "libtagging/model/tagitem.h"

const QHash<int, int> &identificationFieldByItemType()
{
    // Sort names share the field of the name they belong to.
    static const QHash<int, int> fields{
        {int(TagItemType::Album), IdField::Album},
        {int(TagItemType::AlbumSortName), IdField::Album},
        {int(TagItemType::Artist), IdField::Artist},
        {int(TagItemType::ArtistSortName), IdField::Artist},
        {int(TagItemType::DiscCount), IdField::DiscCount},
        {int(TagItemType::DiscNumber), IdField::DiscNumber},
        {int(TagItemType::ReleaseDate), IdField::ReleaseDate},
        {int(TagItemType::Title), IdField::Title},
        {int(TagItemType::TrackCount), IdField::TrackCount},
        {int(TagItemType::TrackNumber), IdField::TrackNumber},
    };
    return fields;
}

IdSegment::IdSegment(IdString *string, const QList<IdWord *> &words, QObject *parent)
    : QObject(parent),
      m_string(string),
      m_words(words)
{
    // The words are expected to agree on group, boundary and category. A mismatch is logged and
    // the first value found stands.
    for (const IdWord *word : words) {
        if (word->group) {
            if (!group)
                group = word->group;
            else if (group != word->group)
                Logger::error(SegmentGroupsTextId);
        }
        if (word->boundary != 0) {
            if (boundary == 0)
                boundary = word->boundary;
            else if (boundary != word->boundary)
                Logger::error(SegmentBoundariesTextId);
        }
        // Unlike group and boundary, a zero category on a later word counts as a mismatch once one
        // is set.
        if (category == 0)
            category = word->category;
        else if (category != word->category)
            Logger::error(SegmentCategoriesTextId);
        // The least shared real word sets the size: 12, 9 and 12 give 9.
        if (word->kind() == IdWordKind::Word && (groupSize == 0 || word->groupSize < groupSize))
            groupSize = word->groupSize;
    }
    if (boundary == 0)
        boundary = 1;
    if (groupSize == 0)
        groupSize = 1;
    const int field = identificationFieldForKind(sourceKind());
    m_versionItem = field != 0 ? new IdVersionItem(words, field) : new IdVersionItem(words);
    artistName.parse(m_versionItem->remainderText());
}

IdSegment::~IdSegment()
{
    // The words are not owned here and stay alive.
    delete m_versionItem;
}

QString IdSegment::text() const
{
    QString result;
    for (const IdWord *word : m_words)
        result += word->text();
    return result;
}

int IdSegment::sourceKind() const
{
    const IdStringList *list = m_string ? m_string->stringList() : nullptr;
    return list ? list->kind() : -1;
}

int IdSegment::groupType() const
{
    return group ? group->kind() : 0;
}

bool IdSegment::hasOtherWords() const
{
    return m_versionItem->hasOtherWords();
}

int IdSegment::indexOfString() const
{
    return m_string ? m_string->indexInList() : -1;
}

QList<IdWord *> IdSegment::realWords() const
{
    QList<IdWord *> result;
    for (IdWord *word : m_words) {
        if (word->kind() == IdWordKind::Word)
            result.append(word);
    }
    return result;
}

int &IdSegment::score(int field)
{
    invalidateGroup();
    auto it = m_scores.find(field);
    // A field asked for the first time starts at the base score. The reference points into the
    // hash, so do not hold it across a call for another field, whose insert may move the entries.
    if (it == m_scores.end())
        it = m_scores.insert(field, m_baseScore);
    return it.value();
}

void IdSegment::addToAll(int delta)
{
    invalidateGroup();
    for (int &value : m_scores)
        value += delta;
    // Carries the change to fields without an entry: after adding 5 to a reset segment, a new
    // field starts at 5.
    m_baseScore += delta;
}

void IdSegment::setAll(int value)
{
    invalidateGroup();
    for (int &v : m_scores)
        v = value;
    m_baseScore = value;
}

void IdSegment::reset()
{
    // Must run before the pointer is cleared, or the group would not hear of the change.
    invalidateGroup();
    segmentGroup = nullptr;
    m_scores.clear();
    m_baseScore = 0;
    preferred = false;
}

void IdSegment::markPreferredField(int field)
{
    // Segments from other sources than the base name are left unmarked. A repeated call replaces
    // the field.
    if (sourceKind() != 1)
        return;
    preferred = true;
    preferredField = field;
}

void IdSegment::invalidateGroup()
{
    if (segmentGroup)
        segmentGroup->invalidate();
}
