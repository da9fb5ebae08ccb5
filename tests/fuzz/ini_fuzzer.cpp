// The INI file as the program reads it at start: any bytes give settings
// the port accepts and a device name that can be opened or none, and
// sharing limits within their range, and the windows' places.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "ScratchFile.h"
#include "platform/IniFile.h"
#include "share/ShareSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ScratchFile file(".INI");
    if (!file.write(data, size))
        return 0;
    const std::string& path = file.path();
    const MainPortIni ini = ReadMainPortIni(path);
    CHECK(ini.settings.baudRate > 0);
    CHECK(ini.settings.dataBits >= 5 && ini.settings.dataBits <= 8);
    CHECK(ini.settings.parity <= 2);
    const std::string device = StartDeviceFromIni(ini);
    (void)device;
    // The sharing section of the same file.
    const ShareSettings share = ReadShareSettings(path);
    CHECK(share.maxClients >= 1 && share.maxClients <= 1024);
    CHECK(share.metricsMaxConnections >= 1 && share.metricsMaxConnections <= 1024);
    CHECK(!share.enabled || !share.where.host.empty());
    // The windows' places: any text gives places or none.
    for (const auto& [name, at] : ReadWindowPositions(path))
        CHECK(!name.empty());
    return 0;
}
