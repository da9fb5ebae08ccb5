// GPS system data for the simulated receivers: plausible almanac,
// ionosphere, UTC and ephemeris records of the 32 satellites, derived from
// a seed so that runs repeat, the encoders of the 0x58 data layouts (the
// inverse of the decoders in zelk/reports/SystemData.h) and the reference
// data files built from them as the IndoorClock tool writes them.
#pragma once
#include <cstdint>
#include <vector>

#include "zelk/reports/SystemData.h"

struct SimSystemData {
    HealthRecord health;
    AlmanacRecord almanac[32];      // PRN 1...32; PRN 32 is not in the constellation (t_zc -1)
    IonosphereRecord ionosphere;
    UtcParameters utc;
    EphemerisRecord ephemeris[32];  // every third PRN has none (t_ephem -1)
};
SimSystemData MakeSimSystemData(uint32_t seed, uint16_t week, uint32_t timeOfWeek, int16_t leapSeconds);

void EncodeHealthRecord(const HealthRecord& r, uint8_t out[kHealthDataLength]);
void EncodeAlmanacRecord(const AlmanacRecord& r, uint8_t out[kAlmanacDataLength]);
void EncodeIonosphereRecord(const IonosphereRecord& r, uint8_t out[kIonosphereDataLength]);
void EncodeUtcParameters(const UtcParameters& r, uint8_t out[kUtcDataLength]);
void EncodeEphemerisRecord(const EphemerisRecord& r, uint8_t out[kEphemerisDataLength]);

// "alm1.dat": health, 32 almanac records, ionosphere, UTC (2400 bytes).
std::vector<uint8_t> ReferenceAlmanacFile(const SimSystemData& d);
// "eph1.dat": 32 ephemeris records (5504 bytes).
std::vector<uint8_t> ReferenceEphemerisFile(const SimSystemData& d);
// "pos1.dat": latitude, longitude (radians), altitude (m) as big-endian singles.
std::vector<uint8_t> ReferencePositionFile(float latitude, float longitude, float altitude);
