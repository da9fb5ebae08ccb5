// The data log's file format: a CSV table of the receiver's status over
// time, one row per pacing event. Every row starts with the GPS week, the
// time of week and the UTC date-time of the last primary timing report;
// further columns come in groups that the logging window's check boxes
// choose. Numbers are raw (enumerations as their codes, alarm words in hex)
// so that spreadsheets and scripts read them without a lookup.
// Used by the logging window and by zelk-decode --csv.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zelk/reports/ReceiverState.h"

struct PpsDiagRecord;

enum class DataColumn : uint8_t {
    Modes,        // receiver mode, disciplining mode and activity, GPS status, survey %, holdover
    Alarms,       // critical and minor alarm words
    Bias,         // PPS offset, ns
    BiasRate,     // clock offset, ppb
    DacVoltage,
    Temperature,
    Position,     // latitude, longitude, altitude
    QuantError,   // PPS quantisation error
    Velocity,     // east, north, up from 0x56
    SignalLevels, // satellites used, then the level of each satellite 1...32
    Counter,      // the time-interval counter's reading or text
    PpsDiag,      // "PPS Diag": the six values of the latest 5F-01-09
    Voltmeter,    // the voltmeter's latest reading, V
    Count
};

constexpr int kDataColumnCount = int(DataColumn::Count);

struct DataLogColumns {
    bool on[kDataColumnCount] = {true, true, true, true, true, true, true, false, false, true, false};
    // Captions of the bias columns: a frequency reference calls them PPS and
    // frequency offsets.
    bool frequencyReference = false;
    // Holdover cycling runs: each row ends with its cycle and phase.
    bool holdoverCycle = false;

    bool has(DataColumn c) const { return c < DataColumn::Count && on[int(c)]; }
    void set(DataColumn c, bool value)
    {
        if (c < DataColumn::Count)
            on[int(c)] = value;
    }
    bool operator==(const DataLogColumns&) const = default;
};

// The caption of a column group, as its check box shows it.
std::string DataColumnCaption(DataColumn column, bool frequencyReference);
// The check box's objectName of a column group ("CheckBox_Bias").
const char* DataColumnObjectName(DataColumn column);

// The header line, "\r\n" included.
std::string DataLogHeader(const DataLogColumns& columns);
// The cells of the header, in order.
std::vector<std::string> DataLogHeaderCells(const DataLogColumns& columns);

// The last two cells of a row while holdover cycling runs.
struct CycleCells {
    uint32_t cycle = 0;
    const char* phase = "";   // "Locked", "Holdover", "Done"
};

// What the rows take from outside the receiver state; a null field leaves
// its cells blank.
struct DataLogExtras {
    const PpsDiagRecord* ppsDiag = nullptr;   // latest 5F-01-09
    const double* voltmeter = nullptr;        // latest reading, V
    const CycleCells* cycle = nullptr;        // while holdover cycling runs
};

// Appends one row, "\r\n" included. `counter` is the counter's reading or
// text (null or empty leaves its cell blank). Before the first primary
// timing report the three time cells are blank, and so they are while the
// latest supplemental timing report had no primary one of its own (its
// second's 8F-AB was lost: the latest is an earlier second's); a NaN or infinite value
// leaves its cell blank. The "PPS Diag" cells are "%d" of the three values
// and the count (the count as the unsigned number it is) and "%0.2f" of
// the two times in ns; the voltmeter's "%0.6f". Without a UTC time in the report
// (ReceiverUtcSeconds) the UTC cell is blank; the cycling cells come last.
void AppendDataLogRow(std::string& out, const DataLogColumns& columns, const ReceiverState& state,
                      const std::string* counter = nullptr, const DataLogExtras* extras = nullptr);

// The same row written at `at`, which has `room` bytes for it; returns the
// row's end, or null when it did not fit (the bytes at `at` are then
// undefined). Rows are written whole into an output buffer this way.
char* WriteDataLogRow(char* at, size_t room, const DataLogColumns& columns, const ReceiverState& state,
                      const std::string* counter = nullptr, const DataLogExtras* extras = nullptr);

// The bias captions follow the unit kind of the latest 8F-AC when there is
// one (a replayed log may come from another kind of unit than the one last
// connected); without one they stay as chosen.
void SettleDataLogCaptions(DataLogColumns& columns, const ReceiverState& state);

// A cell as CSV needs it: quoted when it holds a comma, a quote or a line
// break (quotes doubled); trailing blanks and line ends of instrument text
// are dropped.
std::string CsvCell(const std::string& text);
