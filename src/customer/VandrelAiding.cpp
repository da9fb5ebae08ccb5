#include "customer/VandrelAiding.h"

#include <cmath>
#include <cstring>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr bool S = true;    // signed
constexpr bool U = false;   // unsigned
constexpr bool Semi = true;

// label, width, entry offset, block offset, signed, scale exponent, semicircles
const AidingField kAlmanac[kAlmFieldCount] = {
    {"t_oa", 1, 0, 0, U, 0, false},
    {"SV_health", 1, 1, 1, U, 0, false},
    {"e", 2, 2, 2, U, -21, false},
    {"i_0", 2, 4, 4, S, -19, Semi, 0.3},     // delta-i: inclination less 0.3 semicircles
    {"OmegaDot", 2, 6, 6, S, -38, Semi},
    {"Sqrt_A", 4, 8, 8, U, -11, false},
    {"OMEGA_0", 4, 12, 12, S, -23, Semi},
    {"Omega", 4, 16, 16, S, -23, Semi},
    {"M_0", 4, 20, 20, S, -23, Semi},
    {"a_f0", 2, 24, 24, S, -20, false},
    {"a_f1", 2, 26, 26, S, -38, false},
    {"wn_oa", 2, 28, 28, U, 0, false},
};

const AidingField kEphemeris[kEphFieldCount] = {
    {"Weeknum", 2, 4, 0, U, 0, false},
    {"codeL2", 1, 6, 2, U, 0, false},
    {"L2Pdata", 1, 7, 3, U, 0, false},
    {"SV_Acc", 1, 8, 4, U, 0, false},
    {"SV_Health", 1, 9, 5, U, 0, false},
    {"IODC", 2, 10, 6, U, 0, false},
    {"t_oc", 2, 12, 8, U, 4, false},
    {"T_GD", 1, 14, 10, S, -31, false},
    {"a_f2", 1, 15, 11, S, -55, false},
    {"a_f1", 2, 16, 12, S, -43, false},
    {"C_rs", 2, 26, 14, S, -5, false},
    {"a_f0", 4, 20, 16, S, -31, false},
    {"IODE", 1, 24, 20, U, 0, false},
    {"fit_interval", 1, 25, 21, U, 0, false},
    {"delta_n", 2, 28, 22, S, -43, Semi},
    {"M_0", 4, 32, 24, S, -31, Semi},
    {"C_uc", 2, 36, 28, S, -29, false},
    {"C_us", 2, 44, 30, S, -29, false},
    {"e", 4, 40, 32, U, -33, false},
    {"sqrt_A", 4, 48, 36, U, -19, false},
    {"t_oe", 2, 52, 40, U, 4, false},
    {"C_ic", 2, 54, 42, S, -29, false},
    {"OMEGA_0", 4, 56, 44, S, -31, Semi},
    {"I_0", 4, 64, 48, S, -31, Semi},
    {"C_is", 2, 60, 52, S, -29, false},
    {"C_rc", 2, 68, 54, S, -5, false},
    {"Omega", 4, 72, 56, S, -31, Semi},
    {"OmegaDot", 4, 76, 60, S, -43, Semi},
    {"IDOT", 2, 80, 64, S, -43, Semi},
};

const AidingField kIonUtc[kIonUtcFieldCount] = {
    {"alpha_0", 1, 0, 0, S, -30, false},
    {"alpha_1", 1, 1, 1, S, -27, false},
    {"alpha_2", 1, 2, 2, S, -24, false},
    {"alpha_3", 1, 3, 3, S, -24, false},
    {"beta_0", 1, 4, 4, S, 11, false},
    {"beta_1", 1, 5, 5, S, 14, false},
    {"beta_2", 1, 6, 6, S, 16, false},
    {"beta_3", 1, 7, 7, S, 16, false},
    {"A_0", 4, 8, 12, S, -30, false},
    {"A_1", 4, 12, 16, S, -50, false},
    {"delta_t_LS", 1, 16, 20, S, 0, false, 0, true},
    {"t_ot", 1, 17, 21, U, 12, false, 0, true},
    {"WN_t", 1, 18, 22, U, 0, false, 0, true},
    {"WN_LSF", 1, 19, 23, U, 0, false, 0, true},
    {"DN", 1, 20, 24, U, 0, false, 0, true},
    {"delta_t_LSF", 1, 21, 25, S, 0, false, 0, true},
};

uint32_t WidthMask(int width) { return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1u; }

void PutLittle(uint32_t v, int width, uint8_t* out)
{
    for (int i = 0; i < width; ++i)
        out[i] = uint8_t(v >> (8 * i));
}

uint32_t GetLittle(const uint8_t* in, int width)
{
    uint32_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= uint32_t(in[i]) << (8 * i);
    return v;
}

void PutBig(uint32_t v, int width, uint8_t* out)
{
    for (int i = 0; i < width; ++i)
        out[i] = uint8_t(v >> (8 * (width - 1 - i)));
}

uint32_t GetBig(const uint8_t* in, int width)
{
    uint32_t v = 0;
    for (int i = 0; i < width; ++i)
        v = (v << 8) | in[i];
    return v;
}

uint32_t FloatBits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

float BitsFloat(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

// The fields of one row in their stored (little-endian) or block (big-endian) places.
void StoreFields(const uint32_t* raw, std::span<const AidingField> fields, uint8_t* out)
{
    for (size_t i = 0; i < fields.size(); ++i)
        PutLittle(raw[i], fields[i].width, out + fields[i].entryOffset);
}

void LoadFields(const uint8_t* in, std::span<const AidingField> fields, uint32_t* raw)
{
    for (size_t i = 0; i < fields.size(); ++i)
        raw[i] = GetLittle(in + fields[i].entryOffset, fields[i].width);
}

void PutBlockFields(const uint32_t* raw, std::span<const AidingField> fields, uint8_t* out)
{
    for (size_t i = 0; i < fields.size(); ++i)
        PutBig(raw[i], fields[i].width, out + fields[i].blockOffset);
}

void GetBlockFields(const uint8_t* in, std::span<const AidingField> fields, uint32_t* raw)
{
    for (size_t i = 0; i < fields.size(); ++i)
        raw[i] = GetBig(in + fields[i].blockOffset, fields[i].width);
}

void EncodeAll(const double* values, std::span<const AidingField> fields, uint32_t* raw)
{
    for (size_t i = 0; i < fields.size(); ++i)
        raw[i] = EncodeBroadcast(values[i], fields[i]);
}

// One record of a reference file image at `off`: 0x82, type, [PRN], n, n
// data bytes, 0x83. False when it does not fit the image or is malformed.
struct ImageRecord {
    uint8_t type = 0;
    uint8_t prn = 0;
    PayloadView data;
    size_t size = 0;            // bytes from the 0x82 to the 0x83 included
};

bool ReadImageRecord(const uint8_t* image, size_t size, size_t off, ImageRecord& out)
{
    if (off + 3 > size || image[off] != 0x82)
        return false;
    out.type = image[off + 1];
    const bool hasPrn = out.type == 1 || out.type == 2 || out.type == 6;
    const size_t head = hasPrn ? 4 : 3;
    if (off + head > size)
        return false;
    out.prn = hasPrn ? image[off + 2] : 0;
    const size_t n = image[off + head - 1];
    out.size = head + n + 1;
    if (off + out.size > size || image[off + out.size - 1] != 0x83)
        return false;
    out.data = PayloadView{image + off + head, int(n)};
    return true;
}

bool PrnInRange(uint8_t prn) { return prn >= 1 && prn <= kAidingSatellites; }
} // namespace

std::span<const AidingField> AlmanacFields() { return kAlmanac; }
std::span<const AidingField> EphemerisFields() { return kEphemeris; }
std::span<const AidingField> IonUtcFields() { return kIonUtc; }

bool AlmanacValid(const AlmanacEntry& e) { return e.validity > 0; }
bool EphemerisValid(const EphemerisEntry& e) { return e.validity >= 0; }

uint32_t EncodeBroadcast(double value, const AidingField& f)
{
    double x = value;
    if (f.semicircles)
        x = x / kPi - f.offset;
    x = std::round(std::ldexp(x, -f.scaleExp));
    if (std::isnan(x))
        return 0;
    const int bits = 8 * f.width;
    double lo = f.isSigned ? -std::ldexp(1.0, bits - 1) : 0.0;
    double hi = f.isSigned ? std::ldexp(1.0, bits - 1) - 1 : std::ldexp(1.0, bits) - 1;
    if (f.lowBits) {
        // Any whole number keeps its low bits; only the int64 range limits it.
        lo = -9.2e18;
        hi = 9.2e18;
    }
    x = x < lo ? lo : (x > hi ? hi : x);
    return uint32_t(uint64_t(int64_t(x))) & WidthMask(f.width);
}

int64_t FieldValue(uint32_t raw, const AidingField& f)
{
    const int bits = 8 * f.width;
    raw &= WidthMask(f.width);
    if (f.isSigned && bits < 64 && (raw >> (bits - 1)) & 1u)
        return int64_t(raw) - (int64_t(1) << bits);
    return int64_t(raw);
}

AlmanacEntry AlmanacEntryFromRecord(const AlmanacRecord& r)
{
    const double v[kAlmFieldCount] = {double(r.toaRaw), double(r.svHealth), r.e,      r.i0,
                                      r.omegaDot,       r.sqrtA,            r.omega0, r.omega,
                                      r.m0,             r.af0,              r.af1,    double(r.week)};
    AlmanacEntry e;
    EncodeAll(v, kAlmanac, e.raw);
    e.validity = r.tzc;
    return e;
}

EphemerisEntry EphemerisEntryFromRecord(const EphemerisRecord& r)
{
    const double v[kEphFieldCount] = {
        double(r.week), double(r.codeOnL2), double(r.l2PData), double(r.svAccuracyRaw), double(r.svHealth),
        double(r.iodc), r.toc, r.tgd, r.af2, r.af1, r.crs, r.af0, double(r.iode), double(r.fitInterval),
        r.deltaN, r.m0, r.cuc, r.cus, r.e, r.sqrtA, r.toe, r.cic, r.omega0, r.i0, r.cis, r.crc, r.omega,
        r.omegaDot, r.idot};
    EphemerisEntry e;
    EncodeAll(v, kEphemeris, e.raw);
    e.validity = r.tEphem;
    return e;
}

void SetIonosphere(IonUtcRecord& out, const IonosphereRecord& r)
{
    for (int i = 0; i < 4; ++i) {
        out.raw[kIonAlpha0 + i] = EncodeBroadcast(r.alpha[i], kIonUtc[kIonAlpha0 + i]);
        out.raw[kIonBeta0 + i] = EncodeBroadcast(r.beta[i], kIonUtc[kIonBeta0 + i]);
    }
}

void SetUtc(IonUtcRecord& out, const UtcParameters& r)
{
    const double v[] = {r.a0, r.a1, double(r.deltaTls), r.tot, double(r.wnT), double(r.wnLsf), double(r.dn),
                        double(r.deltaTlsf)};
    for (int i = 0; i < 8; ++i)
        out.raw[kUtcA0 + i] = EncodeBroadcast(v[i], kIonUtc[kUtcA0 + i]);
}

void StoreAlmanacEntry(const AlmanacEntry& e, uint8_t out[kAlmanacEntrySize])
{
    std::memset(out, 0, kAlmanacEntrySize);
    StoreFields(e.raw, kAlmanac, out);
    PutLittle(FloatBits(e.validity), 4, out + 32);
}

void LoadAlmanacEntry(const uint8_t in[kAlmanacEntrySize], AlmanacEntry& e)
{
    LoadFields(in, kAlmanac, e.raw);
    e.validity = BitsFloat(GetLittle(in + 32, 4));
}

void StoreEphemerisEntry(const EphemerisEntry& e, uint8_t out[kEphemerisEntrySize])
{
    std::memset(out, 0, kEphemerisEntrySize);
    PutLittle(FloatBits(e.validity), 4, out);
    StoreFields(e.raw, kEphemeris, out);
}

void LoadEphemerisEntry(const uint8_t in[kEphemerisEntrySize], EphemerisEntry& e)
{
    e.validity = BitsFloat(GetLittle(in, 4));
    LoadFields(in, kEphemeris, e.raw);
}

void StoreIonUtcRecord(const IonUtcRecord& r, uint8_t out[kIonUtcRecordSize])
{
    std::memset(out, 0, kIonUtcRecordSize);
    StoreFields(r.raw, kIonUtc, out);
}

void LoadIonUtcRecord(const uint8_t in[kIonUtcRecordSize], IonUtcRecord& r) { LoadFields(in, kIonUtc, r.raw); }

void PutAlmanacBlock(const AlmanacEntry& e, uint8_t out[kAlmanacBlockSize])
{
    std::memset(out, 0, kAlmanacBlockSize);
    PutBlockFields(e.raw, kAlmanac, out);
}

void GetAlmanacBlock(const uint8_t in[kAlmanacBlockSize], AlmanacEntry& e) { GetBlockFields(in, kAlmanac, e.raw); }

void PutEphemerisBlock(const EphemerisEntry& e, uint8_t out[kEphemerisBlockSize])
{
    std::memset(out, 0, kEphemerisBlockSize);
    PutBlockFields(e.raw, kEphemeris, out);
}

void GetEphemerisBlock(const uint8_t in[kEphemerisBlockSize], EphemerisEntry& e)
{
    GetBlockFields(in, kEphemeris, e.raw);
}

void PutIonUtcBlocks(const IonUtcRecord& r, uint8_t* ion) { PutBlockFields(r.raw, kIonUtc, ion); }
void GetIonUtcBlocks(const uint8_t* ion, IonUtcRecord& r) { GetBlockFields(ion, kIonUtc, r.raw); }

bool ParseAlmanacImage(const uint8_t* image, size_t size, AidingTables& tables)
{
    AidingTables t = tables;
    size_t off = 0;
    while (off < kAlmanacImageSize) {
        ImageRecord rec;
        if (!ReadImageRecord(image, size, off, rec))
            return false;
        switch (rec.type) {
        case 2: {
            AlmanacRecord a;
            if (!PrnInRange(rec.prn) || DecodeAlmanacRecord(rec.data, a) != DecodeStatus::Ok)
                return false;
            t.almanac[rec.prn - 1] = AlmanacEntryFromRecord(a);
            break;
        }
        case 4: {
            IonosphereRecord ion;
            if (DecodeIonosphereRecord(rec.data, ion) != DecodeStatus::Ok)
                return false;
            SetIonosphere(t.ionUtc, ion);
            break;
        }
        case 5: {
            UtcParameters utc;
            if (DecodeUtcParameters(rec.data, utc) != DecodeStatus::Ok)
                return false;
            SetUtc(t.ionUtc, utc);
            break;
        }
        case 3:
        case 6:
            break;
        default:
            return false;
        }
        off += rec.size;
    }
    tables = t;
    return true;
}

bool ParseEphemerisImage(const uint8_t* image, size_t size, AidingTables& tables)
{
    AidingTables t = tables;
    size_t off = 0;
    while (off < kEphemerisImageSize) {
        ImageRecord rec;
        EphemerisRecord eph;
        if (!ReadImageRecord(image, size, off, rec) || rec.type != 6 || !PrnInRange(rec.prn) ||
            DecodeEphemerisRecord(rec.data, eph) != DecodeStatus::Ok)
            return false;
        t.ephemeris[rec.prn - 1] = EphemerisEntryFromRecord(eph);
        off += rec.size;
    }
    tables = t;
    return true;
}

std::vector<uint8_t> IonUtcFileBytes(const AidingTables& t)
{
    std::vector<uint8_t> b(kIonUtcRecordSize);
    StoreIonUtcRecord(t.ionUtc, b.data());
    return b;
}

std::vector<uint8_t> AlmanacFileBytes(const AidingTables& t)
{
    std::vector<uint8_t> b(size_t(kAlmanacEntrySize) * kAidingSatellites);
    for (int i = 0; i < kAidingSatellites; ++i)
        StoreAlmanacEntry(t.almanac[i], b.data() + i * kAlmanacEntrySize);
    return b;
}

std::vector<uint8_t> EphemerisFileBytes(const AidingTables& t)
{
    std::vector<uint8_t> b(size_t(kEphemerisEntrySize) * kAidingSatellites);
    for (int i = 0; i < kAidingSatellites; ++i)
        StoreEphemerisEntry(t.ephemeris[i], b.data() + i * kEphemerisEntrySize);
    return b;
}

bool LoadIonUtcFile(const std::vector<uint8_t>& bytes, AidingTables& t)
{
    if (bytes.size() != size_t(kIonUtcRecordSize))
        return false;
    LoadIonUtcRecord(bytes.data(), t.ionUtc);
    return true;
}

bool LoadAlmanacFile(const std::vector<uint8_t>& bytes, AidingTables& t)
{
    if (bytes.size() != size_t(kAlmanacEntrySize) * kAidingSatellites)
        return false;
    for (int i = 0; i < kAidingSatellites; ++i)
        LoadAlmanacEntry(bytes.data() + i * kAlmanacEntrySize, t.almanac[i]);
    return true;
}

bool LoadEphemerisFile(const std::vector<uint8_t>& bytes, AidingTables& t)
{
    if (bytes.size() != size_t(kEphemerisEntrySize) * kAidingSatellites)
        return false;
    for (int i = 0; i < kAidingSatellites; ++i)
        LoadEphemerisEntry(bytes.data() + i * kEphemerisEntrySize, t.ephemeris[i]);
    return true;
}
