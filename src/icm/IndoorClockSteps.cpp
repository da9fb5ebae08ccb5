#include "icm/IndoorClockSteps.h"

#include "indoorclock/IndoorClockTool.h"

namespace {
const char* const kNotAvailable = "IndoorClock tool not available.";
} // namespace

IndoorClockSteps::IndoorClockSteps(IndoorClockTool* tool) : m_tool(tool) {}

// The campaigns that collect reference data need the tool's reference
// receiver; without it they do not start.
std::string IndoorClockSteps::unavailable() const
{
    if (!m_tool)
        return kNotAvailable;
    if (!m_tool->view(AidingSide::Reference).connected)
        return "Not connected to Reference (Tools > ZELK Aiding...).";
    return {};
}

template <typename Operation>
bool IndoorClockSteps::startedBy(Operation op)
{
    m_inCall = true;
    m_refused = false;
    op([this](bool ok) {
        if (m_inCall && !ok)
            m_refused = true;
    });
    m_inCall = false;
    return !m_refused;
}

bool IndoorClockSteps::CollectReferenceData(std::string& why)
{
    if (!m_tool) {
        why = kNotAvailable;
        return false;
    }
    if (startedBy([this](IndoorClockTool::Done done) { m_tool->CollectReferenceData(std::move(done)); }))
        return true;
    why = "Collect Data did not start (see the IndoorClock Monitor's memo).";
    return false;
}

bool IndoorClockSteps::ColdResetReference(std::string& why)
{
    if (!m_tool) {
        why = kNotAvailable;
        return false;
    }
    if (startedBy([this](IndoorClockTool::Done done) { m_tool->ColdResetReference(std::move(done)); }))
        return true;
    why = "Not connected to Reference.";
    return false;
}
