// ===================================================================
// BIND THE INDOORCLOCK TOOL HERE: CollectReferenceData runs the tool's
// "Collect Data"; unavailable() says whether the tool is there.
// ===================================================================
#include "icm/IndoorClockSteps.h"

#include "zelk/Commands.h"
#include "zelk/ZelkLink.h"

namespace {
const char* const kNotAvailable = "IndoorClock tool not available.";
} // namespace

IndoorClockSteps::IndoorClockSteps(ZelkLink& link) : m_link(link) {}

std::string IndoorClockSteps::unavailable() const { return kNotAvailable; }

bool IndoorClockSteps::CollectReferenceData(std::string& why)
{
    why = kNotAvailable;
    return false;
}

bool IndoorClockSteps::ColdResetReference(std::string& why)
{
    PortSession& s = m_link.session();
    // The tool's own reference channel: one that shares the main port is
    // the unit under test, not a reference.
    if (s.aliased(ChannelRole::Reference)) {
        why = "the reference receiver is on the main port";
        return false;
    }
    PortChannel& ch = s.channel(ChannelRole::Reference);
    if (!ch.open) {
        why = "Not connected to Reference.";
        return false;
    }
    const uint8_t reset[2] = {0x1E, kResetCold};
    if (m_link.SendPacket(sizeof reset, reset, ch) != 0) {
        why = "the reference port did not take the packet";
        return false;
    }
    return true;
}
