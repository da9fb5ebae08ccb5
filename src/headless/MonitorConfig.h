// The headless monitor's configuration: the monitor's own settings and one
// section per unit, from a file of INI-like sections or from --unit
// NAME=DEVICE. Every fault is refused with its line; nothing is half read.
// Plain C++.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/SerialTransport.h"

// Which logs a unit writes.
struct UnitLogs {
    bool packets = true;   // the packet log (.zlk)
    bool data = true;      // the data log (.csv)
    bool events = true;    // alarm and mode changes (.jsonl)
    bool operator==(const UnitLogs&) const = default;
};

struct UnitConfig {
    std::string name;          // letters, digits, '.', '_', '-': used in file names and labels
    std::string device;        // serial path, /dev/serial/by-id/..., tcp://host:port
    PortSettings line;         // baud rate, data bits, parity, stop bits
    UnitLogs logs;
    std::string share;         // [ADDR:]PORT of its share server; empty: none
    std::string timeService;   // the time service (a systemd unit) fed by its share port; shown only
    std::string title;         // free text shown as the unit's heading on the web page; empty: the name
    int line_ = 0;             // the line of its section in the file (0 from --unit)
    // The same unit, device, line, logs and share (the title aside: it changes in place).
    bool sameAs(const UnitConfig& o) const;
};

struct MonitorConfig {
    std::string metrics = "127.0.0.1:9464";   // [ADDR:]PORT of the HTTP server
    std::string logDir;                       // empty: the working directory
    int retentionDays = 30;                   // logs older than this many days are removed
    std::string alerts;                       // an INI file whose [Alerts] gives the health light's thresholds
    std::vector<UnitConfig> units;
};

// Reads the file's text (`name` for the messages). False with "NAME:LINE:
// what" in `error` at the first fault.
bool ParseMonitorConfig(const std::string& text, const std::string& name, MonitorConfig& out, std::string& error);
bool ReadMonitorConfig(const std::string& path, MonitorConfig& out, std::string& error);
// One --unit NAME=DEVICE.
bool ParseUnitArgument(const std::string& arg, UnitConfig& out, std::string& error);
// Why a unit's title is not one (too long, not UTF-8, a control character), or empty.
std::string UnitTitleProblem(const std::string& title);
constexpr size_t kMaxUnitTitle = 120;   // characters
// Why a unit name is not one, or empty.
std::string UnitNameProblem(const std::string& name);
// Adds `unit` unless its name is taken; false with the reason.
bool AddUnit(MonitorConfig& config, const UnitConfig& unit, std::string& error);
