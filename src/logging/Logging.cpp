#include "logging/Logging.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QComboBox>
#include <QSlider>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "ui/Widgets.h"
#include "platform/Clock.h"
#include "platform/FilePaths.h"
#include "instruments/Instruments.h"
#include "logging/LogInstruments.h"
#include "platform/Desktop.h"
#include "logging/ReceiverEvents.h"
#include "platform/Text.h"
#include "zelk/commands/DiscCommands.h"
#include "zelk/RouteTable.h"
#include "zelk/ZelkLink.h"

namespace {

// Holdover cycling checks its commands once a second.
constexpr int kCycleTickMs = 1000;
// A replay's counts and position are shown at most this often.
constexpr int kProgressFrameMs = 16;
constexpr int64_t kMsPerMinute = 60 * 1000;

// Why the reader does not start; it goes when the data log stops.
const QString kStopDataLogFirst = "Stop the data log first: a replay writes a data log of its own.";

// The data log that a replay writes when no file was chosen for it: beside
// the packet log, with the table's extension.
std::string ReplayDataLogPath(const std::string& logPath)
{
    std::filesystem::path p = LogPath(logPath);
    p.replace_extension(".csv");
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}
// The time-stamped log written beside a packet log: its name with .zlt.
std::string StampedLogPath(const std::string& logPath)
{
    std::filesystem::path p = LogPath(logPath);
    p.replace_extension(std::string(".") + kStampedLogExtension);
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}
// The first of "name-2.ext", "name-3.ext"... beside `path` that no file has.
std::string FreeSiblingPath(const std::string& path)
{
    const std::filesystem::path p = LogPath(path);
    std::error_code ec;
    for (int n = 2;; ++n) {
        std::filesystem::path q = p.parent_path() / p.stem();
        q += "-" + std::to_string(n);
        q += p.extension();
        if (!std::filesystem::exists(q, ec) || n > 100000) {
            const std::u8string u = q.u8string();
            return std::string(u.begin(), u.end());
        }
    }
}
} // namespace

TForm_Logging::TForm_Logging(ZelkLink& link, Prompter& prompter, bool developerMode, QWidget* parent)
    : QWidget(parent, Qt::Window), m_link(link), m_prompter(prompter), m_replay(link), m_cycleClock(&ProgramClock())
{
    setObjectName("Form_Logging");
    setWindowTitle("Data Logging");
    buildUi(developerMode);

    m_packetLog.onError = [this](const std::string& why) {
        showZelkError(QString("Cannot write the ZELK log file (%1): received data is not being logged.")
                          .arg(Q(why)));
    };
    m_stampedLog.onError = [this](const std::string& why) {
        showZelkError(QString("Cannot write the time-stamped log file (%1): received data is not being logged there.")
                          .arg(Q(why)));
    };
    m_stampedLog.onRecovered = [this](uint64_t lost) {
        ShowNote(Label_ZelkLogError,
                 Q(Fmt("Writing the time-stamped log resumed; %llu bytes received meanwhile were not logged.",
                       static_cast<unsigned long long>(lost))));
    };
    m_dataLog.onError = [this](const std::string& why) {
        showDataError(QString("Cannot write the data log file (%1): records are being lost.").arg(Q(why)));
    };
    // The replay's table is closed by its worker after the replay ended: the count is final then.
    m_dataLog.onClosed = [this] {
        Panel_DataRecords->setText(Q(Fmt("%llu", static_cast<unsigned long long>(m_dataLog.rows()))));
    };
    m_subs.push_back(m_link.observers.packetLog.connect([this](PortChannel& ch, const uint8_t* bytes, uint32_t n) {
        // When the block's first byte arrived, as the transport saw it.
        AppendRawBlock(bytes, n, m_stampedLog.running() && ch.transport ? ch.transport->arrivalUnixNs(n) : 0);
    }));
    m_subs.push_back(m_link.events.dataLogRecord.connect([this] { WriteDataLogRecord(); }));
    m_subs.push_back(m_replay.stepped.connect([this] { replayStepped(); }));
    m_subs.push_back(m_replay.finished.connect([this] { replayFinished(); }));
    // The PPS diagnostics reports of the diagnostic family's rows.
    const RouteTable& table = m_link.routes().table();
    for (int i = 0; i < table.size(); ++i)
        if (table[i].record == RecordTagOf<DiagReport>())
            m_subs.push_back(m_link.routes().subscribe<DiagReport>(table[i].key, [this](const DiagReport& r) {
                if (r.route && r.route->kind == DiagReportKind::PpsDiagnostics && r.decoded == DecodeStatus::Ok)
                    m_ppsDiag = r.pps;
            }));
    // The counter box sets its option and follows it.
    m_link.setOption(&DispatchOptions::logOnCntr, CheckBox_LogOnCntr->isChecked());
    m_subs.push_back(m_link.optionModel().changed.connect([this](MonitorOption o) {
        if (o == &DispatchOptions::logOnCntr)
            CheckBox_LogOnCntr->setChecked(m_link.options().logOnCntr);
    }));
    // Writing that works again ends the error; what was lost stays said.
    m_packetLog.onRecovered = [this](uint64_t lost) {
        ShowNote(Label_ZelkLogError,
                 Q(Fmt("Writing the ZELK log resumed; %llu bytes received meanwhile were not logged.",
                       static_cast<unsigned long long>(lost))));
    };
    m_dataLog.onRecovered = [this](uint64_t lost) {
        ShowNote(Label_DataLogError, Q(Fmt("Writing the data log resumed; %llu records were lost.",
                                           static_cast<unsigned long long>(lost))));
    };
    m_progressTimer = new QTimer(this);
    m_progressTimer->setSingleShot(true);
    m_progressTimer->setInterval(kProgressFrameMs);
    connect(m_progressTimer, &QTimer::timeout, this, [this] { showReplayProgress(); });
    m_cycleTimer = new QTimer(this);
    m_cycleTimer->setObjectName("Timer_Cycle");
    m_cycleTimer->setInterval(kCycleTickMs);
    connect(m_cycleTimer, &QTimer::timeout, this, [this] { Timer_CycleTimer(); });
}

TForm_Logging::~TForm_Logging()
{
    // At exit a replay just ends: its table is closed, but no port is
    // reopened and no timer restarted for a program that is going away.
    // Holdover cycling leaves holdover even then.
    m_replay.close();
    stopCycling();
    m_dataLog.stop();
}

FileDialogRequest TForm_Logging::ZelkLogDialog(bool save)
{
    FileDialogRequest r;
    r.title = "Open ZELK Log File";
    r.fileName = "zelkLog";
    r.defaultExtension = "zlk";
    // The reader opens either kind; a log is written as .zlk (and, when
    // chosen, a .zlt beside it).
    r.filter = save ? "ZELK Log Files (*.zlk);;All Files (*.*)"
                    : "ZELK Log Files (*.zlk *.zlt);;Time-Stamped ZELK Logs (*.zlt);;All Files (*.*)";
    r.directory = ".";
    r.save = save;
    return r;
}

FileDialogRequest TForm_Logging::DataLogDialog()
{
    FileDialogRequest r;
    r.title = "Open Data Log File";
    r.fileName = "dataLog";
    r.defaultExtension = "csv";
    r.filter = "Data Log Files (*.csv);;All Files (*.*)";
    r.directory = ".";
    r.save = true;
    return r;
}

void TForm_Logging::showEvent(QShowEvent* e)
{
    refreshDataControls();
    QWidget::showEvent(e);
}

void TForm_Logging::setUnitKindCaptions(bool frequencyReference)
{
    m_frequencyReference = frequencyReference;
    for (DataColumn c : {DataColumn::Bias, DataColumn::BiasRate})
        m_columnBoxes[size_t(c)]->setText(Q(DataColumnCaption(c, frequencyReference)));
}

void TForm_Logging::UpdateLogIndicators()
{
    emit logIndicatorsChanged(m_packetLog.running(), m_dataLog.running());
}

void TForm_Logging::AppendRawBlock(const uint8_t* bytes, uint32_t count, int64_t unixNs)
{
    m_packetLog.AppendRawBlock(bytes, count);
    m_stampedLog.AppendRawBlock(bytes, count, unixNs);
}

void TForm_Logging::showZelkError(const QString& text)
{
    Label_ZelkLogError->setStyleSheet(kLogErrorStyle);
    Label_ZelkLogError->setText(text);
    Label_ZelkLogError->show();
}

void TForm_Logging::showDataError(const QString& text)
{
    Label_DataLogError->setStyleSheet(kLogErrorStyle);
    Label_DataLogError->setText(text);
    Label_DataLogError->show();
}

void TForm_Logging::ShowNote(QLabel* label, const QString& text)
{
    label->setStyleSheet(QString());
    label->setText(text);
    label->show();
}

// ---------------------------------------------------------------- packet log

void TForm_Logging::Button_StartStopLogClick()
{
    // The next action ends what an earlier one said.
    Label_ZelkLogError->hide();
    if (m_packetLog.running()) {
        m_packetLog.stop();
        m_stampedLog.stop();
        CheckBox_StampedLog->setEnabled(true);
        Button_StartStopLog->setText("Start ZELK Log");
        Panel_ZelkLogging->setText("Logging Off");
        Panel_ZelkLogging->setColor(QColor());
    } else {
        const std::string path = m_prompter.chooseFile(ZelkLogDialog(true));
        if (path.empty())
            return;
        Panel_ZelkLogFile->setText(Q(path));
        std::string why;
        const std::string stampedPath = StampedLogPath(path);
        if (CheckBox_StampedLog->isChecked() && LogPath(path).lexically_normal() == LogPath(stampedPath).lexically_normal()) {
            showZelkError(QString("The time-stamped log would replace the ZELK log %1 itself: name it .zlk.").arg(Q(path)));
        } else if (!m_packetLog.start(path, &why)) {
            showZelkError(QString("Cannot create the ZELK log file (%1).").arg(Q(why)));
        } else if (CheckBox_StampedLog->isChecked() && !m_stampedLog.start(stampedPath, &why, LogKind::Stamped)) {
            m_packetLog.stop();
            showZelkError(QString("Cannot create the time-stamped log file %1 (%2).").arg(Q(stampedPath), Q(why)));
        } else {
            CheckBox_StampedLog->setEnabled(false);
            Label_ZelkLogError->hide();
            Button_StartStopLog->setText("Stop ZELK Log");
            Panel_ZelkLogging->setText("Logging ZELK");
            Panel_ZelkLogging->setColor(Colors::Lime);
        }
    }
    UpdateLogIndicators();
}

// ---------------------------------------------------------------- reader

void TForm_Logging::Button_StartStopReaderClick()
{
    if (m_replay.running()) {
        stopReader();
        return;
    }
    if (m_dataLog.running()) {
        showZelkError(kStopDataLogFirst);
        return;
    }
    const std::string path = m_prompter.chooseFile(ZelkLogDialog(false));
    if (path.empty())
        return;
    Panel_ZelkLogFile->setText(Q(path));

    // The replay writes its table to a new file beside the log (never to
    // the live data log). When that name is taken the user picks: a new
    // numbered file beside it, or any file of the save dialog (replacing
    // one is that explicit choice there).
    std::string dataPath = ReplayDataLogPath(path);
    std::error_code ec;
    if (std::filesystem::exists(LogPath(dataPath), ec) &&
        !std::filesystem::equivalent(LogPath(path), LogPath(dataPath), ec)) {
        const std::string fresh = FreeSiblingPath(dataPath);
        if (!m_prompter.confirm("Data Log", "The data log " + dataPath + " already exists. Write the table of "
                                            "the replay to the new file " + fresh + "? (No: choose the file.)")) {
            dataPath = m_prompter.chooseFile(DataLogDialog());
            if (dataPath.empty())
                return;
        } else {
            dataPath = fresh;
        }
    }
    if (std::filesystem::equivalent(LogPath(path), LogPath(dataPath), ec)) {
        showZelkError(QString("The data log of the replay would replace the ZELK log %1 itself.").arg(Q(path)));
        return;
    }

    std::string why;
    if (!m_replay.open(path, &why)) {
        showZelkError(QString("Cannot open the ZELK log file (%1).").arg(Q(why)));
        return;
    }
    Label_ZelkLogError->hide();
    Panel_TotalBytes->setText("0");
    // The session takes the port and the main tick over; a file gone since
    // the check gives them back at once.
    if (!m_replay.start(&why)) {
        showZelkError(QString("Cannot open the ZELK log file (%1).").arg(Q(why)));
        return;
    }
    Button_StartStopReader->setText("Stop Reader");
    Button_PauseReader->setEnabled(true);
    Button_PauseReader->setText("Pause");
    Slider_ReplayPosition->setEnabled(true);
    Slider_ReplayPosition->setValue(0);
    // The replay's table is written by a worker thread (weeks of rows, a
    // file that may be replaced): its rows reach it once per step, and its
    // truncation and final close do not hold up the window.
    m_dataLog.setBackground(true);
    m_dataLogStartedByReader = startDataLog(dataPath);
    m_dataLog.setBackground(false);
    m_dataLog.setFlushEachRow(false);
    showPaceNote();
    UpdateLogIndicators();
}

void TForm_Logging::replayStepped()
{
    m_dataLog.flush();
    // Thousands of steps a second: the counts are shown once a frame.
    if (!m_progressTimer->isActive())
        m_progressTimer->start();
}

void TForm_Logging::showReplayProgress()
{
    m_progressTimer->stop();
    m_dataLog.flush();
    Panel_TotalBytes->setText(Q(Fmt("%llu", static_cast<unsigned long long>(m_replay.totalBytes()))));
    Panel_DataRecords->setText(Q(Fmt("%llu", static_cast<unsigned long long>(m_dataLog.rows()))));
    // The slider follows the replay unless the user holds it.
    const uint64_t size = m_replay.fileSize();
    if (size > 0 && !Slider_ReplayPosition->isSliderDown())
        Slider_ReplayPosition->setValue(int(std::min<uint64_t>(m_replay.totalBytes(), size) * kReplaySliderSteps / size));
}

void TForm_Logging::ComboBox_ReplaySpeedChange(int index)
{
    if (index < 0 || index >= ComboBox_ReplaySpeed->count())
        return;
    if (index != ComboBox_ReplaySpeed->currentIndex())
        ComboBox_ReplaySpeed->setCurrentIndex(index);
    m_replay.setSpeed(ReplaySpeed(index));
    showPaceNote();
}

void TForm_Logging::showPaceNote()
{
    // A plain log has no machine times to follow.
    if (m_replay.running() && FollowsMachineTime(m_replay.speed()) && !m_replay.stamped())
        ShowNote(Label_ZelkLogError, "This log has no machine times (only a .zlt log has): it is paced by the "
                                     "receiver's seconds instead.");
    else if (Label_ZelkLogError->styleSheet().isEmpty())
        Label_ZelkLogError->hide();
}

void TForm_Logging::Button_PauseReaderClick()
{
    if (!m_replay.running())
        return;
    m_replay.setPaused(!m_replay.paused());
    Button_PauseReader->setText(m_replay.paused() ? "Resume" : "Pause");
}

void TForm_Logging::Slider_ReplayPositionChange(int value)
{
    const uint64_t size = m_replay.fileSize();
    if (!m_replay.running() || size == 0)
        return;
    value = std::clamp(value, 0, kReplaySliderSteps);
    if (value != Slider_ReplayPosition->value())
        Slider_ReplayPosition->setValue(value);
    m_replay.seek(size * uint64_t(value) / kReplaySliderSteps);
    showReplayProgress();
}

void TForm_Logging::replayFinished()
{
    showReplayProgress();
    if (!m_replay.error().empty())
        showZelkError(QString("Reading the ZELK log stopped early (%1).").arg(Q(m_replay.error())));
    stopReader();
}

void TForm_Logging::stopReader()
{
    // The replay had the mainPort() on loan; the session gives it back and
    // the port that was open before is reconnected (with none there is no
    // port at all).
    m_replay.stop();
    if (m_dataLogStartedByReader)
        stopDataLog();
    m_dataLogStartedByReader = false;
    Button_StartStopReader->setText("Start Reader");
    Button_PauseReader->setEnabled(false);
    Button_PauseReader->setText("Pause");
    m_replay.setPaused(false);
    Slider_ReplayPosition->setEnabled(false);
    // The panel named the replayed file; a packet log that runs on names its own again.
    if (m_packetLog.running())
        Panel_ZelkLogFile->setText(Q(m_packetLog.path()));
    UpdateLogIndicators();
}

// ---------------------------------------------------------------- data log

void TForm_Logging::attachInstruments(Instruments* instruments)
{
    m_instruments = instruments;
    m_instrumentGroup->attach(instruments);
    if (instruments && !counterReading)
        counterReading = [instruments] { return instruments->counterCell(); };
    refreshDataControls();
}

DataLogColumns TForm_Logging::chosenColumns() const
{
    DataLogColumns c;
    for (int i = 0; i < kDataColumnCount; ++i)
        c.set(DataColumn(i), m_columnBoxes[size_t(i)] && m_columnBoxes[size_t(i)]->isChecked());
    if (!counterReading)
        c.set(DataColumn::Counter, false);
    if (!m_instruments)
        c.set(DataColumn::Voltmeter, false);
    c.set(DataColumn::PpsDiag, m_link.options().logPpsDiag);
    c.frequencyReference = m_frequencyReference;
    return c;
}

void TForm_Logging::openInstruments(const DataLogColumns& columns, const CounterConfig& config,
                                    const CounterOptions& options)
{
    if (!m_instruments)
        return;
    m_instrumentGroup->showStatus(QString(), false);
    if (columns.has(DataColumn::Counter))
        m_instruments->OpenCounter(config, options);
    if (columns.has(DataColumn::Voltmeter))
        m_instruments->OpenVoltmeterForLog();
}

void TForm_Logging::closeInstruments()
{
    if (!m_instruments)
        return;
    if (m_instruments->counterInUse())
        m_instruments->CloseCounter();
    if (m_instruments->voltmeterInUse())
        m_instruments->CloseVoltmeterForLog();
}

bool TForm_Logging::startDataLog(const std::string& path, bool cycling)
{
    Panel_DataLogFile->setText(Q(path));
    DataLogColumns columns = chosenColumns();
    columns.holdoverCycle = cycling;
    // The counter's settings are checked before the file is touched.
    CounterConfig config;
    CounterOptions options;
    std::string bad;
    if (m_instruments && columns.has(DataColumn::Counter) && !m_instrumentGroup->read(config, options, bad)) {
        showDataError(Q("Data log not started: " + bad + "."));
        refreshDataControls();
        return false;
    }
    std::string why;
    if (!m_dataLog.start(path, columns, &why)) {
        showDataError(QString("Cannot create the data log file (%1).").arg(Q(why)));
        refreshDataControls();
        return false;
    }
    Label_DataLogError->hide();
    openInstruments(columns, config, options);
    Panel_DataRecords->setText("0");
    refreshDataControls();
    return true;
}

void TForm_Logging::stopDataLog()
{
    stopCycling();
    if (m_dataLog.running())
        closeInstruments();
    m_dataLog.stop();
    // What kept the reader from starting holds no longer.
    if (Label_ZelkLogError->text() == kStopDataLogFirst)
        Label_ZelkLogError->hide();
    Panel_DataRecords->setText(Q(Fmt("%llu", static_cast<unsigned long long>(m_dataLog.rows()))));
    refreshDataControls();
}

void TForm_Logging::refreshDataControls()
{
    const bool on = m_dataLog.running();
    Button_StartStopData->setText(on ? "Stop Data Log" : "Start Data Log");
    Panel_DataLogging->setText(on ? "Logging Data" : "Logging Off");
    Panel_DataLogging->setColor(on ? Colors::Lime : QColor());
    Button_ViewData->setEnabled(!Panel_DataLogFile->text().isEmpty());
    for (QCheckBox* box : m_columnBoxes)
        if (box)
            box->setEnabled(!on);
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBox_HoldoverCycling, Edit_CyclePeriod, Edit_CycleHoldover,
                                                      Edit_CycleCount})
        w->setEnabled(!on);
    refreshCycleState();
    if (!counterReading)
        m_columnBoxes[size_t(DataColumn::Counter)]->setEnabled(false);
    if (!m_instruments)
        m_columnBoxes[size_t(DataColumn::Voltmeter)]->setEnabled(false);
    m_instrumentGroup->setLocked(on);
}

void TForm_Logging::Button_StartStopDataClick()
{
    if (m_dataLog.running()) {
        Label_DataLogError->hide();
        stopDataLog();
        // Stopped by hand: a data log started later is the user's, and the
        // end of a replay leaves it running.
        m_dataLogStartedByReader = false;
    } else {
        // The cycling plan is checked before a file is asked for.
        HoldoverCyclePlan plan;
        const bool cycling = CheckBox_HoldoverCycling->isChecked();
        if (cycling && !readCyclePlan(plan))
            return;
        const std::string path = m_prompter.chooseFile(DataLogDialog());
        if (path.empty())
            return;
        if (startDataLog(path, cycling) && cycling) {
            m_cycler.start(plan, m_cycleClock->nowMs());
            m_cycleTimer->start();
            refreshCycleState();
        }
    }
    UpdateLogIndicators();
}

// ---------------------------------------------------------------- holdover cycling

bool TForm_Logging::readCyclePlan(HoldoverCyclePlan& plan)
{
    int64_t period = 0, holdover = 0, cycles = 0;
    std::string why;
    if (!ReadNumber(Edit_CyclePeriod->text().toStdString(), WholeField("Period (min)", 2, 100000), period, why) ||
        !ReadNumber(Edit_CycleHoldover->text().toStdString(), WholeField("Holdover (min)", 1, 99999), holdover, why) ||
        !ReadNumber(Edit_CycleCount->text().toStdString(), WholeField("Cycles", 0, 1000000), cycles, why)) {
        showDataError(Q("Not started: " + why));
        return false;
    }
    if (holdover >= period) {
        showDataError("Not started: Holdover (min) must be shorter than Period (min)");
        return false;
    }
    plan.periodMs = period * kMsPerMinute;
    plan.holdoverMs = holdover * kMsPerMinute;
    plan.cycles = uint32_t(cycles);
    return true;
}

void TForm_Logging::sendCycleCommand(CycleAction action)
{
    if (action == CycleAction::None)
        return;
    const bool enter = action == CycleAction::EnterHoldover;
    if (!m_link.mainPort().open || !m_link.mainPort().transport) {
        showDataError(Q(Fmt("Holdover cycle %u: %s holdover not sent: no port is open", unsigned(m_cycler.cycle()),
                            enter ? "enter" : "leave")));
        return;
    }
    SendDiscCommand(m_link, enter ? DiscCommand::EnterHoldover : DiscCommand::LeaveHoldover);
}

void TForm_Logging::Timer_CycleTimer()
{
    sendCycleCommand(m_cycler.step(m_cycleClock->nowMs()));
    refreshCycleState();
}

void TForm_Logging::stopCycling()
{
    m_cycleTimer->stop();
    sendCycleCommand(m_cycler.stop());
    refreshCycleState();
}

void TForm_Logging::refreshCycleState()
{
    if (!Panel_CycleState)
        return;
    if (!m_cycler.running()) {
        Panel_CycleState->setText("Off");
        Panel_CycleState->setColor(QColor());
        return;
    }
    const HoldoverCyclePlan& plan = m_cycler.plan();
    std::string text = Fmt("Cycle %u", unsigned(m_cycler.cycle()));
    if (plan.cycles > 0)
        text += Fmt(" of %u", unsigned(plan.cycles));
    const int64_t left = std::max<int64_t>(0, m_cycler.nextChangeMs() - m_cycleClock->nowMs());
    const uint32_t leftSeconds = uint32_t((left + 999) / 1000);
    switch (m_cycler.phase()) {
    case CyclePhase::Locked: text += ": locked, holdover in " + DurationText(leftSeconds); break;
    case CyclePhase::Holdover: text += ": holdover, leaves it in " + DurationText(leftSeconds); break;
    default: text = Fmt("Done: %u cycles; the log runs on", unsigned(m_cycler.cycle())); break;
    }
    Panel_CycleState->setText(Q(text));
    Panel_CycleState->setColor(m_cycler.phase() == CyclePhase::Holdover ? Colors::Yellow : Colors::Lime);
}

void TForm_Logging::Button_ViewDataClick()
{
    const std::string path = Panel_DataLogFile->text().toStdString();
    if (path.empty())
        return;
    if (!ShowFileInNotepad(path))
        showDataError(QString("No application could open %1.").arg(Q(path)));
}

void TForm_Logging::WriteDataLogRecord()
{
    if (!m_dataLog.running())
        return;
    std::optional<std::string> reading;
    if (m_dataLog.columns().has(DataColumn::Counter) && counterReading)
        reading = counterReading();
    // The row's phase is the one of now: a change due is made first.
    CycleCells cycle;
    if (m_cycler.running()) {
        sendCycleCommand(m_cycler.step(m_cycleClock->nowMs()));
        cycle = {m_cycler.cycle(), CyclePhaseName(m_cycler.phase())};
    }
    DataLogExtras extras;
    extras.cycle = m_cycler.running() ? &cycle : nullptr;
    std::optional<double> volts;
    if (m_instruments && m_dataLog.columns().has(DataColumn::Voltmeter))
        volts = m_instruments->voltmeterReading();
    extras.voltmeter = volts ? &*volts : nullptr;
    if (m_dataLog.columns().has(DataColumn::PpsDiag) && m_ppsDiag)
        extras.ppsDiag = &*m_ppsDiag;
    m_dataLog.record(m_link.state(), reading ? &*reading : nullptr, &extras);
    // During a replay the diagnostic timer shows the count once per block.
    if (!m_replay.running())
        Panel_DataRecords->setText(Q(Fmt("%llu", static_cast<unsigned long long>(m_dataLog.rows()))));
}
