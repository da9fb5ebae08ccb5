// The stored values of the IndoorClock tool: the reference directory and
// the line settings and port of each of its two devices. They live in the
// user-scope settings store; a value the user's store does not hold is
// taken from the machine-wide store (read only: writing there needs
// administrator rights), and a missing or malformed value gives its default.
#pragma once
#include <string>

#include "platform/SerialTransport.h"
#include "platform/SettingsStore.h"

struct IndoorClockSideSettings {
    PortSettings line{9600, 8, 1, 0, 2, 2};
    int32_t portIndex = 0;        // COM number - 1 as last chosen; -1 for a device without one
    std::string device;           // the device as last chosen (empty: none)
};

struct IndoorClockSettings {
    std::string directory;        // as stored; empty stands for the working directory
    IndoorClockSideSettings indoorClock;
    IndoorClockSideSettings reference;
};

IndoorClockSettings LoadIndoorClockSettings(const SettingsStore& user, const SettingsStore* machine);
// Writes every value; a device name is kept beside its port index.
void SaveIndoorClockSettings(SettingsStore& user, const IndoorClockSettings& s);
