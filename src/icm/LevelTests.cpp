#include "icm/LevelTests.h"

#include "platform/Text.h"

void LevelTest::supplementalTiming(const IcmFixSample& f)
{
    if (!m_running)
        return;
    if (!m_logging) {
        m_reports = 0;
        return;
    }
    if (++m_reports <= kSettlingReports)
        return;
    put(m_log, LevelLogLine(m_env.timeOfWeek, m_level, f.levels, f.gpsStatus));
}

bool LevelTest::createLog(const std::string& path, std::string& refusal)
{
    if (path.empty()) {
        refusal = "No file selected.";
        return false;
    }
    return m_log.create(path, false, refusal);
}

bool LevelTest::openLog()
{
    m_headerWritten = true;
    return put(m_log, kLevelLogHeader);
}

void LevelTest::setLogging(bool on)
{
    m_logging = on;
    if (!on)
        m_reports = 0;
}

void LevelTest::finish(const std::string& why)
{
    setLogging(false);
    if (!why.empty())
        m_log.write(StoppedLine(why));
    m_log.close();
}

bool AcquisitionTest::start(const std::string& path, std::string& refusal)
{
    if (path.empty()) {
        refusal = "No file selected.";
        return false;
    }
    if (!referenceAvailable(refusal) || !createLog(path, refusal))
        return false;
    begin();
    m_level = kFirstLevel;
    m_phase = 0;
    m_cycle = 1;
    m_headerWritten = false;
    setLogging(false);
    deleteReferenceFiles();
    coldResetReference();
    resetUnitUnderTest();
    return true;
}

void AcquisitionTest::tick()
{
    if (!m_running)
        return;
    const int64_t s = elapsedSeconds();
    const int64_t c = int64_t(m_cycle) * kCycleSeconds;
    if (s >= c - kCollectLead && m_phase == 0) {
        collectReferenceData();
        m_phase = 1;
    } else if (s >= c + kResetDelay && m_phase == 1) {
        resetUnitUnderTest();
        if (m_cycle == 1 && !openLog())
            return;
        setLogging(true);
        m_phase = 2;
        say(Fmt("cycle %d, level %d: logging.", m_cycle, m_level));
    } else if (s >= c + kLogEnd && m_phase == 2) {
        setLogging(false);
        m_phase = 0;
        ++m_cycle;
        --m_level;
        if (m_level < kLastLevel)
            stop();
    }
}

bool TrackingTest::start(const std::string& path, std::string& refusal)
{
    if (!createLog(path, refusal))
        return false;
    begin();
    m_level = kFirstLevel;
    m_cycle = 1;
    m_headerWritten = false;
    setLogging(false);
    deleteReferenceFiles();
    resetUnitUnderTest();
    return true;
}

void TrackingTest::tick()
{
    if (!m_running)
        return;
    const int64_t s = elapsedSeconds();
    if (s > kLogStart && !m_headerWritten) {
        if (!openLog())
            return;
        setLogging(true);
        say(Fmt("logging at level %d.", m_level));
    } else if (s > int64_t(m_cycle) * kCycleSeconds + kCycleSeconds) {
        ++m_cycle;
        --m_level;
        if (m_level < kLowestLevel) {
            if (m_cycle < kLastSweepCycle) {
                m_level = kFirstLevel;
            } else {
                stop();
                return;
            }
        }
        say(Fmt("cycle %d, level %d.", m_cycle, m_level));
    }
}
