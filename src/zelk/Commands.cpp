#include "zelk/Commands.h"

#include "zelk/ZelkLink.h"

uint8_t BaudCode(uint32_t baudRate)
{
    switch (baudRate) {
    case 4800: return 6;
    case 9600: return 7;
    case 19200: return 8;
    case 38400: return 9;
    case 57600: return 10;
    case 115200: return 11;
    default: return 7;
    }
}

void BuildPortConfiguration(const PortSettings& s, uint8_t out[11])
{
    out[0] = 0xBC;
    out[1] = 0xFF;                       // the port the command arrives on
    out[2] = out[3] = BaudCode(s.baudRate);
    out[4] = s.dataBits == 7 ? 2 : 3;
    out[5] = s.parity == 0 ? 0 : (s.parity == 2 ? 2 : 1);
    out[6] = 0;                          // one stop bit
    out[7] = 0;                          // no flow control
    out[8] = s.inProtocol;
    out[9] = s.outProtocol;
    out[10] = 0;
}

void SendReset(ZelkLink& link, uint8_t mode) { link.SendShortPacket(0x1E, mode); }
void SendHotReset(ZelkLink& link) { link.SendShortPacket(0x25); }
void SendSaveConfiguration(ZelkLink& link) { link.SendShortPacket(0x8E, 0x26); }

void SendPortConfiguration(ZelkLink& link, const PortSettings& settings, bool set)
{
    if (!set) {
        link.SendShortPacket(0xBC, 0xFF);
        return;
    }
    uint8_t p[11];
    BuildPortConfiguration(settings, p);
    link.SendMainPacket(sizeof p, p);
}

void RequestUtcData(ZelkLink& link) { link.SendShortPacket(0x38, 0x01, 0x05, 0x00); }
void RequestSvEnableState(ZelkLink& link) { link.SendShortPacket(0x39, 0x03, 0x00); }
void RequestSpectrum(ZelkLink& link) { link.SendShortPacket(0x3F, 0x01, 0x1D); }
void RequestDiagnostics(ZelkLink& link) { link.SendShortPacket(0x8E, 0xAF, 0x00, 0x01); }
