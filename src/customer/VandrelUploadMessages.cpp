#include "customer/VandrelUploadMessages.h"

#include <cmath>
#include <cstring>

#include "customer/VandrelFrame.h"
#include "customer/VandrelMessages.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadiusKm = 6378.1;
constexpr double kAntipodeNorthKm = 20036;
constexpr double kRadiansToAngleUnits = 825059.2249883836;   // 180 / pi x 14400
// The data length byte of a record prefix is its block's size.
constexpr uint8_t kAlmanacRecordData = kAlmanacBlockSize;       // 0x20
constexpr uint8_t kEphemerisRecordData = kEphemerisBlockSize;   // 0x44

// One record of a stream: PRN, data length, 0x0000, the block.
template <typename Entry, typename Put>
void AppendRecord(VandrelMessage& m, int prn, uint8_t dataLength, int blockSize, const Entry& e, Put put)
{
    const size_t at = m.size();
    m.resize(at + kAidingPrefixSize + size_t(blockSize));
    m[at] = uint8_t(prn);
    m[at + 1] = dataLength;
    put(e, m.data() + at + kAidingPrefixSize);
}

// The valid entries of PRN 1...32 as record streams of at most `perMessage`
// records each. Uploads carry the header (ID, 0, count, number); the
// receiver's reports put the first record's prefix where VAR2 and VAR3 are.
template <typename Entry, typename Valid, typename Put>
std::vector<VandrelMessage> SplitRecords(uint16_t id, const Entry* entries, int perMessage, uint8_t dataLength,
                                         int blockSize, bool report, Valid valid, Put put)
{
    int count = 0;
    for (int i = 0; i < kAidingSatellites; ++i)
        count += valid(entries[i]);
    const int messages = (count + perMessage - 1) / perMessage;
    std::vector<VandrelMessage> out;
    VandrelMessage m;
    auto start = [&] {
        m.assign(report ? 4 : kVandrelMessageHeader, 0);
        PutU16(id, m.data());
        if (!report) {
            PutU16(uint16_t(messages), m.data() + 4);
            PutU16(uint16_t(out.size() + 1), m.data() + 6);
        }
    };
    int inMessage = 0;
    start();
    for (int i = 0; i < kAidingSatellites; ++i) {
        if (!valid(entries[i]))
            continue;
        AppendRecord(m, i + 1, dataLength, blockSize, entries[i], put);
        if (++inMessage == perMessage) {
            out.push_back(m);
            inMessage = 0;
            start();
        }
    }
    if (inMessage > 0)
        out.push_back(m);
    return out;
}

template <typename Record, typename Get>
DecodeStatus DecodeRecords(const PayloadView& m, int blockSize, std::vector<Record>& out, Get get)
{
    const int recordSize = kAidingPrefixSize + blockSize;
    if (!m.has(0, 4 + recordSize))
        return DecodeStatus::Length;
    const int n = (m.length - 4) / recordSize;
    out.clear();
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const int at = 4 + i * recordSize;
        Record r;
        r.prn = m.u8(at);
        get(m.data + at + kAidingPrefixSize, r.entry);
        r.entry.validity = 1.0f;
        out.push_back(r);
    }
    return DecodeStatus::Ok;
}

bool Fits(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }
} // namespace

void BuildIonUtcMessage(const IonUtcRecord& r, uint8_t out[kIonUtcMessageSize])
{
    std::memset(out, 0, kIonUtcMessageSize);
    BuildVandrelCommand(vandrel::IonUtc, 0, 1, 1, out);
    out[9] = kIonBlockSize;
    out[21] = 0x10;
    PutIonUtcBlocks(r, out + 12);
}

std::vector<VandrelMessage> BuildAlmanacMessages(const AidingTables& t)
{
    return SplitRecords(vandrel::Almanac, t.almanac, kAlmanacRecordsPerMessage, kAlmanacRecordData,
                        kAlmanacBlockSize, false, AlmanacValid, PutAlmanacBlock);
}

std::vector<VandrelMessage> BuildEphemerisMessages(const AidingTables& t)
{
    return SplitRecords(vandrel::Ephemeris, t.ephemeris, kEphemerisRecordsPerMessage, kEphemerisRecordData,
                        kEphemerisBlockSize, false, EphemerisValid, PutEphemerisBlock);
}

void BuildIonUtcAidingMessage(const IonUtcRecord& r, uint8_t out[36])
{
    std::memset(out, 0, 36);
    BuildVandrelCommand(vandrel::IonUtcAiding, 0, kIonBlockSize, 0, out);
    out[17] = 0x10;
    PutIonUtcBlocks(r, out + 8);
}

std::vector<VandrelMessage> BuildAlmanacAidingMessages(const AidingTables& t)
{
    return SplitRecords(vandrel::AlmanacAiding, t.almanac, kAlmanacRecordsPerMessage, kAlmanacRecordData,
                        kAlmanacBlockSize, true, AlmanacValid, PutAlmanacBlock);
}

std::vector<VandrelMessage> BuildEphemerisAidingMessages(const AidingTables& t)
{
    return SplitRecords(vandrel::EphemerisAiding, t.ephemeris, kEphemerisRecordsPerMessage, kEphemerisRecordData,
                        kEphemerisBlockSize, true, EphemerisValid, PutEphemerisBlock);
}

AidingPosition OffsetPosition(const AidingPosition& p, double northKm, double eastKm, double upM)
{
    AidingPosition q = p;
    if (northKm <= kAntipodeNorthKm) {
        q.latitude = p.latitude + northKm / kEarthRadiusKm;
        q.longitude = p.longitude + eastKm / kEarthRadiusKm / std::cos(p.latitude);
        q.altitude = p.altitude + upM;
    } else {
        q.latitude = -p.latitude;
        q.longitude = p.longitude + kPi;
        if (q.longitude > kPi)
            q.longitude -= 2 * kPi;
    }
    return q;
}

bool PositionFields(const AidingPosition& p, TimePositionFields& out)
{
    const double lat = std::round(p.latitude * kRadiansToAngleUnits);
    const double lon = std::round(p.longitude * kRadiansToAngleUnits);
    const double alt = std::round(p.altitude);
    if (!Fits(lat, INT32_MIN, INT32_MAX) || !Fits(lon, INT32_MIN, INT32_MAX) || !Fits(alt, INT16_MIN, INT16_MAX))
        return false;
    out.latitude = int32_t(lat);
    out.longitude = int32_t(lon);
    out.altitude = int16_t(alt);
    return true;
}

int BuildTimePositionMessage(const TimePositionFields& f, uint8_t out[32])
{
    BuildVandrelCommand(vandrel::TimePosition, 0, 0x0004, 0, out);
    int n = 8;
    PutU32(f.unixSeconds, out + n);
    n += 4;
    if (f.uncertainties) {
        PutU16(f.timeUncertaintyMs, out + n);
        n += 2;
    }
    const uint8_t fixed[4] = {0x00, 0x0A, 0x00, 0x00};
    std::memcpy(out + n, fixed, 4);
    PutU32(uint32_t(f.latitude), out + n + 4);
    PutU32(uint32_t(f.longitude), out + n + 8);
    PutU16(uint16_t(f.altitude), out + n + 12);
    n += 14;
    if (f.uncertainties) {
        PutU16(f.expectedUncertainty, out + n);
        PutU16(f.maximumUncertainty, out + n + 2);
        n += 4;
    }
    return n;
}

DecodeStatus DecodeIonUtcAiding(const PayloadView& m, IonUtcRecord& out)
{
    if (!m.has(0, 8 + kUtcBlockAfterIon + kUtcBlockSize))
        return DecodeStatus::Length;
    GetIonUtcBlocks(m.data + 8, out);
    return DecodeStatus::Ok;
}

DecodeStatus DecodeAlmanacAiding(const PayloadView& m, std::vector<AidingAlmanacRecord>& out)
{
    return DecodeRecords(m, kAlmanacBlockSize, out, GetAlmanacBlock);
}

DecodeStatus DecodeEphemerisAiding(const PayloadView& m, std::vector<AidingEphemerisRecord>& out)
{
    return DecodeRecords(m, kEphemerisBlockSize, out, GetEphemerisBlock);
}
