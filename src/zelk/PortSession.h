// The ports of one monitor session: the main port and the IndoorClock tool's
// two channels (indoor clock unit, reference receiver), each either a port of
// its own or an alias of the main one. The session owns the channel records,
// knows each channel's transport and line settings, closes a channel whose
// device went away, and lends the main port to a replay or a test that takes
// it over for a while.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "platform/SerialTransport.h"
#include "zelk/PortChannel.h"
#include "zelk/Subscription.h"

enum class ChannelRole : uint8_t { Main, IndoorClock, Reference };
constexpr int kChannelRoles = 3;

class PortSession {
public:
    explicit PortSession(SerialTransport* mainTransport = nullptr);
    ~PortSession();
    PortSession(const PortSession&) = delete;
    PortSession& operator=(const PortSession&) = delete;

    PortChannel& main() { return *m_channels[0]; }
    const PortChannel& main() const { return *m_channels[0]; }
    // The channel of a role: the main one while the role is aliased to it.
    PortChannel& channel(ChannelRole role);
    bool aliased(ChannelRole role) const { return m_aliased[size_t(role)]; }
    // Makes a role share the main channel (or have its own again). Its own
    // channel is closed when it becomes an alias.
    void setAliased(ChannelRole role, bool aliased);
    // The role's own channel record, whether or not the role is aliased.
    PortChannel& ownChannel(ChannelRole role) { return *m_channels[size_t(role)]; }
    // A channel of the IndoorClock tool that is not the main port.
    bool isIndoorClockChannel(const PortChannel& ch) const;
    // One of the IndoorClock tool's roles shares the main channel.
    bool mainShared() const { return m_aliased[size_t(ChannelRole::IndoorClock)] || m_aliased[size_t(ChannelRole::Reference)]; }

    void setTransport(ChannelRole role, SerialTransport* transport);
    SerialTransport* transport(ChannelRole role) const { return m_transports[size_t(role)]; }

    // Opens the role's own channel on a device: 0, or -1 with the reason.
    int open(ChannelRole role, int portNumber, const std::string& device, const PortSettings& settings,
             std::string* error = nullptr);
    void close(ChannelRole role);
    const PortSettings& settings(ChannelRole role) const { return m_settings[size_t(role)]; }

    // --- lending the main port ---------------------------------------------
    // Closes the main port and opens `replacement` on `name` in its place;
    // false with the reason when it does not open (the main port is then closed).
    bool lendMain(SerialTransport& replacement, const std::string& name, std::string* error = nullptr);
    // Ends the lease: the replacement is closed and the main transport is the
    // device's again. The device that was open before is not reopened here;
    // lentFrom() says which it was.
    void giveBackMain();
    bool mainLent() const { return m_lent; }
    // Leases so far.
    uint64_t lendCount() const { return m_lendCount; }
    struct LentFrom {
        std::string device;
        int portNumber = 0;
        bool wasOpen = false;
    };
    const LentFrom& lentFrom() const { return m_lentFrom; }

    // A device went away: its channel is already closed. Not raised for a
    // lent main port's replacement.
    Signal<ChannelRole, const std::string&> lost;

private:
    void watch(ChannelRole role);
    void transportLost(ChannelRole role, const std::string& why);

    std::array<std::unique_ptr<PortChannel>, kChannelRoles> m_channels;
    std::array<SerialTransport*, kChannelRoles> m_transports{};
    std::array<PortSettings, kChannelRoles> m_settings{};
    std::array<bool, kChannelRoles> m_aliased{};
    SerialTransport* m_mainDevice = nullptr;   // the main transport while it is lent
    bool m_lent = false;
    uint64_t m_lendCount = 0;
    LentFrom m_lentFrom;
};
