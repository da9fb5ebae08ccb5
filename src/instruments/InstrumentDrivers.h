// The laboratory instruments on the GPIB bus: a time-interval counter
// (HP53132 with SCPI commands, or HP5334 with two-letter commands), a DC
// voltmeter (SCPI) and a programmable attenuator. Each driver sends exactly
// the instrument's command strings and parses its replies; all calls run on
// the bus's worker thread (GpibBus), in the order given here.
#pragma once
#include <cstdint>
#include <string>

class GpibLibrary;

enum class CounterModel : uint8_t { HP53132 = 0, HP5334 = 1 };

struct CounterConfig {
    CounterModel model = CounterModel::HP53132;
    int address = 3;             // primary address; the data log offers 1...30
    bool ch1Rising = true;       // false: falling edge
    bool ch2Rising = true;
    float ch1Level = 1.5f;       // trigger levels, V
    float ch2Level = 1.5f;
};

// The data log's choices that the counter's open and its readings follow.
struct CounterOptions {
    bool configure = false;      // "Config Counter": set the counter up, readings in ns
    bool fractional = false;     // "Log Fractional Frequency"
    double nominalHz = 10e6;     // Edit_NomFreq (MHz) x 1e6
};

// One reading of the counter, as the data log takes it.
struct CounterReading {
    bool hasValue = false;       // "Config Counter": the interval in ns
    double valueNs = 0;
    std::string text;            // otherwise the fractional frequency or the reply
};

// Primary addresses of the fixed instruments.
constexpr int kVoltmeterAddress = 22;
constexpr int kAttenuatorAddress = 16;
// Replies are read into 80 bytes; the text of a plain counter reading is
// kept to 128 characters, a voltmeter reply to 39.
constexpr int kGpibReadBytes = 80;

// Serial-poll bits: HP53132 message available, HP5334 data ready, the
// voltmeter's event summary (raised by *OPC through *ESE 1).
constexpr uint8_t kPollMessageAvailable = 0x10;
constexpr uint8_t kPollDataReady = 0x01;
constexpr uint8_t kPollEventSummary = 0x20;

// Reply parsing (also for the tests): the bytes that ibrd returned, up to
// the count it reported. False when no number is there.
bool ParseCounterReply(CounterModel model, const char* reply, int count, double& seconds);
bool ParseVoltmeterReply(const char* reply, int count, double& volts);
// What a reading gives the data log for the options: the interval in ns
// with "Config Counter", else "%0.6lE" of (nominal - reading) / nominal with
// "Log Fractional Frequency", else the reply up to its first CR or LF. A
// reply that does not parse leaves `out` as it was and gives false.
bool CounterReadingFor(const CounterOptions& options, const char* reply, int count, double seconds, bool parsed,
                       CounterReading& out);

class CounterDriver {
public:
    // 0, or -1 when the device could not be opened (the counter stays unused).
    int OpenCounter(GpibLibrary& gpib, const CounterConfig& config, const CounterOptions& options);
    // 1 when a reading was taken (and `out` filled as far as it parsed), else 0.
    int ReadCounter(GpibLibrary& gpib, const CounterOptions& options, CounterReading& out);
    void CloseCounter(GpibLibrary& gpib);
    bool open() const { return m_open; }

private:
    int m_ud = -1;
    bool m_open = false;
    CounterModel m_model = CounterModel::HP53132;
};

class VoltmeterDriver {
public:
    // 0 or -1. `slow`: 200 power-line cycles per reading (the diagnostics),
    // else 20 (the data log, which then uses the meter and triggers the
    // first reading).
    int OpenVoltmeter(GpibLibrary& gpib, bool slow);
    void TriggerVoltmeter(GpibLibrary& gpib);
    // 1 and the value when a reading was ready, else 0.
    int ReadVoltmeter(GpibLibrary& gpib, double& volts);
    void CloseVoltmeter(GpibLibrary& gpib);
    bool usedByDataLog() const { return m_dataLog; }
    bool open() const { return m_ud >= 0; }

private:
    int m_ud = -1;
    bool m_dataLog = false;
};

class AttenuatorDriver {
public:
    // Steps are half-decibels, 0...127. The first use opens the device;
    // returns the descriptor (negative: not usable, nothing is sent).
    int SetAttenuator(GpibLibrary& gpib, int steps);
    int descriptor() const { return m_ud; }

private:
    int m_ud = 0;   // 0: not opened yet
};
