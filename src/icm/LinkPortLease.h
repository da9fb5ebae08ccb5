// MainPortLease over the link's port session: the main port is lent to a
// stand-in that opens the same device but hands the main loop no bytes, so
// that only the holder reads them. Giving it back reopens the port for the
// main loop on the device the main port had then. A device that goes away
// while lent ends the lease and is reported to the main window as a lost
// port (its reconnection then takes over). A connection made anew that
// fails (tcp://) is closed by the main window, which ends the lease too.
#pragma once
#include <functional>
#include <string>

#include "icm/PortLease.h"
#include "platform/SerialTransport.h"

class ZelkLink;

class LinkPortLease : public MainPortLease {
public:
    explicit LinkPortLease(ZelkLink& link);
    ~LinkPortLease() override;

    bool take(const std::string& holder, std::string& why) override;
    int64_t read(uint8_t* buffer, int64_t max, std::string& why) override;
    void giveBack() override;
    bool held() const override { return m_held; }

    // The main window's port panel: "lent to <holder>" while held, and as
    // before once returned.
    std::function<void(const std::string& holder)> showLent;
    std::function<void()> showReturned;

private:
    // Stands in for the device on the main channel.
    class StandIn : public SerialTransport {
    public:
        SerialTransport* device = nullptr;
        bool open(const std::string& name, const PortSettings& settings, std::string& error) override;
        void close() override;
        bool isOpen() const override;
        bool isOpening() const override;
        int64_t bytesAvailable() override { return 0; }
        int64_t read(uint8_t*, int64_t) override { return 0; }
        int64_t write(const uint8_t* bytes, int64_t count) override;
    };

    // Whether the main channel is still lent to the stand-in.
    bool intact() const;
    // Ends the lease; `reopen` returns the port to the main loop.
    void end(bool reopen);
    void lost(const std::string& why);

    ZelkLink& m_link;
    StandIn m_standIn;
    SerialTransport* m_device = nullptr;
    bool m_held = false;
};
