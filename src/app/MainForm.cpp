#include "app/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "app/CommandLine.h"
#include "app/MainWindowHost.h"
#include "ui/Widgets.h"
#include "ui/WindowManners.h"
#include "display/StatusPanel.h"
#include "platform/Pty.h"
#include "logging/ReceiverEvents.h"
#include "platform/Text.h"
#include "zelk/ZelkLink.h"

namespace {
QLabel* SmallLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
    return l;
}

// Where the style draws the frame of a group box at its preferred size.
QRect GroupFrameRect(QGroupBox* box)
{
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.rect = QRect(QPoint(0, 0), box->sizeHint());
    opt.text = box->title();
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = box->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    opt.features = box->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
    const QStyle* style = box->style();
    QRect frame = style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, box);
    const QRect contents = style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxContents, box);
    // Styles that draw the frame below the title (Fusion) report the whole
    // box; their frame holds the contents with the same inset as at the sides.
    if (frame.top() <= opt.rect.top() && contents.top() > frame.top()) {
        const int inset = std::max(0, contents.left() - frame.left());
        frame.setTop(contents.top() - inset);
        frame.setBottom(std::min(frame.bottom(), contents.bottom() + inset));
    }
    return frame;
}

} // namespace

TForm_Main::TForm_Main(MainWindowHost& app, QWidget* parent)
    : QMainWindow(parent), m_app(app), m_link(app.link())
{
    setObjectName("Form_Main");
    setWindowTitle("Quorlan GPS Timing Monitor");
    buildMenus();
    buildWindow();

    // The program's one loop timer: it steps the link's scheduler (the tick
    // every 100 ms, a replay's block every 1 ms).
    m_timer = new QTimer(this);
    m_timer->setObjectName("Timer_ZelkTimer");
    m_timer->setInterval(int(m_link.tick().stepIntervalMs()));
    connect(m_timer, &QTimer::timeout, this, [this] { m_link.tick().step(); });
    m_timer->start();
    m_subs.push_back(m_link.tick().stepIntervalChanged.connect([this] { followTickInterval(); }));
    buildReconnection();
    // Ctrl+Q closes the program from the main window, as the window's close button does.
    auto* quit = new QAction("Exit", this);
    quit->setObjectName("Action_Exit");
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    addAction(quit);

    m_subs.push_back(m_link.events.indicatorsChanged.connect([this] { updateIndicators(); }));
    m_subs.push_back(m_link.events.clearStatus.connect([this](int group) { ClearStatusDisplay(group); }));
    m_subs.push_back(m_link.events.mainPortLost.connect([this](const std::string& why) { portLost(why); }));
    m_subs.push_back(m_link.events.inputOverrun.connect([this](uint64_t bytes) {
        m_app.events().inputOverrun(m_currentDevice, bytes);
        showHint(QString("Input overrun: %1 received bytes dropped in all (the device sends faster than the monitor reads)")
                     .arg(qulonglong(m_link.inputOverrunBytes())));
    }));
    m_app.transport().onOpenResult = [this](bool ok, const std::string& why) { mainPortOpened(ok, why); };
    // The condition can change with every report; a replay brings thousands
    // between two passes of the event loop, and the box shows the last.
    m_glanceTimer = new QTimer(this);
    m_glanceTimer->setSingleShot(true);
    m_glanceTimer->setInterval(0);
    connect(m_glanceTimer, &QTimer::timeout, this, [this] { refreshHintBox(); });
    m_eventsListener = m_app.events().addListener([this](const ReceiverEvent* e) {
        if (!e && !m_glanceTimer->isActive())
            m_glanceTimer->start();
    });
}

TForm_Main::~TForm_Main()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    m_app.transport().onOpenResult = nullptr;
    m_app.events().removeListener(m_eventsListener);
}

void TForm_Main::buildWindow()
{
    // Both bars live in one holder so that switching shows one and keeps the other.
    auto* bars = new QWidget(this);
    bars->setObjectName("MenuBars");
    auto* barsLayout = new QVBoxLayout(bars);
    barsLayout->setContentsMargins(0, 0, 0, 0);
    barsLayout->setSpacing(0);
    barsLayout->addWidget(m_barTiming);
    barsLayout->addWidget(m_barFreq);
    m_barFreq->hide();
    setMenuWidget(bars);

    auto* central = new QWidget(this);
    central->setObjectName("Panel_Main");
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);

    m_statusPanel = new StatusPanel(m_link, central);
    m_statusPanel->setObjectName("StatusPanel");
    v->addWidget(m_statusPanel, 1);
    m_discGroup = m_statusPanel->discStatusGroup();
    connect(m_statusPanel, &StatusPanel::unitKindReported, this, &TForm_Main::SetUnitKind);

    // Bottom row: activity, log status, hint box, port.
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(4);

    auto* txrx = new QFrame(central);
    txrx->setObjectName("Panel_TxRx");
    txrx->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    SetHint(txrx, "Serial Activity Monitor");
    auto* txrxLayout = new QHBoxLayout(txrx);
    txrxLayout->setContentsMargins(6, 2, 6, 2);
    txrxLayout->setSpacing(4);
    m_txLed = new TShape("Shape_TxLED", txrx);
    m_rxLed = new TShape("Shape_RxLED", txrx);
    SetHint(m_txLed, "Serial Activity Monitor: packet sent");
    SetHint(m_rxLed, "Serial Activity Monitor: packet received");
    txrxLayout->addWidget(SmallLabel("Tx", txrx));
    txrxLayout->addWidget(m_txLed);
    txrxLayout->addSpacing(6);
    txrxLayout->addWidget(SmallLabel("Rx", txrx));
    txrxLayout->addWidget(m_rxLed);

    auto* logs = new QGroupBox("Log Status", central);
    logs->setObjectName("GroupBox_LogStatus");
    SetHint(logs, "ZELK and data logging status; Click to open log window");
    auto* logsLayout = new QHBoxLayout(logs);
    logsLayout->setContentsMargins(6, 2, 6, 2);
    logsLayout->setSpacing(4);
    auto* zelkLabel = new QLabel("ZELK", logs);
    zelkLabel->setObjectName("Label_ZelkLog");
    auto* dataLabel = new QLabel("Data", logs);
    dataLabel->setObjectName("Label_DataLog");
    m_zelkLog = new TShape("Shape_ZelkLog", logs);
    m_dataLog = new TShape("Shape_DataLog", logs);
    for (QWidget* w : {static_cast<QWidget*>(zelkLabel), static_cast<QWidget*>(dataLabel),
                       static_cast<QWidget*>(m_zelkLog), static_cast<QWidget*>(m_dataLog)}) {
        SetHint(w, logs->toolTip());
        w->installEventFilter(this);
    }
    logs->installEventFilter(this);
    logsLayout->addWidget(zelkLabel);
    logsLayout->addWidget(m_zelkLog);
    logsLayout->addSpacing(6);
    logsLayout->addWidget(dataLabel);
    logsLayout->addWidget(m_dataLog);

    m_panelStuff = new TPanel("Panel_Stuff", central);
    m_panelStuff->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    m_panelStuff->setMinimumWidth(160);
    m_panelStuff->setToolTip("Hint Box");

    m_health = new QToolButton(central);
    m_health->setObjectName("Button_Health");
    m_health->setMinimumWidth(96);
    QFont bold = m_health->font();
    bold.setBold(true);
    m_health->setFont(bold);
    connect(m_health, &QToolButton::clicked, this, [this] { runMenuHandler("MenuItem_AlertsClick"); });
    showHealth(0, QString());

    m_panelSerial = new TPanel("Panel_Serial", central, "No Com Port");
    m_panelSerial->setMinimumWidth(150);
    SetHint(m_panelSerial, "Serial Port Configuration: Right click to set port");
    m_panelSerial->setContextMenuPolicy(Qt::CustomContextMenu);
    m_comPopup = new QMenu(this);
    m_comPopup->setObjectName("PopupMenu_ComPorts");
    connect(m_comPopup, &QMenu::aboutToShow, this, &TForm_Main::PopupMenu_ComPortsPopup);
    connect(m_panelSerial, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_comPopup->popup(m_panelSerial->mapToGlobal(pos)); });

    // The three panels line up with the frame of the "Log Status" group,
    // below its title: same top, same bottom, whatever the style draws.
    const QRect frame = GroupFrameRect(logs);
    const int groupHeight = logs->sizeHint().height();
    auto alignWithFrame = [&](QWidget* w, int stretch) {
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, frame.top(), 0, std::max(0, groupHeight - 1 - frame.bottom()));
        column->setSpacing(0);
        w->setFixedHeight(frame.height());
        column->addWidget(w);
        bottom->addLayout(column, stretch);
    };
    logs->setFixedHeight(groupHeight);
    alignWithFrame(txrx, 0);
    bottom->addWidget(logs);
    alignWithFrame(m_health, 0);
    alignWithFrame(m_panelStuff, 1);
    alignWithFrame(m_panelSerial, 0);
    v->addLayout(bottom);
    setCentralWidget(central);
}

// ------------------------------------------------------------------ start / close

void TForm_Main::FormCreate()
{
    // Hints of every window of the program go to the hint box, not only
    // those of this window (see eventFilter).
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    const CommandLine& cmd = m_app.commandLine();
    m_ini = ReadMainPortIni(m_app.iniReadPath());
    m_windowPositions = ReadWindowPositions(m_app.iniReadPath());
    m_iniRead = true;
    m_developer = cmd.developerMode;
    applyDeveloperMode();

    // The simulator, then a named device, then the first argument, then the INI file.
    std::string device;
    if (!m_app.simulatorDevice().empty()) {
        device = m_app.simulatorDevice();
    } else if (!cmd.portName.empty()) {
        device = cmd.portName;
    } else if (cmd.startPort >= 1 && cmd.startPort <= 99) {
        device = DeviceNameForComNumber(cmd.startPort);
    } else {
        device = StartDeviceFromIni(m_ini);
        if (!m_ini.portNameRefused.empty())
            showHint(QString::fromStdString("Settings file: " + DeviceNameProblem(m_ini.portNameRefused) +
                                            ", so no port is opened"));
    }
    if (!device.empty())
        OpenMainDevice(device, m_ini.settings);
    m_savedHeight = height();
}

void TForm_Main::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_link.mainPort().open)
        m_link.CloseMain();
    saveIni();
    // Each window shown in this run opens where it was left, next time too.
    if (!m_iniRead)
        return;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && IsPreparedWindow(w) && ownsWidget(w) && !w->objectName().isEmpty())
            m_windowPositions[w->objectName().toStdString()] = {w->pos().x(), w->pos().y()};
    WriteWindowPositions(m_app.iniPath(), m_windowPositions);
}

void TForm_Main::saveIni()
{
    if (!m_iniRead)
        return;
    MainPortIni out = m_ini;
    // A pseudo-terminal (the simulator's among them) is some other terminal,
    // or none, at the next start: what was stored before stays.
    if (!IsPseudoTerminalPath(m_currentDevice)) {
        out.portNum = m_currentPort;
        out.portName = m_currentDevice;
    }
    WriteMainPortIni(m_app.iniPath(), out);
}

void TForm_Main::closeEvent(QCloseEvent* e)
{
    FormClose();
    QMainWindow::closeEvent(e);
}

// ------------------------------------------------------------------ appearance

void TForm_Main::updateTitle()
{
    if (!m_currentDevice.empty() && m_currentPort == 0)
        m_app.setApplicationTitle("QuorlanMon " + QString::fromStdString(m_currentDevice));
    else
        m_app.setApplicationTitle(QString::fromStdString(Fmt("QuorlanMon COM%d", m_currentPort)));
}

void TForm_Main::showApplicationTitle()
{
    // Qt adds the application's display name to a title only when the title
    // is set, so a later change of the name would not show. The title bar
    // gets both explicitly; the caption itself stays as it is.
    if (QWindow* w = windowHandle())
        w->setTitle(windowTitle() + QStringLiteral(" \u2014 ") + m_app.applicationTitle());
}


QMenuBar* TForm_Main::activeMenuBar() const { return m_freqRef ? m_barFreq : m_barTiming; }

void TForm_Main::SetUnitKind(bool frequencyReference)
{
    if (frequencyReference == m_freqRef)
        return;
    m_freqRef = frequencyReference;
    if (frequencyReference) {
        m_savedHeight = height();
        m_statusPanel->setFrequencyReference(true);
        if (m_discGroup) {
            m_discGroup->show();
            resize(width(), m_savedHeight + m_discGroup->sizeHint().height() + 3);
        }
        m_barTiming->hide();
        m_barFreq->show();
    } else {
        m_statusPanel->setFrequencyReference(false);
        if (m_discGroup)
            m_discGroup->hide();
        m_barFreq->hide();
        m_barTiming->show();
        // The layouts must forget the group before the window can shrink.
        m_statusPanel->layout()->activate();
        centralWidget()->layout()->activate();
        layout()->activate();
        resize(width(), m_savedHeight);
    }
    emit unitKindChanged(frequencyReference);
}

void TForm_Main::setLogIndicators(bool zelk, bool data)
{
    m_zelkLog->setBrushColor(zelk ? Colors::Lime : Colors::Gray);
    m_dataLog->setBrushColor(data ? Colors::Lime : Colors::Gray);
}

void TForm_Main::showHint(const QString& text)
{
    m_hint = text;
    refreshHintBox();
}

void TForm_Main::showHealth(int level, const QString& reasons)
{
    static const char* const kText[] = {"No data", "Healthy", "Warning", "Alarm"};
    static const char* const kColour[] = {"#C0C0C0", "#20C020", "#FFB000", "#FF3030"};
    level = std::clamp(level, 0, 3);
    m_health->setText(kText[level]);
    m_health->setStyleSheet(QString("QToolButton { background: %1; color: black; border: 1px solid #606060; "
                                    "border-radius: 3px; padding: 0 8px; }")
                                .arg(kColour[level]));
    m_health->setProperty("health", level);
    const QString hint = "Health: " + QString(kText[level]) + (reasons.isEmpty() ? QString() : ": " + reasons) +
                         "; click to set the alert thresholds";
    SetHint(m_health, hint);
}

void TForm_Main::refreshHintBox()
{
    if (!m_hint.isEmpty()) {
        m_panelStuff->setText(m_hint);
        m_panelStuff->setColor(QColor());
        return;
    }
    const Glance& g = m_app.events().glance();
    const QString text = QString::fromStdString(g.text);
    const QColor color = g.level == GlanceLevel::Critical ? Colors::Red
                         : g.level == GlanceLevel::Warning ? Colors::Yellow
                         : g.level == GlanceLevel::Good    ? Colors::Lime
                                                           : QColor();
    if (m_panelStuff->text() != text)
        m_panelStuff->setText(text);
    if (m_panelStuff->color() != color)
        m_panelStuff->setColor(color);
}

void TForm_Main::updateIndicators()
{
    m_txLed->setBrushColor(m_link.txLit() ? Colors::Lime : Colors::Gray);
    m_rxLed->setBrushColor(m_link.rxLit() ? Colors::Lime : Colors::Gray);
}

void TForm_Main::ClearStatusDisplay(int group)
{
    ClearTaggedWidgets(this, group);
    // Blanked 8F-AC fields: the receiver said nothing for a while.
    if (group == 2 || group == 10)
        m_app.events().receiverSilent();
    if (group == 10) {
        m_customMenu->menuAction()->setVisible(false);
        m_customMenu->menuAction()->setText("Custom");
    }
}

bool TForm_Main::ownsWidget(const QWidget* w) const
{
    for (; w; w = w->parentWidget())
        if (w == this)
            return true;
    return false;
}

void TForm_Main::recallPosition(QWidget* w)
{
    // Once, as a window of the program is first shown: the place it had at
    // the last close wins over the one beside this window.
    if (!IsPreparedWindow(w) || w->property("positionRecalled").toBool())
        return;
    w->setProperty("positionRecalled", true);
    const auto at = m_windowPositions.find(w->objectName().toStdString());
    if (at != m_windowPositions.end())
        w->move(at->second.first, at->second.second);
}

bool TForm_Main::eventFilter(QObject* watched, QEvent* e)
{
    // Every window of the program opens within the screen it is shown on.
    if (e->type() == QEvent::Show && watched->isWidgetType()) {
        QWidget* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog) && ownsWidget(w)) {
            recallPosition(w);
            FitWindowToScreen(w);
        }
        return false;
    }
    // A status tip stops at the window it was raised in; those of the
    // program's other windows (all owned by this one) are shown here too.
    if (e->type() == QEvent::StatusTip && watched->isWidgetType()) {
        const QWidget* w = static_cast<QWidget*>(watched);
        if (w->window() != this && ownsWidget(w))
            showHint(static_cast<QStatusTipEvent*>(e)->tip());
        return false;
    }
    // The "Log Status" group, its labels and shapes open the logging window.
    if (e->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        QWidget* w = static_cast<QWidget*>(watched);
        if (w->window() != this)
            return false;
        if (w->objectName() == "GroupBox_LogStatus" ||
            (w->parentWidget() && w->parentWidget()->objectName() == "GroupBox_LogStatus")) {
            runMenuHandler("MenuItem_LoggingClick");
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

bool TForm_Main::event(QEvent* e)
{
    if (e->type() == QEvent::Show)
        showApplicationTitle();
    // Hints of menu items and controls go to the hint box.
    if (e->type() == QEvent::StatusTip) {
        showHint(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}
