// The simulated receiver's customer protocol: once the protocol switch
// (0xBC port configuration or the 0xCFFF protocol select) turns it on, it
// sends a bare time-of-day frame every second (and an encapsulated one
// with "All" output), answers every query of the catalogue, acknowledges
// commands and uploads by echoing their ID, asks for aiding when its
// options or scenario say so, and reports its aiding data on 0xC61C.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "customer/VandrelAiding.h"
#include "customer/VandrelFrame.h"
#include "customer/VandrelUploadMessages.h"
#include "sim/SimStatus.h"

struct VandrelHeader;

// What the customer protocol needs of the receiver it runs in.
class SimCustomerHost {
public:
    virtual const SimStatus& status() const = 0;
    // The input (false) or output (true) protocol mask of the port configuration (0xBC).
    virtual uint8_t& protocolMask(bool output) = 0;
    // Bytes to the monitor as they are (customer frames are framed already).
    virtual void sendRaw(const uint8_t* bytes, size_t n) = 0;
    virtual uint32_t seed() const = 0;
    virtual const std::string& aidingRequestList() const = 0;   // the --aiding-requests option
    virtual const std::string& scenarioName() const = 0;
    // A warm or cold reset.
    virtual void restart(bool cold) = 0;
    // An aiding upload arrived.
    virtual void aidingUploaded() = 0;

protected:
    ~SimCustomerHost() = default;
};

// The aiding requests (0xC60A-0xC60D) a simulated receiver makes, from a
// list such as "time,all" or "C60A,C60C": time, all, ephemeris, almanac.
// False with the reason when a name is not one of them.
bool ParseSimAidingRequests(const std::string& text, std::vector<uint16_t>& out, std::string* error);

// What the monitor uploaded, as the receiver took it.
struct SimCustomerUploads {
    int timePosition = 0;               // 0xC60E messages
    TimePositionFields lastTimePosition;
    int ionUtc = 0;                     // 0xC60F messages
    int almanacMessages = 0, ephemerisMessages = 0;
    int almanacRecords = 0, ephemerisRecords = 0;
    AidingTables tables;                // the records as received, validity 1.0 where one came
};

class SimCustomer : private VandrelFrameSink {
public:
    explicit SimCustomer(SimCustomerHost& receiver);

    bool zelkIn() const;
    bool zelkOut() const;
    bool customerIn() const;
    bool customerOut() const;

    // Every byte the monitor sends.
    void receive(const uint8_t* bytes, size_t n);
    // One simulated second.
    void second();
    // Sends an aiding request (0xC60A-0xC60D) now, when the protocol is on.
    void ask(uint16_t id);
    // The receiver restarted: its requests are due again.
    void restarted();

    const SimCustomerUploads& uploads() const { return m_uploads; }
    bool todAll() const { return m_todAll; }
    // Time-of-day messages sent, bare and framed.
    uint64_t todsSent() const { return m_todsSent; }
    uint16_t referenceMode() const { return m_referenceMode; }

private:
    void vandrelFrame(const uint8_t* frame, int length) override;
    void vandrelTod(const uint8_t*) override {}
    void handle(const VandrelHeader& h);
    void send(const uint8_t* message, int n);
    void reply(uint16_t id, uint16_t var1, uint16_t var2, uint16_t var3, const std::string& text);
    void buildTod(uint8_t out[kTodLength]) const;
    void sendStatusReply(uint16_t sequence);
    void sendPositionReply();
    void sendAidingData();
    void setMasks(uint8_t mask);

    SimCustomerHost& m_rx;
    VandrelFrameParser m_parser;
    bool m_todAll = true;
    uint16_t m_referenceMode = 0;
    uint16_t m_peer = 0xFD60;           // the monitor's address, from its last frame
    uint16_t m_self = 0x0000;
    int m_requestsIn = -1;              // seconds until the configured requests go out
    bool m_wasOn = false;
    uint64_t m_todsSent = 0;
    SimCustomerUploads m_uploads;
};
