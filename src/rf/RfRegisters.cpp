#include "rf/RfRegisters.h"

#include <cctype>

#include "platform/Text.h"
#include "zelk/ZelkLink.h"

namespace {
using K = RfFieldKind;

constexpr const char* kMixPole[] = {"13 MHz", "26 MHz"};
constexpr const char* kLnaMode[] = {"Gated", "LNA2 Active", "LNA1 Active", "Both Off"};
constexpr const char* kFilterBw[] = {"2.6 MHz", "4.6 MHz", "8.6 MHz", "24 MHz"};
constexpr const char* kFilterOrder[] = {"5th Order", "3rd Order"};
constexpr const char* kFilterType[] = {"Low Pass", "Poly-Phase"};
constexpr const char* kFilterGain[] = {"Low", "High"};

constexpr const char* kAgcLength[] = {"256", "512", "1024", "2048"};
constexpr const char* kAgcMode[] = {"Normal I and Q", "Locked Q", "Manual Gain"};
constexpr const char* kFormat[] = {"Analog", "Sign/Mag", "Unsigned Binary", "2s Compliment"};
constexpr const char* kAdcBits[] = {"1", "1.5", "2", "2.5", "3"};
constexpr const char* kDriver[] = {"CMOS", "Differential", "Analog"};

constexpr const char* kStreamCount[] = {"128", "256", "512", "1024", "2048", "4096", "8192", "16384"};
constexpr const char* kStreamBits[] = {"1 Bit (I)", "2 Bits (I)", "2 Bits (I/Q)", "4 Bits (I/Q)"};

constexpr const char* kRefMode[] = {"NPN", "CMOS"};
constexpr const char* kRefDiv[] = {"XTAL * 2", "XTAL / 4", "XTAL / 2", "XTAL / 1"};
constexpr const char* kPumpCurrent[] = {"0.5 mA", "1.0 mA"};

constexpr const char* kAdcClock[] = {"L/M Source", "L/M Output"};
constexpr const char* kLmClock[] = {"Xtal Input", "Ref Divider"};
constexpr const char* kSerialClock[] = {"Ref Divider", "Xtal Input"};

template <size_t N>
constexpr RfField Radio(const char* control, const char* caption, uint8_t high, uint8_t low, uint32_t def,
                        const char* const (&items)[N])
{
    return {control, caption, high, low, K::Radio, def, false, items, uint8_t(N)};
}
constexpr RfField Check(const char* control, const char* caption, uint8_t bit, uint32_t def)
{
    return {control, caption, bit, bit, K::Check, def};
}
constexpr RfField Number(const char* control, const char* caption, uint8_t high, uint8_t low, uint32_t def,
                         bool upDown = false)
{
    return {control, caption, high, low, K::Decimal, def, upDown};
}
constexpr RfField HexNumber(const char* control, const char* caption, uint8_t high, uint8_t low, uint32_t def)
{
    return {control, caption, high, low, K::Hex, def};
}

const RfField kConf1[] = {
    Check("CheckBox_CHIPEN", "Chip Enable", 27, 1),
    Check("CheckBox_IDLE", "Idle Mode", 26, 0),
    Number("Edit_ILNA1", "LNA1 Current (0 - 15)", 25, 22, 8, true),
    Number("Edit_ILNA2", "LNA2 Current (0 - 3)", 21, 20, 2, true),
    Number("Edit_ILO", "Mixer LO Buf Current (0 - 3)", 19, 18, 2, true),
    Number("Edit_IMIX", "Mixer Current (0 - 3)", 17, 16, 2, true),
    Radio("RadioGroup_MIXPOLE", "Mixer Output Filter Pole", 15, 15, 0, kMixPole),
    Radio("RadioGroup_LNAMODE", "LNA Mode", 14, 13, 2, kLnaMode),
    Check("CheckBox_MIXEN", "Mixer Enable", 12, 1),
    Check("CheckBox_ANTEN", "Antenna Bias Enable", 11, 1),
    Number("Edit_FCEN", "IF Filter Center Freq (0 - 63)", 10, 5, 37, true),
    Radio("RadioGroup_FBW", "IF Filter Bandwidth", 4, 3, 0, kFilterBw),
    Radio("RadioGroup_F3OR5", "IF Filter Response", 2, 2, 1, kFilterOrder),
    Radio("RadioGroup_FCENX", "IF Filter Type", 1, 1, 0, kFilterType),
    Radio("RadioGroup_FGAIN", "IF Filter Gain", 0, 0, 1, kFilterGain),
};

const RfField kConf2[] = {
    Check("CheckBox_IQEN", "Enable Both I and Q Channels", 27, 1),
    Number("Edit_GAINREF", "AGC Gain Ref (0 - 4095)", 26, 15, 8, true),
    Radio("RadioGroup_CLEN", "AGC Counter Length", 14, 13, 0, kAgcLength),
    Radio("RadioGroup_AGCMODE", "AGC Mode", 12, 11, 2, kAgcMode),
    Radio("RadioGroup_FORMAT", "Output Data Format", 10, 9, 1, kFormat),
    Radio("RadioGroup_BITS", "ADC Bits", 8, 6, 2, kAdcBits),
    Radio("RadioGroup_DRVCFG", "Output Driver", 5, 4, 0, kDriver),
    Check("CheckBox_LOEN", "Mixer LO Buffer Enable", 3, 1),
    Check("CheckBox_TSENEN", "Temperature Sensor Enable", 2, 1),
    Number("Edit_DIEID", "Version ID (0 - 3)", 1, 0, 0, true),
};

const RfField kConf3[] = {
    Number("Edit_GAININ", "PGA Gain (0 - 63)", 27, 22, 45, true),
    Check("CheckBox_A2BIT21", "Reserved Bit 21", 21, 0),
    Check("CheckBox_HILOADEN", "Enable Higher Drive on Output Driver", 20, 0),
    Check("CheckBox_ADCEN", "Enable ADC", 19, 1),
    Check("CheckBox_DRVEN", "Enable Output Driver", 18, 1),
    Check("CheckBox_FOFSTEN", "Enable Filter DC Offset Cancellation", 17, 1),
    Check("CheckBox_FILTEN", "Enable IF Filter", 16, 1),
    Check("CheckBox_FHIPEN", "Enable High Pass Coupling to AGC", 15, 1),
    Check("CheckBox_A2BIT14", "Reserved Bit 14", 14, 1),
    Check("CheckBox_AGCIEN", "Enable AGC in the I Channel", 13, 1),
    Check("CheckBox_AGCQEN", "Enable AGC in the Q Channel", 12, 1),
    Check("CheckBox_STRMEN", "Enable Muxed Data Stream", 11, 1),
    Check("CheckBox_STRMSTART", "Start Streaming on Next Frame", 10, 0),
    Check("CheckBox_STRMSTOP", "Stop Streaming on Next Frame", 9, 0),
    Radio("RadioGroup_STRMCOUNT", "Time Sync Counter Length", 8, 6, 1, kStreamCount),
    Radio("RadioGroup_STRMBITS", "Number of Bits Streamed", 5, 4, 3, kStreamBits),
    Check("CheckBox_A2BIT3", "Reserved Bit 3", 3, 1),
    Check("CheckBox_TIMSYNCEN", "Enable Time Sync Pulse Output", 2, 1),
    Check("CheckBox_DATSYNCEN", "Enable Data Sync Pulse Output", 1, 1),
    Check("CheckBox_STRMRST", "Reset Mux Iface and Frac Clk Div", 0, 0),
};

const RfField kPll[] = {
    Check("CheckBox_VCOEN", "Enable VCO", 27, 1),
    Check("CheckBox_IVCO", "Enable VCO Low Current Mode", 26, 0),
    Check("CheckBox_A3BIT25", "Reserved Bit 25", 25, 0),
    Check("CheckBox_REFOUTEN", "Enable Ref Clock Output Driver", 24, 1),
    Radio("RadioGroup_REFMOSEN", "Clock Output Buffer Mode", 23, 23, 1, kRefMode),
    Radio("RadioGroup_REFDIV", "Reference Divider", 22, 21, 3, kRefDiv),
    Number("Edit_IXTAL", "Xtal Osc Current (0 - 3)", 20, 19, 1, true),
    Number("Edit_XTALCAP", "Xtal Load Cap (0 - 31)", 18, 14, 16, true),
    Number("Edit_LDMUX", "LD Pin Mux Setting (0 - 15)", 13, 10, 0, true),
    Radio("RadioGroup_ICP", "Charge Pump Current", 9, 9, 0, kPumpCurrent),
    Check("CheckBox_X", "Leave Unchecked for PLL to Lock", 8, 0),
    Check("CheckBox_TON", "Charge Pump On-Time Selection", 7, 0),
    Number("Edit_CPTEST", "Charge Pump Test (0 - 7)", 6, 4, 0),
    Check("CheckBox_INTBIT", "Enable Integer-N PLL", 3, 1),
    Check("CheckBox_PWRSAV", "Enable PLL Power Saving Mode", 2, 0),
    Check("CheckBox_A3BIT1", "Reserved Bit 1", 1, 1),
    Check("CheckBox_A3BIT0", "Reserved Bit 0", 0, 0),
};

const RfField kDiv[] = {
    Number("Edit_NDIV", "PLL Main Divider (0 - 32767)", 27, 13, 26257),
    Number("Edit_RDIV", "Reference Dividerr (0 - 1023)", 12, 3, 512),
    Number("Edit_A4BITS2", "Reserved Bits 2:0 (0 - 7)", 2, 0, 0),
};

const RfField kFdiv[] = {
    HexNumber("Edit_FDIV", "Frac Part (0 - FFFFF)", 27, 8, 0x80000),
    HexNumber("Edit_A5BITS7", "Reserved Bits 7:0 (0 - FF)", 7, 0, 0x70),
};

const RfField kClk[] = {
    Number("Edit_LCNT", "L Counter (0 - 2047)", 26, 16, 1),
    Number("Edit_MCNT", "M Counter (0 - 4095)", 15, 4, 4082),
    Radio("RadioGroup_ADCCLKSEL", "ADC Clock Source", 3, 3, 1, kAdcClock),
    Radio("RadioGroup_FCLKINSEL", "L/M Divider Clock Source", 2, 2, 0, kLmClock),
    Radio("RadioGroup_SERCLKSEL", "Serial Clock Source", 1, 1, 0, kSerialClock),
    Check("CheckBox_MODESEL", "Enable Corvane Mode", 0, 1),
};

const RfField kTest1[] = {
    Number("Edit_GHYSTH", "GHYSTH (0 - 15)", 27, 24, 1),
    Number("Edit_GHYSTL", "GHYSTL (0 - 15)", 23, 20, 14),
    HexNumber("Edit_DCOFFSET", "DC Offset Cancellation (0 - FF)", 19, 12, 0x2D),
    HexNumber("Edit_A8BITS11", "Reserved Bits 11:3 (0 - 1FF)", 11, 3, 0x80),
    Check("CheckBox_STRMTSTEN", "Test: Set Signs to 0, Mags to 1", 2, 0),
    Number("Edit_A8BITS1", "Reserved Bits 1:0 (0 - 3)", 1, 0, 0),
};

template <size_t N>
constexpr RfRegisterGroup Group(const char* name, uint8_t address, uint8_t page, const char* caption,
                                const char* valueEdit, const RfField (&fields)[N])
{
    return {name, address, page, caption, valueEdit, fields, uint8_t(N)};
}

const std::array<RfRegisterGroup, kRfGroupCount> kGroups = {
    Group("CONF1", 0, 0, "Configuration 1 Address 0", "Edit_CONF1", kConf1),
    Group("CONF2", 1, 0, "Configuration 2 Address 1", "Edit_CONF2", kConf2),
    Group("CONF3", 2, 0, "Configuration 3 Address 2", "Edit_CONF3", kConf3),
    Group("PLL", 3, 1, "PLL Configuration  Address 3", "Edit_PLL", kPll),
    Group("DIV", 4, 1, "PLL Division Ratios Address 4", "Edit_DIV", kDiv),
    Group("FDIV", 5, 1, "PLL Frac Division Ratio Address 5", "Edit_FDIVREG", kFdiv),
    Group("CLK", 7, 1, "Sample Clock Divider Address 7", "Edit_CLK", kClk),
    Group("TEST1", 8, 1, "Test 1 Address 8", "Edit_TEST1", kTest1),
    RfRegisterGroup{"TEST2", 9, 1, "Test 2 Address 9", "Edit_TEST2", nullptr, 0},
};

// Digits of `base` between optional blanks, "0x" allowed in base 16; no
// sign, nothing else. False when there are none or the number passes `max`.
bool ParseUnsigned(const std::string& text, int base, uint32_t max, uint32_t& value)
{
    size_t i = 0, end = text.size();
    while (i < end && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    while (end > i && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    if (base == 16 && end - i > 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        i += 2;
    if (i == end)
        return false;
    uint64_t v = 0;
    for (size_t k = i; k < end; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && std::isxdigit(c))
            digit = std::toupper(c) - 'A' + 10;
        else
            return false;
        v = v * uint64_t(base) + uint64_t(digit);
        if (v > max)
            return false;
    }
    value = uint32_t(v);
    return true;
}
} // namespace

const std::array<RfRegisterGroup, kRfGroupCount>& RfRegisterGroups() { return kGroups; }

const RfRegisterGroup* RfGroupForAddress(int address)
{
    for (const RfRegisterGroup& g : kGroups)
        if (g.address == address)
            return &g;
    return nullptr;
}

uint32_t ComposeRfWord(const RfRegisterGroup& g, const uint32_t* values)
{
    uint32_t word = 0;
    for (int i = 0; i < g.fieldCount; ++i)
        word |= (values[i] & RfFieldMax(g.fields[i])) << g.fields[i].low;
    return word;
}

uint32_t RfDefaultWord(const RfRegisterGroup& g)
{
    uint32_t values[kRfMaxFields];
    for (int i = 0; i < g.fieldCount; ++i)
        values[i] = g.fields[i].defaultValue;
    return ComposeRfWord(g, values);
}

std::string FormatRfField(const RfField& f, uint32_t value)
{
    return f.kind == RfFieldKind::Hex ? Fmt("%X", unsigned(value)) : Fmt("%d", int(value));
}

std::string FormatRfWord(uint32_t word) { return Fmt("%07X", unsigned(word)); }

bool ParseRfField(const RfField& f, const std::string& text, uint32_t& value)
{
    return ParseUnsigned(text, f.kind == RfFieldKind::Hex ? 16 : 10, RfFieldMax(f), value);
}

bool ParseRfWord(const std::string& text, uint32_t& word) { return ParseUnsigned(text, 16, kRfWordMask, word); }

std::string RfFieldLabel(const RfField& f)
{
    std::string label = f.caption;
    const size_t open = label.rfind(" (");
    if (open != std::string::npos && label.back() == ')')
        label.erase(open);
    return label;
}

std::string RfFieldRange(const RfField& f)
{
    return f.kind == RfFieldKind::Hex ? Fmt("0 to %X (hex)", unsigned(RfFieldMax(f)))
                                      : Fmt("0 to %u", unsigned(RfFieldMax(f)));
}

std::array<uint8_t, kRfRegisterWriteLength> BuildRfRegisterWrite(uint16_t address, uint32_t value)
{
    std::array<uint8_t, kRfRegisterWriteLength> p{0x3F, kRfDiagClass, kRfRegisterCode};
    PutU16(address, p.data() + 3);
    PutU32(value, p.data() + 5);
    return p;
}

std::array<uint8_t, kRfRegisterReadLength> BuildRfRegisterRead(uint16_t address)
{
    std::array<uint8_t, kRfRegisterReadLength> p{0x3F, kRfDiagClass, kRfRegisterCode};
    PutU16(address, p.data() + 3);
    return p;
}

void SendRfRegisterWrite(ZelkLink& link, uint16_t address, uint32_t value)
{
    const auto p = BuildRfRegisterWrite(address, value);
    link.SendMainPacket(int(p.size()), p.data());
}

void SendRfRegisterRead(ZelkLink& link, uint16_t address)
{
    const auto p = BuildRfRegisterRead(address);
    link.SendMainPacket(int(p.size()), p.data());
}

