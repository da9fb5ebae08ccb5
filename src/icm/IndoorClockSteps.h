// The automated tests' steps on the reference receiver, bound to the
// IndoorClock tool here and nowhere else: "Collect Data" and the
// reference's cold reset are the tool's own operations.
#pragma once
#include "icm/IcmSteps.h"

class IndoorClockTool;

class IndoorClockSteps : public IcmReferenceSteps {
public:
    // `tool` may be null (no IndoorClock tool): the campaigns that need it
    // then refuse to start and say why.
    explicit IndoorClockSteps(IndoorClockTool* tool);

    std::string unavailable() const override;
    // The tool's "Collect Data" (its download jobs: time to the PC clock,
    // position, almanac, ephemeris); true once the jobs are queued.
    bool CollectReferenceData(std::string& why) override;
    // 1E 4B on the tool's reference channel.
    bool ColdResetReference(std::string& why) override;

private:
    // Runs an operation of the tool and tells whether it refused at once
    // (its result reported during the call); a result reported later is
    // the jobs' own, which the campaigns do not wait for.
    template <typename Operation>
    bool startedBy(Operation op);

    IndoorClockTool* m_tool;
    bool m_inCall = false;
    bool m_refused = false;
};
