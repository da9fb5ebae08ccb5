// The software version report 0x45 (answer to 0x1F): five bytes for the
// application, then the same five for the core: major, minor, month, day,
// year - 2000.
#pragma once
#include <cstdint>
#include <string>

#include "zelk/reports/TimingPackets.h"
#include "zelk/Codec.h"

constexpr int kSoftwareVersionLength = 10;

struct VersionStamp {
    uint8_t major = 0, minor = 0;
    uint8_t month = 0, day = 0;   // month 1-12 as sent
    uint16_t year = 0;            // 2000 + the byte sent
};

struct SoftwareVersionReport {
    VersionStamp application;
    VersionStamp core;
};

// Route: 0x45, min length 10
// Length when the report is not 10 bytes: another layout is not guessed at.
DecodeStatus DecodeSoftwareVersion(const PayloadView& p, SoftwareVersionReport& out);

// "1.05" (minor in two digits) and "3 Apr 2018" ("???" for a month beyond 1-12).
std::string VersionNumberText(const VersionStamp& v);
std::string VersionDateText(const VersionStamp& v);
