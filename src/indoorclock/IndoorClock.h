// "IndoorClock Monitor": the window of the IndoorClock tool. It owns the
// tool (model), the two devices' transports and the two offset dialogs; it
// shows the tool's panels, memos and buttons and hands its buttons to it.
#pragma once
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "indoorclock/IndoorClockTool.h"
#include "zelk/Subscription.h"

class Prompter;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TForm_PositionOffset;
class TForm_TimeOffset;
class TPanel;
class ZelkLink;

// What the window is built on; a null entry gives the program's own.
struct IndoorClockServices {
    SerialTransport* indoorClock = nullptr;      // a serial transport of the window's own
    SerialTransport* reference = nullptr;
    const Clock* clock = nullptr;                // the steady clock
    SystemClock* systemClock = nullptr;          // the PC's clock
    SettingsStore* settings = nullptr;           // the user-scope store ...
    const SettingsStore* machineSettings = nullptr;   // ... over the machine-wide one
    // The COM-port dialog in its indoor clock (1) or reference (2) mode:
    // edits the settings and the device; false when cancelled.
    std::function<bool(int mode, PortSettings& settings, std::string& device)> choosePort;
};

class TForm_IndoorClock : public QWidget {
    Q_OBJECT
public:
    TForm_IndoorClock(ZelkLink& link, Prompter& prompter, IndoorClockServices services, QWidget* parent = nullptr);
    ~TForm_IndoorClock() override;

    IndoorClockTool& tool() { return *m_tool; }
    TForm_TimeOffset& timeOffsetForm() { return *m_timeOffset; }
    TForm_PositionOffset& positionOffsetForm() { return *m_positionOffset; }

    void FormShow();
    // False when the user keeps the window open.
    bool FormCloseQuery();

    void Button_SetIndclkComClick();
    void Button_SetRefComClick();
    void Button_InitTimeClick();
    void Button_InitPositionClick();
    void Button_FilesClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void build();
    void setCom(AidingSide side, int mode);
    void showStatus(AidingSide side, const std::string& text, bool newLine);
    void refresh();

    ZelkLink& m_link;
    Prompter& m_prompter;
    std::function<bool(int, PortSettings&, std::string&)> m_choosePort;
    std::unique_ptr<SerialTransport> m_ownIndoorClock, m_ownReference;
    std::unique_ptr<Clock> m_ownClock;
    std::unique_ptr<SystemClock> m_ownSystemClock;
    std::unique_ptr<SettingsStore> m_ownSettings, m_ownMachineSettings;
    std::unique_ptr<IndoorClockTool> m_tool;
    std::vector<Subscription> m_subs;
    QTimer* m_timer = nullptr;
    TForm_TimeOffset* m_timeOffset = nullptr;
    TForm_PositionOffset* m_positionOffset = nullptr;

    QPushButton* Button_Initialize = nullptr;
    QPushButton* Button_ClearIndClk = nullptr;
    QPushButton* Button_SetIndclkCom = nullptr;
    QPushButton* Button_DisconnectIndClk = nullptr;
    QPushButton* Button_ColdReset = nullptr;
    QPushButton* Button_InitTime = nullptr;
    QPushButton* Button_InitPosition = nullptr;
    QPushButton* Button_InitAlmanac = nullptr;
    QPushButton* Button_InitEphemeris = nullptr;
    TPanel* Panel_IndClkPort = nullptr;
    TPanel* Panel_IndClkStatus = nullptr;
    QPlainTextEdit* Memo_IndClkStatus = nullptr;
    QCheckBox* CheckBox_DisableAutoUploads = nullptr;
    QPushButton* Button_Collect = nullptr;
    QPushButton* Button_ClearRef = nullptr;
    QPushButton* Button_SetRefCom = nullptr;
    QPushButton* Button_DisconnectRef = nullptr;
    TPanel* Panel_RefPort = nullptr;
    TPanel* Panel_RefStatus = nullptr;
    QPlainTextEdit* Memo_RefStatus = nullptr;
    TPanel* Panel_RefFileDir = nullptr;
    QPushButton* Button_Files = nullptr;
    QPushButton* Button_Close = nullptr;
};
