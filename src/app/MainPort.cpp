// The main window's receiver port: opening and closing it, the leases
// that take it for a while, the reconnection of a lost device, the port
// pop-up and the COM settings.
#include "app/MainForm.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <algorithm>

#include "app/ComPortForm.h"
#include "app/MainWindowHost.h"
#include "logging/ReceiverEvents.h"
#include "platform/Pty.h"
#include "platform/Text.h"
#include "platform/TransportFactory.h"
#include "ui/Widgets.h"
#include "zelk/PortLease.h"
#include "zelk/ZelkLink.h"

namespace {
// How often a lost device is tried again.
constexpr int kReconnectIntervalMs = 3000;
} // namespace

void TForm_Main::buildReconnection()
{
    m_reconnectTimer = new QTimer(this);
    m_reconnectTimer->setObjectName("Timer_Reconnect");
    m_reconnectTimer->setInterval(kReconnectIntervalMs);
    connect(m_reconnectTimer, &QTimer::timeout, this, [this] { reconnectTick(); });
}

bool TForm_Main::OpenMainPort(int port, const PortSettings& settings)
{
    if (port <= 0)
        return false;
    return OpenMainDevice(DeviceNameForComNumber(port), settings);
}

QString TForm_Main::portCaption(const std::string& device) const
{
    const int n = ComNumberForDeviceName(device);
    return n > 0 ? QString::fromStdString(Fmt("COM%d", n)) : QString::fromStdString(device);
}

bool TForm_Main::OpenMainDevice(const std::string& device, const PortSettings& settings)
{
    if (device.empty())
        return false;
    // Whoever opens a port now has chosen it: a lost one is no longer waited for.
    m_lostDevice.clear();
    m_reconnectTimer->stop();
    if (m_link.mainPort().open) {
        m_link.CloseMain();
        m_app.events().portClosed(m_currentDevice.empty() ? std::string("(none)") : m_currentDevice);
    }
    m_link.ClearStatusDisplay(false, 10);
    const int number = ComNumberForDeviceName(device);
    std::string error;
    const PortSettings s = settings;
    const bool ok = m_link.OpenMain(number, device, s, &error) == 0;
    return showOpened(device, number, s, error, ok);
}

bool TForm_Main::showOpened(const std::string& device, int number, const PortSettings& s, const std::string& error,
                            bool ok)
{
    m_lastOpenError.clear();
    if (!ok) {
        m_lastOpenError = error;
        m_currentPort = 0;
        m_currentDevice.clear();
        m_app.events().portOpenFailed(device, error);
        showHint(QString::fromStdString(PrintableDeviceName(device) + ": " + error));
        updateTitle();
        return false;
    }
    m_app.events().portOpened(device);
    RememberDevice(m_ini.recent, device);
    m_currentPort = number;
    m_currentDevice = device;
    m_openSettings = s;
    if (m_app.transport().isOpening()) {
        // The result follows in mainPortOpened; until then the panel says so.
        m_serialTextBefore = m_panelSerial->text();
        m_panelSerial->setText(portCaption(device) + " connecting...");
    } else {
        m_panelSerial->setText(lineCaption());
    }
    updateTitle();
    return true;
}

QString TForm_Main::lineCaption() const
{
    const PortSettings& s = m_openSettings;
    const char* parity = s.parity == 1 ? "O-1" : s.parity == 2 ? "E-1" : "N-1";
    return portCaption(m_currentDevice) +
           QString::fromStdString(Fmt(" %u %d-%s", unsigned(s.baudRate), int(s.dataBits), parity));
}

void TForm_Main::mainPortOpened(bool ok, const std::string& why)
{
    if (m_currentDevice.empty())
        return;
    if (ok) {
        m_panelSerial->setText(lineCaption());
        return;
    }
    // As a refused open: no port, the panel as it was before, the reason in the hint box.
    m_link.CloseMain();
    m_currentPort = 0;
    m_currentDevice.clear();
    m_panelSerial->setText(m_serialTextBefore);
    showHint(QString::fromStdString(why));
    updateTitle();
}

void TForm_Main::followTickInterval()
{
    const int ms = m_link.tick().everyPass() ? 0 : int(m_link.tick().stepIntervalMs());
    if (m_timer->interval() != ms)
        m_timer->setInterval(ms);
}

void TForm_Main::watchLease(LinkPortLease& lease)
{
    LinkPortLease* l = &lease;
    lease.showLent = [this, l](const std::string& holder) { leaseTaken(*l, holder); };
    lease.showReturned = [this, l] { leaseReturned(*l); };
}

void TForm_Main::leaseTaken(LinkPortLease& lease, const std::string& holder)
{
    if (!lease.replacing()) {
        showPortLent(QString::fromStdString(holder));
        return;
    }
    // A replay: the device was closed for it, and there is no port meanwhile.
    if (lease.deviceWasOpen())
        m_app.events().portClosed(m_currentDevice.empty() ? std::string("(none)") : m_currentDevice);
    m_currentPort = 0;
    m_currentDevice.clear();
    m_panelSerial->setText("No Com Port");
}

void TForm_Main::leaseReturned(LinkPortLease& lease)
{
    if (!lease.replacing()) {
        showPortReturned();
        return;
    }
    // After a replay the device that was open before is open again (or
    // says why not), as if chosen anew; with none there is no port at all.
    const std::string device = lease.device();
    if (!lease.deviceWasOpen() || device.empty())
        return;
    m_lostDevice.clear();
    m_reconnectTimer->stop();
    m_link.ClearStatusDisplay(false, 10);
    const bool ok = lease.reopenError().empty() && m_link.mainPort().open;
    showOpened(device, m_link.mainPort().open ? m_link.mainPort().portNumber : ComNumberForDeviceName(device), m_link.session().settings(ChannelRole::Main),
               lease.reopenError(), ok);
}

void TForm_Main::CloseMainPort()
{
    if (m_link.mainPort().open) {
        m_link.CloseMain();
        m_app.events().portClosed(m_currentDevice.empty() ? std::string("(none)") : m_currentDevice);
    }
    m_currentPort = 0;
    m_currentDevice.clear();
    m_panelSerial->setText("No Com Port");
}

void TForm_Main::showPortLent(const QString& holder)
{
    m_panelSerial->setText(portCaption(m_currentDevice) + " lent to " + holder);
}

void TForm_Main::showPortReturned()
{
    m_panelSerial->setText(m_link.mainPort().open && !m_currentDevice.empty() ? lineCaption() : QString("No Com Port"));
}

void TForm_Main::portLost(const std::string& why)
{
    const std::string device = m_currentDevice;
    m_lostDevice = device;
    if (m_ini.reconnect && !device.empty() && !NamesPseudoTerminalNumber(device))
        m_reconnectTimer->start();
    m_currentPort = 0;
    m_currentDevice.clear();
    m_panelSerial->setText("No Com Port");
    updateTitle();
    m_app.events().portLost(device, why);
    std::string hint = (device.empty() ? std::string("port") : device) + " lost: " + why;
    if (m_ini.reconnect && NamesPseudoTerminalNumber(device))
        hint += "; a pseudo-terminal is not reopened by itself";
    showHint(QString::fromStdString(hint));
    m_link.ClearStatusDisplay(false, 10);
}

std::vector<std::string> TForm_Main::popupDevices() const
{
    std::vector<std::string> devices = portLister.list ? portLister.list() : std::vector<std::string>{};
    for (const std::string* keep : {&m_currentDevice, &m_lostDevice})
        if (!keep->empty() && std::find(devices.begin(), devices.end(), *keep) == devices.end())
            devices.push_back(*keep);
    // COM-numbered ports first, in number order, then the others by name.
    std::sort(devices.begin(), devices.end(), [](const std::string& a, const std::string& b) {
        const int na = ComNumberForDeviceName(a), nb = ComNumberForDeviceName(b);
        if ((na > 0) != (nb > 0))
            return na > 0;
        if (na > 0)
            return na < nb;
        return a < b;
    });
    devices.erase(std::unique(devices.begin(), devices.end()), devices.end());
    std::vector<std::string> out;
    for (const std::string& dev : devices) {
        const bool current = dev == m_currentDevice && m_link.mainPort().open;
        // The lost device stays on the list, to be chosen again by hand.
        if (current || dev == m_lostDevice || (portLister.probe && portLister.probe(dev)))
            out.push_back(dev);
    }
    return out;
}

void TForm_Main::showSerialCaption(const std::string& caption) { m_panelSerial->setText(QString::fromStdString(caption)); }

void TForm_Main::PopupMenu_ComPortsPopup()
{
    m_comPopup->clear();
    QAction* set = m_comPopup->addAction("Set...");
    set->setObjectName("MenuItem_ComSet");
    set->setData(QString());
    connect(set, &QAction::triggered, this, &TForm_Main::showComSettings);
    m_comPopup->addSeparator();

    for (const std::string& dev : popupDevices()) {
        const bool current = dev == m_currentDevice && m_link.mainPort().open;
        QAction* a = m_comPopup->addAction(portCaption(dev));
        a->setData(QString::fromStdString(dev));
        // Only the current port carries a check mark; the others show none.
        a->setCheckable(current);
        a->setChecked(current);
        connect(a, &QAction::triggered, this, [this, dev] {
            OpenMainDevice(dev, m_ini.settings);
            saveIni();
        });
    }
    m_comPopup->addSeparator();
    QAction* again = m_comPopup->addAction("Reconnect automatically");
    again->setObjectName("MenuItem_Reconnect");
    again->setCheckable(true);
    again->setChecked(m_ini.reconnect);
    connect(again, &QAction::toggled, this, [this](bool on) { setReconnectAutomatically(on); });
}

void TForm_Main::setReconnectAutomatically(bool on)
{
    m_ini.reconnect = on;
    if (!on)
        m_reconnectTimer->stop();
    else if (!m_lostDevice.empty())
        m_reconnectTimer->start();
    saveIni();
}

void TForm_Main::reconnectTick()
{
    // A pseudo-terminal's number is handed to the next terminal opened
    // anywhere on the machine once its owner closes it: trying it again
    // would open someone else's line and take its input.
    if (m_lostDevice.empty() || !m_ini.reconnect || m_link.session().mainLent() || m_link.mainPort().open ||
        NamesPseudoTerminalNumber(m_lostDevice)) {
        m_reconnectTimer->stop();
        return;
    }
    // Only a device that is there again is opened; a failed try says nothing.
    const std::string device = m_lostDevice;
    // A network device is tried by connecting, in the background.
    const bool network = SchemeOf(device).connectsInBackground;
    if (!network && portLister.probe && !portLister.probe(device))
        return;
    const QString hintBefore = m_panelStuff->text();
    if (OpenMainDevice(device, m_ini.settings)) {
        showHint(QString::fromStdString(device + " reconnected"));
        return;
    }
    // Still away: wait on.
    m_lostDevice = device;
    m_reconnectTimer->start();
    showHint(hintBefore);
}

void TForm_Main::showComSettings()
{
    TForm_ComPort& dlg = m_app.comPortForm();
    dlg.mode = 0;
    dlg.settings = &m_ini.settings;
    dlg.running = m_link.mainPort().open ? &m_openSettings : nullptr;
    dlg.mainDevice = m_currentDevice.empty() ? m_lostDevice : m_currentDevice;
    // The pop-up's devices as they are now, then the ones opened before.
    dlg.deviceList = [this] {
        std::vector<std::string> out = popupDevices();
        for (const std::string& d : m_ini.recent)
            if (std::find(out.begin(), out.end(), d) == out.end())
                out.push_back(d);
        return out;
    };
    dlg.mainDeviceChosen = [this](const std::string& device) {
        OpenMainDevice(device, m_ini.settings);
        saveIni();
    };
    dlg.exec();
    dlg.running = nullptr;
}

void TForm_Main::reopenForNewSettings(bool receiverTold)
{
    saveIni();
    if (m_currentDevice.empty())
        return;
    if (!receiverTold) {
        OpenMainDevice(m_currentDevice, m_ini.settings);
        return;
    }
    // Closing the port discards what the driver has not sent yet, so the
    // reopen waits for the 11-byte command (at most 25 framed bytes at the
    // old rate, ten bits each) plus a margin.
    const int ms = 100 + int(25u * 10u * 1000u / std::max<uint32_t>(m_openSettings.baudRate, 300));
    const std::string device = m_currentDevice;
    QTimer::singleShot(ms, this, [this, device] {
        if (m_currentDevice == device)
            OpenMainDevice(device, m_ini.settings);
    });
}

