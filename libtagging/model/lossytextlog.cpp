/*
 * Keeps a chain of logs per thread: constructing one makes it the thread's current log and
 * destroying it restores the one before, so logs must end in reverse order on the thread that made
 * them. The static note() adds to the current log alone, and logWarnings() later works from the
 * stored entries.
 */
#include "libtagging/model/lossytextlog.h"

#include "libcore/log/logger.h"
#include "libcore/text/textcodec.h"

namespace {

thread_local LossyTextLog *current = nullptr;

} // namespace

LossyTextLog::LossyTextLog()
    : m_outer(current)
{
    current = this;
}

LossyTextLog::~LossyTextLog()
{
    current = m_outer;
}

void LossyTextLog::note(const QString &tagName, const TextCodec *codec, const QStringList &texts)
{
    if (!current || !codec)
        return;
    for (const QString &text : texts) {
        const Entry entry{tagName, codec, text};
        // Entries compare by tag name, codec pointer and text, so a text noted twice for one tag
        // gives one warning.
        if (!codec->canEncode(text) && !current->m_entries.contains(entry))
            current->m_entries.append(entry);
    }
}

void LossyTextLog::clear()
{
    m_entries.clear();
}

void LossyTextLog::logWarnings(const QString &displayName) const
{
    for (const Entry &entry : m_entries) {
        // What a reader finds: the characters the encoding lacks are left out.
        const QString written =
            entry.codec->decode(entry.codec->encode(entry.text, -1, -1, false, false, CodecErrorMode::Skip),
                                -1, false, CodecErrorMode::Skip);
        Logger::warning(TextNotHeldTextId,
                        {displayName, entry.tagName, entry.codec->name(), entry.text, written});
    }
}
