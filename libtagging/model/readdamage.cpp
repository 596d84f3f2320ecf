/*
 * A thread-local pointer heads the chain of open scopes, which constructors extend and destructors
 * shorten, so scopes must close in reverse order on their own thread.
 */
#include "libtagging/model/readdamage.h"

#include "libcore/log/logger.h"

namespace {

thread_local ReadDamage::Scope *current = nullptr;

} // namespace

ReadDamage::Scope::Scope()
    : m_outer(current)
{
    current = this;
}

ReadDamage::Scope::~Scope()
{
    current = m_outer;
    // Inner notes land behind those the outer scope already holds, which keeps the order noted.
    if (m_outer)
        m_outer->m_notes += m_notes;
}

void ReadDamage::note(quint32 code, const QVariantList &arguments)
{
    Logger::warning(code, arguments);
    if (current)
        current->m_notes.append(LogMessage(code, LogLevel::Warning, arguments));
}
