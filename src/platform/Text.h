// Text formatting with printf formats and parsing with scanf semantics, in
// one place: "%0.2f", "%lu", "0x%04X" format exactly as C does, and a parse
// of "12abc" with "%f" gives 12, of text with no number 0.
#pragma once
#include <cstdint>
#include <string>

// printf-style formatting into a std::string.
std::string Fmt(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// scanf-style parses: leading blanks skipped, the longest number prefix
// taken, 0 when there is none.
float ScanFloat(const std::string& text);            // "%f"
double ScanDouble(const std::string& text);          // "%lf"
int32_t ScanInt(const std::string& text);            // "%d"
uint32_t ScanULong(const std::string& text);         // "%lu" (32-bit, as the wire field)
uint32_t ScanHex(const std::string& text);           // "%lx"
// Whether "%d" finds a number at all that fits in 32 bits (for fields that
// must reject text; a longer number is refused, not wrapped).
bool ScanIntStrict(const std::string& text, int32_t& value);
// The same for "%lf" (a number that is not finite is refused) and for
// "%x" (a minus sign or a number beyond 32 bits is refused).
bool ScanDoubleStrict(const std::string& text, double& value);
bool ScanHexStrict(const std::string& text, uint32_t& value);
