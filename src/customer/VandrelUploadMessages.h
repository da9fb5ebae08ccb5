// The initialization messages the monitor uploads (time and position,
// ionosphere/UTC, almanac, ephemeris) and the aiding data the receiver
// reports (0xC61D-0xC61F). Offsets count from the message ID; big-endian.
#pragma once
#include <cstdint>
#include <vector>

#include "customer/VandrelAiding.h"
#include "zelk/reports/TimingPackets.h"
#include "zelk/Codec.h"

constexpr int kAlmanacRecordsPerMessage = 11;
constexpr int kEphemerisRecordsPerMessage = 6;
constexpr int kAidingPrefixSize = 4;            // PRN, data length, two zero bytes
constexpr int kIonUtcMessageSize = 40;

using VandrelMessage = std::vector<uint8_t>;

// 0xC60F: VAR1 0, VAR2 1, VAR3 1; the ionosphere record (prefix 0x00 0x08)
// at 8 and the UTC record (prefix 0x00 0x10) at 20.
void BuildIonUtcMessage(const IonUtcRecord& r, uint8_t out[kIonUtcMessageSize]);
// 0xC610: the valid entries of PRN 1...32 in order, at most 11 per
// message; VAR2 = number of messages, VAR3 = number of this one from 1.
// No valid entry gives no message.
std::vector<VandrelMessage> BuildAlmanacMessages(const AidingTables& t);
// 0xC611: the same with the ephemeris entries, at most 6 per message.
std::vector<VandrelMessage> BuildEphemerisMessages(const AidingTables& t);

// The position of a time/position upload, in radians and metres.
struct AidingPosition {
    double latitude = 0, longitude = 0, altitude = 0;
};
// Offsets of the upload: a north offset of at most 20036 km moves the
// position north and east (km) and up (m); a larger one puts it on its
// antipode.
AidingPosition OffsetPosition(const AidingPosition& p, double northKm, double eastKm, double upM);

struct TimePositionFields {
    uint32_t unixSeconds = 0;      // whole seconds since 1970-01-01 00:00 UTC
    int32_t latitude = 0;          // 1/14400 degree
    int32_t longitude = 0;
    int16_t altitude = 0;          // m
    bool uncertainties = false;    // the three fields below are sent
    uint16_t timeUncertaintyMs = 0;
    uint16_t expectedUncertainty = 0;  // 0.1 km
    uint16_t maximumUncertainty = 0;   // 0.1 km
};
// Radians and metres to the message's units, rounded half away from zero;
// false when a value is not finite or does not fit its field.
bool PositionFields(const AidingPosition& p, TimePositionFields& out);
// 0xC60E: 26 bytes, or 32 with the uncertainties. Returns the length.
int BuildTimePositionMessage(const TimePositionFields& f, uint8_t out[32]);

// Receiver-reported aiding data: the first record's prefix sits in VAR2
// (PRN x 256 + data length) and VAR3, so its block starts at 8.
// Route: customer 0xC61D, min length 34.
DecodeStatus DecodeIonUtcAiding(const PayloadView& message, IonUtcRecord& out);

struct AidingAlmanacRecord {
    uint8_t prn = 0;
    AlmanacEntry entry;            // validity 1.0
};
struct AidingEphemerisRecord {
    uint8_t prn = 0;
    EphemerisEntry entry;          // validity 1.0
};
// (L - 12) / 36 almanac records, L = message length + 8; every record is
// returned, PRN as sent (the caller skips one outside 1...32).
// Route: customer 0xC61E, min length 40.
DecodeStatus DecodeAlmanacAiding(const PayloadView& message, std::vector<AidingAlmanacRecord>& out);
// (L - 12) / 72 ephemeris records.
// Route: customer 0xC61F, min length 76.
DecodeStatus DecodeEphemerisAiding(const PayloadView& message, std::vector<AidingEphemerisRecord>& out);

// The receiver's side of the same messages, for the simulator: the aiding
// data of 0xC61D-0xC61F, split as the uploads are.
void BuildIonUtcAidingMessage(const IonUtcRecord& r, uint8_t out[36]);
std::vector<VandrelMessage> BuildAlmanacAidingMessages(const AidingTables& t);
std::vector<VandrelMessage> BuildEphemerisAidingMessages(const AidingTables& t);
