// The main window: the status panel, the two menu bars, the activity and log
// indicators, the hint box and the receiver port with its pop-up.
#pragma once
#include <QMainWindow>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/IniFile.h"
#include "platform/SerialTransport.h"
#include "zelk/Subscription.h"

class QAction;
class QGroupBox;
class QMenu;
class QMenuBar;
class QTimer;
class MainWindowHost;
class StatusPanel;
class TPanel;
class TShape;
class ZelkLink;
class LinkPortLease;

// How the pop-up finds the ports: the devices there are, and whether one
// can be opened right now.
struct PortLister {
    std::function<std::vector<std::string>()> list;
    std::function<bool(const std::string&)> probe;
};

class TForm_Main : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm_Main(MainWindowHost& app, QWidget* parent = nullptr);
    ~TForm_Main() override;

    // Reads the INI file, applies developer mode and opens the start port.
    void FormCreate();
    // Closes the port and writes the INI file (once).
    void FormClose();

    // --- receiver port ----------------------------------------------------
    // Port 0 does nothing; otherwise the device of COM `port` is (re)opened.
    bool OpenMainPort(int port, const PortSettings& settings);
    // (Re)opens a device by name (COM-numbered or not).
    bool OpenMainDevice(const std::string& device, const PortSettings& settings);
    void CloseMainPort();
    // The port panel while another window holds the port ("COM3 lent to
    // the TOD test"), and as it is again once the port is back.
    void showPortLent(const QString& holder);
    void showPortReturned();
    // Shows the port of a lease while it is lent and once it is back: a
    // holder that reads the device itself ("COM3 lent to the TOD test"), or
    // a replay in the device's place (no port while it runs, the device
    // reopened after it).
    void watchLease(LinkPortLease& lease);
    PortSettings& mainSettings() { return m_ini.settings; }
    int currentPort() const { return m_currentPort; }
    const std::string& currentDevice() const { return m_currentDevice; }
    // Settings as read at start (and as they will be written at close).
    const MainPortIni& iniValues() const { return m_ini; }
    // Writes the INI file with the current settings and port; run when the
    // user changes either, and at close.
    void saveIni();
    // A lost device is tried again every few seconds while "Reconnect
    // automatically" is on, unless the user chose or closed a port since, or
    // the port is lent (a replay). The timer calls reconnectTick().
    void reconnectTick();
    bool reconnectAutomatically() const { return m_ini.reconnect; }
    void setReconnectAutomatically(bool on);
    const std::string& lostDevice() const { return m_lostDevice; }

    PortLister portLister;
    // The devices the pop-up offers now: those that can be opened, and the
    // current one; COM-numbered ones first.
    std::vector<std::string> popupDevices() const;
    // Rebuilds the pop-up's items (run each time it opens).
    void PopupMenu_ComPortsPopup();
    // Shows a line caption in the serial panel (a port another window opened).
    void showSerialCaption(const std::string& caption);
    // Why the last OpenMainDevice failed.
    const std::string& lastOpenError() const { return m_lastOpenError; }
    QMenu* comPortPopup() const { return m_comPopup; }
    void showComSettings();
    // After OK in "COM Settings" (mode 0): the receiver port reopens with the
    // new settings; when the receiver was just told to change its port, only
    // once the command has left the line.
    void reopenForNewSettings(bool receiverTold);

    // --- appearance -------------------------------------------------------
    void SetUnitKind(bool frequencyReference);
    bool frequencyReference() const { return m_freqRef; }
    bool developerMode() const { return m_developer; }
    void setLogIndicators(bool zelk, bool data);
    void showHint(const QString& text);
    // The health light: level 0 unknown (grey), 1 green, 2 amber, 3 red, with
    // its reasons as the hint; a click opens the alert thresholds.
    void showHealth(int level, const QString& reasons);
    // Shows the caption followed by the application title in the window's
    // title bar (run whenever the application title changes).
    void showApplicationTitle();
    // With no hint showing, the hint box shows the receiver's most important
    // current condition in words and colour.
    QString hint() const { return m_hint; }
    StatusPanel* statusPanel() const { return m_statusPanel; }
    QMenuBar* timingMenuBar() const { return m_barTiming; }
    QMenuBar* freqMenuBar() const { return m_barFreq; }
    QMenuBar* activeMenuBar() const;
    QMenu* customMenu() const { return m_customMenu; }

    // --- menus ------------------------------------------------------------
    // Binds a handler ("MenuItem_GPSRcvrClick") to an action and enables its
    // items on both bars. Handlers the window runs itself (resets, save
    // configuration, auto polling, disciplining commands, About) may be bound
    // too: the bound action replaces the built-in one.
    void setMenuHandler(const QString& handlerName, std::function<void()> action);
    // Runs a handler as a click on its item would (the command line's
    // --open, the measuring script and tests name items so).
    void runMenuHandler(const QString& handlerName);
    // Every item of a handler, on both bars.
    QList<QAction*> menuItems(const QString& handlerName) const;
    // Shows the diagnostics items (developer mode or the About box's way in).
    void showDiagnosticsItems();
    void ClearStatusDisplay(int group);
    bool autoPolling() const;

    // Menu handlers that the window runs itself.
    void MenuItem_AutoPollClick();
    void MenuItem_FactoryResetClick();
    void MenuItem_AboutClick();

signals:
    void unitKindChanged(bool frequencyReference);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void recallPosition(QWidget* w);
    void buildMenus();
    void buildBar(QMenuBar* bar, bool freq);
    void buildWindow();
    void buildReconnection();
    void builtInHandlers();
    // One row of the menu table: its request around its bound or built-in action.
    void runItem(const void* row);
    // A click on a menu item: a cold reset is asked for first (a script or the
    // test runner runs the handler without a question).
    void clickItem(const void* row);
    void applyDeveloperMode();
    void updateTitle();
    void updateIndicators();
    void portLost(const std::string& why);
    // The end of OpenMainDevice, or of a reopen by a lease: says how the
    // open went and shows the port.
    bool showOpened(const std::string& device, int number, const PortSettings& settings, const std::string& error,
                    bool ok);
    void leaseTaken(LinkPortLease& lease, const std::string& holder);
    void leaseReturned(LinkPortLease& lease);
    void followTickInterval();
    // The end of a connection that open() only started (tcp://).
    void mainPortOpened(bool ok, const std::string& why);
    void refreshHintBox();
    QString portCaption(const std::string& device) const;
    QString lineCaption() const;
    // True for this window and every widget under it, other windows included.
    bool ownsWidget(const QWidget* w) const;

    MainWindowHost& m_app;
    ZelkLink& m_link;
    MainPortIni m_ini;
    // Where the program's windows stood at the last close (section "Windows").
    WindowPositions m_windowPositions;
    bool m_iniRead = false;
    bool m_closed = false;
    bool m_developer = false;
    bool m_freqRef = false;
    int m_savedHeight = 0;
    int m_currentPort = 0;
    std::string m_currentDevice;
    QString m_hint;
    int m_eventsListener = 0;
    std::string m_lastOpenError;
    PortSettings m_openSettings;  // what the open line was opened with
    QString m_serialTextBefore;   // Panel_Serial before a pending connection

    QTimer* m_timer;
    QTimer* m_reconnectTimer = nullptr;
    std::string m_lostDevice;       // the device that went away, to reopen when it is back
    QTimer* m_glanceTimer;
    StatusPanel* m_statusPanel = nullptr;
    std::vector<Subscription> m_subs;
    QWidget* m_discGroup = nullptr;
    QMenuBar* m_barTiming = nullptr;
    QMenuBar* m_barFreq = nullptr;
    QMenu* m_customMenu = nullptr;
    QMenu* m_comPopup = nullptr;
    TPanel* m_panelStuff = nullptr;
    class QToolButton* m_health = nullptr;
    TPanel* m_panelSerial = nullptr;
    TShape* m_txLed = nullptr;
    TShape* m_rxLed = nullptr;
    TShape* m_zelkLog = nullptr;
    TShape* m_dataLog = nullptr;

    std::map<QString, std::function<void()>> m_handlers;   // bound by others
    std::map<QString, std::function<void()>> m_builtIn;    // run by the window
    std::map<QString, QWidget*> m_tableWindows;            // made by the menu table's items
    Subscription m_autoPollSub;
};
