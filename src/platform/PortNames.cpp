#include "platform/SerialTransport.h"

#include <cstdio>

std::string DeviceNameForComNumber(int number)
{
    char buf[32];
#ifdef _WIN32
    std::snprintf(buf, sizeof buf, "COM%d", number);
#else
    std::snprintf(buf, sizeof buf, "/dev/ttyS%lld", static_cast<long long>(number) - 1);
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
    // Digits only: "/dev/ttyS 3" or "COM+3" name no port. The value stops
    // growing once it is past the range, so a long run of digits cannot
    // overflow.
    int n = 0;
    for (size_t i = p.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (c < '0' || c > '9')
            return 0;
        if (n <= 99)
            n = n * 10 + (c - '0');
    }
    n += offset;
    return (n >= 1 && n <= 99) ? n : 0;
}

std::string DeviceNameProblem(const std::string& name)
{
    if (name.empty())
        return "no device name";
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return "control character in device name " + PrintableDeviceName(name);
    }
    return {};
}

std::string PrintableDeviceName(const std::string& name)
{
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) {
            out.push_back(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(u));
            out += hex;
        }
    }
    return out;
}
