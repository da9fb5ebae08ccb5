// A packet log replayed in place of the device. start() takes the main port
// through the lease with a ReplayTransport over the file and takes the
// link's scheduler over: the 100 ms tick stops, and every 1 ms step drains
// the port once (one receive buffer, 65536 bytes) through the same framing
// and dispatch as a live receiver. The raw-byte observers are not called
// for a lent port, so a replay is neither logged again nor shown as raw
// bytes. At the end of the file the tick runs again and `finished` is
// raised; stop() then gives the port back through the lease, which reopens
// the device that was open before. Plain C++: the logging window starts and
// stops it and shows its state; tests step it themselves or through the
// link's scheduler under a ManualClock.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ClockTimer.h"
#include "platform/ReplayTransport.h"
#include "zelk/PortLease.h"
#include "zelk/Subscription.h"

class ZelkLink;

// The replay's step: one block per millisecond.
constexpr int64_t kReplayStepMs = 1;
// The fastest replay drains blocks for up to this long in a step.
constexpr int64_t kReplayFastestBudgetMs = 8;
// A paced replay reads this much at a time, so that it stops close to the
// time it is due at.
constexpr int64_t kReplayPacedChunk = 32;

// How fast a replay goes: one receive buffer a step (the reader's rule), at
// 1, 10 or 100 times the receiver's own seconds (its 8F-AB), as fast as the
// steps' time budget allows, or at 1, 10 or 100 times the machine times a
// time-stamped log recorded with each read (a plain log has none: it goes
// by the receiver's seconds at that factor).
enum class ReplaySpeed : uint8_t { Blocks, Real, Ten, Hundred, Fastest, MachineReal, MachineTen, MachineHundred };
// The factor of a paced speed (1, 10, 100), 0 for the others.
int64_t ReplayPaceFactor(ReplaySpeed speed);
// A speed that follows the machine times of a time-stamped log.
constexpr bool FollowsMachineTime(ReplaySpeed s)
{
    return s == ReplaySpeed::MachineReal || s == ReplaySpeed::MachineTen || s == ReplaySpeed::MachineHundred;
}

class ReplaySession {
public:
    enum class State { Idle, Running, Finished };

    explicit ReplaySession(ZelkLink& link);
    // The program is going away: the replay just ends, no port is reopened.
    ~ReplaySession();
    ReplaySession(const ReplaySession&) = delete;
    ReplaySession& operator=(const ReplaySession&) = delete;

    // Checks that the file can be read; on failure stays idle and says why.
    bool open(const std::string& path, std::string* error = nullptr);
    // Takes the main port for the opened file, from a cleared receiver
    // state. False (and Finished, the port given back) with the reason when
    // the file cannot be read any more.
    bool start(std::string* error = nullptr);
    // Ends the replay and gives the port back: the device reopens.
    void stop();
    // Ends the replay and gives the port back, the device left closed (the
    // program is going away, or the caller opens a port itself).
    void close();

    // One step: with ReplaySpeed::Blocks up to one receive buffer of the
    // file; paced, what the receiver's seconds say is due by now; fastest,
    // buffers until the step's time budget is spent. Returns the count read;
    // at the end of the file (or a read error, see error(), or a port taken
    // away meanwhile) the state becomes Finished, the tick runs again and
    // `finished` is raised. Paused, it reads nothing.
    uint32_t step();

    // Speed, pause and position; each may change while the replay runs.
    void setSpeed(ReplaySpeed speed);
    ReplaySpeed speed() const { return m_speed; }
    void setPaused(bool paused);
    bool paused() const { return m_paused; }
    // Goes on from `offset` bytes into the file (the receiver state kept; a
    // frame cut by the jump is dropped by the framing).
    bool seek(uint64_t offset);
    uint64_t fileSize() const { return m_transport.size(); }
    // The receiver's time (GPS seconds) of the last 8F-AB replayed, 0 before one.
    int64_t receiverSeconds() const { return m_receiverSeconds; }
    // The file is a time-stamped log (known once opened).
    bool stamped() const { return m_transport.stamped(); }
    // Of a time-stamped log, the machine time (ns since 1970) of the last
    // read replayed; 0 before one.
    int64_t machineTimeNs() const { return m_transport.arrivalUnixNs(0); }

    State state() const { return m_state; }
    bool running() const { return m_state == State::Running; }
    uint64_t totalBytes() const { return m_transport.bytesRead(); }
    uint64_t packets() const { return m_packets; }
    const std::string& error() const { return m_transport.error(); }
    const std::string& path() const { return m_path; }
    LinkPortLease& lease() { return m_lease; }

    // After every step; then, at the end of the file, finished.
    Signal<> stepped;
    Signal<> finished;

private:
    void endSteps();
    // Drains one read of the port; false when the replay is over.
    bool drainOnce();
    // How far (in receiver ms) a paced replay may go by now.
    void anchorPace();
    // The reads of a time-stamped log that are due by now at `factor` times
    // their machine times; false when the replay is over.
    bool stepByMachineTime(int64_t factor, int64_t started);
    // Whether the loop asks for a step on every pass (see MainTick::setEveryPass).
    void followPace();
    bool everyPass() const;


    ZelkLink& m_link;
    LinkPortLease m_lease;
    ReplayTransport m_transport;
    ClockTimer m_step;
    std::string m_path;
    State m_state = State::Idle;
    uint64_t m_packets = 0;
    bool m_tookTick = false;
    Subscription m_counter;
    Subscription m_timing;
    ReplaySpeed m_speed = ReplaySpeed::Blocks;
    bool m_paused = false;
    int64_t m_receiverSeconds = 0;
    // A paced replay: the receiver time and the clock when it was anchored.
    bool m_anchored = false;
    int64_t m_anchorReceiverMs = 0;
    int64_t m_anchorClockMs = 0;
    // Paced by machine time: the read the count started at, the last one replayed.
    int64_t m_anchorMachineNs = 0;
    int64_t m_lastMachineNs = 0;
};
