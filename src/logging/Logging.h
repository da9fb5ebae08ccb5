// The "Data Logging" window: the packet log and its reader ("ZELK Logging"
// group) and the column data log ("Data Log" group).
#pragma once
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "instruments/InstrumentDrivers.h"
#include "logging/DataLog.h"
#include "logging/LogReader.h"
#include "logging/PacketLog.h"
#include "platform/Prompter.h"

class InstrumentLogGroup;
class Instruments;
class DiagOptions;
struct PpsDiagRecord;
class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class TPanel;
class ZelkLink;
class Prompter;

// What the main window does for the logging window.
struct LoggingHost {
    std::function<void()> closeMainPort;          // CloseMainPort()
    std::function<void()> reopenMainPort;         // OpenMainPort(current port, settings)
    std::function<void(bool)> setMainTimerEnabled; // Timer_ZelkTimer on/off
    std::function<void(bool zelk, bool data)> setLogIndicators; // Shape_ZelkLog, Shape_DataLog
};

class TForm_Logging : public QWidget {
    Q_OBJECT
public:
    TForm_Logging(ZelkLink& link, Prompter& prompter, LoggingHost host, bool developerMode,
                  QWidget* parent = nullptr);
    ~TForm_Logging() override;

    // Captions of the bias check boxes for the receiver kind.
    void setUnitKindCaptions(bool frequencyReference);
    bool dataLogRunning() const { return m_dataLog.running(); }
    bool packetLogRunning() const { return m_packetLog.running(); }
    bool readerRunning() const { return m_reader.running(); }

    // The time-interval counter's reading or text, when a counter is open;
    // its column is offered while this is set.
    std::function<std::optional<std::string>()> counterReading;
    // The diagnostics options ("PPS Diag" adds its columns to a log started
    // while it is checked) and the latest PPS diagnostic record.
    const DiagOptions* diagOptions = nullptr;
    std::function<const PpsDiagRecord*()> ppsDiagRecord;
    // The laboratory instruments: a log with the counter or voltmeter
    // column opens that instrument when it starts and closes it when it
    // stops. Without them neither column is offered.
    void attachInstruments(Instruments* instruments);

    void UpdateLogIndicators();
    // The packet-log observer of every drained channel.
    void AppendRawBlock(const uint8_t* bytes, uint32_t count);
    // One data-log record (the dispatcher's and the counter's pacing event).
    void WriteDataLogRecord();

    // Handlers.
    void Button_StartStopLogClick();
    void Button_StartStopReaderClick();
    void Button_StartStopDataClick();
    void Button_ViewDataClick();
    void Timer_DiagTimer();

    // The file dialog request of the packet log and the reader.
    static FileDialogRequest ZelkLogDialog(bool save);
    static FileDialogRequest DataLogDialog();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildUi(bool developerMode);
    bool startDataLog(const std::string& path);
    void openInstruments(const DataLogColumns& columns, const CounterConfig& config, const CounterOptions& options);
    void closeInstruments();
    void stopDataLog();
    void stopReader();
    void refreshDataControls();
    void showZelkError(const QString& text);
    void showDataError(const QString& text);
    DataLogColumns chosenColumns() const;

    ZelkLink& m_link;
    Prompter& m_prompter;
    LoggingHost m_host;
    PacketLogWriter m_packetLog;
    LogReader m_reader;
    DataLogWriter m_dataLog;
    bool m_frequencyReference = false;
    bool m_dataLogStartedByReader = false;

    TPanel* Panel_ZelkLogFile = nullptr;
    TPanel* Panel_ZelkLogging = nullptr;
    TPanel* Panel_TotalBytes = nullptr;
    QPushButton* Button_StartStopLog = nullptr;
    QPushButton* Button_StartStopReader = nullptr;
    QLabel* Label_ZelkLogError = nullptr;
    QTimer* Timer_Diag = nullptr;

    TPanel* Panel_DataLogFile = nullptr;
    TPanel* Panel_DataLogging = nullptr;
    TPanel* Panel_DataRecords = nullptr;
    QPushButton* Button_StartStopData = nullptr;
    QPushButton* Button_ViewData = nullptr;
    QLabel* Label_DataLogError = nullptr;
    QCheckBox* CheckBox_LogOnCntr = nullptr;
    std::array<QCheckBox*, kDataColumnCount> m_columnBoxes{};   // none for "PPS Diag"
    InstrumentLogGroup* m_instrumentGroup = nullptr;
    Instruments* m_instruments = nullptr;
};
