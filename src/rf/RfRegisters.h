// The registers of the RF front-end chip: nine 28-bit words whose bit fields
// the register editor shows as controls, the commands that write and read a
// word through the receiver (0x3F 01 19) and the report that returns one
// (0x5F 01 19). Plain C++: the window, the simulator, zelk-decode and the
// tests use the same tables and functions.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "zelk/reports/RfReports.h"
#include "zelk/Codec.h"

class ZelkLink;

// Class and codes of the front-end commands and reports of the 0x3F/0x5F family.

constexpr uint32_t kRfWordMask = 0x0FFFFFFF;   // 28 significant bits
constexpr int kRfAddressCount = 10;            // 0 ... 9; 6 is not used

enum class RfFieldKind : uint8_t {
    Check,      // check box: checked = 1
    Radio,      // radio group: the item index
    Decimal,    // edit, decimal
    Hex,        // edit, hexadecimal
};

struct RfField {
    const char* control;      // object name of the control
    const char* caption;
    uint8_t high, low;        // bits high:low of the word
    RfFieldKind kind;
    uint32_t defaultValue;
    bool upDown = false;      // a decimal edit with an up-down over the field's range
    const char* const* items = nullptr;   // radio group captions
    uint8_t itemCount = 0;
};

struct RfRegisterGroup {
    const char* name;         // "CONF1"; the handlers are Button_ReadCONF1Click ...
    uint8_t address;
    uint8_t page;             // 0 "Configuration", 1 "PLL, Samp Clk, Test"
    const char* caption;      // of the group box
    const char* valueEdit;    // the "Register Value (hex)" edit
    const RfField* fields;
    uint8_t fieldCount;
};
constexpr int kRfMaxFields = 20;   // CONF3 has the most

constexpr int kRfGroupCount = 9;
// CONF1, CONF2, CONF3, PLL, DIV, FDIV, CLK, TEST1, TEST2, in this order.
const std::array<RfRegisterGroup, kRfGroupCount>& RfRegisterGroups();
// The group of a register address, or null (address 6 and anything above 9).
const RfRegisterGroup* RfGroupForAddress(int address);

// The largest value a field holds (all its bits set).
inline uint32_t RfFieldMax(const RfField& f) { return uint32_t((uint64_t(1) << (f.high - f.low + 1)) - 1); }
inline uint32_t RfFieldValue(const RfField& f, uint32_t word) { return (word >> f.low) & RfFieldMax(f); }
// ORs the field values (one per field, in table order) into a word. Each
// value is cut to its field, so no value can reach a neighbouring field;
// callers refuse values beyond the field first (ParseRfField).
uint32_t ComposeRfWord(const RfRegisterGroup& g, const uint32_t* values);
// The word of the group's default field values.
uint32_t RfDefaultWord(const RfRegisterGroup& g);

// Text of a field value as its edit shows it: "%d", or "%X" for hex fields.
std::string FormatRfField(const RfField& f, uint32_t value);
// The word as the register value edit shows it ("%07X").
std::string FormatRfWord(uint32_t word);
// Parses an edit's text: blanks around a number of the field's base (hex may
// carry "0x"), nothing else, and no more than the field holds. False for an
// empty box, text that is no number and a number beyond the field.
bool ParseRfField(const RfField& f, const std::string& text, uint32_t& value);
// The same for a register value edit: hexadecimal, at most 28 bits.
bool ParseRfWord(const std::string& text, uint32_t& word);
// The caption without its "(0 - N)" range, for status lines.
std::string RfFieldLabel(const RfField& f);
// "0 to 15", "0 to FFFFF (hex)".
std::string RfFieldRange(const RfField& f);

// RegisterWrite (9 bytes: 0x3F 01 19, address, value) and RegisterRead
// (5 bytes: 0x3F 01 19, address); big-endian.
constexpr int kRfRegisterWriteLength = 9;
constexpr int kRfRegisterReadLength = 5;
std::array<uint8_t, kRfRegisterWriteLength> BuildRfRegisterWrite(uint16_t address, uint32_t value);
std::array<uint8_t, kRfRegisterReadLength> BuildRfRegisterRead(uint16_t address);
void SendRfRegisterWrite(ZelkLink& link, uint16_t address, uint32_t value);
void SendRfRegisterRead(ZelkLink& link, uint16_t address);

