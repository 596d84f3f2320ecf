#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Points XDG_STATE_HOME, where the program keeps its journals and records, at `folder` for as
// long as the scope lives, and back to what it was after.
class StateHomeScope
{
public:
    explicit StateHomeScope(const QString &folder)
        : m_before(qgetenv("XDG_STATE_HOME"))
    {
        qputenv("XDG_STATE_HOME", QFile::encodeName(folder));
    }
    ~StateHomeScope() { qputenv("XDG_STATE_HOME", m_before); }
    StateHomeScope(const StateHomeScope &) = delete;
    StateHomeScope &operator=(const StateHomeScope &) = delete;

private:
    QByteArray m_before;
};
