// Text formatting with printf formats and parsing with scanf semantics, in
// one place: "%0.2f", "%lu", "0x%04X" format exactly as C does, and a parse
// of "12abc" with "%f" gives 12, of text with no number 0.
#pragma once
#include <cstdint>
#include <string>

// The two digits of 0 to 99 ("00" "01" ... "99"), for writers that make
// number text two digits at a time.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// printf-style formatting into a std::string.
std::string Fmt(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// scanf-style parses: leading blanks skipped, the longest number prefix
// taken, 0 when there is none.
double ScanDouble(const std::string& text);          // "%lf"
// Whether "%d" finds a number at all that fits in 32 bits (for fields that
// must reject text; a longer number is refused, not wrapped).
bool ScanIntStrict(const std::string& text, int32_t& value);
// ScanIntStrict of the whole text: only blanks may follow the number, so
// "12ms", "3.9" or "7 8" is refused.
bool ScanIntWhole(const std::string& text, int32_t& value);

// A number typed into a box for a field that goes to the receiver. Unlike
// the scanf-style parses above, the whole text is the number (blanks around
// it allowed, '.' as the decimal point whatever the desktop's locale), so
// that "", "abc", "12abc" or "1,5" is never sent as 0, 12 or 1, and a value
// that does not fit its field is refused rather than wrapped or rounded
// into another one.
struct NumberField {
    enum class Kind : uint8_t {
        Real,     // a finite number from min to max
        Single,   // a finite number that stays finite in single precision
        Whole,    // an integer from min to max, in `base` (10, or 16 with an optional 0x)
    };
    std::string label;   // the box's caption, which the refusal names
    Kind kind = Kind::Real;
    double min = 0, max = 0;   // Real and Whole; whole bounds within +-2^53
    int base = 10;
};
NumberField RealField(std::string label, double min, double max);
NumberField DoubleField(std::string label);   // any finite double
NumberField SingleField(std::string label);
NumberField WholeField(std::string label, double min, double max, int base = 10);

// Reads `text` for the field: true with the value, or false with the reason
// in `why`, naming the box ("Survey Length is empty", "DOP Mask is not a
// number", "Datum Index must be from -32768 to 65535").
bool ReadNumber(const std::string& text, const NumberField& field, double& value, std::string& why);
bool ReadNumber(const std::string& text, const NumberField& field, int64_t& value, std::string& why);
// Whether the whole text (blanks around it aside) is one number as "%lf"
// reads it; false for an empty box, "12abc" or text without a number.
bool ScanDoubleStrict(const std::string& text, double& value);
// "%x" of the whole text (blanks around it aside): a minus sign, anything
// after the number ("12zz") or a number beyond 32 bits is refused.
bool ScanHexStrict(const std::string& text, uint32_t& value);

// "Jan" ... "Dec" for 1 ... 12, "???" for any other month.
const char* MonthShortName(int month);
