// The GPS system data report 0x58 and the records it carries: operation at
// 0, data type at 1, PRN at 2, data length n at 3, then n data bytes. The
// same data bytes are what the reference files keep and what the customer
// protocol's uploads are converted from, so every record has one decoder
// here. Offsets below count from the first data byte; fields are big-endian.
#pragma once
#include <cstdint>

#include "zelk/reports/TimingPackets.h"
#include "zelk/Codec.h"

// Data types of 0x38 requests and 0x58 replies.
enum class SystemDataType : uint8_t { Almanac = 2, Health = 3, Ionosphere = 4, Utc = 5, Ephemeris = 6 };

// Data length n of each record.
constexpr int kHealthDataLength = 37;
constexpr int kAlmanacDataLength = 66;
constexpr int kIonosphereDataLength = 40;
constexpr int kUtcDataLength = 39;
constexpr int kEphemerisDataLength = 167;

// The four header bytes and a bounded view of the data bytes.
struct SystemDataHeader {
    uint8_t operation = 0;
    uint8_t type = 0;
    uint8_t prn = 0;
    uint8_t length = 0;      // n as sent
    PayloadView data;        // the data bytes present, at most n
};

// 0x58 header; Short when the payload has fewer than 4 bytes or fewer data
// bytes than n says.
DecodeStatus DecodeSystemDataHeader(const PayloadView& p, SystemDataHeader& out);

struct UtcParameters {
    double a0 = 0;           // s
    float a1 = 0;            // s/s
    int16_t deltaTls = 0;    // s, current leap seconds
    float tot = 0;           // s, reference time of the parameters
    uint16_t wnT = 0;        // week of tot
    uint16_t wnLsf = 0;      // week of the scheduled leap second
    uint16_t dn = 0;         // day number (1...7) of the leap second
    int16_t deltaTlsf = 0;   // s, leap seconds after the scheduled one
};

struct HealthRecord {
    uint8_t weekOfHealth = 0;
    uint8_t health[32] = {};
    uint8_t toaOfHealth = 0;
    uint8_t currentToa = 0;
    uint16_t currentWeek = 0;
};

struct AlmanacRecord {
    uint8_t toaRaw = 0;
    uint8_t svHealth = 0;
    float e = 0, toa = 0, i0 = 0, omegaDot = 0, sqrtA = 0, omega0 = 0, omega = 0, m0 = 0;
    float af0 = 0, af1 = 0, axis = 0, n = 0, omegaN = 0, odotN = 0, tzc = 0;
    uint16_t week = 0;
    uint16_t wnOa = 0;
};

struct IonosphereRecord {
    float alpha[4] = {};
    float beta[4] = {};
};

struct EphemerisRecord {
    uint8_t sv = 0;
    float tEphem = 0;
    uint16_t week = 0;
    uint8_t codeOnL2 = 0, l2PData = 0, svAccuracyRaw = 0, svHealth = 0;
    uint16_t iodc = 0;
    float tgd = 0, toc = 0, af2 = 0, af1 = 0, af0 = 0, svAccuracy = 0;
    uint8_t iode = 0, fitInterval = 0;
    float crs = 0, deltaN = 0;
    double m0 = 0;
    float cuc = 0;
    double e = 0;
    float cus = 0;
    double sqrtA = 0;
    float toe = 0, cic = 0;
    double omega0 = 0;
    float cis = 0;
    double i0 = 0;
    float crc = 0;
    double omega = 0;
    float omegaDot = 0, idot = 0;
    double axis = 0, n = 0, r1me2 = 0, omegaN = 0, odotN = 0;
};

// Record decoders over the data bytes (not the 0x58 header): Length when
// `data` is shorter than the record.
DecodeStatus DecodeUtcParameters(const PayloadView& data, UtcParameters& out);
DecodeStatus DecodeHealthRecord(const PayloadView& data, HealthRecord& out);
DecodeStatus DecodeAlmanacRecord(const PayloadView& data, AlmanacRecord& out);
DecodeStatus DecodeIonosphereRecord(const PayloadView& data, IonosphereRecord& out);
DecodeStatus DecodeEphemerisRecord(const PayloadView& data, EphemerisRecord& out);
