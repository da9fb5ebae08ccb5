// The float/hex converter of the diagnostics window: the IEEE-754 bit
// patterns of single and double precision values, both ways. A text that
// is no number (or no hex word) gives false and leaves `shown` alone.
#pragma once
#include <string>

// "Flt To Hex": the number as a single, its bits as "%08X".
bool FloatToHex(const std::string& text, std::string& shown);
// "Hex To Flt": one hex word as the bits of a single, shown "%0.9f".
bool HexToFloat(const std::string& text, std::string& shown);
// "Dbl To Hex": the number as a double, high and low words "%08X %08X".
bool DoubleToHex(const std::string& text, std::string& shown);
// "Hex To Dbl": the high and the low hex word, blank between, as the bits
// of a double, shown "%0.20lf".
bool HexToDouble(const std::string& text, std::string& shown);
