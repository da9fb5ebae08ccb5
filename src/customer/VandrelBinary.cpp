// The "Binary Protocol" window's controls and menu; its handlers are in
// VandrelBinaryActions.cpp.
#include "customer/VandrelBinary.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/Widgets.h"
#include "customer/HwFwInfo.h"
#include "customer/RequestAiding.h"
#include "customer/ShowAiding.h"
#include "customer/VandrelSendRaw.h"
#include "customer/VandrelStatus.h"

namespace {
// Each label shows the value that is the good state of its bit.
const char* const kStatusLabels[8] = {
    "0: Time Set", "0: Pos Leap Second Pending", "0: Neg Leap Second Pending", "1: Position Fixed",
    "0: Holdover Mode", "1: Active Mode", "1: GPS Timing", "0: TOD Caused Interruption",
};
const char* const kErrorLabels[8] = {
    "0: MOD_ID Signal Low", "0: Hardware Failure", "0: GPS Lock", "0: Antenna Fault",
    "0: EFC Out of Range", "0: Holdover Time Exceeded", "0: Phase Error Exceeded", "0: This Indicator Not Used",
};

TPanel* Panel(const char* name, int width = 80)
{
    auto* p = new TPanel(name);
    p->setFixedWidth(width);
    return p;
}

// label, widget, unit in one grid row.
void Row(QGridLayout* g, int row, const char* label, QWidget* w, const char* unit = nullptr)
{
    g->addWidget(new QLabel(label), row, 0);
    g->addWidget(w, row, 1);
    if (unit)
        g->addWidget(new QLabel(unit), row, 2);
}
} // namespace

TForm_VandrelBinary::TForm_VandrelBinary(CustomerPort& port, SettingsStore& settings, Prompter& prompter,
                                         QWidget* parent)
    : SetupDialog("Form_VandrelBinary", "Binary Protocol", parent),
      m_port(port), m_settings(settings), m_prompter(prompter), m_protocol(port),
      m_uploads(m_protocol, *this)
{
    m_protocol.setEvents(this);
    m_uploads.directory = [this] { return ReferenceDirectory(); };
    schedule = [this](int ms, std::function<void()> step) { QTimer::singleShot(ms, this, std::move(step)); };

    // Two upload pacing timers that nothing starts: every upload sends all
    // its messages at once.
    m_almTimer = new QTimer(this);
    m_almTimer->setObjectName("Timer_AlmUploadTimer");
    m_almTimer->setInterval(200);
    m_ephTimer = new QTimer(this);
    m_ephTimer->setObjectName("Timer_EphUploadTimer");
    m_ephTimer->setInterval(200);

    auto* grid = new QGridLayout;
    grid->addWidget(buildTimeOfDay(), 0, 0);
    grid->addWidget(buildBits("GroupBox_Status", "Status", "Shape_StatusB", kStatusLabels, m_statusBits), 0, 1);
    grid->addWidget(buildBits("GroupBox_Errors", "Errors", "Shape_ErrorB", kErrorLabels, m_errorBits), 0, 2);

    grid->addWidget(buildPosition(), 1, 0);
    grid->addWidget(buildProtocols(), 1, 1);
    auto* right = new QVBoxLayout;
    {
        QGroupBox* ack = MakeGroup("GroupBox_LastAck", "Last Ack (Msg ID, VAR)");
        auto* g = new QGridLayout(ack);
        m_msgId = Panel("Panel_MsgId");
        m_var = Panel("Panel_Var", 120);
        Row(g, 0, "Msg ID:", m_msgId);
        Row(g, 1, "VAR:", m_var);
        right->addWidget(ack);
        QGroupBox* num = MakeGroup("GroupBox_NumTod", "TOD Msgs. Rcvd.");
        auto* h = new QHBoxLayout(num);
        m_numTod = Panel("Panel_NumTod");
        m_numTod->setText("0");
        QPushButton* reset = MakeButton("Button_ResetNumTod", "Reset");
        h->addWidget(m_numTod);
        h->addWidget(reset);
        right->addWidget(num);
        connect(reset, &QPushButton::clicked, this, &TForm_VandrelBinary::Button_ResetNumTodClick);
        right->addStretch(1);
    }
    grid->addLayout(right, 1, 2);

    grid->addWidget(buildAddresses(), 2, 0);
    grid->addWidget(buildUncertainties(), 2, 1);
    auto* modes = new QVBoxLayout;
    {
        QGroupBox* ref = MakeGroup("GroupBox_RefMode", "Reference Mode", "Message CFFE");
        auto* v = new QVBoxLayout(ref);
        m_icmMode = MakeRadio("RadioButton_ICM", "Indoor Clock Mode", true);
        m_refMode = MakeRadio("RadioButton_Ref", "Reference Mode");
        QPushButton* set = MakeButton("Button3", "Set");
        v->addWidget(m_icmMode);
        v->addWidget(m_refMode);
        v->addWidget(set, 0, Qt::AlignRight);
        connect(set, &QPushButton::clicked, this, &TForm_VandrelBinary::Button3Click);
        modes->addWidget(ref);
        QGroupBox* fw = MakeGroup("GroupBox_Firmware", "Prepare for Firmware Upgrade",
                                  "Switches the receiver to ZELK only, sends packet 1E 4D and ends the program");
        auto* fv = new QVBoxLayout(fw);
        m_prepare = MakeButton("Button1", "Prepare and Exit");
        fv->addWidget(m_prepare);
        connect(m_prepare, &QPushButton::clicked, this, &TForm_VandrelBinary::Button1Click);
        modes->addWidget(fw);
        modes->addStretch(1);
    }
    grid->addLayout(modes, 2, 2);

    QGroupBox* dir = MakeGroup("GroupBox_RefDir", "Reference File Directory");
    {
        auto* h = new QHBoxLayout(dir);
        m_refDir = new TPanel("Panel_RefFileDir");
        m_refDir->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QPushButton* choose = MakeButton("Button_Files", "Set Directory");
        h->addWidget(m_refDir, 1);
        h->addWidget(choose);
        connect(choose, &QPushButton::clicked, this, &TForm_VandrelBinary::Button_FilesClick);
    }
    m_disableAuto = MakeCheck("CheckBox_DisableAutoUploads", "Disable Automatic Uploads");
    SetHint(m_disableAuto, "The receiver's requests C60A-C60D do not start uploads");
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(dir, 1);
    dirRow->addWidget(m_disableAuto);

    m_memo = MakeMemo("Memo_SB_Status", this);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Long progress texts wrap at the memo's edge instead of scrolling sideways.
    m_memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette pal = m_memo->palette();
    pal.setColor(QPalette::Base, Colors::Gray);
    m_memo->setPalette(pal);
    m_memo->setFixedHeight(8 * m_memo->fontMetrics().lineSpacing() + 10);
    QPushButton* clear = MakeButton("Button_Clear", "Clear");
    connect(clear, &QPushButton::clicked, this, &TForm_VandrelBinary::Button_ClearClick);

    auto* top = new QVBoxLayout;
    top->setMenuBar(buildMenu());
    top->addLayout(grid);
    top->addLayout(dirRow);
    top->addWidget(m_memo);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(clear);
    bottom->addStretch(1);
    bottom->addWidget(MakeCloseButton(this));
    top->addLayout(bottom);
    finish(top);

    m_hwFw = new TForm_HwFwInfo(m_protocol, this);
    m_status = new TForm_VandrelStatus(m_protocol, m_prompter, this);
    m_showAiding = new TForm_ShowAiding(this);
    m_request = new TForm_RequestAiding(m_protocol, m_uploads, this);
    m_request->showValues = [this] { PresentWindow(m_showAiding); };
    m_sendRaw = new TForm_VandrelSendRaw(*this, m_prompter, this);
}

TForm_VandrelBinary::~TForm_VandrelBinary()
{
    m_protocol.setListening(false);
    m_protocol.setEvents(nullptr);
}

QWidget* TForm_VandrelBinary::buildTimeOfDay()
{
    QGroupBox* g = MakeGroup("GroupBox_Tod", "TOD", "Time-of-day messages (AACC)");
    auto* grid = new QGridLayout(g);
    m_wn = Panel("Panel_WN");
    m_tow = Panel("Panel_TOW");
    m_utc = Panel("Panel_Utc");
    m_statErr = Panel("Panel_StatErr", 100);
    Row(grid, 0, "Week Num:", m_wn);
    Row(grid, 1, "Time:", m_tow);
    Row(grid, 2, "UTC Offset:", m_utc);
    Row(grid, 3, "Status/Error", m_statErr);
    grid->setRowStretch(4, 1);
    return g;
}

QWidget* TForm_VandrelBinary::buildBits(const char* objectName, const char* caption, const char* shapePrefix,
                                        const char* const labels[8], TShape* shapes[8])
{
    QGroupBox* g = MakeGroup(objectName, caption);
    auto* grid = new QGridLayout(g);
    grid->setVerticalSpacing(2);
    for (int i = 0; i < 8; ++i) {
        shapes[i] = new TShape(QString("%1%2").arg(shapePrefix).arg(i));
        grid->addWidget(shapes[i], i, 0);
        grid->addWidget(new QLabel(labels[i]), i, 1);
    }
    return g;
}

QWidget* TForm_VandrelBinary::buildPosition()
{
    QGroupBox* g = MakeGroup("GroupBox_Position", "Position", "Messages C612, C613");
    auto* grid = new QGridLayout(g);
    m_lat = Panel("Panel_Lat", 100);
    m_lon = Panel("Panel_Lon", 100);
    m_alt = Panel("Panel_Alt", 100);
    Row(grid, 0, "Lat:", m_lat, "deg");
    Row(grid, 1, "Lon:", m_lon, "deg");
    Row(grid, 2, "Alt:", m_alt, "m");
    m_posInitial = MakeRadio("RadioButton_PosInitial", "Initial");
    m_posFixed = MakeRadio("RadioButton_PosFixed", "Fixed");
    m_posFlag = new QButtonGroup(this);
    m_posFlag->addButton(m_posInitial, 0);
    m_posFlag->addButton(m_posFixed, 1);
    QGroupBox* flag = RadioGroup("RadioGroup_PosFixedFlag", "Pos. Fixed Flag", {m_posInitial, m_posFixed});
    QPushButton* query = MakeButton("Button_QueryPosition", "Query");
    grid->addWidget(flag, 3, 0, 1, 2);
    grid->addWidget(query, 3, 2, Qt::AlignBottom);
    connect(query, &QPushButton::clicked, this, &TForm_VandrelBinary::Button_QueryPositionClick);
    return g;
}

QWidget* TForm_VandrelBinary::buildAddresses()
{
    QGroupBox* g = MakeGroup("GroupBox_SrcDest", "Source/Destination", "Addresses of every frame sent");
    auto* grid = new QGridLayout(g);
    m_source = MakeEdit("Edit_Source", "0", 70);
    m_destination = MakeEdit("Edit_Destination", "0", 70);
    Row(grid, 0, "Source:", m_source, "hex");
    Row(grid, 1, "Destination:", m_destination, "hex");
    QPushButton* set = MakeButton("Button_SetSrcDest", "Set");
    grid->addWidget(set, 2, 1);
    connect(set, &QPushButton::clicked, this, &TForm_VandrelBinary::Button_SetSrcDestClick);
    return g;
}

QWidget* TForm_VandrelBinary::buildProtocols()
{
    QGroupBox* g = MakeGroup("GroupBox_Protocols", "Protocols", "Packet BC, then message CFFF");
    auto* v = new QVBoxLayout(g);
    m_zelk = MakeCheck("CheckBox_Zelk", "ZELK", false);
    m_vandrel = MakeCheck("CheckBox_Vandrel", "Binary", true);
    m_todAll = MakeRadio("RadioButton_TodAll", "All", true);
    m_todOnly = MakeRadio("RadioButton_TodOnly", "TOD Only");
    m_todOutput = RadioGroup("RadioGroup_TodOutput", "TOD Output", {m_todAll, m_todOnly});
    m_setProtocol = MakeButton("Button_SetProtocol", "Set");
    v->addWidget(m_zelk);
    v->addWidget(m_vandrel);
    v->addWidget(m_todOutput);
    v->addWidget(m_setProtocol, 0, Qt::AlignRight);
    connect(m_vandrel, &QCheckBox::clicked, this, &TForm_VandrelBinary::CheckBox_VandrelClick);
    connect(m_setProtocol, &QPushButton::clicked, this, &TForm_VandrelBinary::Button_SetProtocolClick);
    return g;
}

QWidget* TForm_VandrelBinary::buildUncertainties()
{
    QGroupBox* g = MakeGroup("GroupBox_Uncertainties", "Time and Position Uncertainties",
                             "Sent with the time/position upload (C60E)");
    auto* grid = new QGridLayout(g);
    m_noUncertainties = MakeCheck("CheckBox_Uncertainties", "Do Not Use");
    grid->addWidget(m_noUncertainties, 0, 0, 1, 3);
    m_timeUncer = MakeEdit("Edit_TimeUncer", "0", 70);
    m_posUncer = MakeEdit("Edit_PosUncer", "2.6", 70);
    m_posUncerMax = MakeEdit("Edit_PosUncerMax", "6553.5", 70);
    m_posError = MakeEdit("Edit_PosError", "0", 70);
    Row(grid, 1, "Time:", m_timeUncer, "ms");
    Row(grid, 2, "Pos, Exp:", m_posUncer, "km");
    Row(grid, 3, "Pos, Max:", m_posUncerMax, "km");
    Row(grid, 4, "Pos Error:", m_posError, "km");
    return g;
}

QMenuBar* TForm_VandrelBinary::buildMenu()
{
    auto* bar = new QMenuBar(this);
    bar->setObjectName("Menu_VandrelBinary");
    bar->setNativeMenuBar(false);
    struct Item {
        const char* menu;
        const char* name;
        const char* caption;
        const char* hint;
        void (TForm_VandrelBinary::*handler)();
    };
    const Item items[] = {
        {"&Control", "Reset1", "&Reset", "Message C604", &TForm_VandrelBinary::Reset1Click},
        {"&Control", "FactoryReset1", "&Factory Reset", "Message C606", &TForm_VandrelBinary::FactoryReset1Click},
        {"&Control", "RemoteFusing1", "Re&mote Fusing",
         "Remote fusing (C614-C619): its messages are not defined in this version", nullptr},
        {"&Control", "SendRawData1", "Send Raw Data...", "Raw bytes or a message of your own",
         &TForm_VandrelBinary::SendRawData1Click},
        {"&Control", "Test1", "Test", "Automated receiver tests", &TForm_VandrelBinary::Test1Click},
        {"&Setup", "PPS1", "&PPS...", "Message C61A", &TForm_VandrelBinary::PPS1Click},
        {"&View", "HardwareInfo1", "&Hardware Info...", "Messages C600, C601",
         &TForm_VandrelBinary::HardwareInfo1Click},
        {"&View", "FirmwareInfo1", "&Firmware Info...", "Messages C602, C603",
         &TForm_VandrelBinary::FirmwareInfo1Click},
        {"&View", "StatusInfo1", "&Status Info...", "Messages C608, C609", &TForm_VandrelBinary::StatusInfo1Click},
        {"Initialize", "Time_Pos", "Time/Position", "Message C60E", &TForm_VandrelBinary::Time_PosClick},
        {"Initialize", "Utc_Ion", "Utc/Ion", "Message C60F", &TForm_VandrelBinary::Utc_IonClick},
        {"Initialize", "Almanac1", "Almanac", "Message C610", &TForm_VandrelBinary::Almanac1Click},
        {"Initialize", "Ephemeris1", "Ephemeris", "Message C611", &TForm_VandrelBinary::Ephemeris1Click},
        {"Initialize", "RequestAiding1", "Request Aiding", "Messages C61C-C61F",
         &TForm_VandrelBinary::RequestAiding1Click},
    };
    QMenu* menu = nullptr;
    QString current;
    for (const Item& it : items) {
        if (current != it.menu) {
            current = it.menu;
            menu = bar->addMenu(it.menu);
            menu->setObjectName(QString("Menu_") + QString(it.menu).remove('&'));
        }
        QAction* a = menu->addAction(it.caption);
        a->setObjectName(it.name);
        a->setStatusTip(it.hint);
        a->setToolTip(it.hint);
        if (it.handler)
            connect(a, &QAction::triggered, this, it.handler);
        else
            a->setEnabled(false);
        if (QString(it.name) == "Test1") {
            m_testAction = a;
            a->setEnabled(false);
        }
    }
    for (QMenu* m : bar->findChildren<QMenu*>())
        m->setToolTipsVisible(true);
    return bar;
}

void TForm_VandrelBinary::setTestWindow(std::function<void()> show)
{
    m_showTests = std::move(show);
    m_testAction->setEnabled(bool(m_showTests));
}
