#include "zelk/ReplaySession.h"

#include <algorithm>
#include <climits>

#include "zelk/ZelkLink.h"
#include "zelk/reports/ReceiverState.h"

int64_t ReplayPaceFactor(ReplaySpeed speed)
{
    switch (speed) {
    case ReplaySpeed::Real:
    case ReplaySpeed::MachineReal: return 1;
    case ReplaySpeed::Ten:
    case ReplaySpeed::MachineTen: return 10;
    case ReplaySpeed::Hundred:
    case ReplaySpeed::MachineHundred: return 100;
    default: return 0;
    }
}

ReplaySession::ReplaySession(ZelkLink& link)
    : m_link(link), m_lease(link), m_step(link.tick().clock(), kReplayStepMs)
{
}

ReplaySession::~ReplaySession()
{
    close();
}

bool ReplaySession::open(const std::string& path, std::string* error)
{
    close();
    std::string why;
    if (!m_transport.open(path, PortSettings{}, why)) {
        if (error)
            *error = why;
        return false;
    }
    m_transport.close();
    m_path = path;
    m_state = State::Running;
    return true;
}

bool ReplaySession::start(std::string* error)
{
    if (m_state != State::Running || m_lease.held())
        return false;
    std::string why;
    if (!m_lease.takeFor("a log replay", m_transport, m_path, why)) {
        m_state = State::Finished;
        if (error)
            *error = why;
        return false;
    }
    // The receiver state is the replay's; the windows keep its data apart.
    m_link.BeginReplay();
    m_packets = 0;
    // Every packet the replay frames, whatever its route (not those of the
    // IndoorClock tool's own ports).
    m_counter = m_link.events.rawPacket.connect([this](PortChannel& ch, int, int, const uint8_t*, int dir) {
        m_packets += dir == 1 && &ch == &m_link.mainPort();
    });
    // The receiver's own seconds pace the replay.
    m_receiverSeconds = 0;
    m_anchored = false;
    m_lastMachineNs = 0;
    m_timing = m_link.events.stateChanged.connect([this](StateEvent e) {
        if (e != StateEvent::PrimaryTiming)
            return;
        const PrimaryTiming& p = m_link.state().primary;
        m_receiverSeconds = int64_t(p.week) * 604800 + int64_t(p.timeOfWeek);
    });
    setSpeed(m_speed);
    m_step = ClockTimer(m_link.tick().clock(), kReplayStepMs);
    m_step.start();
    m_link.tick().takeOver(m_step, [this] { step(); }, everyPass());
    m_tookTick = true;
    return true;
}

void ReplaySession::stop()
{
    endSteps();
    m_lease.giveBack();
}

void ReplaySession::close()
{
    endSteps();
    m_lease.release();
}

void ReplaySession::endSteps()
{
    m_counter.reset();
    m_timing.reset();
    m_step.stop();
    if (m_tookTick) {
        m_link.tick().release();
        m_link.EndReplay();
    }
    m_tookTick = false;
    if (m_state == State::Running)
        m_state = State::Finished;
}

void ReplaySession::setSpeed(ReplaySpeed speed)
{
    m_speed = speed;
    // By the receiver's seconds a paced replay reads a little at a time; by
    // the machine times, a recorded read at a time (a plain log has none:
    // it is paced by the receiver's seconds).
    const bool byMachine = FollowsMachineTime(speed) && m_transport.stamped();
    const bool paced = ReplayPaceFactor(speed) > 0 && !byMachine;
    m_transport.setReadLimit(paced ? kReplayPacedChunk : 0);
    m_transport.setOneRecordPerRead(byMachine);
    m_anchored = false;
    followPace();
}

void ReplaySession::setPaused(bool paused)
{
    m_paused = paused;
    m_anchored = false;
    followPace();
}

void ReplaySession::followPace()
{
    // A step a millisecond (or as many as the budget allows) is asked for
    // on every pass of the loop; a paced or paused replay lets it wait.
    if (m_tookTick)
        m_link.tick().setEveryPass(everyPass());
}

bool ReplaySession::everyPass() const
{
    return !m_paused && (m_speed == ReplaySpeed::Blocks || m_speed == ReplaySpeed::Fastest);
}

bool ReplaySession::seek(uint64_t offset)
{
    if (m_state != State::Running || !m_lease.held())
        return false;
    m_anchored = false;
    return m_transport.seek(offset);
}

void ReplaySession::anchorPace()
{
    m_anchored = m_receiverSeconds != 0;
    m_anchorReceiverMs = m_receiverSeconds * 1000;
    m_anchorClockMs = m_link.tick().clock().nowMs();
}

bool ReplaySession::drainOnce()
{
    m_link.DrainMain();
    return !(m_transport.atEnd() || !m_lease.intact() || !m_link.mainPort().open);
}

bool ReplaySession::stepByMachineTime(int64_t factor, int64_t started)
{
    const Clock& clock = m_link.tick().clock();
    bool more = true;
    for (int reads = 0; more && reads < 4096; ++reads) {
        const int64_t next = m_transport.nextTimeNs();
        if (next < 0)
            return drainOnce();   // the end, or damage: the drain finds it
        const int64_t now = clock.nowMs();
        // The first read, after a pause or a jump, and a machine clock that
        // was set back while recording start the count again.
        if (!m_anchored || next < m_lastMachineNs) {
            m_anchored = true;
            m_anchorMachineNs = next;
            m_anchorClockMs = now;
        }
        // Due when no later than the anchor plus the clock's time since, at
        // the factor (in unsigned arithmetic: any two recorded times apart).
        const int64_t elapsedMs = std::min<int64_t>(now - m_anchorClockMs, INT64_MAX / 1000000 / factor);
        if (uint64_t(next) - uint64_t(m_anchorMachineNs) > uint64_t(elapsedMs * 1000000 * factor))
            break;
        m_lastMachineNs = next;
        more = drainOnce();
        if (clock.nowMs() - started >= kReplayFastestBudgetMs)
            break;
    }
    return more;
}

uint32_t ReplaySession::step()
{
    if (m_state != State::Running || !m_lease.held() || m_paused)
        return 0;
    const uint64_t before = m_transport.bytesRead();
    const Clock& clock = m_link.tick().clock();
    const int64_t started = clock.nowMs();
    bool more = true;
    switch (m_speed) {
    case ReplaySpeed::Blocks:
        more = drainOnce();
        break;
    case ReplaySpeed::Fastest:
        // Whole buffers until the budget is spent (a clock that does not
        // move, in tests, still ends the step after a bounded number).
        for (int blocks = 0; more && blocks < 256; ++blocks) {
            more = drainOnce();
            if (clock.nowMs() - started >= kReplayFastestBudgetMs)
                break;
        }
        break;
    default: {
        const int64_t factor = ReplayPaceFactor(m_speed);
        if (FollowsMachineTime(m_speed) && m_transport.stamped()) {
            more = stepByMachineTime(factor, started);
            break;
        }
        // Until the first 8F-AB there is no receiver time to keep: read on.
        for (int chunks = 0; more && chunks < 4096; ++chunks) {
            if (!m_anchored)
                anchorPace();
            if (m_anchored) {
                const int64_t due = m_anchorReceiverMs + (clock.nowMs() - m_anchorClockMs) * factor;
                if (m_receiverSeconds * 1000 > due)
                    break;
            }
            more = drainOnce();
            if (clock.nowMs() - started >= kReplayFastestBudgetMs)
                break;
        }
        break;
    }
    }
    const uint32_t n = uint32_t(m_transport.bytesRead() - before);
    const bool over = !more;
    if (over)
        endSteps();
    stepped();
    if (over)
        finished();
    return n;
}
