// The receiver link: the MainPort, the one transmit path, the receive
// dispatcher with its route table, the main timer's tick and the request set.
// Plain C++: windows attach through the hooks and route slots below, so the
// link can be driven by tests, the log reader and the offline tools alike.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/ReceiverState.h"
#include "zelk/Codec.h"
#include "zelk/PortChannel.h"

// One received packet as a decoder sees it.
struct ZelkPacket {
    PortChannel* channel = nullptr;
    int id = 0;
    int sub = -1;             // first payload byte for 0x8E/0x8F, else -1
    PayloadView payload;      // sub-code included
    bool fromIndoorClock = false;
};

// The rows of the routing table. Routes whose decoder lives in a window are
// empty slots until that window fills them (SetRoute).
enum class Route : uint8_t {
    PositionFix,        // 0x42
    SoftwareVersion,    // 0x45
    SignalLevels,       // 0x47
    IoOptions,          // 0x55
    VelocityFix,        // 0x56
    SystemData,         // 0x58
    SvEnable,           // 0x59
    RawMeasurements,    // 0x5A
    TrackingStatus,     // 0x5C
    Diagnostic,         // 0x5F
    SatSelection,       // 0x6D
    ReceiverConfig,     // 0xBB
    Datum,              // 8F-15
    ManufParams,        // 8F-41
    ProdParams,         // 8F-42
    PpsOutput,          // 8F-4A
    PpsQualifier,       // 8F-4E
    UtcGpsTiming,       // 8F-A2
    PacketMasks,        // 8F-A5
    DiscParams,         // 8F-A8
    SurveyParams,       // 8F-A9
    PrimaryTiming,      // 8F-AB
    SupplementalTiming, // 8F-AC
    DiagReport,         // 8F-AF
    Count
};

// The route of a packet, or Route::Count when it is ignored.
Route RouteFor(int id, int sub);

// Options of other windows that the dispatcher and the request set read.
struct DispatchOptions {
    bool autoPoll = true;       // MenuItem_AutoPoll / MenuItem_FOAutoPoll
    bool pvt = false;           // CheckBox_PVT: request set paced by 0x47
    bool fastSigLev = false;    // CheckBox_FastSigLev
    bool phaseDet = false;      // CheckBox_PhaseDet
    bool logPpsDiag = false;    // CheckBox_LogPpsDiag
    bool logKF = false;         // CheckBox_LogKF
    bool logUTCPPSInfo = false; // CheckBox_LogUTCPPSInfo
    bool autoEph = false;       // CheckBox_AutoEph
    bool logOnCntr = false;     // CheckBox_LogOnCntr (logging window)
    bool measurementsVisible = false; // raw measurement window shown
    bool trackingVisible = false;     // tracking window shown
};

// What a status report changed, for the listeners of the receiver state.
enum class StateEvent : uint8_t { PrimaryTiming, SupplementalTiming, SignalLevels, SatSelection, PositionFix, VelocityFix };

using RecordRawPacketFn = std::function<void(PortChannel&, int id, int length, const uint8_t* payload, int direction)>;

struct LinkHooks {
    // Tx/Rx indicators changed (txLit()/rxLit()).
    std::function<void()> indicatorsChanged;
    // Every packet sent (direction 0) or accepted (direction 1).
    RecordRawPacketFn recordRawPacket;
    // The tagged widgets of `group` are blanked (10 = all groups).
    std::function<void(int group)> clearStatus;
    // IndoorClock channels: identify them and hand their packets over first.
    std::function<bool(const PortChannel&)> isIndoorClockChannel;
    std::function<void(PortChannel&)> indoorClockPacket;
    // Pacing events of the data log and the engineering logs.
    std::function<void()> dataLogRecord;
    std::function<void()> engineeringLogs;
    // Automated test runner.
    std::function<void(const ZelkPacket&)> testPrimaryTiming;
    std::function<void()> testSecond;
    std::function<void(const ZelkPacket&)> testSupplementalTiming;
    // Request set side work.
    std::function<void()> resetRawMeasurementRequest;
    std::function<void()> startAutoEphemeris;
    // Main timer steps owned by other windows.
    // The tick's instrument polls: the time-interval counter (true when it had
    // a new reading), then the second instrument.
    std::function<bool()> counterPoll;
    std::function<void()> secondInstrumentPoll;
    std::function<void()> ageRows;              // every 500 ms
    // The MainPort's device went away; the channel is already closed.
    std::function<void(const std::string& why)> mainPortLost;
};

class ZelkLink {
public:
    explicit ZelkLink(SerialTransport* mainTransport = nullptr);
    ~ZelkLink();
    ZelkLink(const ZelkLink&) = delete;
    ZelkLink& operator=(const ZelkLink&) = delete;

    // --- MainPort ---------------------------------------------------------
    PortChannel MainPort;
    void setMainTransport(SerialTransport* transport);
    SerialTransport* mainTransport() const { return m_mainTransport; }
    // Opens the MainPort on a device; -1 with the reason on failure.
    int OpenMain(int portNumber, const std::string& deviceName, const PortSettings& settings,
                 std::string* error = nullptr);
    void CloseMain();
    // Marks the MainPort open without a device, for the log reader: the
    // dispatcher accepts replayed packets and sends are discarded.
    void OpenMainForReplay();

    // --- transmit path ----------------------------------------------------
    // Frames and writes one packet (id first) on `channel`; 0 on success, -1
    // when the frame would not fit in the 1024-byte frame buffer.
    int SendPacket(int length, const uint8_t* bytes, PortChannel& channel);
    int SendMainPacket(int length, const uint8_t* bytes);
    void SendShortPacket(uint8_t id);
    void SendShortPacket(uint8_t id, uint8_t b1);
    void SendShortPacket(uint8_t id, uint8_t b1, uint8_t b2);
    void SendShortPacket(uint8_t id, uint8_t b1, uint8_t b2, uint8_t b3);

    // --- receive dispatcher -----------------------------------------------
    void DispatchMainPacket(PortChannel& channel);
    // Fills the slot of a route; a route has one decoder.
    void SetRoute(Route route, std::function<void(const ZelkPacket&)> decoder);
    // Listeners of the built-in status decoders (main window, data log, plots...).
    void AddStateListener(std::function<void(StateEvent)> listener);

    int32_t DispatchHoldOff = 0;
    // Each arrival of the packet sets its counter to 2; the main timer counts
    // them down every 2 s and blanks the packet's panels when one runs out.
    struct PacketWatchdogs {
        int32_t signalLevels = 5;       // 0x47
        int32_t primaryTiming = 2;      // 8F-AB
        int32_t supplementalTiming = 2; // 8F-AC
    } PacketWatchdog;

    // --- main timer -------------------------------------------------------
    // One 100 ms tick of the main timer.
    void Tick();
    void RequestSet();
    void ClearStatusDisplay(bool hold, int group);
    int32_t cycleCounter() const { return m_cycle; }

    bool txLit() const { return m_txLit; }
    bool rxLit() const { return m_rxLit; }

    ReceiverState state;
    DispatchOptions options;
    LinkHooks hooks;
    RawBlockObservers observers;

private:
    void setTx(bool lit);
    void setRx(bool lit);
    void runWatchdogs();
    void decodeBuiltIn(Route route, const ZelkPacket& pkt);
    void notify(StateEvent e);
    void transportLost(const std::string& why);

    SerialTransport* m_mainTransport = nullptr;
    std::array<std::function<void(const ZelkPacket&)>, size_t(Route::Count)> m_routes;
    std::vector<std::function<void(StateEvent)>> m_stateListeners;
    std::function<void(PortChannel&)> m_dispatch;
    bool m_txLit = false, m_rxLit = false;
    bool m_txBlink = false, m_rxBlink = false;
    int32_t m_cycle = 0;
    int64_t m_autoEphReport = -1;   // primary timing report that last started the ephemeris request
    uint8_t m_frame[kPacketBufferSize];
};
