// The application object: it owns the receiver transport, the link, the
// prompter, the optional simulated receiver and every window, and hands
// them out by accessor. main() builds one and shows the main window.
#pragma once
#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/MainForm.h"
#include "app/MainWindowHost.h"
#include "zelk/Subscription.h"

class Clock;
class CustomerPort;
class Clock;
class IcmReferenceSteps;
class IcmTestTool;
class Prompter;
class SettingsStore;
class SystemClock;
class RfWindows;
class ReceiverEvents;
class SerialTransport;
class SettingsStore;
class InfoWindows;
class SetupWindows;
class Sharing;
class AppTimeService;
class SimPtyServer;
class Instruments;
class TForm_About;
class TForm_Diag;
class TForm_ComPort;
class TForm_Events;
class TForm_Alerts;
class AlertMonitor;
class TForm_IndoorClock;
class TForm_Logging;
class TForm_Plots;
class TForm_RawPkts;
class TForm_VandrelBinary;
class ZelkLink;
struct MenuAccess;

struct AppOptions {
    CommandLine command;
    // The INI file; empty: beside the program, or the user's config folder
    // when that is not writable.
    std::string iniPath;
    // Tests put a fake device and a scripted prompter here; null gives the
    // Qt serial transport and message boxes.
    SerialTransport* transport = nullptr;
    Prompter* prompter = nullptr;
    // The user-scope settings (the reference directory); null gives the
    // program's own store.
    SettingsStore* userSettings = nullptr;
    // Tests replace the port listing of the pop-up.
    PortLister ports;
    // The GPIB library; empty: the INI's [GPIB] Library, else the default name.
    std::string gpibLibrary;
    // Tests give the IndoorClock tool fake devices and clocks (null: its own
    // serial ports, the PC's clocks); it shares the user settings above.
    SerialTransport* indoorClockTransport = nullptr;
    SerialTransport* referenceTransport = nullptr;
    const Clock* indoorClockClock = nullptr;
    SystemClock* systemClock = nullptr;
    // The folder of the plot history's day files; empty: none kept on disk
    // (the program gives the user's data folder).
    std::string historyDir;
    // The simulator's backlog for a slow reader (0: the simulator's own).
    size_t simulatorHeldBytes = 0;
};

class QuorlanApp : public QObject, public MainWindowHost {
    Q_OBJECT
public:
    explicit QuorlanApp(AppOptions options, QObject* parent = nullptr);
    ~QuorlanApp() override;

    // Starts the simulator when asked, creates the windows and runs the
    // main window's creation (INI, developer mode, start port). False with
    // the reason when the simulator could not start.
    bool start(std::string* error = nullptr);

    ZelkLink& link() { return *m_link; }
    SerialTransport& transport() { return *m_transport; }
    Prompter& prompter() { return *m_prompter; }
    SimPtyServer* simulator() { return m_sim.get(); }
    // With the simulator: an indoor clock unit and a reference receiver on
    // pseudo-terminals of their own, for the IndoorClock tool.
    SimPtyServer* simulatedIndoorClock() { return m_simIndoorClock.get(); }
    SimPtyServer* simulatedReference() { return m_simReference.get(); }
    TForm_Main& mainForm() { return *m_main; }
    TForm_About& aboutForm() { return *m_about; }
    TForm_ComPort& comPortForm() { return *m_comPort; }
    SetupWindows& setupWindows() { return *m_setup; }
    InfoWindows& infoWindows() { return *m_info; }
    TForm_Logging& loggingForm() { return *m_logging; }
    TForm_RawPkts& rawPacketsForm() { return *m_rawPkts; }
    TForm_Plots& plotsForm() { return *m_plots; }
    // The plots of a replay (shown when a replay starts while the plots are).
    TForm_Plots& replayPlotsForm() { return *m_replayPlots; }
    RfWindows& rfWindows() { return *m_rf; }
    ReceiverEvents& events() { return *m_events; }
    TForm_Events& eventsForm() { return *m_eventsForm; }
    AlertMonitor& alerts() { return *m_alerts; }
    TForm_Alerts& alertsForm() { return *m_alertsForm; }
    TForm_Diag& diagForm() { return *m_diag; }
    Instruments& instruments() { return *m_instruments; }
    TForm_VandrelBinary& binaryProtocolForm() { return *m_binary; }
    IcmTestTool& icmTests() { return *m_icm; }
    SettingsStore& userSettings() { return *m_userSettings; }
    Sharing& sharing() { return *m_sharing; }
    AppTimeService& timeService() { return *m_timeService; }
    TForm_IndoorClock& indoorClockForm() { return *m_indoorClock; }

    const CommandLine& commandLine() const { return m_options.command; }
    // Where the INI file is written at close, and where it is read at start.
    const std::string& iniPath() const { return m_iniPath; }
    const std::string& iniReadPath() const { return m_iniReadPath; }
    // The simulator's device, empty without one; all its devices.
    std::string simulatorDevice() const;
    std::vector<std::string> simulatorDevices() const;

    // "Quorlan Monitor" at start, "QuorlanMon COM%d" once a port is chosen.
    QString applicationTitle() const { return m_title; }
    void setApplicationTitle(const QString& title);

private:
    // Creates the tool and setup windows and binds their menu items.
    void createWindows();
    void createSetupWindows();
    void createLoggingWindows();
    void createDiagWindow();
    void createBinaryProtocolWindow();
    void createIndoorClockWindow();
    void createIcmWindow();
    void createInfoWindows();
    // What the subsystems that bind their own items see of the menus.
    MenuAccess menuAccess();

    AppOptions m_options;
    std::string m_iniPath;
    std::string m_iniReadPath;
    QString m_title;
    std::unique_ptr<SerialTransport> m_ownTransport;
    std::unique_ptr<Prompter> m_ownPrompter;
    SerialTransport* m_transport = nullptr;
    Prompter* m_prompter = nullptr;
    std::unique_ptr<ZelkLink> m_link;
    Subscription m_eventsSub;
    Subscription m_replayShown;
    std::unique_ptr<ReceiverEvents> m_events;
    std::unique_ptr<SimPtyServer> m_sim;
    std::unique_ptr<SimPtyServer> m_simIndoorClock;
    std::unique_ptr<SimPtyServer> m_simReference;
    std::unique_ptr<TForm_Main> m_main;
    std::unique_ptr<TForm_About> m_about;
    std::unique_ptr<TForm_ComPort> m_comPort;
    std::unique_ptr<SetupWindows> m_setup;
    std::unique_ptr<InfoWindows> m_info;
    std::unique_ptr<TForm_Logging> m_logging;
    std::unique_ptr<TForm_RawPkts> m_rawPkts;
    std::unique_ptr<TForm_Plots> m_plots;
    std::unique_ptr<TForm_Plots> m_replayPlots;
    std::unique_ptr<RfWindows> m_rf;
    std::unique_ptr<TForm_Events> m_eventsForm;
    std::unique_ptr<AlertMonitor> m_alerts;
    std::unique_ptr<TForm_Alerts> m_alertsForm;
    std::vector<Subscription> m_alertSubs;
    int m_alertListener = -1;
    bool m_alertEverUp = false;
    void createAlerts();
    void feedAlerts();
    std::unique_ptr<Instruments> m_instruments;
    std::unique_ptr<TForm_Diag> m_diag;
    std::unique_ptr<SettingsStore> m_ownUserSettings;
    SettingsStore* m_userSettings = nullptr;
    std::unique_ptr<CustomerPort> m_customerPort;
    std::unique_ptr<TForm_VandrelBinary> m_binary;
    std::unique_ptr<Sharing> m_sharing;
    std::unique_ptr<AppTimeService> m_timeService;
    std::unique_ptr<Clock> m_simulatedPcFlow;
    std::unique_ptr<SystemClock> m_simulatedPcClock;
    std::unique_ptr<TForm_IndoorClock> m_indoorClock;
    std::unique_ptr<Clock> m_icmClock;
    std::unique_ptr<IcmReferenceSteps> m_icmReference;
    std::unique_ptr<IcmTestTool> m_icm;
};

// Default port listing: the ports the system reports.
std::vector<std::string> SystemSerialPorts();
