#pragma once

#include <QHash>
#include <QString>

#include "libcore/log/logger.h"

class Exception;

// Why each file of a save was not saved, in the words the window shows: the error that the
// writer of the file logged before its "not saved" message (the one naming the file, else the
// first before it, as the window's summary names the first error before it), or the message
// that refused the file outright (changed on disk, another name made meanwhile, the same file
// under two paths). Listens to every message while it lives.
class SaveReasons : public Logger
{
public:
    SaveReasons();
    ~SaveReasons() override;

    void log(const LogMessage &message) override;
    // The reason for the file (its native path), as toolText says it; empty when it has none.
    QString reason(const QString &nativePath) const;

private:
    // The errors of each thread not yet taken as a file's reason, oldest first: a writer
    // thread saves one file after another.
    QHash<Qt::HANDLE, QList<LogMessage>> m_unclaimed;
    QHash<QString, LogMessage> m_reasons;
};

// A message as the tool says it: the window's words that send the user to its menus (revert a
// file changed on disk) are the tool's own, with the same arguments; any other is its text.
QString toolText(const LogMessage &message);
QString toolText(const Exception &error);
