// The simulated receiver's engineering channel: a small memory and I/O
// model that the 3F 01 02 accesses read and write, the FPGA configuration
// upload (8E-AF 64) with its acknowledgements, the receiver's error log
// entries (5F 01 0B) and the diagnostic reports of 8F-AF while they are on.
#pragma once
#include <cstdint>
#include <map>

#include "sim/SimReceiver.h"

struct SimDiagState {
    std::map<uint32_t, uint16_t> memory;   // 16-bit cells written, by address
    std::map<uint16_t, uint16_t> io;       // I/O registers written
    SimFpgaProgress fpga;
    uint32_t errorEntries = 0;
    bool antennaFeedOff = false;
    bool forceTracking = false;
    bool eMode = false;
    bool pp2s = false;
    bool slewEnabled = true;
};

// What a memory cell or an I/O register that was never written holds.
uint16_t SimMemoryPattern(uint32_t address);
