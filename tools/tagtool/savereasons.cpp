/*
 * Links each file that was not saved to the error that explains it, by listening to the log during
 * the save. log() gathers errors per thread until one reports a file as not saved, then stores the
 * best match under that path; reason() looks it up and words it through toolText(). Writer threads
 * may log at the same time, so one mutex guards both maps.
 */
#include "tools/tagtool/savereasons.h"

#include <QThread>

#include <algorithm>

#include "app/model/audiofileloading.h"
#include "app/model/audiofilewriterthread.h"
#include "libcore/io/filereplacement.h"
#include "libcore/log/exception.h"
#include "tools/tagtool/tagtooltextids.h"

namespace {
// The tool's own text for a text of the window that names its menus, else the text's own id.
quint32 toolTextId(quint32 code)
{
    switch (code) {
    case FileChangedOnDiskTextId:
    case FileReplacementChangedTextId:
        return TagToolChangedOnDiskTextId;
    case FileReplacementLinkedTextId:
        return TagToolLinkedTextId;
    default:
        return code;
    }
}
} // namespace

QString toolText(const LogMessage &message)
{
    const quint32 own = toolTextId(message.code);
    return own == message.code ? message.text() : formatMessageText(own, message.arguments);
}

QString toolText(const Exception &error)
{
    return formatMessageText(toolTextId(error.code), error.arguments);
}

SaveReasons::SaveReasons()
{
    setRegistered(true);
}

SaveReasons::~SaveReasons()
{
    setRegistered(false);
}

void SaveReasons::log(const LogMessage &message)
{
    if (message.level != Error)
        return;
    std::lock_guard lock(m_mutex);
    QList<LogMessage> &unclaimed = m_unclaimed[QThread::currentThreadId()];
    const QString path = message.arguments.value(0).toString();
    if (message.code == FileChangedOnDiskTextId || message.code == FileReplacementLinkedTextId
        || message.code == SameFileTwiceTextId) {
        m_reasons.insert(path, message);
        return;
    }
    if (message.code != FileNotSavedTextId) {
        unclaimed.append(message);
        return;
    }
    const auto namesFile = [&path](const LogMessage &error) {
        return std::any_of(error.arguments.cbegin(), error.arguments.cend(),
                           [&path](const QVariant &argument) { return argument.toString() == path; });
    };
    // With an error on a and then one on b unclaimed, and b reported as not saved, the second is
    // taken; if none names b, the oldest is.
    auto reason = std::find_if(unclaimed.begin(), unclaimed.end(), namesFile);
    if (reason == unclaimed.end())
        reason = unclaimed.begin();
    // No error of this thread is waiting, so the "not saved" message itself becomes the reason.
    if (reason == unclaimed.end()) {
        m_reasons.insert(path, message);
        return;
    }
    // Copied before the erase below, which invalidates the iterator.
    m_reasons.insert(path, *reason);
    // What else was logged about the file is no other file's reason.
    unclaimed.erase(reason);
    unclaimed.removeIf(namesFile);
}

QString SaveReasons::reason(const QString &nativePath) const
{
    std::lock_guard lock(m_mutex);
    // The path must match the first argument of the logged message character for character.
    const auto found = m_reasons.constFind(nativePath);
    return found == m_reasons.cend() ? QString() : toolText(*found);
}
