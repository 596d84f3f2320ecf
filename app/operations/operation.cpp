/*
 * Supplies the defaults of an undoable change: redo applies it again, both confirmations agree,
 * and nothing is left unreached or referenced unless a subclass says otherwise. A counted
 * description keeps its two text ids, so it can be rebuilt for another count.
 */
#include "app/operations/operation.h"

#include "libcore/text/counttext.h"

Operation::Operation(QObject *parent)
    : QObject(parent)
{
}

void Operation::clearDescription(bool clear)
{
    if (clear && !m_description.isNull())
        m_description = QString();
}

void Operation::setCountedDescription(quint32 oneTextId, quint32 manyTextId, qsizetype count)
{
    m_countOneTextId = oneTextId;
    m_countManyTextId = manyTextId;
    m_description = textForCount(count, oneTextId, manyTextId).arg(QString::number(count));
}

void Operation::recount(qsizetype count)
{
    if (m_countOneTextId)
        setCountedDescription(m_countOneTextId, m_countManyTextId, count);
}

void Operation::describeParts(Operation *part, qsizetype partCount, qsizetype ownCount)
{
    part->setDescription(m_description);
    if (!m_countOneTextId)
        return;
    // The part gets the text ids as well, so it can be split again: five files with three
    // unreached give counts of 3 and 2.
    part->setCountedDescription(m_countOneTextId, m_countManyTextId, partCount);
    recount(ownCount);
}

Operation *Operation::takeUnreached()
{
    return nullptr;
}

bool Operation::isEmpty() const
{
    return false;
}

void Operation::redo()
{
    apply();
}

bool Operation::confirmUndo()
{
    return true;
}

bool Operation::confirmRedo()
{
    return true;
}

QSet<AudioFile *> Operation::referencedAudioFiles() const
{
    return {};
}
