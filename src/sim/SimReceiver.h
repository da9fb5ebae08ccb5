// A simulated receiver that speaks ZELK: every simulated second it sends the
// timing reports 8F-AB and 8F-AC (and the fix reports when the I/O options
// ask for them), answers requests with reports in the receiver's layouts,
// applies set commands and obeys resets. Plain C++: the pseudo-terminal
// server, the tests and the tools drive it by bytes and simulated time.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/SimAidingRole.h"
#include "sim/SimCustomer.h"
#include "sim/SimDiagState.h"
#include "sim/SimFrontEnd.h"
#include "sim/SimRandom.h"
#include "sim/SimStatus.h"

struct PortChannel;
class SystemClock;

struct SimOptions {
    double speed = 1.0;     // simulated seconds per real second (the server's pace)
    uint32_t seed = 1;      // same seed, same run
    std::string scenario = "normal";
    double toneKHz = kSimDefaultToneKHz;   // the tone in the front end's IF (0 ... 1024)
    std::string aidingRequests;   // customer protocol: see ParseSimAidingRequests
    SimAidingOptions aiding;               // a reference receiver or an indoor clock unit
    // After a cold reset no satellite is found for this many seconds, or
    // until an aiding upload comes (0: found within seconds, as before).
    int coldStartSeconds = 0;
    // Follow the machine's clock: the week and time of week are its GPS
    // time, and each second is sent as that second begins (the speed is
    // then unused). `clock` is the machine's wall clock unless a test gives
    // one of its own.
    bool wallClock = false;
    const SystemClock* clock = nullptr;
    // On a pseudo-terminal: output the line does not take at once (it holds
    // about 20 KB, a quarter of a second at 100x) waits for the client, as on
    // a line at its own pace; beyond this much the newest bytes are lost.
    size_t heldBytes = 256 * 1024;
};

// Whether the receiver's time follows `clock` (or the machine's clock): with
// the wall-clock option, and always as a reference receiver, whose time the
// IndoorClock tool puts on the PC clock (it then sets nothing new).
bool SimFollowsClock(const SimOptions& options);

// Cold start of the "icm" scenario: a unit under test of the automated tests.
constexpr int kSimIcmColdStartSeconds = 600;
constexpr int kSimMaxColdStartSeconds = 86400;
// Seconds after an aiding upload until the first satellite is found.
constexpr int kSimAidedStartSeconds = 3;

// The scenario names the simulator knows, in the order they are listed.
const std::vector<std::string>& SimScenarioNames();
// Checks the options; on failure says why (an unknown scenario lists the known ones).
bool CheckSimOptions(const SimOptions& options, std::string* error);

// 0xBB receiver configuration.
struct SimReceiverConfig {
    uint8_t mode = 7;               // overdetermined clock
    uint8_t dynamics = 4;           // stationary
    uint8_t foliage = 1;            // sometimes
    float elevationMask = 0.17453292f; // radians (10 degrees)
    float signalMask = 4.0f;        // AMU; satellites below it are not used
    float dopMask = 12.0f;
    float dopSwitch = 5.0f;
};

// 8E-4A PPS output.
struct SimPpsOutput {
    uint8_t enable = 1;
    uint8_t edge = 0;               // 0 rising, 1 falling
    double offset = 0.0;            // s
    float tail = 300.0f;            // the trailing single, echoed as set
};

// 8E-A8 disciplining parameters (formats 0 ... 4).
struct SimDiscParams {
    float timeConstant = 100.0f;    // s
    float damping = 1.2f;
    float gain = 0.25f;             // Ko, Hz/V
    float minVoltage = 0.0f;        // V, range the loop may drive
    float maxVoltage = 5.0f;
    float jamThreshold = 300.0f;    // ns
    float maxFreqOffset = 50.0f;    // ppb
    float initialDac = 2.5f;        // V
    float dacMin = 0.0f;            // V, what DAC value 0 and full scale give
    float dacMax = 5.0f;
};

// Every setting that a command changes and a request reports.
struct SimSettings {
    SimReceiverConfig config;
    uint8_t singleSatPrn = 0;       // 0x34
    SimPpsOutput pps;
    uint8_t ppsQualifier = 3;       // 8E-4E: code in bits 0-6, bit 7 even second
    uint8_t timing = 0x03;          // 8E-A2: bit 0 UTC date/time, bit 1 UTC PPS
    uint16_t mask0 = 0x0005;        // 8E-A5: bit 0 8F-AB, bit 2 8F-AC
    uint16_t mask1 = 0x0000;
    uint8_t io[4] = {0x02, 0x00, 0x01, 0x00}; // 0x35: position, velocity, timing, auxiliary
    uint16_t datum = 0;             // 8E-15
    uint8_t surveyEnable = 1;       // 8E-A9
    uint8_t surveySave = 1;
    uint32_t surveyLength = 2000;   // fixes (one per second)
    SimDiscParams disc;
    uint8_t portConfig[10] = {0xFF, 7, 7, 3, 0, 0, 0, 2, 2, 0}; // 0xBC after the id
    uint8_t svDisabled[32] = {};       // 0x39 01/02: 1 = kept out of the selection, PRN 1 first
    uint8_t svIgnoreHealth[32] = {};   // 0x39 04/05: 1 = used whatever its health
};

constexpr int kSimResetPause = 2;   // silent simulated seconds after a reset

class SimReceiver final : private SimAidingHost, private SimCustomerHost {
public:
    // An unknown scenario runs as "normal"; check the options first with
    // CheckSimOptions to report it.
    explicit SimReceiver(const SimOptions& options);
    ~SimReceiver();
    SimReceiver(const SimReceiver&) = delete;
    SimReceiver& operator=(const SimReceiver&) = delete;

    // Bytes from the monitor; every complete packet is obeyed at once and
    // its answer queued.
    void receive(const uint8_t* bytes, size_t n);
    // Queues one report (id first) as the receiver's answer.
    void reply(const uint8_t* packet, int length) { send(packet, length); }
    // Moves simulated time on; every whole second crossed queues that second's reports.
    void advance(double simSeconds);
    // With the wall-clock option: runs every second the clock has begun
    // since the last call (a clock that jumped is followed at once, not
    // caught up second by second).
    void followClock();

    // Framed bytes to send (DLE stuffing and trailer included).
    std::vector<uint8_t>& output() { return m_out; }
    std::vector<uint8_t> takeOutput();

    const SimOptions& options() const { return m_options; }
    const std::string& scenario() const { return m_scenario; }
    const SimStatus& status() const override { return m_status; }
    const SimSettings& settings() const { return m_settings; }
    bool configurationSaved() const { return m_saved; }
    const SimFrontEnd& frontEnd() const { return m_frontEnd; }
    // The IndoorClock role it plays (null for a plain receiver).
    const SimAidingRole* aiding() const { return m_aiding.get(); }
    // Packets obeyed or answered, and packets ignored (unknown, malformed, during a reset).
    uint32_t packetsHandled() const { return m_handled; }
    uint32_t packetsIgnored() const { return m_ignored; }
    // Diagnostics: the FPGA upload so far, one 16-bit memory cell as a read
    // would give it, and the error log entries sent.
    const SimFpgaProgress& fpga() const;
    uint16_t memoryWord(uint32_t address) const;
    uint32_t errorLogEntries() const;
    // The customer protocol side (SimCustomer.cpp).
    SimCustomer& customer() { return *m_customer; }
    // An aiding upload arrived (the customer protocol's time/position or
    // ephemeris): a slow cold start ends (SimColdStart.cpp).
    void aidingUploaded() override;
    bool waitingForAiding() const { return m_waitingForAiding; }
    // Satellites used for fixes now.
    int usedCount() const;

private:
    enum class Reset { Hot, Warm, Cold, Factory };
    enum class Loop { PowerUp, Recovery, Normal, AutoHoldover, ManualHoldover, Disabled };

    // scenario and time (SimReceiver.cpp)
    void powerUp();
    // The GPS second (since the GPS epoch) the wall clock is in now.
    int64_t clockGpsSecond() const;
    // Sets the reported time to the GPS second (the rolled-over week too).
    void setGpsSecond(int64_t gpsSecond);
    void restartAcquisition(int delaySeconds);
    void runSecond();
    void stepTime();
    void stepSatellites();
    void stepSurvey();
    void stepOscillator();
    void stepLoopState();
    void enterLoop(Loop loop);
    void updateDerived();
    bool gpsUsable() const;
    bool freqRef() const { return m_status.unitKind != 0; }
    void setPosition(double lat, double lon, double alt);
    double dacSpan() const;
    void setDacVoltage(double v);

    // The handler of one request: the payload (sub-code included); false
    // when the receiver ignores it.
    // A row may name a member (Member<&SimReceiver::x>) or a free function
    // that answers through the public interface (reply()).
    using Handler = bool (*)(SimReceiver& sim, const uint8_t* p, int n);
    template <bool (SimReceiver::*Fn)(const uint8_t*, int)>
    static bool Member(SimReceiver& sim, const uint8_t* p, int n) { return (sim.*Fn)(p, n); }
    // The request table (SimCommands.cpp): the handler whose key the packet
    // matches, or null.
    static Handler handlerFor(int id, const uint8_t* p, int n);
    void handlePacket(int id, const uint8_t* p, int n);
    void reset(Reset kind);

    // resets, position and settings (SimCommands.cpp)
    bool resetCommand(const uint8_t* p, int n);
    bool hotReset(const uint8_t* p, int n);
    bool positionCommand(const uint8_t* p, int n);
    bool singleSatCommand(const uint8_t* p, int n);
    // A request without payload, answered by `Send`.
    template <void (SimReceiver::*Send)()>
    bool bareRequest(const uint8_t* p, int n);
    bool ioOptionsCommand(const uint8_t* p, int n);
    bool receiverConfigCommand(const uint8_t* p, int n);
    bool portConfigCommand(const uint8_t* p, int n);
    bool datumCommand(const uint8_t* p, int n);
    bool saveCommand(const uint8_t* p, int n);
    bool ppsOutputCommand(const uint8_t* p, int n);
    bool byteSettingCommand(const uint8_t* p, int n);
    bool packetMasksCommand(const uint8_t* p, int n);
    bool surveyCommand(const uint8_t* p, int n);
    bool storedPositionCommand(const uint8_t* p, int n);
    bool timingRequest(const uint8_t* p, int n);
    bool discParamsCommand(const uint8_t* p, int n);
    bool dacCommand(const uint8_t* p, int n);
    bool discCommand(const uint8_t* p, int n);

    // reports (SimReports.cpp)
    void send(const uint8_t* packet, int length) override;
    void sendPrimaryTiming();
    void sendSupplementalTiming();
    void sendPositionFix();
    void sendVelocityFix();
    void sendSatelliteSelection();
    void sendSignalLevels();
    void sendReceiverConfig();
    void sendPpsOutput();
    void sendByte8F(uint8_t sub, uint8_t value);
    void sendPacketMasks();
    void sendIoOptions();
    void sendDatum();
    void sendSurveyParams();
    void sendDiscParams(uint8_t format);
    void sendDac();
    void sendPortConfig();

    // information and diagnostic requests (SimInfoReports.cpp)
    bool systemDataRequest(const uint8_t* p, int n);
    bool rawMeasurementRequest(const uint8_t* p, int n);
    bool trackingStatusRequest(const uint8_t* p, int n);
    bool ppsDiagRequest(const uint8_t* p, int n);
    bool diagStatusCommand(const uint8_t* p, int n);
    // Sends the report of each tracked satellite that a 0x3A/0x3C request names.
    bool satelliteRequest(const uint8_t* p, int n, void (SimReceiver::*sendReport)(const SimSatellite&));
    void sendRawMeasurement(const SimSatellite& sat);
    void sendTrackingStatus(const SimSatellite& sat);
    void sendUtcRecord();
    void sendHealthRecord();
    void sendSvEnableState(uint8_t operation);

    // satellites in the sky, product information, satellite selection
    // commands, the leap second (SimSky.cpp, SimInfoCommands.cpp)
    void placeSatellites(bool start);
    bool versionRequest(const uint8_t* p, int n);
    bool productRequest(const uint8_t* p, int n);
    bool svCommand(const uint8_t* p, int n);
    // Week and day number (1 = Sunday) of the leap second the UTC record
    // announces: the next end of June or December when one is pending, else
    // the last one (end of 2016).
    void leapSecondSchedule(uint32_t& week, uint16_t& dayNumber) const;
    void sendPpsDiagnostics();
    void sendDiagnosticStatus();

    // the RF front end's requests, answered by m_frontEnd
    bool frontEndCommand(const uint8_t* p, int n);
    // the slow cold start and its end by aiding (SimColdStart.cpp)
    int coldStartSeconds() const;
    void coldStarted();

    // what the customer protocol asks of the receiver
    uint8_t& protocolMask(bool output) override { return m_settings.portConfig[output ? 8 : 7]; }
    void sendRaw(const uint8_t* bytes, size_t n) override { m_out.insert(m_out.end(), bytes, bytes + n); }
    uint32_t seed() const override { return m_options.seed; }
    const std::string& aidingRequestList() const override { return m_options.aidingRequests; }
    const std::string& scenarioName() const override { return m_scenario; }
    void restart(bool cold) override { reset(cold ? Reset::Cold : Reset::Warm); }

    // the engineering channel (SimDiagnostics.cpp)
    bool memoryAccess(const uint8_t* p, int n);          // 3F 01 02
    bool firmwareRequest(const uint8_t* p, int n);       // 3F 01 03
    bool serialEcho(const uint8_t* p, int n);            // 3F 01 12
    bool antennaFeedCommand(const uint8_t* p, int n);    // 3F 01 14
    bool forceTrackingCommand(const uint8_t* p, int n);  // 3F 01 17
    bool bitDensityRequest(const uint8_t* p, int n);     // 3F 01 1B
    bool diagFlagCommand(const uint8_t* p, int n);       // 3F 01 1A, 8E-AF 69 and 6B: one flag on or off
    bool fpgaUpload(const uint8_t* p, int n);            // 8E-AF 64
    bool diagC0Command(const uint8_t* p, int n);         // 0xC0
    void runDiagnosticSecond();
    void sendErrorLogEntry(uint16_t code, const std::string& text);

    SimOptions m_options;
    SimFrontEnd m_frontEnd{m_options.seed, m_options.toneKHz};
    std::unique_ptr<SimAidingRole> m_aiding;
    std::string m_scenario;
    SimSettings m_settings;
    SimStatus m_status;
    SimRandom m_rng;
    std::unique_ptr<PortChannel> m_rx;
    std::unique_ptr<SimCustomer> m_customer;
    std::vector<uint8_t> m_out;
    double m_pendingTime = 0;
    bool m_saved = false;
    bool m_diagReports = false;     // 8E-AF 00 01: diagnostic status every second
    std::unique_ptr<SimDiagState> m_diag;
    uint32_t m_handled = 0, m_ignored = 0;

    // the model behind the reports
    Loop m_loop = Loop::PowerUp;
    int m_loopSeconds = 0;          // in the current loop state
    int m_lockedSeconds = 0;        // consecutive seconds within lock limits
    int m_sinceReset = 0;           // seconds since the last reset or power-up
    int m_acquireDelay = 0;         // seconds before the first satellite is tracked
    int m_trackSeconds = 0;         // seconds with satellites tracked since a cold start
    int m_placeSeconds = 0;         // seconds left of a PPS placement
    bool m_timeSet = false;         // time known from satellites since a cold start
    uint32_t m_surveyFixes = 0;
    double m_phase = 0;             // ns, PPS against GPS
    double m_freq = 0;              // ppb, oscillator against GPS
    double m_dac = 0;               // V
    double m_workingPoint = 0;      // V that would give zero frequency offset
    double m_warmup = 0;            // ppb still to go as the oven warms
    double m_poweredBefore = 0;     // s the oven was on before the run started
    double m_aging = 0;             // ppb per second
    double m_timingRate = 0;        // ppb, the free clock of a timing receiver
    double m_tempBase = 0, m_tempPhase = 0;
    double m_noisePps = 0, m_noiseFreq = 0, m_quantError = 0; // this second's measurement noise
    double m_trueLat = 0, m_trueLon = 0, m_trueAlt = 0;   // the antenna
    double m_savedLat = 0, m_savedLon = 0, m_savedAlt = 0;
    double m_sumLat = 0, m_sumLon = 0, m_sumAlt = 0;       // survey average
    float m_levelBase[kSimMaxSatellites] = {};
    int m_rejectIndex = -1;
    int m_weekRollovers = 0;        // 1024-week rollovers the reported week is behind the sky's
    bool m_waitingForAiding = false; // cold-started slowly, no aiding upload yet
};
