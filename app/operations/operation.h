#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class AudioFile;

// An undoable change: it performs the change, reverts it and performs it again.
class Operation : public QObject
{
    Q_OBJECT
public:
    explicit Operation(QObject *parent = nullptr);

    QString description() const { return m_description; }
    void setDescription(const QString &description) { m_description = description; }
    void clearDescription(bool clear);
    // A description that counts what the operation changes ("move %1 files"), made again
    // with the part's own count for each part when a cancel splits the operation.
    void setCountedDescription(quint32 oneTextId, quint32 manyTextId, qsizetype count);
    // Makes a counted description again for a new count (a run cancelled part-way).
    void recount(qsizetype count);

    virtual void apply() = 0;
    virtual void undo() = 0;
    virtual void redo();
    virtual bool confirmUndo();
    virtual bool confirmRedo();
    // The files that must stay alive while the operation can be undone or redone.
    virtual QSet<AudioFile *> referencedAudioFiles() const;
    // After an undo or redo that was cancelled or failed part-way, or an apply, undo or redo
    // whose work could not be started at all: takes what it did not make out of this operation
    // into a new one of its own (without parent), which can still be undone (or redone, or
    // applied) as before, and leaves here what it did. Null when nothing was left.
    virtual Operation *takeUnreached();
    // Whether nothing is left in it to undo or redo, once its parts were taken out.
    virtual bool isEmpty() const;

protected:
    // Describes the part taken out of this operation and what stays here by their counts,
    // when the description counts.
    void describeParts(Operation *part, qsizetype partCount, qsizetype ownCount);

private:
    QString m_description;
    quint32 m_countOneTextId = 0;
    quint32 m_countManyTextId = 0;
};
