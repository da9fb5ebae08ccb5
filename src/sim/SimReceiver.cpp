// The simulated receiver's model: scenarios, simulated time, satellites,
// self-survey and the disciplined oscillator, stepped once per second.
#include "sim/SimReceiver.h"

#include <algorithm>
#include <cmath>

#include "zelk/reports/TimingPackets.h"
#include "zelk/reports/GpsCalendar.h"
#include "platform/GpsTime.h"
#include "zelk/reports/WeekRollover.h"
#include "platform/SystemClock.h"
#include "zelk/PortChannel.h"

namespace {
constexpr double kEarthRadius = 6371000.0;
constexpr double kPpbPerVolt = 25.0;   // the oscillator's own tuning slope (0.25 Hz/V at 10 MHz)
constexpr int kWarmupSeconds = 30;     // oscillator warm-up before the loop starts
constexpr int kUtcAfter = 30;          // seconds of tracking until the UTC parameters are in
constexpr int kAlmanacAfter = 120;     // seconds of tracking until the almanac is complete
constexpr double kLockPhase = 20.0;    // ns: recovery ends within this phase ...
constexpr double kLockFreq = 0.5;      // ... and this frequency offset (ppb)
constexpr int kLockHold = 10;          // ... held for this many seconds

// Keeps NaN and infinity in a setting out of the model: comparisons with NaN are false, so a clamp
// alone would not stop it.
double Finite(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Several scenario names share Normal; the constructor sets them up alike, and only m_scenario
// still tells them apart.
enum Kind { Normal, Timing, AntennaOpen, Holdover, LeapSecond, Rollover };
struct ScenarioName { const char* name; Kind kind; };
const ScenarioName kScenarios[] = {
    {"normal", Normal}, {"freqref", Normal}, {"timing", Timing},
    {"antenna-open", AntennaOpen}, {"holdover", Holdover},
    {"fpga-refuse", Normal}, {"error-log", Normal}, {"aiding", Normal}, {"icm", Normal},
    {"leap-second", LeapSecond}, {"rollover", Rollover},
};
// The rolled-over receiver: a timing receiver of 2019 that counts its week
// in 10 bits and so reports 1024 weeks back.
constexpr uint16_t kRolloverTrueWeek = 2053;

const ScenarioName* FindScenario(const std::string& name)
{
    for (const auto& s : kScenarios)
        if (name == s.name)
            return &s;
    return nullptr;
}
} // namespace

const std::vector<std::string>& SimScenarioNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const auto& s : kScenarios)
            v.push_back(s.name);
        return v;
    }();
    return names;
}

bool CheckSimOptions(const SimOptions& options, std::string* error)
{
    std::string why;
    // The first problem found is the one reported. The negated comparisons for speed and tone also
    // refuse NaN.
    if (!FindScenario(options.scenario)) {
        why = "unknown scenario \"" + options.scenario + "\"; known scenarios:";
        for (const auto& n : SimScenarioNames())
            why += " " + n;
    } else if (!(options.speed > 0) || !std::isfinite(options.speed) || options.speed > 10000) {
        why = "speed must be a number above 0 and at most 10000";
    } else if (!(options.toneKHz >= 0 && options.toneKHz < kSimMaxToneKHz)) {
        why = "tone must be a frequency from 0 to below 1024 kHz";
    } else if (options.coldStartSeconds < 0 || options.coldStartSeconds > kSimMaxColdStartSeconds) {
        why = "cold start must be from 0 to 86400 seconds";
    } else {
        std::vector<uint16_t> asks;
        // Parsed only for the error text it may leave in why; the list itself is dropped.
        ParseSimAidingRequests(options.aidingRequests, asks, &why);
    }
    if (why.empty())
        return true;
    if (error)
        *error = why;
    return false;
}

SimReceiver::SimReceiver(const SimOptions& options)
    : m_options(options), m_rng(options.seed), m_rx(std::make_unique<PortChannel>()),
      m_customer(std::make_unique<SimCustomer>(static_cast<SimCustomerHost&>(*this))),
      m_diag(std::make_unique<SimDiagState>())
{
    // The draws below share one generator, so adding, removing or moving one changes the later
    // values for a given seed.
    const ScenarioName* s = FindScenario(options.scenario);
    m_scenario = s ? s->name : "normal";
    ResetPortChannel(*m_rx, 0);
    m_out.reserve(4096);

    // A fixed start derived from the seed, so that runs repeat.
    m_status.week = uint16_t(2300 + options.seed % 400);
    // The 64-bit product keeps the multiplication from wrapping and spreads neighbouring seeds
    // over the week: seed 1 gives week 2301, second 573361.
    m_status.timeOfWeek = uint32_t((uint64_t(options.seed) * 2654435761u) % kSecondsPerWeek);
    m_trueLat = m_rng.uniform(25, 55) * kDegToRad;
    m_trueLon = m_rng.uniform(-125, 30) * kDegToRad;
    m_trueAlt = m_rng.uniform(40, 1500);
    m_workingPoint = m_rng.uniform(2.0, 2.8);
    m_warmup = m_rng.uniform(10, 35) * (m_rng.uniform() < 0.5 ? -1 : 1);
    m_aging = m_rng.uniform(-2e-5, 2e-5);
    m_timingRate = m_rng.uniform(40, 250) * (m_rng.uniform() < 0.5 ? -1 : 1);
    m_tempBase = m_rng.uniform(28, 36);
    m_tempPhase = m_rng.uniform(0, 6.283185307179586);
    m_status.leapPending = options.seed % 3 == 0;

    // Twelve channels on the highest satellites; their levels differ a little.
    const Kind kind = s ? s->kind : Normal;
    if (kind == Rollover) {
        // Seed 1 gives 2053 + 1 - 1024 = 1030. m_weekRollovers must be set before setGpsSecond()
        // below, which subtracts the same span.
        m_status.week = uint16_t(kRolloverTrueWeek + options.seed % 100 - kWeekRolloverSpan);
        m_weekRollovers = 1;
    }
    if (kind == LeapSecond)
        m_status.leapPending = true;
    // The second that has begun; the next one is the first sent.
    if (SimFollowsClock(options))
        setGpsSecond(clockGpsSecond());
    placeSatellites(true);
    int inView = 0;
    for (int k = 0; k < kSimMaxSatellites; ++k) {
        m_levelBase[k] = float(m_rng.uniform(-2, 2));
        inView += m_status.sats[k].elevation > 0;
    }
    // Only a starting point for the search in stepSatellites(). With nothing in view the range is
    // 0 to 0, not 0 to -1.
    m_rejectIndex = m_rng.range(0, inView > 0 ? inView - 1 : 0);

    // Kind 0 makes freqRef() false: the unit steers no oscillator and its loop state does not
    // advance.
    m_status.unitKind = kind == Timing || kind == Rollover ? 0 : 1;
    m_status.antennaOpen = kind == AntennaOpen;
    m_status.temperature = float(m_tempBase);
    // Has to come before the block below, which overwrites the cleared position, time, survey and
    // loop state with those of a long-running unit.
    powerUp();
    const bool reference = options.aiding.role == SimRole::Reference;
    if (kind == Holdover || reference) {
        // Locked for long before the run starts: a reference receiver with
        // sky view, or a unit then put into manual holdover.
        m_status.positionKnown = true;
        m_status.savedPosition = true;
        m_status.surveyActive = false;
        m_status.surveyProgress = 100;
        m_surveyFixes = m_settings.surveyLength;
        setPosition(m_trueLat, m_trueLon, m_trueAlt);
        m_savedLat = m_trueLat, m_savedLon = m_trueLon, m_savedAlt = m_trueAlt;
        m_timeSet = true;
        // Above kUtcAfter as well, so the almanac and the UTC parameters both count as known from
        // the start.
        m_trackSeconds = kAlmanacAfter;
        m_acquireDelay = 0;
        // Two hours bring the warm-up term down to exp(-7200 / 150), practically nothing.
        m_poweredBefore = 7200;
        if (kind == Holdover) {
            // A small frequency error left when the loop was frozen.
            const double f0 = m_rng.uniform(0.05, 0.2) * (m_rng.uniform() < 0.5 ? -1 : 1);
            // An error of 0.1 ppb is 0.1 / 25 = 0.004 V away from the working point.
            m_dac = m_workingPoint + f0 / kPpbPerVolt;
            m_phase = m_rng.gauss() * 2.0;
            enterLoop(Loop::ManualHoldover);
        } else {
            m_dac = m_workingPoint;
            m_phase = m_rng.gauss() * 2.0;
            enterLoop(Loop::Normal);
        }
    }
    updateDerived();
    // Made last because it takes this receiver as its host, whose status is filled in by now.
    if (options.aiding.role != SimRole::Receiver)
        m_aiding = std::make_unique<SimAidingRole>(static_cast<SimAidingHost&>(*this), options.aiding, options.seed);
}

SimReceiver::~SimReceiver() = default;

std::vector<uint8_t> SimReceiver::takeOutput()
{
    std::vector<uint8_t> out;
    // The swap hands the buffer over without copying and leaves m_out empty, so no byte is
    // returned twice.
    out.swap(m_out);
    m_out.reserve(4096);
    return out;
}

// The state of a receiver just switched on (or cold-started): no satellites,
// no time, the survey from 0 and the loop from power-up.
void SimReceiver::powerUp()
{
    // Settings, the saved position and the elapsed count stay as they are. The oven therefore does
    // not cool: stepOscillator() reckons its warm-up from the elapsed count.
    m_timeSet = false;
    m_trackSeconds = 0;
    m_surveyFixes = 0;
    m_sumLat = m_sumLon = m_sumAlt = 0;
    m_status.surveyProgress = 0;
    m_status.positionKnown = false;
    m_status.positionQuestionable = false;
    m_status.surveyActive = m_settings.surveyEnable != 0;
    m_status.holdover = 0;
    m_phase = m_rng.uniform(-400, 400);
    const SimDiscParams& d = m_settings.disc;
    setDacVoltage(Finite(d.initialDac, 2.5));
    restartAcquisition(5);
    enterLoop(Loop::PowerUp);
}

void SimReceiver::restartAcquisition(int delaySeconds)
{
    // m_timeSet and m_trackSeconds are left alone, so a restart by itself loses neither the time
    // nor the almanac; powerUp() clears those.
    m_sinceReset = 0;
    m_acquireDelay = delaySeconds;
    for (auto& sat : m_status.sats)
        sat.tracked = sat.used = sat.rejected = false;
}

void SimReceiver::enterLoop(Loop loop)
{
    // The holdover count survives only a change between the two holdover states: 50 s of automatic
    // holdover followed by manual holdover goes on from 50.
    if (loop != Loop::AutoHoldover && loop != Loop::ManualHoldover)
        m_status.holdover = 0;
    else if (m_loop != Loop::AutoHoldover && m_loop != Loop::ManualHoldover)
        m_status.holdover = 0;
    m_loop = loop;
    m_loopSeconds = 0;
    m_lockedSeconds = 0;
}

void SimReceiver::advance(double simSeconds)
{
    if (!(simSeconds > 0) || !std::isfinite(simSeconds))
        return;
    // The fraction of a second is carried to the next call: advance(2.5) runs two seconds and
    // leaves 0.5.
    m_pendingTime += simSeconds;
    while (m_pendingTime >= 1.0) {
        m_pendingTime -= 1.0;
        runSecond();
    }
}

bool SimFollowsClock(const SimOptions& options)
{
    return options.wallClock || options.aiding.role == SimRole::Reference;
}

int64_t SimReceiver::clockGpsSecond() const
{
    constexpr int64_t kGpsEpochUnixSeconds = 315964800;   // 1980-01-06 00:00:00 UTC
    const SystemClock& clock = m_options.clock ? *m_options.clock : MachineClock();
    const int64_t ns = clock.nowUnixNs();
    // Integer division rounds toward zero, so a time before 1970 with a part second needs one
    // less: -1 ns lies in second -1, not 0.
    const int64_t unixSeconds = ns / 1000000000 - (ns % 1000000000 < 0 ? 1 : 0);
    // GPS time does not take part in leap seconds, so it is ahead of UTC by utcOffset seconds.
    return unixSeconds - kGpsEpochUnixSeconds + m_status.utcOffset;
}

void SimReceiver::setGpsSecond(int64_t gpsSecond)
{
    if (gpsSecond < 0)
        gpsSecond = 0;
    // The reported week is short by the rollovers: true week 2054 with one rollover becomes 1030.
    // A result below 0 is reported as week 0, while the time of week stays right.
    const int64_t week = gpsSecond / kSecondsPerWeek - int64_t(kWeekRolloverSpan) * m_weekRollovers;
    m_status.week = uint16_t(week < 0 ? 0 : week);
    m_status.timeOfWeek = uint32_t(gpsSecond % kSecondsPerWeek);
}

void SimReceiver::followClock()
{
    // A few seconds behind (a stalled process) are made up; a clock that
    // jumped is followed at once.
    constexpr int64_t kMaxCatchUp = 3;
    const int64_t target = clockGpsSecond();
    // The rollovers are added back so that both sides of the comparison count full GPS weeks.
    const int64_t now = (int64_t(m_status.week) + int64_t(kWeekRolloverSpan) * m_weekRollovers) * kSecondsPerWeek +
                        m_status.timeOfWeek;
    int64_t due = target - now;
    // A clock up to 2 s behind the model is waited for, so no second is sent twice.
    if (due <= 0 && due > -kMaxCatchUp)
        return;
    if (due < 0 || due > kMaxCatchUp) {
        // Set one second early because runSecond() first moves the time on. When 3 s are due all
        // three are sent; when 4 are due only the current one is.
        setGpsSecond(target - 1);
        due = 1;
    }
    for (int64_t k = 0; k < due; ++k)
        runSecond();
}

void SimReceiver::runSecond()
{
    // The steps depend on this order: the survey and the oscillator need this second's satellites,
    // the loop state judges the new phase and frequency, and updateDerived() turns the result into
    // the status that the reports carry.
    ++m_status.elapsed;
    ++m_sinceReset;
    stepTime();
    stepSatellites();
    stepSurvey();
    stepOscillator();
    stepLoopState();
    updateDerived();

    // The model has already moved on by here, so a pause silences the reports and the steps below
    // but does not stop time, tracking or the survey.
    if (m_status.pauseSeconds > 0) {
        --m_status.pauseSeconds;
        return;
    }
    if (m_settings.mask0 & 0x0001)
        sendPrimaryTiming();
    if (m_settings.mask0 & 0x0004)
        sendSupplementalTiming();
    if (m_aiding)
        m_aiding->second();
    // Status 0 means a usable fix; otherwise no position or velocity is sent, whatever the I/O
    // options ask for.
    if (m_status.gpsStatus == 0) {
        if (m_settings.io[0] & 0x01)
            sendPositionFix();
        if (m_settings.io[1] & 0x02)
            sendVelocityFix();
    }
    runDiagnosticSecond();
    m_customer->second();
}

void SimReceiver::stepTime()
{
    SimStatus& s = m_status;
    if (++s.timeOfWeek >= kSecondsPerWeek) {
        s.timeOfWeek = 0;
        ++s.week;
    }
    // The date and time fields follow the UTC/GPS choice; the time of week stays GPS.
    int64_t tow = int64_t(s.timeOfWeek);
    int64_t week = s.week;
    // Shortly after the week begins, UTC is still in the previous one: second 5 with an offset of
    // 18 becomes second 604787 of the week before.
    if (m_settings.timing & 0x01) {
        tow -= s.utcOffset;
        if (tow < 0) {
            tow += kSecondsPerWeek;
            --week;
        }
    }
    CalendarTime cal;
    GpsToCalendar(double(tow), uint32_t(week < 0 ? 0 : week), cal);
    s.seconds = uint8_t(cal.second);
    s.minutes = uint8_t(cal.minute);
    s.hours = uint8_t(cal.hour);
    s.day = uint8_t(cal.day);
    s.month = uint8_t(cal.month);
    s.year = cal.year;
}

void SimReceiver::stepSatellites()
{
    SimStatus& s = m_status;
    const SimReceiverConfig& c = m_settings.config;
    // The mask is set in radians while the satellites' elevations are in degrees.
    const double elevMask = Finite(c.elevationMask, 0) * kRadToDeg;
    const double sigMask = Finite(c.signalMask, 0);

    placeSatellites(false);
    int rank = 0, tracked = 0;
    for (int k = 0; k < kSimMaxSatellites; ++k) {
        SimSatellite& sat = s.sats[k];
        const bool up = sat.elevation > 0;
        // A satellite at 30 degrees has 31 + 17 x 0.5 = 39.5 before its own offset and noise. The
        // noise is drawn for slots below the horizon too, so the number of draws does not depend
        // on the sky.
        const double level = 31.0 + 17.0 * std::sin(std::max(0.0f, sat.elevation) * kDegToRad) + m_levelBase[k] +
                             0.4 * m_rng.gauss();
        sat.level = up ? float(std::clamp(level, 28.0, 52.0)) : 0.0f;
        // After a reset the satellites come back one by one.
        sat.tracked = up && !s.antennaOpen && m_sinceReset > m_acquireDelay + 2 * rank;
        // Only satellites above the horizon take a place in the queue. With a delay of 5 the first
        // is tracked from second 6 and the second from second 8.
        if (up)
            ++rank;
        // A tracked satellite must also pass both masks, the single-satellite choice (mode 1 with
        // a PRN set) and the disabled list. The PRN range test guards the index into svDisabled.
        sat.used = sat.tracked && sat.elevation >= elevMask && sat.level >= sigMask &&
                   (c.mode != 1 || m_settings.singleSatPrn == 0 || sat.prn == m_settings.singleSatPrn) &&
                   !(sat.prn >= 1 && sat.prn <= 32 && m_settings.svDisabled[sat.prn - 1]);
        sat.rejected = false;
        tracked += sat.tracked;
    }
    // Now and then the integrity check rejects one satellite.
    if (usedCount() >= 6 && (s.elapsed / 300) % 3 == 1) {
        // Runs in the second 300 s of each 900 s. The search wraps around from m_rejectIndex to
        // the first satellite in use, which stays tracked, and at least five remain in use.
        for (int i = 0; i < kSimMaxSatellites; ++i) {
            SimSatellite& sat = s.sats[(m_rejectIndex + i) % kSimMaxSatellites];
            if (sat.used) {
                sat.used = false;
                sat.rejected = true;
                break;
            }
        }
    }
    s.satCount = 0;
    for (const auto& sat : s.sats)
        s.satCount += sat.elevation > 0;
    // One tracked satellite is enough to set the time, and losing them all later does not unset it
    // here.
    if (tracked > 0) {
        m_timeSet = true;
        ++m_trackSeconds;
    }
    const int n = usedCount();
    if (n > 0) {
        // More satellites give better geometry: before noise, 4 used give 1.1 + 9 / 4 = 3.35 and 9
        // used give 2.1.
        s.pdop = float(1.1 + 9.0 / n + 0.05 * m_rng.gauss());
        s.hdop = float(s.pdop * 0.55);
        s.vdop = float(s.pdop * 0.83);
        s.tdop = float(s.pdop * 0.5);
    } else {
        s.pdop = s.hdop = s.vdop = s.tdop = 0;
    }
}

int SimReceiver::usedCount() const
{
    int n = 0;
    for (const auto& sat : m_status.sats)
        n += sat.used;
    return n;
}

// Time and position can be had from the satellites used.
bool SimReceiver::gpsUsable() const
{
    const int n = usedCount();
    // With the position known only the clock is left to solve, so one satellite will do; without
    // it four are needed.
    return m_timeSet && (n >= 4 || (n >= 1 && m_status.positionKnown));
}

void SimReceiver::setPosition(double lat, double lon, double alt)
{
    m_status.latitude = lat;
    m_status.longitude = lon;
    m_status.altitude = alt;
}

void SimReceiver::stepSurvey()
{
    SimStatus& s = m_status;
    // The survey stands still without a fix but keeps its sums, and goes on when four satellites
    // are back.
    if (usedCount() < 4) {
        return;
    }
    // One fix per second: the antenna position with a few metres of noise.
    const double north = 2.5 * m_rng.gauss(), east = 2.5 * m_rng.gauss(), up = 4.0 * m_rng.gauss();
    const double lat = m_trueLat + north / kEarthRadius;
    // Metres become radians by dividing by the radius; the circles of latitude shrink toward the
    // poles, hence the cosine for east.
    const double lon = m_trueLon + east / (kEarthRadius * std::cos(m_trueLat));
    const double alt = m_trueAlt + up;
    // Tested after the noise is drawn, so finishing a survey does not change how many random
    // numbers a second uses.
    if (s.positionKnown)
        return;
    if (!s.surveyActive) {
        setPosition(lat, lon, alt);
        return;
    }
    ++m_surveyFixes;
    m_sumLat += lat, m_sumLon += lon, m_sumAlt += alt;
    const uint32_t length = m_settings.surveyLength;
    // At least the present count also covers a length shortened during the survey. A length of 0
    // ends here at the first fix, so the division by length below never sees 0.
    if (m_surveyFixes >= length) {
        s.surveyProgress = 100;
        s.surveyActive = false;
        s.positionKnown = true;
        s.positionQuestionable = false;
        setPosition(m_sumLat / m_surveyFixes, m_sumLon / m_surveyFixes, m_sumAlt / m_surveyFixes);
        if (m_settings.surveySave) {
            s.savedPosition = true;
            m_savedLat = s.latitude, m_savedLon = s.longitude, m_savedAlt = s.altitude;
        }
    } else {
        // Widened before multiplying so that a long survey cannot overflow 32 bits. Rounding down
        // keeps 1999 of 2000 fixes at 99; 100 is left for completion.
        s.surveyProgress = uint8_t(uint64_t(m_surveyFixes) * 100 / length);
        setPosition(m_sumLat / m_surveyFixes, m_sumLon / m_surveyFixes, m_sumAlt / m_surveyFixes);
    }
}

double SimReceiver::dacSpan() const
{
    const double lo = Finite(m_settings.disc.dacMin, 0), hi = Finite(m_settings.disc.dacMax, 5);
    // Equal or reversed limits fall back to 5 V, so the span can be divided by and setDacVoltage()
    // always clamps to an ordered range.
    return hi - lo > 1e-6 ? hi - lo : 5.0;
}

void SimReceiver::setDacVoltage(double v)
{
    const double lo = Finite(m_settings.disc.dacMin, 0);
    // A voltage that is not finite leaves the DAC where it was, apart from the clamp.
    m_dac = std::clamp(Finite(v, m_dac), lo, lo + dacSpan());
}

void SimReceiver::stepOscillator()
{
    SimStatus& s = m_status;
    const double t = double(s.elapsed);
    const double on = t + m_poweredBefore;
    // The oven warms for the first ten minutes; the room swings over an hour.
    const double temp = m_tempBase + 4.0 * (1.0 - std::exp(-on / 600.0)) +
                        1.5 * std::sin(6.283185307179586 * t / 3600.0 + m_tempPhase) + 0.02 * m_rng.gauss();
    s.temperature = float(temp);
    // Kept in members instead of drawn in updateDerived(), so working out the status again within
    // a second gives the same readings.
    m_noisePps = m_rng.gauss();
    m_noiseFreq = m_rng.gauss();
    m_quantError = m_rng.uniform(-4.0, 4.0);
    // The offset in ppb with the DAC at its working point: a warm-up of 20 ppb has fallen to about
    // 7.4 after 150 s, aging grows with time and each degree adds 0.01.
    const double free = m_warmup * std::exp(-on / 150.0) + m_aging * t + 0.01 * (temp - m_tempBase);

    if (!freqRef()) {
        // A timing receiver steers no oscillator: it reports its clock's
        // bias (a few ns once tracking) and bias rate.
        m_freq = m_timingRate + free;
        // Without usable satellites the bias runs away: 1 ppb is 1 ns per second, so an offset of
        // 100 ppb adds 100 ns each second.
        m_phase = gpsUsable() ? 2.5 * m_rng.gauss() : m_phase + m_freq;
        return;
    }

    const SimDiscParams& d = m_settings.disc;
    // In the other states the DAC holds its last voltage while the free-running offset keeps
    // changing, which is what makes the phase drift in holdover.
    const bool steering = (m_loop == Loop::Recovery || m_loop == Loop::Normal) && gpsUsable();
    if (steering) {
        // A critically damped loop on the measured phase; recovery runs it
        // faster. The time constant from the parameters sets its pace.
        const double tau = std::clamp(Finite(d.timeConstant, 100), 10.0, 10000.0);
        // With a time constant of 100 s recovery works at 20 s; it never goes below 10 s.
        const double loopTau = m_loop == Loop::Recovery ? std::max(10.0, tau / 5) : tau;
        const double measured = m_phase + 1.5 * m_rng.gauss();
        // Aims to remove the phase within one time constant: 100 ns at 100 s asks for -1 ppb.
        const double target = -measured / loopTau;
        // A gain of 4 / loopTau is what makes the loop critically damped; a smaller one would
        // overshoot.
        const double alpha = std::min(1.0, 4.0 / loopTau);
        const double f = (free + kPpbPerVolt * (m_dac - m_workingPoint));
        const double want = f + (target - f) * alpha;
        // Solves the frequency equation for the voltage, so the warm-up and drift in free are
        // cancelled as well.
        double dac = m_workingPoint + (want - free) / kPpbPerVolt;
        const double lo = Finite(d.minVoltage, 0), hi = Finite(d.maxVoltage, 5);
        // The loop's own voltage range applies only when it is in order; setDacVoltage() then
        // limits the result to the DAC's span.
        if (hi > lo)
            dac = std::clamp(dac, lo, hi);
        setDacVoltage(dac);
    }
    m_freq = free + kPpbPerVolt * (m_dac - m_workingPoint);
    m_phase += m_freq + 0.05 * m_rng.gauss();
    // 1e9 ns is one second, the pulse's own period, so the phase is wrapped there.
    if (std::abs(m_phase) > 1e9)
        m_phase = std::fmod(m_phase, 1e9);
}

void SimReceiver::stepLoopState()
{
    ++m_loopSeconds;
    // Counted down before the switch, so a placement begun with 3 in one second reaches 1 two
    // seconds later.
    if (m_placeSeconds > 0)
        --m_placeSeconds;
    if (!freqRef())
        return;
    const SimDiscParams& d = m_settings.disc;
    // The floors keep a zero or negative setting from sending the loop back to recovery on every
    // small deviation.
    const double jam = std::max(1.0, Finite(d.jamThreshold, 300));
    const double maxFreq = std::max(1.0, Finite(d.maxFreqOffset, 50));
    const bool gps = gpsUsable();
    switch (m_loop) {
    case Loop::PowerUp:
        if (m_loopSeconds >= kWarmupSeconds && gps)
            enterLoop(Loop::Recovery);
        break;
    case Loop::Recovery:
        if (!gps) {
            enterLoop(Loop::AutoHoldover);
            break;
        }
        // A PPS far off is jammed into place after a few seconds.
        if (std::abs(m_phase) > jam && m_placeSeconds == 0)
            m_placeSeconds = 3;
        // The placement moves only the phase, to within a few ns; the frequency still has to be
        // steered in before the lock counts.
        if (m_placeSeconds == 1)
            m_phase = 5.0 * m_rng.gauss();
        if (std::abs(m_phase) < kLockPhase && std::abs(m_freq) < kLockFreq)
            ++m_lockedSeconds;
        else
            m_lockedSeconds = 0;
        // The seconds must be consecutive: one outside either limit starts the count again from 0.
        if (m_lockedSeconds >= kLockHold)
            enterLoop(Loop::Normal);
        break;
    case Loop::Normal:
        // A single second without usable satellites is enough; the way back to Normal leads
        // through Recovery and its lock count.
        if (!gps)
            enterLoop(Loop::AutoHoldover);
        else if (std::abs(m_freq) > maxFreq || std::abs(m_phase) > jam)
            enterLoop(Loop::Recovery);
        break;
    case Loop::AutoHoldover:
        ++m_status.holdover;
        if (gps)
            enterLoop(Loop::Recovery);
        break;
    // Satellites coming back do not end this state, unlike automatic holdover; it lasts until
    // enterLoop() is called from outside this switch.
    case Loop::ManualHoldover:
        ++m_status.holdover;
        break;
    case Loop::Disabled:
        break;
    }
}

// Status fields and alarm bits from the model's state.
void SimReceiver::updateDerived()
{
    SimStatus& s = m_status;
    const SimSettings& st = m_settings;
    const int used = usedCount();
    int tracked = 0;
    for (const auto& sat : s.sats)
        tracked += sat.tracked;

    // Mode 7 needs a known position, so mode 4 is reported until there is one.
    s.receiverMode = s.positionKnown ? st.config.mode : (st.config.mode == 7 ? 4 : st.config.mode);
    // Codes 9, 10 and 11 stand for one, two and three satellites used without a known position.
    // Once the position is known, a single one gives 0.
    s.gpsStatus = used == 0 ? 8 : used == 1 && !s.positionKnown ? 9 : used == 2 && !s.positionKnown ? 10
                : used == 3 && !s.positionKnown ? 11 : 0;
    if (s.gpsStatus == 0 && !m_timeSet)
        s.gpsStatus = 1;
    s.dimensionMode = s.gpsStatus == 0 ? 3 : 0;
    s.almanacComplete = m_trackSeconds >= kAlmanacAfter;
    const bool utcKnown = m_trackSeconds >= kUtcAfter;

    // The low two bits repeat the timing setting; 0x04 says the time is not set and 0x08 that the
    // UTC parameters are not in yet.
    s.timingFlags = uint8_t((st.timing & 0x03) | (m_timeSet ? 0 : 0x04) | (utcKnown ? 0 : 0x08));

    // Bit 7 is the even-second flag and is not part of the code. Code 3 asks for one satellite,
    // code 4 for three, and other codes for none.
    const uint8_t q = st.ppsQualifier & 0x7F;
    const bool qualified = q == 3 ? used >= 1 : q == 4 ? used >= 3 : true;
    s.ppsGenerated = st.pps.enable != 0 && m_timeSet && qualified;

    if (freqRef()) {
        switch (m_loop) {
        case Loop::PowerUp:
            s.discMode = 1;
            s.discActivity = m_loopSeconds < kWarmupSeconds ? 1 : 6;
            break;
        case Loop::Recovery:
            s.discMode = 4;
            s.discActivity = m_placeSeconds > 0 ? 3 : std::abs(m_freq) > 5 ? 2 : 8;
            break;
        case Loop::Normal:
            s.discMode = 0;
            s.discActivity = m_placeSeconds > 0 ? 3 : 0;
            break;
        case Loop::AutoHoldover: s.discMode = 2; s.discActivity = 6; break;
        case Loop::ManualHoldover: s.discMode = 3; s.discActivity = 6; break;
        case Loop::Disabled: s.discMode = 6; s.discActivity = 6; break;
        }
        const double lo = Finite(st.disc.dacMin, 0);
        const double frac = (m_dac - lo) / dacSpan();
        s.dacVoltage = float(m_dac);
        // Scaled to 20 bits: 2.5 V in a span of 0 to 5 V gives 0.5 x 1048575, rounded to 524288.
        s.dacValue = uint32_t(std::lround(std::clamp(frac, 0.0, 1.0) * 0xFFFFF));
        // Without time from the satellites there is nothing to measure against.
        s.ppsOffset = m_timeSet ? float(m_phase + m_noisePps) : 0.0f;
        s.clockOffset = m_timeSet ? float(m_freq + 0.003 * m_noiseFreq) : 0.0f;
    } else {
        s.discMode = 6;
        s.discActivity = 6;
        s.dacVoltage = 0;
        s.dacValue = 0;
        s.ppsOffset = m_timeSet ? float(m_phase) : 0.0f;
        s.clockOffset = m_timeSet ? float(m_freq + 0.05 * m_noiseFreq) : 0.0f;
    }
    s.quantError = float(m_quantError);

    uint16_t minor = 0, critical = 0;
    if (freqRef()) {
        const double lo = Finite(st.disc.minVoltage, 0), hi = Finite(st.disc.maxVoltage, 5);
        // The warning starts 2% inside the loop's range: for 0 to 5 V at 0.1 V and 4.9 V. At the
        // limit itself the critical alarm joins it.
        const double margin = hi > lo ? 0.02 * (hi - lo) : 0.1;
        if (m_dac <= lo + margin || m_dac >= hi - margin)
            minor |= kSimAlarmDacNearRail;
        if (m_dac <= lo || m_dac >= hi)
            critical |= kSimCriticalDacAtRail;
        if (m_loop != Loop::Normal)
            minor |= kSimAlarmNotDisciplining;
    }
    if (s.antennaOpen)
        minor |= kSimAlarmAntennaOpen;
    if (tracked == 0)
        minor |= kSimAlarmNotTracking;
    if (s.surveyActive)
        minor |= kSimAlarmSurvey;
    if (!s.savedPosition)
        minor |= kSimAlarmNoStoredPosition;
    // The pending leap second is learned with the UTC parameters, so the alarm waits for them.
    if (s.leapPending && utcKnown)
        minor |= kSimAlarmLeapPending;
    if (s.positionQuestionable)
        minor |= kSimAlarmPositionQuestionable;
    if (!s.almanacComplete)
        minor |= kSimAlarmAlmanac;
    if (!s.ppsGenerated)
        minor |= kSimAlarmNoPps;
    // Both words are built from 0 each time, so an alarm goes away as soon as its condition does.
    s.minorAlarms = minor;
    s.criticalAlarms = critical;
}
