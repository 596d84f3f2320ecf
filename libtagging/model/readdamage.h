#pragma once

#include <QList>
#include <QVariantList>

#include "libcore/log/logmessage.h"

// Damage that a reader of tags met and went on past: a length or a count that runs past what
// holds it (a field, an item, a frame, a box, a chunk, the file), so that what stands behind
// it was not read, or was read only in part. Whatever was read stays; a file read with damage
// is named, and no save writes it until it is read again whole (AudioStream). Readers note the
// damage where they recover from it; whoever reads opens a Scope on its thread to learn of it.
// Where a reader recovers every value (a known writer's slip), it notes nothing.
class ReadDamage
{
public:
    // Logs the warning (the stream's display name first among its arguments) and hands it to
    // the innermost scope of this thread; without one, only the warning is logged.
    static void note(quint32 code, const QVariantList &arguments);

    // What the readers of this thread note while it lives. Scopes nest: one that ends hands
    // what it holds to the scope around it, unless it was dropped.
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

        bool damaged() const { return !m_notes.isEmpty(); }
        // In the order noted.
        const QList<LogMessage> &notes() const { return m_notes; }
        // Forgets what was noted: a reader that failed read nothing (another reads the file).
        void drop() { m_notes.clear(); }

    private:
        friend class ReadDamage;
        Scope *m_outer;
        QList<LogMessage> m_notes;
    };
};
