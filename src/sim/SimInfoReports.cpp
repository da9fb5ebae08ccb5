// Answers to the information and diagnostic requests: raw measurements
// (0x3A -> 0x5A), tracking status (0x3C -> 0x5C), the UTC record and the
// satellites' health (0x38 01 05 00 and 0x38 01 03 00 -> 0x58), the satellite enable commands (0x39, answered in
// SimInfoCommands.cpp), the PPS diagnostics and spectrum snapshot of the
// 0x3F family (-> 0x5F) and the diagnostic status of the 8E-AF family
// (-> 8F-AF 02).
#include <cmath>

#include "sim/SimAidingData.h"
#include "sim/SimReceiver.h"
#include "zelk/Codec.h"

namespace {
constexpr double kSpeedOfLight = 299792458.0;
} // namespace

bool SimReceiver::systemDataRequest(const uint8_t* p, int n)
{
    // The UTC record and the satellites' health are kept (38 01 05 00, 38 01 03 00).
    if (n != 3 || p[0] != 0x01 || p[2] != 0x00)
        return false;
    if (p[1] == uint8_t(SystemDataType::Utc))
        sendUtcRecord();
    else if (p[1] == uint8_t(SystemDataType::Health))
        sendHealthRecord();
    else
        return false;
    return true;
}

void SimReceiver::sendHealthRecord()
{
    // Every satellite of the simulated sky is healthy (the receiver uses any
    // of them); the weeks are the low 8 bits the satellites broadcast.
    HealthRecord h;
    h.weekOfHealth = uint8_t(m_status.week);
    h.toaOfHealth = uint8_t(m_status.timeOfWeek / 4096);
    h.currentToa = h.toaOfHealth;
    h.currentWeek = uint16_t(m_status.week);
    uint8_t p[5 + kHealthDataLength] = {0x58, 0x02, uint8_t(SystemDataType::Health), 0x00, kHealthDataLength};
    EncodeHealthRecord(h, p + 5);
    send(p, sizeof p);
}

bool SimReceiver::satelliteRequest(const uint8_t* p, int n, void (SimReceiver::*sendReport)(const SimSatellite&))
{
    // 0 asks for every tracked satellite, else the one PRN.
    if (n != 1 || p[0] > 32)
        return false;
    for (const SimSatellite& sat : m_status.sats)
        if (sat.tracked && (p[0] == 0 || p[0] == sat.prn))
            (this->*sendReport)(sat);
    return true;
}

bool SimReceiver::rawMeasurementRequest(const uint8_t* p, int n)
{
    return satelliteRequest(p, n, &SimReceiver::sendRawMeasurement);
}

bool SimReceiver::trackingStatusRequest(const uint8_t* p, int n)
{
    return satelliteRequest(p, n, &SimReceiver::sendTrackingStatus);
}

bool SimReceiver::ppsDiagRequest(const uint8_t*, int n)
{
    if (n != 2)
        return false;
    sendPpsDiagnostics();
    return true;
}

// 8E-AF 00 0/1: the per-second diagnostic status off / on.
bool SimReceiver::diagStatusCommand(const uint8_t* p, int n)
{
    if (n != 3 || p[2] > 1)
        return false;
    m_diagReports = p[2] == 1;
    if (m_diagReports)
        sendDiagnosticStatus();
    return true;
}

void SimReceiver::sendRawMeasurement(const SimSatellite& sat)
{
    // PRN, sample length (ms), signal level, code phase (chips/16), Doppler
    // (Hz), time of measurement (s).
    uint8_t p[26] = {0x5A, sat.prn};
    PutSingle(1000.0f, p + 2);
    PutSingle(sat.level, p + 6);
    PutSingle(float(std::fmod(double(sat.prn) * 1234.5 + m_status.elapsed * 7.0, 16368.0)), p + 10);
    PutSingle(float(3000.0 * std::cos(sat.elevation * kDegToRad) * (sat.prn % 2 ? 1 : -1)), p + 14);
    PutDouble(double(m_status.timeOfWeek), p + 18);
    send(p, sizeof p);
}

void SimReceiver::sendTrackingStatus(const SimSatellite& sat)
{
    // PRN, channel, acquisition flag, ephemeris flag, signal level, time of
    // the last measurement, elevation and azimuth (radians), old-measurement
    // flag, integer-millisecond flag, bad-data flag, collecting flag.
    int channel = 0;
    for (int i = 0; i < m_status.satCount && &m_status.sats[i] != &sat; ++i)
        channel += m_status.sats[i].tracked;
    uint8_t p[25] = {0x5C, sat.prn, uint8_t(channel << 3), 1, uint8_t(m_trackSeconds > 30 ? 1 : 0)};
    PutSingle(sat.level, p + 5);
    PutSingle(float(m_status.timeOfWeek), p + 9);
    PutSingle(float(sat.elevation * kDegToRad), p + 13);
    PutSingle(float(sat.azimuth * kDegToRad), p + 17);
    send(p, sizeof p);
}

void SimReceiver::sendUtcRecord()
{
    // Operation 2 (data out), type 5, PRN 0, 39 data bytes: 13 reserved, A0
    // (double), A1, delta-t LS, t_ot, WN_t, WN_LSF, DN, delta-t LSF. The
    // weeks are the low 8 bits the satellites broadcast.
    uint8_t p[44] = {0x58, 0x02, 0x05, 0x00, 39};
    uint8_t* q = p + 5 + 13;
    uint32_t leapWeek = 0;
    uint16_t leapDay = 0;
    leapSecondSchedule(leapWeek, leapDay);
    PutDouble(2.3e-9, q);
    PutSingle(-1.2e-14f, q + 8);
    PutU16(m_status.utcOffset, q + 12);
    PutSingle(589824.0f, q + 14);
    PutU16(m_status.week & 0xFF, q + 18);
    PutU16(uint16_t(leapWeek & 0xFF), q + 20);
    PutU16(leapDay, q + 22);
    PutU16(uint16_t(m_status.utcOffset + (m_status.leapPending ? 1 : 0)), q + 24);
    send(p, sizeof p);
}

void SimReceiver::sendPpsDiagnostics()
{
    // Class 1, code 9, three 16-bit values, a count and two distances (m).
    uint8_t p[29] = {0x5F, 0x01, 0x09};
    PutU16(uint16_t(m_status.satCount), p + 3);
    PutU16(uint16_t(usedCount()), p + 5);
    PutU16(m_status.surveyProgress, p + 7);
    PutU32(uint32_t(m_status.elapsed), p + 9);
    PutDouble(-double(m_status.ppsOffset) * kSpeedOfLight / 1e9, p + 13);
    PutDouble(-double(m_status.quantError) * kSpeedOfLight / 1e9, p + 21);
    send(p, sizeof p);
}

void SimReceiver::sendDiagnosticStatus()
{
    // Code 2: phase detector (ns), antenna current (mA), oscillator control (V).
    uint8_t p[15] = {0x8F, 0xAF, 0x02};
    PutSingle(m_status.ppsOffset, p + 3);
    PutSingle(m_status.antennaOpen ? 0.0f : 24.0f, p + 7);
    PutSingle(m_status.dacVoltage, p + 11);
    send(p, sizeof p);
}
