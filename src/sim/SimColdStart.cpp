// A unit under test for the automated tests: after a cold reset it finds
// no satellite for a set time (the option, or the "icm" scenario's ten
// minutes), unless the monitor aids it; a time/position or ephemeris
// upload in the customer protocol brings the first satellite within a few
// seconds, and the fix follows as after any reset.
#include "sim/SimReceiver.h"

#include <algorithm>

int SimReceiver::coldStartSeconds() const
{
    if (m_options.coldStartSeconds > 0)
        return m_options.coldStartSeconds;
    return m_scenario == "icm" ? kSimIcmColdStartSeconds : 0;
}

void SimReceiver::coldStarted()
{
    const int wait = coldStartSeconds();
    m_waitingForAiding = wait > 0;
    if (wait > 0)
        restartAcquisition(wait);
}

void SimReceiver::aidingUploaded()
{
    if (!m_waitingForAiding)
        return;
    m_waitingForAiding = false;
    m_acquireDelay = std::min(m_acquireDelay, m_sinceReset + kSimAidedStartSeconds);
}
