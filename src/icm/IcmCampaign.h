// What the five automated tests share: the clock they run on, the steps
// they call, the reports they read, and the life of one campaign from
// Start to its end (by Stop, on its own, or for a fault that it writes as
// the last line of its log). Each campaign is an explicit state machine
// advanced once a second by tick() and by the reports it reads.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "icm/IcmLogs.h"
#include "icm/IcmSteps.h"
#include "platform/Clock.h"

enum class IcmTest : uint8_t { Acquisition, Ttff, Tod, Tracking, PosUncer };
constexpr int kIcmTests = 5;
// The tab caption: "Acquisition", "TTFF", "TOD", "Tracking", "Pos Uncer".
const char* IcmTestName(IcmTest test);

// One 8F-AC as the campaigns read it, with the channel levels of the last 0x47.
struct IcmFixSample {
    uint8_t gpsStatus = 0;        // 0: fixes are being made
    double latitude = 0;          // radians
    double longitude = 0;         // radians
    double altitude = 0;          // m
    float levels[kLevelChannels] = {};
};

struct IcmEnvironment {
    const Clock& clock;
    IcmReferenceSteps& reference;
    IcmUnitSteps& unit;
    // The last time of week of 8F-AB.
    uint32_t timeOfWeek = 0;
    // What a campaign did, in words.
    std::function<void(IcmTest, const std::string&)> status;
};

class IcmCampaign {
public:
    IcmCampaign(IcmTest kind, IcmEnvironment& env) : m_kind(kind), m_env(env) {}
    virtual ~IcmCampaign() = default;
    IcmCampaign(const IcmCampaign&) = delete;
    IcmCampaign& operator=(const IcmCampaign&) = delete;

    IcmTest kind() const { return m_kind; }
    bool running() const { return m_running; }
    // Whole seconds since Start.
    int64_t elapsedSeconds() const;

    // Once a second while running.
    virtual void tick() {}
    // Each 8F-AC of the unit under test.
    virtual void supplementalTiming(const IcmFixSample&) {}
    // Each block read from the main port.
    virtual void rawBlock(const uint8_t*, size_t) {}

    // Ends the campaign and closes its files. A non-empty `why` (a fault:
    // the port went away, a write failed) is written as its log's last line.
    void stop(const std::string& why = std::string());
    // Told once the campaign has ended, with the fault if there was one.
    std::function<void(const std::string& why)> ended;

protected:
    void begin();
    // Closes the files; writes `why` first when it is not empty.
    virtual void finish(const std::string& why) = 0;
    void say(const std::string& text);
    // Writes and flushes; a failure stops the campaign (false).
    bool put(IcmLogFile& file, const std::string& text);
    // The shared steps, each said in the status line.
    void collectReferenceData();
    void coldResetReference();
    void resetUnitUnderTest();
    void deleteReferenceFiles();
    // Refuses a campaign that needs the IndoorClock tool while it is not there.
    bool referenceAvailable(std::string& refusal) const;
    // Creates the raw log and the CSV beside it.
    bool createRawAndCsv(const std::string& path, IcmLogFile& raw, IcmLogFile& csv, std::string& refusal);

    const IcmTest m_kind;
    IcmEnvironment& m_env;
    int64_t m_startMs = 0;
    bool m_running = false;
};
