/*
 * Holds the words of a track-number sequence with their numbers, and splits disc numbers off into
 * words of their own. A group can release its words and claim them again later, because its
 * entries stay in place meanwhile. That lets the search compare alternative groupings.
 */
#include "app/identification/idtracknumbergroup.h"

#include "app/identification/iddefaultgroup.h"
#include "app/identification/idsection.h"
#include "app/identification/idword.h"

#include <memory>

namespace {
// The category of a word that holds a disc number.
constexpr int DiscNumberCategory = 7;
} // namespace

IdTrackNumberGroupEntry::IdTrackNumberGroupEntry(IdWord *word, int number, QObject *parent)
    : IdGroupEntry(parent),
      word(word),
      number(number)
{
}

IdString *IdTrackNumberGroupEntry::string() const
{
    return word ? word->string() : nullptr;
}

IdTrackNumberGroup::IdTrackNumberGroup(QObject *parent)
    : IdGroup(parent)
{
}

void IdTrackNumberGroup::assignWords(bool assign)
{
    for (const IdTrackNumberGroupEntry *entry : std::as_const(m_entries)) {
        // Overwrites the word's group without looking at the present one, so the order in which
        // groups are assigned and released matters.
        if (entry->word)
            entry->word->group = assign ? this : nullptr;
    }
}

void IdTrackNumberGroup::removeWord(IdWord *word)
{
    if (word->group != this)
        return;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i)->word == word) {
            // The word still points to this group afterwards; the caller has to give it its new
            // one.
            delete m_entries.takeAt(i);
            return;
        }
    }
}

void IdTrackNumberGroup::addEntry(IdTrackNumberGroupEntry *entry)
{
    // The group becomes the parent, so the entry is deleted with it.
    entry->setParent(this);
    m_entries.append(entry);
}

int IdTrackNumberGroup::highestNumber() const
{
    int highest = -1;
    for (const IdTrackNumberGroupEntry *entry : m_entries)
        highest = qMax(highest, entry->number);
    return highest;
}

IdDefaultGroup *IdTrackNumberGroup::discGroup(QObject *parent)
{
    if (disc <= 0)
        return nullptr;
    // Held without a parent until it has an entry, so the early return below deletes it.
    auto group = std::make_unique<IdDefaultGroup>();
    const QString discText = QString::number(disc);
    for (const IdTrackNumberGroupEntry *entry : std::as_const(m_entries)) {
        IdWord *word = entry->word;
        // With disc 2 and number 3, the word "203" becomes "3" and a new word "2" goes in before
        // it. A second call would insert another disc word. Each entry needs a word here, as it is
        // used without a test.
        word->setText(QString::number(entry->number));
        IdSection *section = word->section();
        if (!section)
            continue;
        IdWord *discWord = section->insertWord(word->sectionIndex, discText);
        discWord->category = DiscNumberCategory;
        group->addEntry(new IdDefaultGroupEntry({discWord}));
    }
    if (group->entryCount() == 0)
        return nullptr;
    group->setParent(parent);
    return group.release();
}
