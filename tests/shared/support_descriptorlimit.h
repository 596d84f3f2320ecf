#pragma once

#include <sys/resource.h>

#include "libcore/platform/platformservices.h"

// While it lives, the process may open only `spare` descriptors more than it holds as it is
// made (as under a user's `ulimit -n`); the limit it had comes back as it goes. Two leave no
// room for a worker thread's own beside what the rest of the process keeps.
class DescriptorLimit
{
public:
    explicit DescriptorLimit(int spare = 2)
    {
        m_set = ::getrlimit(RLIMIT_NOFILE, &m_original) == 0;
        rlimit lowered = m_original;
        lowered.rlim_cur = rlim_t(openDescriptorCount() + spare);
        m_set = m_set && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit()
    {
        if (m_set)
            ::setrlimit(RLIMIT_NOFILE, &m_original);
    }
    DescriptorLimit(const DescriptorLimit &) = delete;
    DescriptorLimit &operator=(const DescriptorLimit &) = delete;

    // Whether the limit was lowered.
    bool isSet() const { return m_set; }

private:
    rlimit m_original{};
    bool m_set = false;
};
