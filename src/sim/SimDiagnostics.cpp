// The simulated receiver's engineering channel: the 3F 01 memory and I/O
// accesses, the FPGA configuration upload (8E-AF 64) with its
// acknowledgements, the receiver's error log entries (5F 01 0B) and the
// diagnostic reports of 8F-AF while they are on.
#include "sim/SimReceiver.h"

#include <string>

#include "zelk/Codec.h"

namespace {
constexpr uint8_t kFpgaAccepted = 0;
constexpr uint8_t kFpgaRefused = 1;      // the scenario's refusal
constexpr uint8_t kFpgaNotStarted = 2;   // a block without a start
constexpr uint8_t kFpgaBadBlock = 3;     // count and length disagree, or more than 64 words
constexpr int kFpgaMaxBlockWords = 64;
constexpr int kSimEchoMax = 256;          // bytes of a serial echo block
const char kFirmwareVersions[] = "APP 2.10;FPGA 1.07;BOOT 1.01";
} // namespace

uint16_t SimMemoryPattern(uint32_t address)
{
    // A fixed scramble of the address, so reads look like memory and repeat.
    uint32_t x = address * 2654435761u;
    x ^= x >> 15;
    return uint16_t(x);
}

const SimFpgaProgress& SimReceiver::fpga() const { return m_diag->fpga; }

uint16_t SimReceiver::memoryWord(uint32_t address) const
{
    const auto it = m_diag->memory.find(address);
    return it != m_diag->memory.end() ? it->second : SimMemoryPattern(address);
}

uint32_t SimReceiver::errorLogEntries() const { return m_diag->errorEntries; }

// Memory and I/O access: writes change the model; both directions answer
// with the address and the data as the model now holds them.
bool SimReceiver::memoryAccess(const uint8_t* p, int n)
{
    if (n < 3)
        return false;
    SimDiagState& d = *m_diag;
    const uint8_t type = p[2];
    static const int kLength[6] = {9, 7, 11, 7, 7, 5};
    if (type > 5 || n != kLength[type])
        return false;
    uint8_t r[12] = {0x5F, 0x01, 0x02, type};
    if (type <= 3) {
        const uint32_t address = GetU32(p + 3);
        if (type == 0)
            d.memory[address] = GetU16(p + 7);
        if (type == 2) {
            d.memory[address] = GetU16(p + 7);
            d.memory[address + 2] = GetU16(p + 9);
        }
        PutU32(address, r + 4);
        if (type <= 1) {
            PutU16(memoryWord(address), r + 8);
            send(r, 10);
        } else {
            PutU16(memoryWord(address), r + 8);
            PutU16(memoryWord(address + 2), r + 10);
            send(r, 12);
        }
        return true;
    }
    const uint16_t reg = GetU16(p + 3);
    if (type == 4)
        d.io[reg] = GetU16(p + 5);
    const auto it = d.io.find(reg);
    PutU16(reg, r + 4);
    PutU16(it != d.io.end() ? it->second : SimMemoryPattern(0x10000u + reg), r + 6);
    send(r, 8);
    return true;
}

bool SimReceiver::firmwareRequest(const uint8_t*, int n)
{
    if (n != 2)
        return false;
    uint8_t r[3 + sizeof kFirmwareVersions - 1] = {0x5F, 0x01, 0x03};
    for (size_t i = 0; i + 1 < sizeof kFirmwareVersions; ++i)
        r[3 + i] = uint8_t(kFirmwareVersions[i]);
    send(r, int(sizeof r));
    return true;
}

// Serial echo: the block comes back as it arrived.
bool SimReceiver::serialEcho(const uint8_t* p, int n)
{
    uint8_t r[kSimEchoMax + 3] = {0x5F, 0x01, 0x12};
    if (n - 2 > kSimEchoMax)
        return false;
    for (int i = 2; i < n; ++i)
        r[1 + i] = p[i];
    send(r, n + 1);
    return true;
}

bool SimReceiver::antennaFeedCommand(const uint8_t* p, int n)
{
    if (n != 2 && !(n == 3 && p[2] == 1))
        return false;
    m_diag->antennaFeedOff = n == 3;
    m_status.antennaOpen = m_diag->antennaFeedOff;
    return true;
}

bool SimReceiver::forceTrackingCommand(const uint8_t* p, int n)
{
    if (n != 3 || p[2] > 1)
        return false;
    m_diag->forceTracking = p[2] == 1;
    const uint8_t r[] = {0x8F, 0xAF, 0x6C, uint8_t(m_diag->forceTracking ? 1 : 0)};
    send(r, int(sizeof r));
    return true;
}

// Bit density: the share of ones in the sign and magnitude bits, per mille.
// Taken from the time rather than the model's noise, so that asking leaves
// the model's run as it would have been.
bool SimReceiver::bitDensityRequest(const uint8_t* p, int n)
{
    if (n != 3 || p[2] > 1)
        return false;
    if (p[2] == 1) {
        uint8_t r[7] = {0x5F, 0x01, 0x1B};
        PutU16(uint16_t(492 + m_status.elapsed * 7 % 17), r + 3);
        PutU16(uint16_t(318 + m_status.elapsed * 11 % 25), r + 5);
        send(r, int(sizeof r));
    }
    return true;
}

bool SimReceiver::diagFlagCommand(const uint8_t* p, int n)
{
    if (n != 3 || p[2] > 1)
        return false;
    SimDiagState& d = *m_diag;
    bool& flag = p[0] == 0x01 ? d.eMode : p[1] == 0x69 ? d.pp2s : d.slewEnabled;
    flag = p[2] == 1;
    return true;
}

bool SimReceiver::fpgaUpload(const uint8_t* p, int n)
{
    if (n < 3)
        return false;
    SimFpgaProgress& f = m_diag->fpga;
    uint8_t status = kFpgaAccepted;
    if (p[2] == 0x00 && n == 3) {
        f = SimFpgaProgress{};
        f.active = true;
    } else if (p[2] == 0x01 && n >= 5) {
        const int count = GetU16(p + 3);
        if (!f.active) {
            status = kFpgaNotStarted;
        } else if (count > kFpgaMaxBlockWords || n != 5 + 2 * count) {
            status = kFpgaBadBlock;
        } else if (m_scenario == "fpga-refuse" && f.blocks + 1 == kSimFpgaRefuseBlock) {
            status = kFpgaRefused;
        }
        if (f.active && status != kFpgaBadBlock) {
            for (int k = 0; k < count; ++k)
                f.received.push_back(GetU16(p + 5 + 2 * k));
            f.blockWords.push_back(count);
        }
        if (status == kFpgaAccepted) {
            for (int k = 0; k < count; ++k)
                f.checksum += GetU16(p + 5 + 2 * k);
            f.words += uint32_t(count);
            ++f.blocks;
        }
        if (status != kFpgaAccepted) {
            f.active = false;
            sendErrorLogEntry(0x0640 + status, "FPGA block " + std::to_string(f.blocks + 1) + " refused");
        }
    } else {
        return false;
    }
    const uint8_t r[] = {0x8F, 0xAF, 0x64, status};
    send(r, int(sizeof r));
    return true;
}

bool SimReceiver::diagC0Command(const uint8_t*, int)
{
    // The diagnostic command is taken whatever it carries; it has no answer.
    return true;
}

void SimReceiver::sendErrorLogEntry(uint16_t code, const std::string& text)
{
    // Class 1, code 0x0B, a 16-bit entry number, the error code, the text.
    uint8_t r[7 + 96] = {0x5F, 0x01, 0x0B};
    const size_t len = text.size() < 96 ? text.size() : 96;
    PutU16(uint16_t(++m_diag->errorEntries), r + 3);
    PutU16(code, r + 5);
    for (size_t i = 0; i < len; ++i)
        r[7 + i] = uint8_t(text[i]);
    send(r, int(7 + len));
}

void SimReceiver::runDiagnosticSecond()
{
    if (m_diagReports) {
        sendDiagnosticStatus();
        // Code 0x67: the loop's phase and frequency error, control voltage
        // and time constant.
        uint8_t r[19] = {0x8F, 0xAF, 0x67};
        PutSingle(m_status.ppsOffset, r + 3);
        PutSingle(m_status.clockOffset, r + 7);
        PutSingle(m_status.dacVoltage, r + 11);
        PutSingle(m_settings.disc.timeConstant, r + 15);
        send(r, int(sizeof r));
    }
    if (m_scenario == "error-log" && m_status.elapsed % kSimErrorLogEvery == 0)
        sendErrorLogEntry(uint16_t(0x0100 + m_status.elapsed / kSimErrorLogEvery % 16),
                          "Tracking loop " + std::to_string(m_status.elapsed % 12) + " lost lock");
}
