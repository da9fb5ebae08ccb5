// The program's current view of the receiver: the last decoded value of
// every status report. Decoders write it; windows, the data log and the
// automated tests read it.
#pragma once
#include <cstdint>

struct PrimaryTiming {
    uint32_t timeOfWeek = 0;   // s
    uint16_t week = 0;
    uint16_t utcOffset = 0;    // s, held unsigned
    uint8_t timingFlags = 0;
    uint8_t seconds = 0, minutes = 0, hours = 0, day = 0, month = 0;
    uint16_t year = 0;
    int32_t weekCorrection = 0; // weeks the rollover correction added to the reported week
};

struct SupplementalTiming {
    uint8_t receiverMode = 0;
    uint8_t discMode = 0;
    uint8_t surveyProgress = 0;     // %
    uint32_t holdover = 0;          // s
    uint16_t criticalAlarms = 0;
    uint16_t minorAlarms = 0;
    uint8_t gpsStatus = 0;
    uint8_t discActivity = 0;
    uint8_t spareStatus1 = 0, spareStatus2 = 0;
    float ppsOffset = 0;            // ns
    float clockOffset = 0;          // ppb
    uint32_t dacValue = 0;
    float dacVoltage = 0;           // V
    float temperature = 0;          // deg C
    double latitude = 0;            // degrees
    double longitude = 0;           // degrees
    double altitude = 0;            // m
    float ppsQuantError = 0;        // ns
    uint8_t unitKind = 0;           // 0 timing receiver, else frequency reference
    uint8_t posPropActive = 0;
    uint8_t dimensionMode = 0;
};

// Colour of a satellite's number panel: used for fixes, rejected by TRAIM, neither.
enum class SvMark : uint8_t { None, Used, Rejected };

constexpr int kLevelRows = 12;

struct SignalLevels {
    int32_t sv[kLevelRows] = {};    // 0 = empty row
    float level[kLevelRows] = {};
    SvMark mark[kLevelRows] = {};   // from the selection as it stood at decoding
    int32_t usedCount = 0;
    float levelByPrn[33] = {};      // index 1...32
    int32_t rows = 0;               // rows the report filled
};

struct SatelliteSelection {
    int32_t sv[kLevelRows] = {};    // > 0 used, < 0 TRAIM-rejected, 0 empty
    int32_t count = 0;              // entries kept
    uint8_t fixMode = 0;
    float pdop = 0, hdop = 0, vdop = 0, tdop = 0;
};

struct PositionFix {
    float x = 0, y = 0, z = 0;      // m, ECEF
    float timeOfFix = 0;            // s
};

struct VelocityFix {
    float east = 0, north = 0, up = 0; // m/s
    float biasRate = 0;
    float timeOfFix = 0;
    double speed = 0;                  // mph, of the three velocities
};

struct ReceiverState {
    PrimaryTiming primary;
    SupplementalTiming supplemental;
    SignalLevels levels;
    SatelliteSelection selection;
    PositionFix positionFix;
    VelocityFix velocityFix;
    uint32_t primaryCount = 0;      // reports decoded since start
    // The week-rollover correction of 8F-AB against this build week; 0 = none.
    uint32_t rolloverWeek = 0;
    uint32_t supplementalCount = 0;
    // The latest supplemental timing report came after a primary timing
    // report of its own (one 8F-AB for each 8F-AC): false when the 8F-AB of
    // its second was lost, so that its time is not an earlier second's.
    bool supplementalTimed = false;
    uint32_t primaryAtSupplemental = 0;   // primaryCount at the latest 8F-AC, damaged ones too
};
