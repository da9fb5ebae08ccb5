// The aiding tables of the customer protocol: ionosphere/UTC parameters and
// the almanac and ephemeris of PRN 1...32 in the integer encodings of the
// broadcast navigation message, the conversion of the reference files'
// engineering values into them, and the files that dump the tables.
//
// Each table row is a list of integer fields described once (width, place
// in the stored entry, place in the message block, sign, scale), so the
// stored form, the message blocks and the aiding display all read the same
// description.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zelk/reports/SystemData.h"

struct AidingField {
    const char* label;          // the aiding display's panel label
    uint8_t width;              // bytes: 1, 2 or 4
    uint8_t entryOffset;        // in the stored entry (host order, little-endian)
    uint8_t blockOffset;        // in the message block (big-endian)
    bool isSigned;
    int8_t scaleExp;            // the value is divided by 2^scaleExp
    bool semicircles;           // an angle in radians, converted to semicircles first
    double offset = 0;          // subtracted after that conversion (inclination to delta-i)
    bool lowBits = false;       // keep the low bits instead of limiting to the field
};

enum AlmanacField : uint8_t {
    kAlmToa, kAlmHealth, kAlmE, kAlmDeltaI, kAlmOmegaDot, kAlmSqrtA, kAlmOmega0, kAlmOmega, kAlmM0,
    kAlmAf0, kAlmAf1, kAlmWeek, kAlmFieldCount
};
enum EphemerisField : uint8_t {
    kEphWeek, kEphCodeL2, kEphL2P, kEphUra, kEphHealth, kEphIodc, kEphToc, kEphTgd, kEphAf2, kEphAf1,
    kEphCrs, kEphAf0, kEphIode, kEphFit, kEphDeltaN, kEphM0, kEphCuc, kEphCus, kEphE, kEphSqrtA, kEphToe,
    kEphCic, kEphOmega0, kEphI0, kEphCis, kEphCrc, kEphOmega, kEphOmegaDot, kEphIdot, kEphFieldCount
};
enum IonUtcField : uint8_t {
    kIonAlpha0, kIonAlpha1, kIonAlpha2, kIonAlpha3, kIonBeta0, kIonBeta1, kIonBeta2, kIonBeta3,
    kUtcA0, kUtcA1, kUtcDeltaTls, kUtcTot, kUtcWnT, kUtcWnLsf, kUtcDn, kUtcDeltaTlsf, kIonUtcFieldCount
};

// In display and block order. Ionosphere/UTC block offsets count from the
// eight ionosphere bytes; the UTC fields follow 12 bytes later, after the
// 4-byte record prefix of the UTC block.
std::span<const AidingField> AlmanacFields();
std::span<const AidingField> EphemerisFields();
std::span<const AidingField> IonUtcFields();

constexpr int kAidingSatellites = 32;
constexpr int kAlmanacEntrySize = 36;
constexpr int kEphemerisEntrySize = 84;
constexpr int kIonUtcRecordSize = 24;
constexpr int kAlmanacBlockSize = 32;
constexpr int kEphemerisBlockSize = 68;
constexpr int kIonBlockSize = 8;
constexpr int kUtcBlockSize = 14;            // A0, A1, six bytes (the two zero bytes not counted)
constexpr int kUtcBlockAfterIon = 12;        // from the ionosphere bytes to A0

// Field values are kept as the bit patterns of their width.
struct IonUtcRecord {
    uint32_t raw[kIonUtcFieldCount] = {};
};
struct AlmanacEntry {
    uint32_t raw[kAlmFieldCount] = {};
    float validity = 0;         // above 0: the entry holds an almanac
};
struct EphemerisEntry {
    uint32_t raw[kEphFieldCount] = {};
    float validity = 0;         // not negative: the entry holds an ephemeris
};
struct AidingTables {
    IonUtcRecord ionUtc;
    AlmanacEntry almanac[kAidingSatellites];      // PRN 1...32
    EphemerisEntry ephemeris[kAidingSatellites];
};

bool AlmanacValid(const AlmanacEntry& e);
bool EphemerisValid(const EphemerisEntry& e);

// Engineering value to the field's integer: divided by pi for an angle (and
// the offset taken off), divided by the scale, rounded half away from zero
// and limited to what the field holds (NaN gives 0); UTC bytes keep their
// low 8 bits instead. Returned as the bit pattern of the field's width.
uint32_t EncodeBroadcast(double value, const AidingField& field);
// The field's bit pattern as a number (sign-extended for a signed field).
int64_t FieldValue(uint32_t raw, const AidingField& field);

AlmanacEntry AlmanacEntryFromRecord(const AlmanacRecord& r);   // validity from t_zc
EphemerisEntry EphemerisEntryFromRecord(const EphemerisRecord& r); // validity from t_ephem
void SetIonosphere(IonUtcRecord& out, const IonosphereRecord& r);
void SetUtc(IonUtcRecord& out, const UtcParameters& r);

// Stored forms (the aiding files) and message blocks.
void StoreAlmanacEntry(const AlmanacEntry& e, uint8_t out[kAlmanacEntrySize]);
void LoadAlmanacEntry(const uint8_t in[kAlmanacEntrySize], AlmanacEntry& e);
void StoreEphemerisEntry(const EphemerisEntry& e, uint8_t out[kEphemerisEntrySize]);
void LoadEphemerisEntry(const uint8_t in[kEphemerisEntrySize], EphemerisEntry& e);
void StoreIonUtcRecord(const IonUtcRecord& r, uint8_t out[kIonUtcRecordSize]);
void LoadIonUtcRecord(const uint8_t in[kIonUtcRecordSize], IonUtcRecord& r);

void PutAlmanacBlock(const AlmanacEntry& e, uint8_t out[kAlmanacBlockSize]);
void GetAlmanacBlock(const uint8_t in[kAlmanacBlockSize], AlmanacEntry& e);
void PutEphemerisBlock(const EphemerisEntry& e, uint8_t out[kEphemerisBlockSize]);
void GetEphemerisBlock(const uint8_t in[kEphemerisBlockSize], EphemerisEntry& e);
// `ion` points at the eight ionosphere bytes; the UTC block is 12 bytes on.
void PutIonUtcBlocks(const IonUtcRecord& r, uint8_t* ion);
void GetIonUtcBlocks(const uint8_t* ion, IonUtcRecord& r);

// Reference almanac file image (health, almanac, ionosphere and UTC
// records): fills the almanac entries and the ionosphere/UTC record. The
// records must cover the first 2400 bytes; a record that runs past the
// image, lacks its 0x83 end byte, has a PRN outside 1...32, an unknown type
// or fewer data bytes than its layout fails the parse, and a failed parse
// leaves the tables as they were.
bool ParseAlmanacImage(const uint8_t* image, size_t size, AidingTables& tables);
// Reference ephemeris file image: 32 ephemeris records covering 5504 bytes.
bool ParseEphemerisImage(const uint8_t* image, size_t size, AidingTables& tables);

constexpr size_t kAlmanacImageSize = 2400;
constexpr size_t kEphemerisImageSize = 5504;

// The three aiding files: raw dumps of the tables.
constexpr const char* kIonUtcFileName = "vandrel_ion_utc.dat";
constexpr const char* kAlmanacFileName = "vandrel_alm.dat";
constexpr const char* kEphemerisFileName = "vandrel_eph.dat";
std::vector<uint8_t> IonUtcFileBytes(const AidingTables& t);
std::vector<uint8_t> AlmanacFileBytes(const AidingTables& t);
std::vector<uint8_t> EphemerisFileBytes(const AidingTables& t);
// False (tables unchanged) unless the bytes are exactly a file's size.
bool LoadIonUtcFile(const std::vector<uint8_t>& bytes, AidingTables& t);
bool LoadAlmanacFile(const std::vector<uint8_t>& bytes, AidingTables& t);
bool LoadEphemerisFile(const std::vector<uint8_t>& bytes, AidingTables& t);
