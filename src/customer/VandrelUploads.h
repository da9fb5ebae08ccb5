// The initialization uploads of the customer protocol: time and position,
// ionosphere/UTC, almanac and ephemeris from the reference data files, the
// aiding data the receiver reports, and the three aiding files. Every step
// says what it did in the status memo; a file that is missing, short or
// malformed ends the upload with a line saying so, and nothing is sent.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "customer/VandrelAiding.h"
#include "customer/VandrelUploadMessages.h"

class VandrelProtocol;
enum class ReferencePair : uint8_t;

// The status memo: a new line, or text added to the end of the last line.
class UploadMemo {
public:
    virtual ~UploadMemo() = default;
    virtual void line(const std::string& text) = 0;
    virtual void append(const std::string& text) = 0;
};

// The uncertainties of a time/position upload, in the message's units.
struct UploadUncertainties {
    uint16_t timeMs = 0;
    uint16_t expected = 0;      // 0.1 km
    uint16_t maximum = 0;       // 0.1 km
};

// Kilometres in the uncertainties' units of 0.1 km, truncated (a value
// such as 2.6 that binary fractions put a hair below stays 26); false when
// it is not a number from 0 to 6553.5.
bool KmToTenths(double km, uint16_t& out);

// What the window's boxes give a time/position upload.
struct TimePositionBoxes {
    std::string timeUncertainty;    // Edit_TimeUncer, ms
    std::string posUncertainty;     // Edit_PosUncer, km
    std::string posUncertaintyMax;  // Edit_PosUncerMax, km
    std::string posError;           // Edit_PosError, km (the east offset)
    bool useUncertainties = true;   // not "Do Not Use"
};
struct TimePositionInput {
    double eastKm = 0;
    bool useUncertainties = false;
    UploadUncertainties uncertainties;
};
// False with the refusal naming the box when a box that is used does not
// hold a number that fits its field.
bool ParseTimePositionBoxes(const TimePositionBoxes& boxes, TimePositionInput& out, std::string& refusal);

class VandrelUploads {
public:
    VandrelUploads(VandrelProtocol& protocol, UploadMemo& memo);

    // The reference directory, asked afresh for every upload.
    std::function<std::string()> directory;
    // The PC clock: whole seconds since 1970-01-01 00:00 UTC.
    std::function<int64_t()> unixTime;

    AidingTables tables;

    // Each returns true when everything it had to send went out.
    bool SendTimePosition(double northKm, double eastKm, double upM, const UploadUncertainties* uncertainties);
    bool UploadIonUtc();
    bool UploadAlmanac();
    bool UploadEphemeris();

    // Aiding data reported by the receiver; the records stored (PRN 1...32).
    bool StoreIonUtc(const PayloadView& message);
    std::vector<AidingAlmanacRecord> StoreAlmanacRecords(const PayloadView& message);
    std::vector<AidingEphemerisRecord> StoreEphemerisRecords(const PayloadView& message);

    void InvalidateAidingTables();
    bool SaveAidingFiles();
    bool UploadFromAidingFiles();

private:
    bool uploadReference(ReferencePair pair, const char* unreadable, const char* sending,
                         bool (*parse)(const uint8_t*, size_t, AidingTables&), bool (VandrelUploads::*send)());
    bool sendMessages(const std::vector<VandrelMessage>& messages);
    bool sendIonUtc();
    bool sendAlmanac();
    bool sendEphemeris();
    std::string dir() const;

    VandrelProtocol& m_protocol;
    UploadMemo& m_memo;
};
