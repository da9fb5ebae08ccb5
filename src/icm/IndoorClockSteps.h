// ===================================================================
// The automated tests' steps on the reference receiver, bound to the
// IndoorClock tool here and nowhere else.
// ===================================================================
// Until the IndoorClock tool is part of the program, "Collect Data" is not
// available: the campaigns that need it refuse to start with
// "IndoorClock tool not available.", the others run. The reference cold
// reset needs only the tool's reference channel in the port session.
#pragma once
#include "icm/IcmSteps.h"

class ZelkLink;

class IndoorClockSteps : public IcmReferenceSteps {
public:
    explicit IndoorClockSteps(ZelkLink& link);

    std::string unavailable() const override;
    // The tool's "Collect Data" (its download jobs: time to the PC clock,
    // position, almanac, ephemeris).
    bool CollectReferenceData(std::string& why) override;
    // 1E 4B on the reference channel of the port session.
    bool ColdResetReference(std::string& why) override;

private:
    ZelkLink& m_link;
};
