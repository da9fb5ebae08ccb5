#include "zelk/PortSession.h"

PortSession::PortSession(SerialTransport* mainTransport)
{
    for (int i = 0; i < kChannelRoles; ++i) {
        m_channels[size_t(i)] = std::make_unique<PortChannel>();
        ResetPortChannel(*m_channels[size_t(i)], 0);
    }
    setTransport(ChannelRole::Main, mainTransport);
}

PortSession::~PortSession()
{
    for (SerialTransport* t : m_transports)
        if (t)
            t->onLost = nullptr;
    if (m_mainDevice)
        m_mainDevice->onLost = nullptr;
}

PortChannel& PortSession::channel(ChannelRole role)
{
    return aliased(role) ? main() : *m_channels[size_t(role)];
}

void PortSession::setAliased(ChannelRole role, bool aliased)
{
    if (role == ChannelRole::Main)
        return;
    if (aliased && !m_aliased[size_t(role)])
        close(role);
    m_aliased[size_t(role)] = aliased;
}

bool PortSession::isIndoorClockChannel(const PortChannel& ch) const
{
    for (int r = 1; r < kChannelRoles; ++r)
        if (!m_aliased[size_t(r)] && &ch == m_channels[size_t(r)].get())
            return true;
    return false;
}

void PortSession::setTransport(ChannelRole role, SerialTransport* transport)
{
    SerialTransport*& slot = m_transports[size_t(role)];
    if (slot)
        slot->onLost = nullptr;
    slot = transport;
    watch(role);
}

void PortSession::watch(ChannelRole role)
{
    if (SerialTransport* t = m_transports[size_t(role)])
        t->onLost = [this, role](const std::string& why) { transportLost(role, why); };
}

int PortSession::open(ChannelRole role, int portNumber, const std::string& device, const PortSettings& settings,
                      std::string* error)
{
    PortChannel& ch = *m_channels[size_t(role)];
    if (ch.open)
        ClosePortChannel(ch);
    SerialTransport* t = m_transports[size_t(role)];
    if (!t) {
        if (error)
            *error = "no transport";
        return -1;
    }
    m_settings[size_t(role)] = settings;
    return OpenPortChannel(ch, portNumber, device, settings, *t, error);
}

void PortSession::close(ChannelRole role)
{
    ClosePortChannel(*m_channels[size_t(role)]);
}

void PortSession::transportLost(ChannelRole role, const std::string& why)
{
    PortChannel& ch = *m_channels[size_t(role)];
    if (ch.transport == m_transports[size_t(role)]) {
        ch.transport = nullptr;
        ClosePortChannel(ch);
    }
    lost(role, why);
}

bool PortSession::lendMain(SerialTransport& replacement, const std::string& name, std::string* error)
{
    if (m_lent)
        giveBackMain();
    PortChannel& ch = main();
    m_lentFrom = LentFrom{ch.deviceName, ch.portNumber, ch.open};
    ClosePortChannel(ch);
    m_mainDevice = m_transports[0];
    if (m_mainDevice)
        m_mainDevice->onLost = nullptr;
    m_transports[0] = &replacement;
    replacement.onLost = nullptr;
    m_lent = true;
    ++m_lendCount;
    return OpenPortChannel(ch, 0, name, m_settings[0], replacement, error) == 0;
}

void PortSession::giveBackMain()
{
    if (!m_lent)
        return;
    ClosePortChannel(main());
    m_transports[0] = m_mainDevice;
    m_mainDevice = nullptr;
    m_lent = false;
    watch(ChannelRole::Main);
}
