// The acquisition and tracking tests: the unit under test is reset while
// the engineer's signal generator steps the simulated signal level down,
// and every 8F-AC then gives one line of the channel levels (from the
// fifth report after logging starts, so the receiver has settled).
#pragma once
#include "icm/IcmCampaign.h"

// Acquisition and tracking share the level log and its logger.
class LevelTest : public IcmCampaign {
public:
    using IcmCampaign::IcmCampaign;
    int level() const { return m_level; }
    int cycle() const { return m_cycle; }
    bool logging() const { return m_logging; }
    void supplementalTiming(const IcmFixSample& f) override;

    // Reports skipped after logging starts.
    static constexpr int kSettlingReports = 4;

protected:
    bool createLog(const std::string& path, std::string& refusal);
    // Writes the header; false when the write failed (the test has stopped).
    bool openLog();
    void setLogging(bool on);
    void finish(const std::string& why) override;

    IcmLogFile m_log;
    bool m_headerWritten = false;
    bool m_logging = false;
    int m_reports = 0;
    int m_level = 0;
    int m_cycle = 0;
};

// Six cycles of 20 minutes at the levels -143 ... -148: in each, the
// reference data is collected 30 s before the cycle's mark, the unit is
// reset 30 s after it and logged until 1050 s after it.
class AcquisitionTest : public LevelTest {
public:
    static constexpr int kFirstLevel = -143;
    static constexpr int kLastLevel = -148;
    static constexpr int kCycleSeconds = 1200;
    static constexpr int kCollectLead = 30;
    static constexpr int kResetDelay = 30;
    static constexpr int kLogEnd = 1050;

    explicit AcquisitionTest(IcmEnvironment& env) : LevelTest(IcmTest::Acquisition, env) {}
    bool start(const std::string& path, std::string& refusal);
    void tick() override;
    // 0 waiting to collect, 1 collected, 2 logging.
    int phase() const { return m_phase; }

private:
    int m_phase = 0;
};

// Logging from 930 s on; the level steps down every 15 minutes from -149
// to -155 and starts again at -149 until the tenth cycle.
class TrackingTest : public LevelTest {
public:
    static constexpr int kFirstLevel = -149;
    static constexpr int kLowestLevel = -155;
    static constexpr int kCycleSeconds = 900;
    static constexpr int kLogStart = 930;
    static constexpr int kLastSweepCycle = 10;

    explicit TrackingTest(IcmEnvironment& env) : LevelTest(IcmTest::Tracking, env) {}
    bool start(const std::string& path, std::string& refusal);
    void tick() override;
};
