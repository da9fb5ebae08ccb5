#include "icm/FixTests.h"

#include <cmath>

#include "customer/VandrelUploads.h"
#include "platform/Text.h"

namespace {
// WGS-84 semi-major and semi-minor axes, metres.
constexpr double kA = 6378137.0;
constexpr double kB = 6356752.3142;

IcmFix FixOf(const IcmFixSample& f) { return {f.latitude, f.longitude, f.altitude}; }
} // namespace

EarthRadii RadiiAt(double latitude)
{
    const double c = std::cos(latitude), s = std::sin(latitude);
    const double d = kA * kA * c * c + kB * kB * s * s;
    return {kA * kA * kB * kB / std::pow(d, 1.5), kA * kA * c / std::sqrt(d)};
}

double HorizontalError(const IcmFix& reference, const EarthRadii& radii, const IcmFix& fix)
{
    const double north = (reference.latitude - fix.latitude) * radii.meridian;
    const double east = (reference.longitude - fix.longitude) * radii.parallel;
    return std::sqrt(north * north + east * east);
}

double VerticalError(const IcmFix& reference, const IcmFix& fix) { return std::fabs(reference.altitude - fix.altitude); }

uint16_t ProfileTenths(double km)
{
    uint16_t tenths = 0;
    KmToTenths(double(float(km)), tenths);
    return tenths;
}

// ------------------------------------------------------------------ TTFF

bool TtffTest::start(const std::string& path, bool skipWarmUp, std::string& refusal)
{
    if (path.empty()) {
        refusal = "No file selected.";
        return false;
    }
    if (!referenceAvailable(refusal) || !createRawAndCsv(path, m_raw, m_csv, refusal))
        return false;
    begin();
    m_skip = skipWarmUp;
    m_hour = 1;
    m_state = WarmUp;
    m_rawLogging = false;
    m_fixes = 0;
    m_haveReference = false;
    m_previous = IcmFix{};
    if (!skipWarmUp)
        coldResetReference();
    resetUnitUnderTest();
    // The unit is aided only when it asks, after the test's own resets.
    m_env.unit.SetAutomaticUploads(false);
    return true;
}

void TtffTest::tick()
{
    if (!m_running)
        return;
    const int64_t s = seconds();
    const int64_t h = int64_t(m_hour) * kHour;
    if (s > kCollectAt && m_state == WarmUp) {
        collectReferenceData();
        m_state = Collected;
    } else if (s > kFirstResetAt && m_state == Collected) {
        resetUnitUnderTest();
        if (!put(m_csv, kTtffLogHeader))
            return;
        m_rawLogging = true;
        m_state = Measuring;
    } else if (s > h - kPauseLead && m_state == Measuring) {
        m_state = Pause;
        say(Fmt("hour %d: pause.", m_hour));
    } else if (s > h + kCollectAfter && m_state == Pause) {
        collectReferenceData();
        m_state = Collecting;
    } else if (s > h + kResetAfter && m_state == Collecting) {
        ++m_hour;
        resetUnitUnderTest();
        m_state = Measuring;
    }
}

void TtffTest::supplementalTiming(const IcmFixSample& sample)
{
    if (!m_running || (m_state != Measuring && m_state != Pause && m_state != Collecting) || sample.gpsStatus != 0)
        return;
    const IcmFix fix = FixOf(sample);
    if (!m_haveReference) {
        m_reference = fix;
        m_radii = RadiiAt(fix.latitude);
        m_haveReference = true;
    }
    const bool isNew = !m_previous.isZero() && !(fix == m_previous);
    if (m_state == Measuring && m_fixes == 0 && isNew) {
        m_fixes = 1;
        if (!put(m_csv, TtffFirstPart(m_env.timeOfWeek, HorizontalError(m_reference, m_radii, fix),
                                      VerticalError(m_reference, fix))))
            return;
        say("first fix.");
    } else if (m_fixes > 0 && isNew) {
        ++m_fixes;
    }
    m_previous = fix;
    if (m_fixes == kFixesPerCycle) {
        if (!put(m_csv, TtffSecondPart(HorizontalError(m_reference, m_radii, fix), VerticalError(m_reference, fix))))
            return;
        say(Fmt("%d fixes.", kFixesPerCycle));
        resetUnitUnderTest();
        m_fixes = 0;
        m_previous = IcmFix{};
        m_haveReference = false;
    }
}

void TtffTest::rawBlock(const uint8_t* bytes, size_t n)
{
    if (m_running && m_rawLogging && !m_raw.write(reinterpret_cast<const char*>(bytes), n))
        stop("could not write to " + m_raw.path());
}

void TtffTest::finish(const std::string& why)
{
    m_rawLogging = false;
    // A line whose 120th fix did not come keeps its five columns.
    if (m_fixes > 0)
        m_csv.write(",\n");
    m_fixes = 0;
    if (!why.empty())
        m_csv.write(StoppedLine(why));
    m_csv.close();
    m_raw.close();
}

// ------------------------------------------------------------- Pos Uncer

bool PosUncerTest::start(const std::string& path, bool skipWarmUp, const PositionProfile& profile,
                         std::string& refusal)
{
    if (path.empty()) {
        refusal = "No log file selected.";
        return false;
    }
    if (profile.repetitions < 1 || profile.rows.empty() || int(profile.rows.size()) > kMaxProfileRows) {
        refusal = "Error in profile file.";
        return false;
    }
    if ((!skipWarmUp && !referenceAvailable(refusal)) || !createRawAndCsv(path, m_raw, m_csv, refusal))
        return false;
    if (!m_csv.write(kPosUncerLogHeader) || !m_csv.flush()) {
        refusal = "Could not write to " + m_csv.path() + ".";
        m_csv.close();
        m_raw.close();
        return false;
    }
    begin();
    m_profile = profile;
    m_skip = skipWarmUp;
    m_cycles = 0;
    m_fixSeconds = 0;
    if (skipWarmUp) {
        m_state = Collected;
    } else {
        coldResetReference();
        deleteReferenceFiles();
        m_state = WarmUp;
    }
    m_env.unit.ShowBinaryProtocol();
    m_env.unit.SetAutomaticUploads(false);
    m_rawLogging = true;
    return true;
}

void PosUncerTest::uploadPosition()
{
    const ProfileRow& row = m_profile.rowOfCycle(m_cycles);
    UploadUncertainties u;
    u.timeMs = 0;
    u.expected = ProfileTenths(row.expectedKm);
    u.maximum = ProfileTenths(row.maximumKm);
    const double up = std::trunc(row.upM);
    if (m_env.unit.UploadTimePosition(row.northKm, row.eastKm, up, u))
        say(Fmt("cycle %lld: time and position sent.", (long long)(m_cycles + 1)));
    else
        say(Fmt("cycle %lld: time and position not sent (see the Binary Protocol window).", (long long)(m_cycles + 1)));
}

void PosUncerTest::tick()
{
    if (!m_running)
        return;
    const int64_t s = seconds();
    const int64_t base = m_cycles * kCycleSeconds;
    if (s > kCollectAt && m_state == WarmUp) {
        collectReferenceData();
        m_state = Collected;
    } else if (s > kFirstResetAt && m_state == Collected) {
        m_env.unit.ColdResetUnit();
        say("unit under test cold reset.");
        m_state = UploadPosition;
        m_cycleStartMs = m_env.clock.nowMs();
    } else if (s > base + kUploadAt && m_state == UploadPosition) {
        uploadPosition();
        m_state = UploadAlmanac;
    } else if (s > base + kUploadAt && m_state == UploadAlmanac) {
        m_env.unit.UploadAlmanac();
        m_state = UploadEphemeris;
    } else if (s > base + kUploadAt && m_state == UploadEphemeris) {
        m_env.unit.UploadEphemeris();
        m_state = TakeReference;
    } else if (s > base + kGiveUpAt && m_state == WaitForFix) {
        m_state = Done;
        say(Fmt("cycle %lld: no fix.", (long long)(m_cycles + 1)));
    } else if (s > base + kCycleEndAt) {
        if (!put(m_csv, PosUncerLine(m_fixSeconds)))
            return;
        m_fixSeconds = 0;
        ++m_cycles;
        if (m_cycles < m_profile.cycles()) {
            m_state = UploadPosition;
            m_env.unit.ColdResetUnit();
            m_env.unit.ShowBinaryProtocol();
            m_env.unit.SetAutomaticUploads(false);
            m_cycleStartMs = m_env.clock.nowMs();
            say(Fmt("cycle %lld: unit under test cold reset.", (long long)(m_cycles + 1)));
        } else {
            stop();
        }
    }
}

void PosUncerTest::supplementalTiming(const IcmFixSample& f)
{
    if (!m_running)
        return;
    if (m_state == TakeReference) {
        m_refLatitude = f.latitude;
        m_refLongitude = f.longitude;
        m_state = WaitForFix;
    } else if (m_state == WaitForFix && (f.latitude != m_refLatitude || f.longitude != m_refLongitude)) {
        const int64_t ms = m_env.clock.nowMs() - m_cycleStartMs;
        m_fixSeconds = int(ms > 0 ? ms / 1000 : 0);
        m_state = Done;
        say(Fmt("cycle %lld: fix after %d s.", (long long)(m_cycles + 1), m_fixSeconds));
    }
}

void PosUncerTest::rawBlock(const uint8_t* bytes, size_t n)
{
    if (m_running && m_rawLogging && !m_raw.write(reinterpret_cast<const char*>(bytes), n))
        stop("could not write to " + m_raw.path());
}

void PosUncerTest::finish(const std::string& why)
{
    m_rawLogging = false;
    if (!why.empty())
        m_csv.write(StoppedLine(why));
    m_csv.close();
    m_raw.close();
}
