#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "libcore/io/fileinfo.h"

class QWidget;

// The identity of each path, asked of the system in worker threads under a progress dialog
// with the status text: on a slow share a look per file takes seconds for a collection, and
// the window keeps answering meanwhile. In the order of the paths; nothing when the user
// cancelled. A lookup stuck in a call that never returns is left to end on its own.
std::optional<QList<std::optional<FileIdentity>>> lookUpFileIdentities(const QStringList &paths,
                                                                       const QString &statusText,
                                                                       QWidget *parent);
