#include "app/QuorlanApp.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSerialPortInfo>
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

#include "app/AboutForm.h"
#include "app/ComPortForm.h"
#include "indoorclock/IndoorClock.h"
#include "ui/Widgets.h"
#include "logging/Alerts.h"
#include "logging/AlertsForm.h"
#include "logging/Events.h"
#include "diag/Diag.h"
#include "instruments/Instruments.h"
#include "customer/VandrelBinary.h"
#include "customer/ZelkCustomerPort.h"
#include "info/InfoMenus.h"
#include "share/Sharing.h"
#include "timeservice/TimeService.h"
#include "timeservice/TimeServiceWindow.h"
#include "info/InfoSettings.h"
#include "info/InfoWindows.h"
#include "icm/IcmTestTool.h"
#include "icm/IndoorClockSteps.h"
#include "platform/Clock.h"
#include "logging/Logging.h"
#include "logging/Plots.h"
#include "stability/StabilityView.h"
#include "logging/RawPkts.h"
#include "logging/ReceiverEvents.h"
#include "platform/IniFile.h"
#include "platform/QtPrompter.h"
#include "platform/QtSerialTransport.h"
#include "platform/TransportFactory.h"
#include "platform/SystemClock.h"
#include "rf/RfWindows.h"
#include "rf/SpectrumAnalyzer.h"
#include "platform/QtUserSettings.h"
#include "setup/DacVoltage.h"
#include "setup/SetupWindows.h"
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
    m_iniReadPath = m_iniPath;
    if (m_iniPath.empty() && !m_options.command.settingsFile.empty()) {
        m_iniPath = m_iniReadPath = QFileInfo(QString::fromStdString(m_options.command.settingsFile))
                                        .absoluteFilePath()
                                        .toStdString();
    } else if (m_iniPath.empty()) {
        std::string exe = QCoreApplication::applicationFilePath().toStdString();
        // An instance is a program of another name: its INI file sits where
        // the program's would, named after it.
        if (!m_options.command.instance.empty()) {
            const QFileInfo f(QString::fromStdString(exe));
            exe = (f.absolutePath() + "/" + f.completeBaseName() + "-" +
                   QString::fromStdString(m_options.command.instance))
                      .toStdString();
        }
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        m_iniPath = ResolveIniPath(exe, config.isEmpty() ? std::string() : (config + "/Corvane").toStdString());
        m_iniReadPath = IniPathToRead(exe, m_iniPath);
    }
    if (m_options.transport) {
        m_transport = m_options.transport;
    } else {
        m_ownTransport = std::make_unique<SchemeTransport>();
        m_transport = m_ownTransport.get();
    }
    if (m_options.prompter) {
        m_prompter = m_options.prompter;
    } else {
        m_ownPrompter = std::make_unique<QtPrompter>();
        m_prompter = m_ownPrompter.get();
    }
    if (m_options.userSettings) {
        m_userSettings = m_options.userSettings;
    } else {
        m_ownUserSettings = std::make_unique<QtUserSettings>();
        m_userSettings = m_ownUserSettings.get();
    }
    m_link = std::make_unique<ZelkLink>(m_transport);
    m_events = std::make_unique<ReceiverEvents>();
    m_eventsSub = ConnectReceiverEvents(*m_link, *m_events);
    setApplicationTitle(m_title);
}

QuorlanApp::~QuorlanApp()
{
    // Windows that hook the link go first, while the link and the main
    // window are still there.
    m_icm.reset();
    m_icmReference.reset();
    m_indoorClock.reset();
    m_rf.reset();
    m_alertSubs.clear();
    if (m_events && m_alertListener >= 0)
        m_events->removeListener(m_alertListener);
    m_alertsForm.reset();
    m_alerts.reset();
    m_eventsForm.reset();
    m_diag.reset();
    m_binary.reset();
    m_customerPort.reset();
    m_sharing.reset();
    m_timeService.reset();
    m_info.reset();
    m_replayShown.reset();
    m_plots.reset();
    m_replayPlots.reset();
    m_rawPkts.reset();
    m_logging.reset();
    m_setup.reset();
    m_comPort.reset();
    m_about.reset();
    m_main.reset();
    // The serial port is given up first, so a restart can take it while the
    // instruments are returned to local control.
    for (std::unique_ptr<SimPtyServer>* sim : {&m_sim, &m_simIndoorClock, &m_simReference}) {
        if (*sim)
            (*sim)->stop();
        sim->reset();
    }
    m_link.reset();
    m_events.reset();
    m_instruments.reset();
}

std::string QuorlanApp::simulatorDevice() const
{
    if (m_sim)
        return m_sim->devicePath().toStdString();
    return {};
}

std::vector<std::string> QuorlanApp::simulatorDevices() const
{
    std::vector<std::string> out;
    for (const SimPtyServer* sim : {m_sim.get(), m_simIndoorClock.get(), m_simReference.get()})
        if (sim)
            out.push_back(sim->devicePath().toStdString());
    return out;
}

void QuorlanApp::setApplicationTitle(const QString& title)
{
    m_title = title;
    // The platform shows it beside the window caption (task bar, title bar).
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setApplicationDisplayName(title);
    if (m_main)
        m_main->showApplicationTitle();
}

bool QuorlanApp::start(std::string* error)
{
    const CommandLine& cmd = m_options.command;
    if (cmd.simulate) {
        SimOptions so;
        so.speed = cmd.speed;
        so.seed = cmd.seed;
        so.scenario = cmd.scenario;
        so.wallClock = cmd.wallClock;
        if (m_options.simulatorHeldBytes)
            so.heldBytes = m_options.simulatorHeldBytes;
        m_sim = std::make_unique<SimPtyServer>(so, nullptr);
        // The IndoorClock tool's two devices beside it, each of its own seed.
        SimOptions unit = so, reference = so;
        unit.seed = so.seed + 1;
        unit.aiding.role = SimRole::IndoorClock;
        reference.seed = so.seed + 2;
        reference.aiding.role = SimRole::Reference;
        m_simIndoorClock = std::make_unique<SimPtyServer>(unit, nullptr);
        m_simReference = std::make_unique<SimPtyServer>(reference, nullptr);
        std::string why;
        for (std::unique_ptr<SimPtyServer>* sim : {&m_sim, &m_simIndoorClock, &m_simReference}) {
            if ((*sim)->start(&why))
                continue;
            m_sim.reset();
            m_simIndoorClock.reset();
            m_simReference.reset();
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
    // The simulator's devices are more ports the pop-up offers.
    auto list = ports.list;
    ports.list = [this, list] {
        std::vector<std::string> out = list();
        for (const std::string& sim : simulatorDevices())
            if (std::find(out.begin(), out.end(), sim) == out.end())
                out.push_back(sim);
        return out;
    };
    m_main->portLister = ports;

    connect(m_about.get(), &TForm_About::copyrightDoubleClicked, m_main.get(), &TForm_Main::showDiagnosticsItems);
    m_comPort->mainSettingsChanged = [this](bool receiverTold) {
        m_main->reopenForNewSettings(receiverTold);
    };
    m_main->FormCreate();
    createWindows();
    return true;
}

// The health light: the thresholds from the INI file, judged on every 8F-AC
// and every change of the link; a change is an event, a worse level sounds
// and runs the command when asked to.
void QuorlanApp::createAlerts()
{
    TForm_Main* main = m_main.get();
    m_alerts = std::make_unique<AlertMonitor>();
    m_alerts->setThresholds(ReadAlertThresholds(m_iniReadPath));
    m_alerts->clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    m_alerts->changed = [main](const AlertVerdict& now, const AlertVerdict&) {
        main->showHealth(int(now.health), Q(now.text()));
    };
    m_alerts->worse = [this](const AlertVerdict& now) {
        const AlertThresholds& t = m_alerts->thresholds();
        if (t.sound)
            QApplication::beep();
        std::string why;
        if (!t.command.empty() && !RunAlertCommand(t.command, now, &why))
            m_alerts->note("Alert command not run: " + why);
    };
    m_alertsForm = std::make_unique<TForm_Alerts>(*m_alerts, main);
    m_alertsForm->thresholdsChanged = [this](const AlertThresholds& t) { WriteAlertThresholds(m_iniPath, t); };
    TForm_Alerts* form = m_alertsForm.get();
    main->setMenuHandler("MenuItem_AlertsClick", [form] { PresentWindow(form); });
    m_alertSubs.push_back(m_link->events.stateChanged.connect([this](StateEvent e) {
        if (e == StateEvent::SupplementalTiming)
            feedAlerts();
    }));
    // The glance changes when the port opens, is lost or closes and when the receiver falls silent.
    m_alertListener = m_events->addListener([this](const ReceiverEvent* e) {
        if (!e)
            feedAlerts();
    });
}

void QuorlanApp::feedAlerts()
{
    const bool up = m_link->mainPort().open && m_events->glance().level != GlanceLevel::None;
    m_alertEverUp |= up;
    m_alerts->update(AlertInputsOf(m_link->state(), up, m_alertEverUp));
}

void QuorlanApp::createWindows()
{
    createSetupWindows();
    createLoggingWindows();
    createDiagWindow();
    createBinaryProtocolWindow();
    createIndoorClockWindow();
    createIcmWindow();
    createInfoWindows();

    // Sharing over TCP and the metrics page: the one place they meet the link.
    std::string notStarted;
    m_sharing = ConnectSharing(*m_link, m_main.get(), menuAccess(),
                               {m_options.command.share, m_options.command.metrics}, m_iniPath, &notStarted);
    // The web page of this one unit on the metrics server, from the live
    // plots' history, the events, the health light and the Allan deviation
    // of the plots window's Stability view.
    m_sharing->serveWebPage(
        m_plots->history(), *m_events, [this] { return m_alerts ? m_alerts->verdict() : AlertVerdict(); },
        [this] { return m_plots->stabilityView().livePhaseResult(); });
    // Another monitor may hold the port: this one says so and runs on without it.
    if (!notStarted.empty()) {
        QString text = QString::fromStdString(notStarted).trimmed();
        text.replace('\n', "; ");
        m_main->showHint("Not serving " + text + " (running without it)");
    }
    // The time service: the shared-memory reference clock and the position
    // clients' server, on the same link.
    m_timeService = std::make_unique<AppTimeService>(*m_link, m_main.get(), menuAccess(),
                                                     TimeServiceRequest{m_options.command.ntpShm, m_options.command.gpsJson},
                                                     m_iniPath);
    AppTimeService* time = m_timeService.get();
    m_sharing->core().timeSamples = [time] { return time->service().samplesWritten(); };
}

MenuAccess QuorlanApp::menuAccess()
{
    TForm_Main* main = m_main.get();
    return MenuAccess{[main](const QString& h, std::function<void()> a) { main->setMenuHandler(h, std::move(a)); },
                      [main](const QString& h) { return main->menuItems(h); }};
}

void QuorlanApp::createSetupWindows()
{
    TForm_Main* main = m_main.get();
    m_setup = std::make_unique<SetupWindows>(*m_link, main->developerMode(), main);
    SetupWindows* setup = m_setup.get();
    setup->dacVoltage()->setPrompter(*m_prompter);
    main->setMenuHandler("MenuItem_GPSRcvrClick", [setup] { setup->showReceiverConfig(); });
    main->setMenuHandler("MenuItem_TimingOutputsClick", [setup] { setup->showTimingOutputs(); });
    main->setMenuHandler("MenuItem_SelfSurveyClick", [setup] { setup->showSelfSurvey(); });
    main->setMenuHandler("MenuItem_PositionClick", [setup] { setup->showPosition(); });
    main->setMenuHandler("MenuItem_PacketMasksClick", [setup] { setup->showPacketMasks(); });
    main->setMenuHandler("MenuItem_DiscClick", [setup] { setup->showDisciplining(); });
    main->setMenuHandler("MenuItem_OscVcClick", [setup] { setup->showControlVoltage(); });

    m_rf = std::make_unique<RfWindows>(*m_link, main);
    RfWindows* rf = m_rf.get();
    rf->spectrum()->setPrompter(*m_prompter);
    main->setMenuHandler("MenuItem_MaximRFClick", [rf] { rf->showMaximRF(); });
    main->setMenuHandler("MenuItem_RfSpectrumAnalyzerClick", [rf] { rf->showSpectrum(); });
}

// The logging, raw packets, plots and events windows.
void QuorlanApp::createLoggingWindows()
{
    TForm_Main* main = m_main.get();
    // The reader's replay takes the port through its lease; the main window shows it.
    m_logging = std::make_unique<TForm_Logging>(*m_link, *m_prompter, main->developerMode(), main);
    connect(m_logging.get(), &TForm_Logging::logIndicatorsChanged, main, &TForm_Main::setLogIndicators);
    main->watchLease(m_logging->replay().lease());
    m_rawPkts = std::make_unique<TForm_RawPkts>(*m_link, main);
    m_plots = std::make_unique<TForm_Plots>(*m_link, *m_prompter, main);
    if (!m_options.historyDir.empty())
        m_plots->keepHistoryIn(m_options.historyDir);
    m_replayPlots = std::make_unique<TForm_Plots>(*m_link, *m_prompter, main, PlotSource::Replay);
    for (QWidget* w : std::initializer_list<QWidget*>{m_logging.get(), m_rawPkts.get(), m_plots.get(),
                                                      m_replayPlots.get()})
        w->setWindowFlag(Qt::Window);
    // A replay shows its own plots beside the live ones.
    m_replayShown = m_link->events.replayChanged.connect([this](bool started) {
        if (started && m_plots->isVisible())
            PresentWindow(m_replayPlots.get());
    });
    QWidget* logging = m_logging.get();
    QWidget* raw = m_rawPkts.get();
    QWidget* plots = m_plots.get();
    main->setMenuHandler("MenuItem_LoggingClick", [logging] { PresentWindow(logging); });
    main->setMenuHandler("MenuItem_RawPacketsClick", [raw] { PresentWindow(raw); });
    main->setMenuHandler("MenuItem_PlotsClick", [plots] { PresentWindow(plots); });

    m_eventsForm = std::make_unique<TForm_Events>(*m_events, *m_prompter, main);
    QWidget* events = m_eventsForm.get();
    main->setMenuHandler("MenuItem_EventsClick", [events] { PresentWindow(events); });
    createAlerts();
    TForm_Plots* plotsForm = m_plots.get();
    TForm_Plots* replayPlots = m_replayPlots.get();
    m_events->addListener([plotsForm, replayPlots](const ReceiverEvent* e) {
        if (e) {
            plotsForm->ShowEvent(*e);
            replayPlots->ShowEvent(*e);
        }
    });

    // The bias captions follow the unit kind.
    auto captions = [this](bool freq) {
        m_logging->setUnitKindCaptions(freq);
        m_plots->setUnitKindCaptions(freq);
        m_replayPlots->setUnitKindCaptions(freq);
    };
    captions(main->frequencyReference());
    connect(main, &TForm_Main::unitKindChanged, this, captions);
}

// The diagnostics window and the laboratory instruments.
void QuorlanApp::createDiagWindow()
{
    TForm_Main* main = m_main.get();
    std::string gpib = m_options.gpibLibrary;
    if (gpib.empty())
        gpib = ReadGpibLibraryPath(m_iniReadPath);
    m_instruments = std::make_unique<Instruments>(gpib);
    m_diag = std::make_unique<TForm_Diag>(*m_link, *m_prompter, *m_instruments, main);
    m_diag->setWindowFlag(Qt::Window);
    m_logging->attachInstruments(m_instruments.get());
    if (m_plots)
        m_plots->followCounter(*m_instruments);
    TForm_Diag* diag = m_diag.get();
    main->setMenuHandler("MenuItem_DiagClick", [diag] {
        diag->diagnosticReportsTurnedOn();
        PresentWindow(diag);
    });
}

void QuorlanApp::createBinaryProtocolWindow()
{
    TForm_Main* main = m_main.get();
    // The customer protocol reaches the port through one interface.
    m_customerPort = std::make_unique<ZelkCustomerPort>(*m_link, [main] { return main->mainSettings(); });
    m_binary = std::make_unique<TForm_VandrelBinary>(*m_customerPort, *m_userSettings, *m_prompter, main);
    m_binary->quitApplication = [main] {
        main->close();
        QCoreApplication::quit();
    };
    QWidget* binary = m_binary.get();
    main->setMenuHandler("MenuItem_BinaryProtocolClick", [binary] { PresentWindow(binary); });
}

// The automated tests, from the Binary Protocol window's "Test".
void QuorlanApp::createIcmWindow()
{
    TForm_Main* main = m_main.get();
    m_icmClock = std::make_unique<SteadyClock>();
    m_icmReference = std::make_unique<IndoorClockSteps>(&m_indoorClock->tool());
    m_icm = std::make_unique<IcmTestTool>(*m_link, *m_binary, *m_icmReference, *m_prompter,
                                        [main] { main->runMenuHandler("MenuItem_ColdResetClick"); }, *m_icmClock,
                                        main);
    main->watchLease(m_icm->lease());
    IcmTestTool* icm = m_icm.get();
    m_binary->setTestWindow([icm] { icm->show(); });
}

// The information windows and their menu items.
void QuorlanApp::createInfoWindows()
{
    TForm_Main* main = m_main.get();
    m_info = std::make_unique<InfoWindows>(*m_link, main);
    m_info->weekRollover = ReadWeekRolloverIni(m_iniReadPath);
    m_info->applyWeekRollover();
    BindInfoMenus(menuAccess(), *main->statusPanel(), *m_info, m_iniPath);
}

void QuorlanApp::createIndoorClockWindow()
{
    TForm_Main* main = m_main.get();
    // The IndoorClock tool: its COM-port dialog lists what the pop-up lists;
    // a side that takes the main port reopens it through the main window.
    IndoorClockServices ic;
    ic.indoorClock = m_options.indoorClockTransport;
    ic.reference = m_options.referenceTransport;
    ic.clock = m_options.indoorClockClock;
    ic.systemClock = m_options.systemClock;
    // Against the simulator the PC's clock is never set (the simulated
    // reference follows the machine's clock, so there is nothing to set, and
    // a simulation never steps the machine's clock). The tool gets a clock of
    // its own that starts at the PC's time.
    if (!ic.systemClock && m_options.command.simulate) {
        m_simulatedPcFlow = std::make_unique<SteadyClock>();
        m_simulatedPcClock = std::make_unique<FakeSystemClock>(HostSystemClock().nowUnixMs(), m_simulatedPcFlow.get());
        ic.systemClock = m_simulatedPcClock.get();
    }
    ic.settings = m_userSettings;
    TForm_ComPort* com = m_comPort.get();
    ic.choosePort = [main, com](int mode, PortSettings& settings, std::string& device) {
        com->mode = mode;
        com->settings = &settings;
        com->deviceList = [main] { return main->popupDevices(); };
        com->setSelectedDevice(device);
        const bool ok = com->exec() == QDialog::Accepted;
        com->settings = nullptr;
        if (ok)
            device = com->selectedDevice();
        return ok;
    };
    m_indoorClock = std::make_unique<TForm_IndoorClock>(*m_link, *m_prompter, ic, main);
    m_indoorClock->setWindowFlag(Qt::Window);
    IndoorClockMainHost& host = m_indoorClock->tool().mainHost;
    host.openMain = [main](const std::string& device, const PortSettings& settings, std::string* why) {
        main->mainSettings() = settings;
        const bool ok = main->OpenMainDevice(device, settings);
        main->saveIni();
        if (!ok && why)
            *why = main->lastOpenError();
        return ok;
    };
    host.showMainCaption = [main](const std::string& caption) { main->showSerialCaption(caption); };
    m_rawPkts->setIndoorClockChannels(&m_link->session().ownChannel(ChannelRole::IndoorClock),
                                      &m_link->session().ownChannel(ChannelRole::Reference));
    TForm_RawPkts* rawForm = m_rawPkts.get();
    QWidget* indoor = m_indoorClock.get();
    main->setMenuHandler("MenuItem_ZelkAidingClick", [rawForm, indoor] {
        rawForm->showChannelBoxes();
        PresentWindow(indoor);
    });

}
