// The "Instruments" tab of the diagnostics window: the GPIB attenuator and
// the voltmeter's single reading ("Rd Meter").
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "ui/Widgets.h"
#include "diag/Diag.h"
#include "instruments/Instruments.h"
#include "platform/Text.h"
#include "ui/Controls.h"

namespace {

constexpr int kMaxAttenSteps = 127;   // half-decibels
} // namespace

QWidget* TForm_Diag::buildInstrumentsTab()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    QGroupBox* att = MakeGroup("GroupBox_Attenuator", "Attenuator", "GPIB attenuator at address 16");
    auto* ag = new QGridLayout(att);
    Edit_Atten = MakeEdit("Edit_Atten", "0.0", 80);
    SetHint(Edit_Atten, "0 to 63.5 dB in steps of 0.5 dB");
    QPushButton* set = MakeButton("Button_SetAtten", "Set");
    Panel_Atten = new TPanel("Panel_Atten", nullptr, "?");
    Panel_Atten->setMinimumWidth(70);
    SetHint(Panel_Atten, "Attenuation last set, dB");
    Panel_AttenDev = new TPanel("Panel_AttenDev", nullptr, "");
    Panel_AttenDev->setMinimumWidth(90);
    SetHint(Panel_AttenDev, "GPIB device descriptor of the attenuator");
    ag->addWidget(new QLabel("Attenuation (dB)"), 0, 0);
    ag->addWidget(Edit_Atten, 0, 1);
    ag->addWidget(set, 0, 2);
    ag->addWidget(new QLabel("Now"), 0, 3, Qt::AlignRight);
    ag->addWidget(Panel_Atten, 0, 4);
    ag->addWidget(new QLabel("Device"), 0, 5, Qt::AlignRight);
    ag->addWidget(Panel_AttenDev, 0, 6);
    ag->setColumnStretch(7, 1);
    v->addWidget(att);

    QGroupBox* meter = MakeGroup("GroupBox_Voltmeter", "Voltmeter", "GPIB voltmeter at address 22");
    auto* mg = new QGridLayout(meter);
    Button_RdMeter = MakeButton("Button_RdMeter", "Rd Meter");
    // A tooltip only: the main window's hint box is for packets, and this
    // button sends none.
    Button_RdMeter->setToolTip("One slow reading (200 power-line cycles); gives up after 30 s");
    Panel_Meter = new TPanel("Panel_Meter", nullptr, "?");
    Panel_Meter->setMinimumWidth(120);
    mg->addWidget(Button_RdMeter, 0, 0);
    mg->addWidget(new QLabel("Volts"), 0, 1, Qt::AlignRight);
    mg->addWidget(Panel_Meter, 0, 2);
    mg->setColumnStretch(3, 1);
    v->addWidget(meter);

    Label_GpibStatus = new QLabel;
    Label_GpibStatus->setObjectName("Label_GpibStatus");
    Label_GpibStatus->setWordWrap(true);
    v->addWidget(Label_GpibStatus);
    v->addStretch(1);

    connect(set, &QPushButton::clicked, this, [this] { Button_SetAttenClick(); });
    connect(Edit_Atten, &QLineEdit::returnPressed, this, [this] { Button_SetAttenClick(); });
    connect(Button_RdMeter, &QPushButton::clicked, this, [this] { Button_RdMeterClick(); });
    return page;
}

void TForm_Diag::bindInstruments()
{
    auto refresh = [this] {
        const std::string lib = m_instruments.libraryPath().empty() ? DefaultGpibLibraryName() : m_instruments.libraryPath();
        QString text = m_gpibMessage.isEmpty() ? Q("GPIB library: " + lib) : m_gpibMessage;
        if (m_gpibWaiting)
            text = "waiting for instrument (" + text + ")";
        Label_GpibStatus->setText(text);
    };
    connect(&m_instruments, &Instruments::waitingChanged, this, [this, refresh](bool waiting) {
        m_gpibWaiting = waiting;
        refresh();
    });
    connect(&m_instruments, &Instruments::libraryUnusable, this, [this, refresh](const QString& m) {
        m_gpibMessage = m;
        Label_GpibStatus->setStyleSheet("color: #C00000;");
        refresh();
        status(m);
    });
    connect(&m_instruments, &Instruments::attenuatorShown, this,
            [this](const QString& text) { Panel_AttenDev->setText(text); });
    connect(&m_instruments, &Instruments::attenuatorSet, this, [this](int n, bool sent, const QString& why) {
        if (sent)
            status(Q(Fmt("Attenuator set to %0.1f dB (D%dZX)", n * 0.5, n)));
        else
            status("Attenuator not set, nothing was sent: " + why);
    });
    connect(&m_instruments, &Instruments::meterResult, this, [this](bool ok, double volts, const QString& message) {
        Button_RdMeter->setEnabled(true);
        if (ok) {
            Panel_Meter->setText(Q(Fmt("%0.6f", volts)));
            status(Q(Fmt("Voltmeter: %0.6f V", volts)));
        } else {
            Panel_Meter->setText("?");
            status(message);
        }
    });
    refresh();
}

void TForm_Diag::Button_SetAttenClick()
{
    // A value outside the attenuator's range, or between its steps, is
    // refused: clamping or rounding it would set one the user did not type.
    double db = 0;
    const bool number = ScanDoubleStrict(Edit_Atten->text().toStdString(), db);
    const double steps = db * 2;
    if (!number || !(db >= 0 && db <= kMaxAttenSteps * 0.5) || steps != std::floor(steps)) {
        status("Attenuation not set: enter 0 to 63.5 dB in steps of 0.5 dB");
        return;
    }
    const int n = int(steps);
    Panel_Atten->setText(Q(Fmt("%0.1f", n * 0.5)));
    m_instruments.SetAttenuator(n);
    status(Q(Fmt("Setting the attenuator to %0.1f dB (D%dZX)...", n * 0.5, n)));
}

void TForm_Diag::Button_RdMeterClick()
{
    if (m_instruments.meterActive())
        return;
    Button_RdMeter->setEnabled(false);
    Panel_Meter->setText("...");
    status("Reading the voltmeter...");
    m_instruments.ReadMeter();
}
