// The application object: it owns the receiver transport, the link, the
// prompter, the optional simulated receiver and every window, and hands
// them out by accessor. main() builds one and shows the main window.
#pragma once
#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/MainForm.h"

class Prompter;
class SerialTransport;
class InfoWindows;
class SetupWindows;
class SimPtyServer;
class TForm_About;
class TForm_ComPort;
class TForm_Logging;
class TForm_Plots;
class TForm_RawPkts;
class ZelkLink;

struct AppOptions {
    CommandLine command;
    // The INI file; empty: beside the program, or the user's config folder
    // when that is not writable.
    std::string iniPath;
    // Tests put a fake device and a scripted prompter here; null gives the
    // Qt serial transport and message boxes.
    SerialTransport* transport = nullptr;
    Prompter* prompter = nullptr;
    // Tests replace the port listing of the pop-up.
    PortLister ports;
};

class QuorlanApp : public QObject {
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
    TForm_Main& mainForm() { return *m_main; }
    TForm_About& aboutForm() { return *m_about; }
    TForm_ComPort& comPortForm() { return *m_comPort; }
    SetupWindows& setupWindows() { return *m_setup; }
    InfoWindows& infoWindows() { return *m_info; }
    TForm_Logging& loggingForm() { return *m_logging; }
    TForm_RawPkts& rawPacketsForm() { return *m_rawPkts; }
    TForm_Plots& plotsForm() { return *m_plots; }

    const CommandLine& commandLine() const { return m_options.command; }
    // Where the INI file is written at close, and where it is read at start.
    const std::string& iniPath() const { return m_iniPath; }
    const std::string& iniReadPath() const { return m_iniReadPath; }
    // The simulator's device, empty without one.
    std::string simulatorDevice() const;

    // "Quorlan Monitor" at start, "QuorlanMon COM%d" once a port is chosen.
    QString applicationTitle() const { return m_title; }
    void setApplicationTitle(const QString& title);

private:
    // Creates the tool and setup windows and binds their menu items.
    void createWindows();

    AppOptions m_options;
    std::string m_iniPath;
    std::string m_iniReadPath;
    QString m_title;
    std::unique_ptr<SerialTransport> m_ownTransport;
    std::unique_ptr<Prompter> m_ownPrompter;
    SerialTransport* m_transport = nullptr;
    Prompter* m_prompter = nullptr;
    std::unique_ptr<ZelkLink> m_link;
    std::unique_ptr<SimPtyServer> m_sim;
    std::unique_ptr<TForm_Main> m_main;
    std::unique_ptr<TForm_About> m_about;
    std::unique_ptr<TForm_ComPort> m_comPort;
    std::unique_ptr<SetupWindows> m_setup;
    std::unique_ptr<InfoWindows> m_info;
    std::unique_ptr<TForm_Logging> m_logging;
    std::unique_ptr<TForm_RawPkts> m_rawPkts;
    std::unique_ptr<TForm_Plots> m_plots;
};

// Default port listing: the ports the system reports.
std::vector<std::string> SystemSerialPorts();
