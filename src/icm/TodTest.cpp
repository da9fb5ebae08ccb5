#include "icm/TodTest.h"

TodTest::TodTest(IcmEnvironment& env, MainPortLease& lease, std::function<void(uint8_t)> feed)
    : IcmCampaign(IcmTest::Tod, env), m_lease(lease), m_feed(std::move(feed))
{
}

TodTest::~TodTest()
{
    ended = nullptr;
    stop();
    m_lease.onLost = nullptr;
}

bool TodTest::start(const std::string& path, std::string& refusal)
{
    if (path.empty()) {
        refusal = "No file selected.";
        return false;
    }
    if (!m_log.create(path, false, refusal))
        return false;
    std::string why;
    if (!m_lease.take("the TOD test", why)) {
        m_log.close();
        refusal = "The TOD test cannot take the port: " + why + ".";
        return false;
    }
    m_lease.onLost = [this](const std::string& w) { stop("the port was lost: " + w); };
    m_buffer.resize(kReadSize);
    begin();
    m_haveLast = false;
    m_intervals = 0;
    say("reading the port.");
    return true;
}

void TodTest::poll()
{
    if (!m_running)
        return;
    std::string why;
    const int64_t n = m_lease.read(m_buffer.data(), kReadSize, why);
    if (n < 0) {
        stop(why);
        return;
    }
    for (int64_t i = 0; i < n && m_running; ++i)
        m_feed(m_buffer[size_t(i)]);
}

void TodTest::todMessage()
{
    if (!m_running)
        return;
    const int64_t now = m_env.clock.nowMs();
    if (m_haveLast) {
        ++m_intervals;
        if (!put(m_log, TodIntervalLine(uint32_t(now - m_lastMs))))
            return;
    }
    m_lastMs = now;
    m_haveLast = true;
}

void TodTest::finish(const std::string& why)
{
    if (!why.empty())
        m_log.write(StoppedLine(why));
    m_log.close();
    m_lease.giveBack();
}
