// The customer protocol on the main port: the receive parser fed with the
// port's bytes, the time-of-day processing, the dispatcher that routes
// received messages, the transmit routine with the current addresses and
// the count of time-of-day messages. Plain C++; the "Binary Protocol"
// window owns one and receives its events.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "customer/VandrelFrame.h"
#include "customer/VandrelMessages.h"

class CustomerPort;

// Where a received message goes (the routing table of the dispatcher).
enum class VandrelRoute : uint8_t {
    None,             // shown in the "Last Ack" panels only
    HardwareInfo,     // 0xC601, while the information window is visible
    FirmwareInfo,     // 0xC603, while the information window is visible
    StatusReply,      // 0xC609, while the status window is visible
    AskTimePosition,  // 0xC60A  \.
    AskAllAiding,     // 0xC60B   | unless "Disable Automatic Uploads"
    AskEphemeris,     // 0xC60C   |
    AskIonUtcAlmanac, // 0xC60D  /
    PositionReply,    // 0xC613
    FusingReply,      // 0xC615, 0xC617, 0xC619
    IonUtcAiding,     // 0xC61D
    AlmanacAiding,    // 0xC61E
    EphemerisAiding,  // 0xC61F
    VendorInfo,       // 0xC621
};
VandrelRoute VandrelRouteFor(uint16_t id);

class VandrelEvents {
public:
    virtual ~VandrelEvents() = default;
    // A time-of-day message with a good CRC, bare or encapsulated, and the
    // count including it.
    virtual void vandrelTod(const TodReport& tod, uint32_t count) {}
    // Every other general frame: the "Last Ack" panels and the addresses.
    virtual void vandrelAck(const VandrelHeader& h) {}
    // Then the frame's route, when it has one.
    virtual void vandrelMessage(VandrelRoute route, const VandrelHeader& h) {}
    // A send that failed, in words for the status memo.
    virtual void vandrelSendFailed(const std::string& text) {}
};

class VandrelProtocol : private VandrelFrameSink {
public:
    explicit VandrelProtocol(CustomerPort& port);
    VandrelProtocol(const VandrelProtocol&) = delete;
    VandrelProtocol& operator=(const VandrelProtocol&) = delete;

    void setEvents(VandrelEvents* events) { m_events = events; }
    CustomerPort& port() { return m_port; }

    // One byte of the main port (the window's tap while it is visible, or
    // the time-of-day test's own drain).
    void FeedVandrelByte(uint8_t b) { m_parser.feed(b); }
    // Starts or stops the tap on the main port.
    void setListening(bool on);
    bool listening() const { return m_listening; }
    const VandrelFrameParser& parser() const { return m_parser; }

    // Frames the message (header included, at most 500 bytes) with the
    // current addresses and writes it; a failure is told to the events and
    // gives false.
    bool SendVandrelMessage(const uint8_t* message, int n);
    // A header-only command.
    bool SendCommand(uint16_t id, uint16_t var1 = 0, uint16_t var2 = 0, uint16_t var3 = 0);
    // Bytes written as they are ("Send Raw").
    bool SendRaw(const uint8_t* bytes, size_t n);

    void DispatchVandrelMessage(const uint8_t* frame, int length);
    void ProcessTod(const uint8_t* tod);

    uint16_t sourceAddress = 0xFD60;
    uint16_t destinationAddress = 0x0000;

    uint32_t todCount() const { return m_todCount; }
    void ResetTodCount() { m_todCount = 0; }

    // Told of every time-of-day message before it is processed: a bare
    // frame with a good CRC, or a general frame of ID 0xAACC (the automated
    // time-of-day test logs the intervals).
    std::function<void()> todHook;

private:
    void vandrelFrame(const uint8_t* frame, int length) override { DispatchVandrelMessage(frame, length); }
    void vandrelTod(const uint8_t* tod) override
    {
        if (todHook)
            todHook();
        ProcessTod(tod);
    }

    CustomerPort& m_port;
    VandrelEvents* m_events = nullptr;
    VandrelFrameParser m_parser;
    uint32_t m_todCount = 0;
    bool m_listening = false;
};
