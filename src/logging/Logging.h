// The "Data Logging" window: the packet log and its reader ("ZELK Logging"
// group) and the column data log ("Data Log" group).
#pragma once
#include <QWidget>
#include <vector>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "instruments/InstrumentDrivers.h"
#include "logging/DataLog.h"
#include "logging/HoldoverCycle.h"
#include "logging/PacketLog.h"
#include "platform/Prompter.h"
#include "zelk/ReplaySession.h"
#include "zelk/Subscription.h"
#include "zelk/reports/DiagPackets.h"

class InstrumentLogGroup;
class Instruments;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QSlider;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;
class TPanel;
class ZelkLink;
class Prompter;
class Clock;

// The colour of the window's error lines.
inline constexpr const char* kLogErrorStyle = "color: #C00000;";

class TForm_Logging : public QWidget {
    Q_OBJECT
public:
    TForm_Logging(ZelkLink& link, Prompter& prompter, bool developerMode, QWidget* parent = nullptr);
    ~TForm_Logging() override;

    // Captions of the bias check boxes for the receiver kind.
    void setUnitKindCaptions(bool frequencyReference);
    bool dataLogRunning() const { return m_dataLog.running(); }
    bool packetLogRunning() const { return m_packetLog.running(); }
    // The time-stamped log written beside the packet log, when one is.
    const PacketLogWriter& stampedLog() const { return m_stampedLog; }
    // The replay runs, or its table is still being closed.
    bool readerRunning() const { return m_replay.running() || m_dataLog.closing(); }
    // The reader's replay: the main window watches its lease.
    ReplaySession& replay() { return m_replay; }

    // The time-interval counter's reading or text, when a counter is open;
    // its column is offered while this is set.
    std::function<std::optional<std::string>()> counterReading;
    // The laboratory instruments: a log with the counter or voltmeter
    // column opens that instrument when it starts and closes it when it
    // stops. Without them neither column is offered.
    void attachInstruments(Instruments* instruments);

    void UpdateLogIndicators();
    // The packet-log observer of every drained channel; `unixNs` is the
    // machine time the block arrived at (0: now).
    void AppendRawBlock(const uint8_t* bytes, uint32_t count, int64_t unixNs = 0);
    // One data-log record (the dispatcher's and the counter's pacing event).
    void WriteDataLogRecord();

    // Holdover cycling of a data log started with "Holdover cycling" checked.
    const HoldoverCycler& holdoverCycler() const { return m_cycler; }
    // What the cycling timer runs once a second: sends the command due.
    void Timer_CycleTimer();
    // The clock of holdover cycling; tests set their own.
    void setCycleClock(const Clock& clock) { m_cycleClock = &clock; }

    // Handlers.
    void Button_StartStopLogClick();
    void Button_StartStopReaderClick();
    // The reader's speed (ReplaySpeed order), pause and position (0 to
    // kReplaySliderSteps over the file).
    static constexpr int kReplaySliderSteps = 1000;
    void ComboBox_ReplaySpeedChange(int index);
    void Button_PauseReaderClick();
    void Slider_ReplayPositionChange(int value);
    void Button_StartStopDataClick();
    void Button_ViewDataClick();

    // The file dialog request of the packet log and the reader (which
    // opens either kind of log).
    static FileDialogRequest ZelkLogDialog(bool save);
    static FileDialogRequest DataLogDialog();

signals:
    // The packet log and the data log run or not (the main window's log status).
    void logIndicatorsChanged(bool zelk, bool data);

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::vector<Subscription> m_subs;
    // The latest PPS diagnostic record, for the "PPS Diag" columns (a log
    // started while the diagnostics option is on has them).
    std::optional<PpsDiagRecord> m_ppsDiag;
    // One group of the window: its box, its grid and the caption of its counter.
    struct LogGroup {
        QGroupBox* box;
        QGridLayout* grid;
        QLabel* counterCaption;
    };
    void buildUi(bool developerMode);
    LogGroup buildZelkGroup(bool developerMode);
    LogGroup buildDataGroup();
    QGroupBox* buildCycleGroup(QWidget* parent);
    void alignGroups(const LogGroup& zelk, const LogGroup& data);
    void connectControls();
    bool startDataLog(const std::string& path, bool cycling = false);
    // Reads the cycling boxes; false with the refusal shown when one is refused.
    bool readCyclePlan(HoldoverCyclePlan& plan);
    void openInstruments(const DataLogColumns& columns, const CounterConfig& config, const CounterOptions& options);
    void closeInstruments();
    void stopDataLog();
    void stopReader();
    // After each step of a replay: its table gets the rows, the counts wait for the frame.
    void replayStepped();
    // The counts and the position now (once a frame, at a jump, at the end).
    void showReplayProgress();
    void replayFinished();
    // Says when a speed by machine time meets a log without them.
    void showPaceNote();
    void refreshDataControls();
    void showZelkError(const QString& text);
    void showDataError(const QString& text);
    // A message that is no error (writing resumed): the label's own colour.
    static void ShowNote(QLabel* label, const QString& text);
    bool startCycling();
    void stopCycling();
    void sendCycleCommand(CycleAction action);
    void refreshCycleState();
    DataLogColumns chosenColumns() const;

    ZelkLink& m_link;
    Prompter& m_prompter;
    PacketLogWriter m_packetLog;
    PacketLogWriter m_stampedLog;
    ReplaySession m_replay;
    DataLogWriter m_dataLog;
    bool m_frequencyReference = false;
    bool m_dataLogStartedByReader = false;
    HoldoverCycler m_cycler;
    const Clock* m_cycleClock;
    QTimer* m_cycleTimer = nullptr;
    QTimer* m_progressTimer = nullptr;

    TPanel* Panel_ZelkLogFile = nullptr;
    TPanel* Panel_ZelkLogging = nullptr;
    TPanel* Panel_TotalBytes = nullptr;
    QPushButton* Button_StartStopLog = nullptr;
    QPushButton* Button_StartStopReader = nullptr;
    QComboBox* ComboBox_ReplaySpeed = nullptr;
    QPushButton* Button_PauseReader = nullptr;
    QSlider* Slider_ReplayPosition = nullptr;
    QLabel* Label_ZelkLogError = nullptr;
    QCheckBox* CheckBox_StampedLog = nullptr;

    TPanel* Panel_DataLogFile = nullptr;
    TPanel* Panel_DataLogging = nullptr;
    TPanel* Panel_DataRecords = nullptr;
    QPushButton* Button_StartStopData = nullptr;
    QPushButton* Button_ViewData = nullptr;
    QLabel* Label_DataLogError = nullptr;
    QCheckBox* CheckBox_LogOnCntr = nullptr;
    QGroupBox* GroupBox_HoldoverCycling = nullptr;
    QCheckBox* CheckBox_HoldoverCycling = nullptr;
    QLineEdit* Edit_CyclePeriod = nullptr;
    QLineEdit* Edit_CycleHoldover = nullptr;
    QLineEdit* Edit_CycleCount = nullptr;
    TPanel* Panel_CycleState = nullptr;
    std::array<QCheckBox*, kDataColumnCount> m_columnBoxes{};
    InstrumentLogGroup* m_instrumentGroup = nullptr;
    Instruments* m_instruments = nullptr;
};
