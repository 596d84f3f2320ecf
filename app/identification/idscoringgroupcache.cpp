/*
 * Remembers what a walk over a group's files found, keyed by the group pointer and the pass
 * together. A null answer means nothing is stored for that pair yet, so the caller works it out
 * and stores it.
 */
#include "app/identification/idscoringgroupcache.h"

const IdScoringGroupCache::TagCounts *IdScoringGroupCache::tagCounts(const IdGroup *group,
                                                                     bool firstPass) const
{
    const auto it = m_tagCounts.constFind(Key(group, firstPass));
    // The pointer leads into the hash, so a later insert may invalidate it.
    return it != m_tagCounts.cend() ? &it.value() : nullptr;
}

void IdScoringGroupCache::setTagCounts(const IdGroup *group, bool firstPass, const TagCounts &counts)
{
    m_tagCounts.insert(Key(group, firstPass), counts);
}

const IdScoringGroupCache::ArtistVerdict *IdScoringGroupCache::artistVerdict(const IdGroup *group,
                                                                             bool firstPass) const
{
    const auto it = m_artistVerdicts.constFind(Key(group, firstPass));
    return it != m_artistVerdicts.cend() ? &it.value() : nullptr;
}

void IdScoringGroupCache::setArtistVerdict(const IdGroup *group, bool firstPass, const ArtistVerdict &verdict)
{
    m_artistVerdicts.insert(Key(group, firstPass), verdict);
}
