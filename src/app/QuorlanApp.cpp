#include "app/QuorlanApp.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSerialPortInfo>
#include <QStandardPaths>
#include <algorithm>

#include "app/AboutForm.h"
#include "app/ComPortForm.h"
#include "platform/IniFile.h"
#include "platform/QtPrompter.h"
#include "platform/QtSerialTransport.h"
#include "zelk/ZelkLink.h"
#include "sim/SimPtyServer.h"

std::vector<std::string> SystemSerialPorts()
{
    std::vector<std::string> out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        out.push_back(info.systemLocation().toStdString());
    return out;
}

QuorlanApp::QuorlanApp(AppOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_title("Quorlan Monitor")
{
    m_iniPath = m_options.iniPath;
    if (m_iniPath.empty()) {
        const std::string exe = QCoreApplication::applicationFilePath().toStdString();
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        m_iniPath = ResolveIniPath(exe, config.isEmpty() ? std::string() : (config + "/Corvane").toStdString());
    }
    if (m_options.transport) {
        m_transport = m_options.transport;
    } else {
        m_ownTransport = std::make_unique<QtSerialTransport>();
        m_transport = m_ownTransport.get();
    }
    if (m_options.prompter) {
        m_prompter = m_options.prompter;
    } else {
        m_ownPrompter = std::make_unique<QtPrompter>();
        m_prompter = m_ownPrompter.get();
    }
    m_link = std::make_unique<ZelkLink>(m_transport);
    setApplicationTitle(m_title);
}

QuorlanApp::~QuorlanApp()
{
    m_comPort.reset();
    m_about.reset();
    m_main.reset();
    if (m_sim)
        m_sim->stop();
    m_sim.reset();
    m_link.reset();
}

std::string QuorlanApp::simulatorDevice() const
{
    if (m_sim)
        return m_sim->devicePath().toStdString();
    return {};
}

void QuorlanApp::setApplicationTitle(const QString& title)
{
    m_title = title;
    // The platform shows it beside the window caption (task bar, title bar).
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setApplicationDisplayName(title);
}

bool QuorlanApp::start(std::string* error)
{
    const CommandLine& cmd = m_options.command;
    if (cmd.simulate) {
        SimOptions so;
        so.speed = cmd.speed;
        so.seed = cmd.seed;
        so.scenario = cmd.scenario;
        m_sim = std::make_unique<SimPtyServer>(so, nullptr);
        std::string why;
        if (!m_sim->start(&why)) {
            m_sim.reset();
            if (error)
                *error = "simulator: " + why;
            return false;
        }
    }

    m_main = std::make_unique<TForm_Main>(*this);
    m_about = std::make_unique<TForm_About>(m_main.get());
    m_comPort = std::make_unique<TForm_ComPort>(*m_link, m_main.get());
    m_comPort->setWindowFlag(Qt::Dialog);

    PortLister ports = m_options.ports;
    if (!ports.list)
        ports.list = SystemSerialPorts;
    if (!ports.probe)
        ports.probe = ProbeSerialDevice;
    // The simulator's device is one more port the pop-up offers.
    auto list = ports.list;
    ports.list = [this, list] {
        std::vector<std::string> out = list();
        const std::string sim = simulatorDevice();
        if (!sim.empty() && std::find(out.begin(), out.end(), sim) == out.end())
            out.push_back(sim);
        return out;
    };
    m_main->portLister = ports;

    connect(m_about.get(), &TForm_About::copyrightDoubleClicked, m_main.get(), &TForm_Main::showDiagnosticsItems);
    m_comPort->mainSettingsChanged = [this](bool receiverTold) {
        m_main->reopenForNewSettings(receiverTold);
    };
    m_main->FormCreate();
    return true;
}
