// The simulated receiver's RF front end: the chip's register file, which
// 0x3F 01 19 writes change and reads report (0x5F 01 19), and snapshots of
// its one-bit sampled IF (0x3F 01 1D, answered by 0x5F 01 1D block 1 and
// then block 0): 2048 samples at 2.048 MHz of a tone in noise, so that the
// spectrum shows a clear peak at the tone's frequency. Plain C++.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "sim/SimRandom.h"

constexpr double kSimIfSampleRate = 2.048e6;    // Hz: 1 kHz per bin of a 2048-point spectrum
constexpr double kSimDefaultToneKHz = 300.0;
constexpr double kSimMaxToneKHz = 1024.0;       // half the sample rate
constexpr int kSimSnapshotBytes = 256;          // 2048 one-bit samples
constexpr int kSimRegisterCount = 10;

class SimFrontEnd {
public:
    SimFrontEnd(uint64_t seed, double toneKHz);

    using Send = std::function<void(const uint8_t* packet, int length)>;
    // A 0x3F payload (class, code, ...). False when it is none of the front
    // end's commands, or one the chip does not answer (address 6 and
    // addresses beyond 9, a wrong length).
    bool command(const uint8_t* p, int n, const Send& send);

    uint32_t reg(int address) const { return m_regs[size_t(address)]; }
    double toneKHz() const { return m_toneKHz; }
    bool chipEnabled() const;
    // The sample bytes of a new snapshot, first sample in the top bit of byte 0.
    std::array<uint8_t, kSimSnapshotBytes> sampleSnapshot();

private:
    std::array<uint32_t, kSimRegisterCount> m_regs;
    double m_toneKHz;
    SimRandom m_rng;
};
