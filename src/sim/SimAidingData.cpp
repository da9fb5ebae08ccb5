#include "sim/SimAidingData.h"

#include <cmath>
#include <cstring>

#include "sim/SimRandom.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kMu = 3.986005e14;          // m^3/s^2
constexpr double kEarthRate = 7.2921151467e-5; // rad/s

double Angle(SimRandom& rng) { return rng.uniform(-kPi, kPi); }

// One reference file record: 0x82, type, [PRN], n, the data, 0x83.
void AppendRecord(std::vector<uint8_t>& out, uint8_t type, int prn, const uint8_t* data, int n)
{
    out.push_back(0x82);
    out.push_back(type);
    if (prn >= 0)
        out.push_back(uint8_t(prn));
    out.push_back(uint8_t(n));
    out.insert(out.end(), data, data + n);
    out.push_back(0x83);
}
} // namespace

SimSystemData MakeSimSystemData(uint32_t seed, uint16_t week, uint32_t timeOfWeek, int16_t leapSeconds)
{
    SimSystemData d;
    SimRandom rng(uint64_t(seed) * 7919u + 17u);
    const float toa = float((timeOfWeek / 4096u) * 4096u);
    d.health.weekOfHealth = uint8_t(week);
    d.health.toaOfHealth = uint8_t(toa / 4096);
    d.health.currentToa = d.health.toaOfHealth;
    d.health.currentWeek = week;
    for (int i = 0; i < 32; ++i) {
        AlmanacRecord& a = d.almanac[i];
        a.toaRaw = uint8_t(toa / 4096);
        a.svHealth = 0;
        a.e = float(rng.uniform(0.001, 0.02));
        a.toa = toa;
        a.i0 = float(rng.uniform(0.93, 0.99));
        a.omegaDot = float(rng.uniform(-8.5e-9, -7.5e-9));
        a.sqrtA = float(rng.uniform(5153.0, 5154.5));
        a.omega0 = float(Angle(rng));
        a.omega = float(Angle(rng));
        a.m0 = float(Angle(rng));
        a.af0 = float(rng.uniform(-4e-4, 4e-4));
        a.af1 = float(rng.uniform(-1e-11, 1e-11));
        a.axis = a.sqrtA * a.sqrtA;
        a.n = float(std::sqrt(kMu / (double(a.axis) * a.axis * a.axis)));
        a.omegaN = a.omega0;
        a.odotN = float(a.omegaDot - kEarthRate);
        a.tzc = i == 31 ? -1.0f : toa;
        a.week = week;
        a.wnOa = week;
        d.health.health[i] = i == 31 ? 0x3F : 0;

        EphemerisRecord& e = d.ephemeris[i];
        e.sv = uint8_t(i + 1);
        const bool present = (i + 1) % 3 != 0;
        e.tEphem = present ? float(timeOfWeek) : -1.0f;
        e.week = week;
        e.codeOnL2 = 1;
        e.l2PData = 0;
        e.svAccuracyRaw = 0;
        e.svHealth = 0;
        e.iodc = uint16_t(rng.range(0, 1023));
        e.iode = uint8_t(e.iodc & 0xFF);
        e.tgd = float(rng.uniform(-1e-8, 1e-8));
        e.toc = float((timeOfWeek / 16u) * 16u);
        e.toe = e.toc;
        e.af2 = 0;
        e.af1 = a.af1;
        e.af0 = a.af0;
        e.svAccuracy = 2.0f;
        e.fitInterval = 0;
        e.crs = float(rng.uniform(-100, 100));
        e.crc = float(rng.uniform(100, 300));
        e.cuc = float(rng.uniform(-5e-6, 5e-6));
        e.cus = float(rng.uniform(-5e-6, 5e-6));
        e.cic = float(rng.uniform(-2e-7, 2e-7));
        e.cis = float(rng.uniform(-2e-7, 2e-7));
        e.deltaN = float(rng.uniform(3e-9, 5e-9));
        e.m0 = a.m0;
        e.e = a.e;
        e.sqrtA = a.sqrtA;
        e.omega0 = a.omega0;
        e.i0 = a.i0;
        e.omega = a.omega;
        e.omegaDot = a.omegaDot;
        e.idot = float(rng.uniform(-5e-10, 5e-10));
        e.axis = e.sqrtA * e.sqrtA;
        e.n = std::sqrt(kMu / (e.axis * e.axis * e.axis)) + e.deltaN;
        e.r1me2 = std::sqrt(1 - e.e * e.e);
        e.omegaN = e.omega0;
        e.odotN = e.omegaDot - kEarthRate;
    }
    const float alpha[4] = {1.118e-8f, 7.451e-9f, -5.96e-8f, -5.96e-8f};
    const float beta[4] = {90112.0f, 16384.0f, -196608.0f, -65536.0f};
    for (int k = 0; k < 4; ++k) {
        d.ionosphere.alpha[k] = alpha[k];
        d.ionosphere.beta[k] = beta[k];
    }
    d.utc.a0 = 2.3e-9;
    d.utc.a1 = -1.2e-14f;
    d.utc.deltaTls = leapSeconds;
    d.utc.tot = 589824.0f;
    d.utc.wnT = week;
    d.utc.wnLsf = week;
    d.utc.dn = 7;
    d.utc.deltaTlsf = leapSeconds;
    return d;
}

void EncodeHealthRecord(const HealthRecord& r, uint8_t out[kHealthDataLength])
{
    out[0] = r.weekOfHealth;
    std::memcpy(out + 1, r.health, 32);
    out[33] = r.toaOfHealth;
    out[34] = r.currentToa;
    PutU16(r.currentWeek, out + 35);
}

void EncodeAlmanacRecord(const AlmanacRecord& r, uint8_t out[kAlmanacDataLength])
{
    out[0] = r.toaRaw;
    out[1] = r.svHealth;
    const float singles[] = {r.e,   r.toa, r.i0,   r.omegaDot, r.sqrtA,  r.omega0, r.omega, r.m0,
                             r.af0, r.af1, r.axis, r.n,        r.omegaN, r.odotN,  r.tzc};
    for (int k = 0; k < 15; ++k)
        PutSingle(singles[k], out + 2 + 4 * k);
    PutU16(r.week, out + 62);
    PutU16(r.wnOa, out + 64);
}

void EncodeIonosphereRecord(const IonosphereRecord& r, uint8_t out[kIonosphereDataLength])
{
    std::memset(out, 0, 8);
    for (int k = 0; k < 4; ++k) {
        PutSingle(r.alpha[k], out + 8 + 4 * k);
        PutSingle(r.beta[k], out + 24 + 4 * k);
    }
}

void EncodeUtcParameters(const UtcParameters& r, uint8_t out[kUtcDataLength])
{
    std::memset(out, 0, 13);
    PutDouble(r.a0, out + 13);
    PutSingle(r.a1, out + 21);
    PutU16(uint16_t(r.deltaTls), out + 25);
    PutSingle(r.tot, out + 27);
    PutU16(r.wnT, out + 31);
    PutU16(r.wnLsf, out + 33);
    PutU16(r.dn, out + 35);
    PutU16(uint16_t(r.deltaTlsf), out + 37);
}

void EncodeEphemerisRecord(const EphemerisRecord& r, uint8_t out[kEphemerisDataLength])
{
    out[0] = r.sv;
    PutSingle(r.tEphem, out + 1);
    PutU16(r.week, out + 5);
    out[7] = r.codeOnL2;
    out[8] = r.l2PData;
    out[9] = r.svAccuracyRaw;
    out[10] = r.svHealth;
    PutU16(r.iodc, out + 11);
    const float s1[] = {r.tgd, r.toc, r.af2, r.af1, r.af0, r.svAccuracy};
    for (int k = 0; k < 6; ++k)
        PutSingle(s1[k], out + 13 + 4 * k);
    out[37] = r.iode;
    out[38] = r.fitInterval;
    PutSingle(r.crs, out + 39);
    PutSingle(r.deltaN, out + 43);
    PutDouble(r.m0, out + 47);
    PutSingle(r.cuc, out + 55);
    PutDouble(r.e, out + 59);
    PutSingle(r.cus, out + 67);
    PutDouble(r.sqrtA, out + 71);
    PutSingle(r.toe, out + 79);
    PutSingle(r.cic, out + 83);
    PutDouble(r.omega0, out + 87);
    PutSingle(r.cis, out + 95);
    PutDouble(r.i0, out + 99);
    PutSingle(r.crc, out + 107);
    PutDouble(r.omega, out + 111);
    PutSingle(r.omegaDot, out + 119);
    PutSingle(r.idot, out + 123);
    const double tail[] = {r.axis, r.n, r.r1me2, r.omegaN, r.odotN};
    for (int k = 0; k < 5; ++k)
        PutDouble(tail[k], out + 127 + 8 * k);
}

std::vector<uint8_t> ReferenceAlmanacFile(const SimSystemData& d)
{
    std::vector<uint8_t> out;
    uint8_t buf[kEphemerisDataLength];
    EncodeHealthRecord(d.health, buf);
    AppendRecord(out, 3, -1, buf, kHealthDataLength);
    for (int i = 0; i < 32; ++i) {
        EncodeAlmanacRecord(d.almanac[i], buf);
        AppendRecord(out, 2, i + 1, buf, kAlmanacDataLength);
    }
    EncodeIonosphereRecord(d.ionosphere, buf);
    AppendRecord(out, 4, -1, buf, kIonosphereDataLength);
    EncodeUtcParameters(d.utc, buf);
    AppendRecord(out, 5, -1, buf, kUtcDataLength);
    return out;
}

std::vector<uint8_t> ReferenceEphemerisFile(const SimSystemData& d)
{
    std::vector<uint8_t> out;
    uint8_t buf[kEphemerisDataLength];
    for (int i = 0; i < 32; ++i) {
        EncodeEphemerisRecord(d.ephemeris[i], buf);
        AppendRecord(out, 6, i + 1, buf, kEphemerisDataLength);
    }
    return out;
}

std::vector<uint8_t> ReferencePositionFile(float latitude, float longitude, float altitude)
{
    std::vector<uint8_t> out(12);
    PutSingle(latitude, out.data());
    PutSingle(longitude, out.data() + 4);
    PutSingle(altitude, out.data() + 8);
    return out;
}
