// The logging window's controls: the ZELK log and reader group, the data
// log group with its columns, instruments and holdover cycling, and the
// columns the two groups share.
#include "logging/Logging.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "logging/LogInstruments.h"
#include "ui/Widgets.h"
#include "zelk/ZelkLink.h"

namespace {
// The panel takes part of its parent's width, never less than 360 pixels. Its text can be selected
// with the mouse so that a long file path can be copied.
TPanel* FilePanel(const QString& name, QWidget* parent)
{
    auto* p = new TPanel(name, parent);
    p->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    p->setMinimumWidth(360);
    p->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return p;
}

// The 110 pixels are only a starting value: setMinimumWidth replaces the earlier minimum, so a
// caller can lower it afterwards, and alignGroups sets it anew for the two logging state panels.
TPanel* StatePanel(const QString& name, QWidget* parent, const QString& text)
{
    auto* p = new TPanel(name, parent, text);
    p->setMinimumWidth(110);
    return p;
}

// The label is hidden explicitly, so showing the window does not bring it up; it has to be shown
// itself. While hidden it takes no room in the grid, and its row closes up.
QLabel* ErrorLabel(const QString& name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setStyleSheet(kLogErrorStyle);
    l->hide();
    return l;
}

} // namespace

// The order matters. The two builders fill the member pointers, alignGroups measures widgets of
// both groups, and connectControls needs every sender to exist. The refresh comes last, when all
// controls are in place.
void TForm_Logging::buildUi(bool developerMode)
{
    auto* top = new QVBoxLayout(this);
    const LogGroup zelk = buildZelkGroup(developerMode);
    top->addWidget(zelk.box);
    const LogGroup data = buildDataGroup();
    top->addWidget(data.box);
    // The stretch takes the spare height of a tall window, so both groups stay together at the
    // top.
    top->addStretch(1);
    alignGroups(zelk, data);
    connectControls();
    refreshDataControls();
}

// Row 1 uses the five columns that alignGroups lines up with the data group; the other rows span
// them. The reader's controls are created in either mode and only hidden without developerMode, so
// their pointers are valid for connectControls and later code.
TForm_Logging::LogGroup TForm_Logging::buildZelkGroup(bool developerMode)
{
    auto* zelk = new QGroupBox("ZELK Logging", this);
    zelk->setObjectName("GroupBox_ZelkLogging");
    auto* zg = new QGridLayout(zelk);
    zg->addWidget(new QLabel("Log Filename", zelk), 0, 0);
    Panel_ZelkLogFile = FilePanel("Panel_ZelkLogFile", zelk);
    zg->addWidget(Panel_ZelkLogFile, 0, 1, 1, 4);
    Button_StartStopLog = new QPushButton("Start ZELK Log", zelk);
    Button_StartStopLog->setObjectName("Button_StartStopLog");
    Button_StartStopLog->setToolTip("Record every byte received from the serial ports");
    zg->addWidget(Button_StartStopLog, 1, 0);
    Panel_ZelkLogging = StatePanel("Panel_ZelkLogging", zelk, "Logging Off");
    zg->addWidget(Panel_ZelkLogging, 1, 1);
    // Created here but placed in row 3 below: Qt's default tab order follows creation, so the
    // focus goes from the log button to this box and then to the reader.
    CheckBox_StampedLog = new QCheckBox("Time-stamped log (.zlt) beside it", zelk);
    CheckBox_StampedLog->setObjectName("CheckBox_StampedLog");
    CheckBox_StampedLog->setToolTip("Also write the received bytes with the machine time of each read to a "
                                    ".zlt file of the same name, for a replay at the recorded pace");
    Button_StartStopReader = new QPushButton("Start Reader", zelk);
    Button_StartStopReader->setObjectName("Button_StartStopReader");
    Button_StartStopReader->setToolTip("Replay a ZELK log through every window in place of the serial port");
    zg->addWidget(Button_StartStopReader, 1, 2);
    auto* bytesLabel = new QLabel("Bytes Read", zelk);
    bytesLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    zg->addWidget(bytesLabel, 1, 3);
    Panel_TotalBytes = StatePanel("Panel_TotalBytes", zelk, "0");
    Panel_TotalBytes->setMinimumWidth(90);
    zg->addWidget(Panel_TotalBytes, 1, 4);
    // The reader's pace, pause and position.
    auto* speedLabel = new QLabel("Speed", zelk);
    ComboBox_ReplaySpeed = new QComboBox(zelk);
    ComboBox_ReplaySpeed->setObjectName("ComboBox_ReplaySpeed");
    // The order of the entries is part of the interface: connectControls passes the chosen index
    // on to ComboBox_ReplaySpeedChange. "10x" is 2 and "10x machine time" is 6, so an entry
    // inserted in between would shift the later ones.
    for (const char* name : {"1 block/ms", "1x", "10x", "100x", "Fastest", "1x machine time", "10x machine time",
                             "100x machine time"})
        ComboBox_ReplaySpeed->addItem(name);
    ComboBox_ReplaySpeed->setToolTip("How fast the reader replays: one 64 KiB block a millisecond, 1, 10 or 100 "
                                     "times the receiver's own seconds, as fast as the machine goes, or 1, 10 or "
                                     "100 times the machine times of a time-stamped log (.zlt)");
    speedLabel->setBuddy(ComboBox_ReplaySpeed);
    Button_PauseReader = new QPushButton("Pause", zelk);
    Button_PauseReader->setObjectName("Button_PauseReader");
    Button_PauseReader->setToolTip("Hold the replay where it is; Resume goes on from there");
    Button_PauseReader->setEnabled(false);
    Slider_ReplayPosition = new QSlider(Qt::Horizontal, zelk);
    Slider_ReplayPosition->setObjectName("Slider_ReplayPosition");
    // The slider counts steps, not bytes. A QSlider holds an int, which an offset in a file of 2
    // GiB or more would overflow.
    Slider_ReplayPosition->setRange(0, kReplaySliderSteps);
    Slider_ReplayPosition->setToolTip("Where the replay is in the file; drag to go on from another place");
    Slider_ReplayPosition->setEnabled(false);
    // Created without a parent; addLayout below hands it to the grid. In one spanning cell, these
    // controls need not follow the shared column positions.
    auto* pace = new QHBoxLayout;
    pace->addWidget(speedLabel);
    pace->addWidget(ComboBox_ReplaySpeed);
    pace->addWidget(Button_PauseReader);
    pace->addWidget(Slider_ReplayPosition, 1);
    zg->addLayout(pace, 2, 0, 1, 5);
    zg->addWidget(CheckBox_StampedLog, 3, 0, 1, 5);
    Label_ZelkLogError = ErrorLabel("Label_ZelkLogError", zelk);
    zg->addWidget(Label_ZelkLogError, 4, 0, 1, 5);
    // Hidden and also disabled, because a disabled button ignores a click() made from code as
    // well.
    Button_StartStopReader->setVisible(developerMode);
    Button_StartStopReader->setEnabled(developerMode);
    bytesLabel->setVisible(developerMode);
    Panel_TotalBytes->setVisible(developerMode);
    // The list's type is spelled out because the four pointers have different types, from which
    // none could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{speedLabel, ComboBox_ReplaySpeed, Button_PauseReader,
                                                      Slider_ReplayPosition})
        w->setVisible(developerMode);
    // The caption label has no member of its own, so the returned group is how alignGroups gets at
    // it.
    return {zelk, zg, bytesLabel};
}

// Columns 0 to 4 of row 1 hold the same kinds of control as in buildZelkGroup, which alignGroups
// relies on. The lower parts are not added in the order of their rows: the instruments go to row
// 6, below the counter option in row 4 and the cycling in row 5.
TForm_Logging::LogGroup TForm_Logging::buildDataGroup()
{
    auto* data = new QGroupBox("Data Log", this);
    data->setObjectName("GroupBox_DataLog");
    auto* dg = new QGridLayout(data);
    dg->addWidget(new QLabel("Data Filename", data), 0, 0);
    Panel_DataLogFile = FilePanel("Panel_DataLogFile", data);
    dg->addWidget(Panel_DataLogFile, 0, 1, 1, 4);
    Button_StartStopData = new QPushButton("Start Data Log", data);
    Button_StartStopData->setObjectName("Button_StartStopData");
    Button_StartStopData->setToolTip("Write the chosen columns to a CSV file once per second");
    dg->addWidget(Button_StartStopData, 1, 0);
    Panel_DataLogging = StatePanel("Panel_DataLogging", data, "Logging Off");
    dg->addWidget(Panel_DataLogging, 1, 1);
    Button_ViewData = new QPushButton("View", data);
    Button_ViewData->setObjectName("Button_ViewData");
    Button_ViewData->setToolTip("Open the data log with the desktop's default application");
    dg->addWidget(Button_ViewData, 1, 2);
    auto* rowsLabel = new QLabel("Records", data);
    rowsLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    dg->addWidget(rowsLabel, 1, 3);
    Panel_DataRecords = StatePanel("Panel_DataRecords", data, "0");
    Panel_DataRecords->setMinimumWidth(90);
    dg->addWidget(Panel_DataRecords, 1, 4);
    // Its own row under the buttons, as the ZELK log's: nothing else is there.
    Label_DataLogError = ErrorLabel("Label_DataLogError", data);
    dg->addWidget(Label_DataLogError, 2, 0, 1, 5);

    auto* cols = new QGroupBox("Columns", data);
    cols->setObjectName("GroupBox_Columns");
    auto* cg = new QGridLayout(cols);
    const DataLogColumns defaults;
    // Counts the boxes placed, not the columns seen, so a skipped column leaves no gap. With three
    // boxes to a row, cell 4 lands in row 1, column 1.
    int cell = 0;
    for (int i = 0; i < kDataColumnCount; ++i) {
        // The cast needs the enumerators to run from 0 to kDataColumnCount - 1 without holes.
        const auto c = DataColumn(i);
        // The "PPS Diag" columns follow the diagnostics window's option.
        if (c == DataColumn::PpsDiag)
            continue;
        auto* box = new QCheckBox(Q(DataColumnCaption(c, false)), cols);
        box->setObjectName(DataColumnObjectName(c));
        box->setChecked(defaults.has(c));
        // Stored under the column's number rather than its cell. The skipped PpsDiag gets no box
        // here, so code that walks the array has to allow for that entry.
        m_columnBoxes[size_t(i)] = box;
        cg->addWidget(box, cell / 3, cell % 3);
        ++cell;
    }
    // These two lines use boxes the loop has made, so they must follow it, and neither column may
    // be skipped there.
    m_columnBoxes[size_t(DataColumn::Counter)]->setToolTip("The time-interval counter's reading (GPIB, opened with the log)");
    m_columnBoxes[size_t(DataColumn::Voltmeter)]->setToolTip("The voltmeter's reading (GPIB address 22, opened with the log)");
    auto* ppsNote = new QLabel("The \"PPS Diag\" columns: with \"PPS Diag\" checked in the Diagnostics window", cols);
    ppsNote->setObjectName("Label_PpsDiagColumns");
    // The row is past the last box for any count. After 7 boxes, the last is in row 2 and the note
    // in row 3; after 6, the last is in row 1 and the note still in row 3, with row 2 empty.
    cg->addWidget(ppsNote, cell / 3 + 1, 0, 1, 3);
    dg->addWidget(cols, 3, 0, 1, 5);
    m_instrumentGroup = new InstrumentLogGroup(data);
    dg->addWidget(m_instrumentGroup, 6, 0, 1, 5);

    CheckBox_LogOnCntr = new QCheckBox("Log Data When Counter Data Available", data);
    CheckBox_LogOnCntr->setObjectName("CheckBox_LogOnCntr");
    CheckBox_LogOnCntr->setToolTip("One record per counter reading instead of one per second");
    dg->addWidget(CheckBox_LogOnCntr, 4, 0, 1, 5);

    dg->addWidget(buildCycleGroup(data), 5, 0, 1, 5);
    return {data, dg, rowsLabel};
}

// Holdover cycling: every period, manual holdover for its last minutes.
QGroupBox* TForm_Logging::buildCycleGroup(QWidget* parent)
{
    GroupBox_HoldoverCycling = new QGroupBox("Holdover Cycling", parent);
    GroupBox_HoldoverCycling->setObjectName("GroupBox_HoldoverCycling");
    GroupBox_HoldoverCycling->setToolTip("While the data log runs, put the receiver into manual holdover for the last "
                                         "minutes of every period and take it out at the period's end (Packet "
                                         "8E-A3); stopping the log always leaves holdover");
    auto* hg = new QGridLayout(GroupBox_HoldoverCycling);
    CheckBox_HoldoverCycling = new QCheckBox("Holdover cycling", GroupBox_HoldoverCycling);
    CheckBox_HoldoverCycling->setObjectName("CheckBox_HoldoverCycling");
    // Copied from the group, so its tooltip must already be set.
    CheckBox_HoldoverCycling->setToolTip(GroupBox_HoldoverCycling->toolTip());
    // No validator is set, so the text may be empty or not a number when it is read.
    auto cycleEdit = [&](const char* name, const char* text, const char* tip) {
        auto* e = new QLineEdit(text, GroupBox_HoldoverCycling);
        e->setObjectName(name);
        e->setFixedWidth(70);
        e->setToolTip(tip);
        return e;
    };
    // By the tooltips, the defaults 60, 10 and 0 mean 50 minutes of normal running, then 10 of
    // holdover, repeated until the log stops.
    Edit_CyclePeriod = cycleEdit("Edit_CyclePeriod", "60", "Minutes from the start of one cycle to the next");
    Edit_CycleHoldover = cycleEdit("Edit_CycleHoldover", "10", "Minutes of manual holdover at the end of each cycle");
    Edit_CycleCount = cycleEdit("Edit_CycleCount", "0", "Cycles to run; 0 runs until the log stops");
    Panel_CycleState = StatePanel("Panel_CycleState", GroupBox_HoldoverCycling, "Off");
    Panel_CycleState->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    hg->addWidget(CheckBox_HoldoverCycling, 0, 0);
    hg->addWidget(new QLabel("Period (min)", GroupBox_HoldoverCycling), 0, 1, Qt::AlignRight);
    hg->addWidget(Edit_CyclePeriod, 0, 2);
    hg->addWidget(new QLabel("Holdover (min)", GroupBox_HoldoverCycling), 0, 3, Qt::AlignRight);
    hg->addWidget(Edit_CycleHoldover, 0, 4);
    hg->addWidget(new QLabel("Cycles", GroupBox_HoldoverCycling), 0, 5, Qt::AlignRight);
    hg->addWidget(Edit_CycleCount, 0, 6);
    hg->addWidget(Panel_CycleState, 1, 0, 1, 7);
    // The check box's column takes the spare width, which keeps each caption next to its edit.
    hg->setColumnStretch(0, 1);
    return GroupBox_HoldoverCycling;
}

// The two groups share their columns: button, state, second button,
// counter caption, counter. Each column is as wide in both groups (for
// either caption of a button), so the rows line up; the counters take
// what is left.
void TForm_Logging::alignGroups(const LogGroup& zelk, const LogGroup& data)
{
    // Gives all widgets of one column the same minimum width: the largest of their size hints and
    // of the listed captions. A size hint knows only the present text, so the captions are
    // measured too, with 24 pixels added for the frame and padding; otherwise a change from Start
    // to Stop could shift the column. Captions use the first widget's font, so the widget list
    // must not be empty. With hints of 110 and 115 and a caption of 96, both widgets get 120.
    const auto widest = [](std::initializer_list<QWidget*> ws, std::initializer_list<const char*> texts) {
        int w = 0;
        for (QWidget* x : ws)
            w = std::max(w, x->sizeHint().width());
        for (const char* t : texts)
            w = std::max(w, (*ws.begin())->fontMetrics().horizontalAdvance(QString(t)) + 24);
        // This replaces an earlier minimum, such as the one from StatePanel, even where the new
        // one is smaller.
        for (QWidget* x : ws)
            x->setMinimumWidth(w);
    };
    widest({Button_StartStopLog, Button_StartStopData},
           {"Start ZELK Log", "Stop ZELK Log", "Start Data Log", "Stop Data Log"});
    widest({Panel_ZelkLogging, Panel_DataLogging}, {"Logging ZELK", "Logging Data", "Logging Off"});
    widest({Button_StartStopReader, Button_ViewData}, {"Start Reader", "Stop Reader", "View"});
    // These captions do not change, so their size hints are enough.
    widest({zelk.counterCaption, data.counterCaption}, {});
    // Only column 4 stretches, so a wider window leaves columns 0 to 3 alone, and the equal
    // spacing keeps their edges level between the groups.
    for (QGridLayout* g : {zelk.grid, data.grid}) {
        g->setColumnStretch(4, 1);
        g->setHorizontalSpacing(8);
    }

}

// Each connection has the form as its context object, so Qt drops it when the form is destroyed
// and no lambda runs on a dead one.
void TForm_Logging::connectControls()
{
    connect(Button_StartStopLog, &QPushButton::clicked, this, [this] { Button_StartStopLogClick(); });
    connect(Button_StartStopReader, &QPushButton::clicked, this, [this] { Button_StartStopReaderClick(); });
    // The activated signal comes only from a choice by the user, so code can set the current entry
    // without calling the handler.
    connect(ComboBox_ReplaySpeed, &QComboBox::activated, this, [this](int i) { ComboBox_ReplaySpeedChange(i); });
    connect(Button_PauseReader, &QPushButton::clicked, this, [this] { Button_PauseReaderClick(); });
    // Acts once, when the handle is let go, not at each value passed on the way. Moving the slider
    // from code does not emit this signal, so showing the replay's progress cannot cause a seek.
    connect(Slider_ReplayPosition, &QSlider::sliderReleased, this,
            [this] { Slider_ReplayPositionChange(Slider_ReplayPosition->value()); });
    connect(Button_StartStopData, &QPushButton::clicked, this, [this] { Button_StartStopDataClick(); });
    connect(Button_ViewData, &QPushButton::clicked, this, [this] { Button_ViewDataClick(); });
    // Unlike clicked, toggled also fires when code changes the box, so the link's option follows
    // either way. The initial unticked state is no change and sends nothing.
    connect(CheckBox_LogOnCntr, &QCheckBox::toggled, this, [this](bool on) { m_link.setOption(&DispatchOptions::logOnCntr, on); });
}
