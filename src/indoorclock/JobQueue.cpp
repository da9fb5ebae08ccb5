#include "indoorclock/JobQueue.h"

namespace {
int Next(int i) { return (i + 1) % kJobSlots; }
} // namespace

bool JobQueue::enqueue(uint8_t type, int32_t parameter)
{
    if (m_slots[size_t(m_write)] || m_write == m_read)
        return false;
    for (const std::optional<Job>& j : m_slots)
        if (j && j->type == type && j->parameter == parameter)
            return false;
    m_slots[size_t(m_write)] = Job{type, parameter};
    m_write = Next(m_write);
    return true;
}

bool JobQueue::takeNext()
{
    retries = 0;
    m_slots[size_t(m_read)].reset();
    currentType = kJobNone;
    const int next = Next(m_read);
    if (!m_slots[size_t(next)])
        return false;
    m_read = next;
    currentType = m_slots[size_t(next)]->type;
    currentParameter = m_slots[size_t(next)]->parameter;
    return true;
}

void JobQueue::reset()
{
    for (std::optional<Job>& j : m_slots)
        j.reset();
    m_read = 0;
    m_write = 1;
}

bool JobQueue::empty() const
{
    for (const std::optional<Job>& j : m_slots)
        if (j)
            return false;
    return true;
}
