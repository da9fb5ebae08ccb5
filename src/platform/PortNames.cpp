#include "platform/SerialTransport.h"

#include <cstdio>
#include <cstdlib>

std::string DeviceNameForComNumber(int number)
{
    char buf[32];
#ifdef _WIN32
    std::snprintf(buf, sizeof buf, "COM%d", number);
#else
    std::snprintf(buf, sizeof buf, "/dev/ttyS%d", number - 1);
#endif
    return buf;
}

int ComNumberForDeviceName(const std::string& name)
{
#ifdef _WIN32
    const char* prefix = "COM";
    const int offset = 0;
#else
    const char* prefix = "/dev/ttyS";
    const int offset = 1;
#endif
    const std::string p(prefix);
    if (name.size() <= p.size() || name.compare(0, p.size(), p) != 0)
        return 0;
    // Digits only: "/dev/ttyS 3" or "COM+3" name no port.
    if (name.find_first_not_of("0123456789", p.size()) != std::string::npos)
        return 0;
    char* end = nullptr;
    const long n = std::strtol(name.c_str() + p.size(), &end, 10);
    if (*end != '\0' || n + offset < 1 || n + offset > 99)
        return 0;
    return int(n + offset);
}
