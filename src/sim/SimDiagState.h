// The state of the simulated receiver's engineering channel: a small memory
// and I/O model that the 3F 01 02 accesses read and write, the FPGA
// configuration upload (8E-AF 64) and the error log entries (5F 01 0B).
// SimDiagnostics.cpp answers the channel's requests.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

// The FPGA block that the "fpga-refuse" scenario refuses (counted from 1).
constexpr int kSimFpgaRefuseBlock = 3;
// Seconds between the error log entries of the "error-log" scenario.
constexpr int kSimErrorLogEvery = 10;

// What the receiver took of an FPGA configuration upload.
struct SimFpgaProgress {
    bool active = false;     // between the start and a refusal
    int blocks = 0;          // blocks accepted
    uint32_t words = 0;      // words accepted
    uint32_t checksum = 0;   // sum of the accepted words
    // Every well-formed block received since the start, the refused one
    // too: its words in order, and the word count of each block.
    std::vector<uint16_t> received;
    std::vector<int> blockWords;
};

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
