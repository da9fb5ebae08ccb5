#include "indoorclock/IndoorClockSettings.h"

#include <algorithm>

#include "indoorclock/ReferenceFiles.h"
#include "platform/Text.h"

namespace {
struct SideKeys {
    const char* baud;
    const char* dataBits;
    const char* parity;
    const char* stopBits;
    const char* protocol;
    const char* port;
    const char* device;
};
constexpr SideKeys kReferenceKeys{"indclk_ref_baud", "indclk_ref_databits", "indclk_ref_parity",
                                  "indclk_ref_stopBits", "indclk_ref_protocol", "indclk_ref_port",
                                  "indclk_ref_device"};
constexpr SideKeys kIndoorClockKeys{"indclk_baud", "indclk_databits", "indclk_parity",
                                    "indclk_stopBits", "indclk_protocol", "indclk_port", "indclk_device"};

std::string Read(const SettingsStore& user, const SettingsStore* machine, const char* key)
{
    std::string v = user.value(key);
    if (v.empty() && machine)
        v = machine->value(key);
    return v;
}

// The whole text must be an integer within [lo, hi]; else the default.
int64_t ReadInt(const SettingsStore& user, const SettingsStore* machine, const char* key, int64_t lo, int64_t hi,
                int64_t fallback)
{
    const std::string v = Read(user, machine, key);
    int32_t n = 0;
    if (!ScanIntStrict(v, n) || Fmt("%d", n) != v || n < lo || n > hi)
        return fallback;
    return n;
}

IndoorClockSideSettings LoadSide(const SettingsStore& user, const SettingsStore* machine, const SideKeys& k)
{
    IndoorClockSideSettings s;
    s.line.baudRate = uint32_t(ReadInt(user, machine, k.baud, 1, 4000000, 9600));
    s.line.dataBits = uint8_t(ReadInt(user, machine, k.dataBits, 5, 8, 8));
    s.line.parity = uint8_t(ReadInt(user, machine, k.parity, 0, 255, 1));
    s.line.stopBits = uint8_t(ReadInt(user, machine, k.stopBits, 0, 255, 0));
    // One stored protocol code sets both.
    s.line.inProtocol = s.line.outProtocol = uint8_t(ReadInt(user, machine, k.protocol, 0, 255, 2));
    s.portIndex = int32_t(ReadInt(user, machine, k.port, -1, 98, 0));
    const std::string device = Read(user, machine, k.device);
    s.device = DeviceNameProblem(device).empty() ? device : std::string();
    return s;
}

void SaveSide(SettingsStore& user, const IndoorClockSideSettings& s, const SideKeys& k)
{
    user.setValue(k.baud, Fmt("%u", unsigned(s.line.baudRate)));
    user.setValue(k.dataBits, Fmt("%d", int(s.line.dataBits)));
    user.setValue(k.parity, Fmt("%d", int(s.line.parity)));
    user.setValue(k.stopBits, Fmt("%d", int(s.line.stopBits)));
    user.setValue(k.protocol, Fmt("%d", int(s.line.outProtocol)));
    user.setValue(k.port, Fmt("%d", int(s.portIndex)));
    user.setValue(k.device, s.device);
}
} // namespace

IndoorClockSettings LoadIndoorClockSettings(const SettingsStore& user, const SettingsStore* machine)
{
    IndoorClockSettings s;
    // A directory with a control character in it comes from a damaged store.
    s.directory = Read(user, machine, kReferenceDirectoryKey);
    if (std::any_of(s.directory.begin(), s.directory.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        s.directory.clear();
    s.reference = LoadSide(user, machine, kReferenceKeys);
    s.indoorClock = LoadSide(user, machine, kIndoorClockKeys);
    return s;
}

void SaveIndoorClockSettings(SettingsStore& user, const IndoorClockSettings& s)
{
    user.setValue(kReferenceDirectoryKey, s.directory);
    SaveSide(user, s.reference, kReferenceKeys);
    SaveSide(user, s.indoorClock, kIndoorClockKeys);
}
