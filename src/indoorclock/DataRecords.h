// The records of the almanac and ephemeris reference files: 0x82, data type,
// PRN (types 1, 2 and 6 only), n, the n data bytes exactly as the reference
// sent them in its 0x58 report, 0x83. A complete almanac file is the health
// record, the 32 almanac records, the ionosphere and the UTC record (2400
// bytes); a complete ephemeris file the 32 ephemeris records (5504 bytes).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zelk/Codec.h"

constexpr uint8_t kRecordStart = 0x82;
constexpr uint8_t kRecordEnd = 0x83;
constexpr int kMaxPrn = 32;

// Data types 1...6 (1 is taken on upload like 2, the almanac).
bool KnownRecordType(uint8_t type);
// Records of the almanac (1, 2) and ephemeris (6) carry a PRN byte.
bool RecordHasPrn(uint8_t type);
inline bool ValidPrn(int prn) { return prn >= 1 && prn <= kMaxPrn; }

struct DataRecord {
    uint8_t type = 0;
    uint8_t prn = 0;          // 0 for the types without one
    PayloadView data;         // the n data bytes
    size_t size = 0;          // bytes of the whole record
};

enum class RecordRead : uint8_t {
    Ok,
    End,     // the record runs past the bytes there are (or none starts here)
    Bad,     // a wrong start or end byte, an unknown type, a PRN out of 1...32
};
// The record that starts at `offset`; it must lie wholly inside `size`.
RecordRead ReadDataRecord(const uint8_t* bytes, size_t size, size_t offset, DataRecord& out);

// The bytes of the whole records from the start, or -1 when the bytes are no
// whole records: none at all, a bad record, or one that runs past the end
// (taken as the end when `cut`, the bytes having been cut off at a capacity).
long WholeRecordBytes(const uint8_t* bytes, size_t size, bool cut);

// Appends one record to a download image; false, with nothing appended, when
// it would not fit in `capacity` bytes.
bool AppendDataRecord(std::vector<uint8_t>& image, size_t capacity, uint8_t type, uint8_t prn,
                      const PayloadView& data);
