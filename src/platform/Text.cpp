#include "platform/Text.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <vector>

std::string Fmt(const char* format, ...)
{
    char small[256];
    va_list ap;
    va_start(ap, format);
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0) {
        va_end(copy);
        return {};
    }
    if (size_t(n) < sizeof small) {
        va_end(copy);
        return std::string(small, size_t(n));
    }
    std::vector<char> big(size_t(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, copy);
    va_end(copy);
    return std::string(big.data(), size_t(n));
}

float ScanFloat(const std::string& text)
{
    float v = 0;
    return std::sscanf(text.c_str(), "%f", &v) == 1 ? v : 0.0f;
}

double ScanDouble(const std::string& text)
{
    double v = 0;
    return std::sscanf(text.c_str(), "%lf", &v) == 1 ? v : 0.0;
}

int32_t ScanInt(const std::string& text)
{
    int v = 0;
    return std::sscanf(text.c_str(), "%d", &v) == 1 ? int32_t(v) : 0;
}

uint32_t ScanULong(const std::string& text)
{
    unsigned long v = 0;
    return std::sscanf(text.c_str(), "%lu", &v) == 1 ? uint32_t(v) : 0u;
}

uint32_t ScanHex(const std::string& text)
{
    unsigned long v = 0;
    return std::sscanf(text.c_str(), "%lx", &v) == 1 ? uint32_t(v) : 0u;
}

bool ScanIntStrict(const std::string& text, int32_t& value)
{
    // strtoll reads what "%d" reads (blanks, sign, digits); a number beyond
    // 32 bits is refused rather than wrapped into some other value.
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = int32_t(v);
    return true;
}

bool ScanDoubleStrict(const std::string& text, double& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool ScanHexStrict(const std::string& text, uint32_t& value)
{
    const char* begin = text.c_str();
    while (*begin == ' ' || (*begin >= '\t' && *begin <= '\r'))
        ++begin;
    if (*begin == '-')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(begin, &end, 16);
    if (end == begin || errno == ERANGE || v > 0xFFFFFFFFull)
        return false;
    value = uint32_t(v);
    return true;
}
