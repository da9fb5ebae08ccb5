// The main timer's 100 ms tick as a list of named steps. It owns the cycle
// counter; the link owns what the steps act on. Windows add their own steps
// (the instrument polls, the aging of table rows) by subscribing.
#pragma once
#include <cstdint>
#include <functional>

#include "zelk/Subscription.h"

class ZelkLink;

// The polling cycle: 20 ticks (2 s). Silence detection and the packet
// watchdogs run in slot 1, the aging of table rows every 500 ms.
constexpr int32_t kCycleTicks = 20;
constexpr int32_t kSilenceSlot = 1;
constexpr int32_t kRowAgingSlots[] = {4, 9, 14, 19};

class MainTick {
public:
    explicit MainTick(ZelkLink& link) : m_link(link) {}

    void Tick();
    int32_t cycleCounter() const { return m_cycle; }

    // The time-interval counter's poll: a listener sets the flag when its
    // counter had a new reading.
    Signal<bool&> counterPoll;
    // The second instrument's poll, after the counter's.
    Signal<> secondInstrumentPoll;
    // Every 500 ms.
    Signal<> ageRows;

private:
    void indicators();
    void instrumentPolls();
    void holdOff();
    void drain();
    void cycle();
    void watchdogs();
    void silence();

    ZelkLink& m_link;
    bool m_txBlink = false, m_rxBlink = false;
    int32_t m_cycle = 0;
};
