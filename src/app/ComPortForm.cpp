#include "app/ComPortForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "zelk/Commands.h"
#include "zelk/ZelkLink.h"

namespace {
const uint32_t kBaudRates[] = {4800, 9600, 19200, 38400, 57600, 115200};

QComboBox* Combo(const char* name, const QStringList& items, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    return c;
}
} // namespace

TForm_ComPort::TForm_ComPort(ZelkLink& link, QWidget* parent) : QDialog(parent), m_link(link)
{
    setObjectName("Form_ComPort");
    setWindowTitle("COM Settings");

    m_baud = Combo("ComboBox_BaudRate", {"4800", "9600", "19200", "38400", "57600", "115200"}, this);
    m_dataBits = Combo("ComboBox_DataBits", {"7", "8"}, this);
    m_parity = Combo("ComboBox_Parity", {"None", "Odd", "Even"}, this);
    m_protocol = Combo("ComboBox_Protocol", {"ZELK", "NMEA"}, this);
    QStringList ports;
    for (int n = 1; n <= 32; ++n)
        ports << QString("COM%1").arg(n);
    m_comPort = Combo("ComboBox_ComPort", ports, this);
    m_comPortLabel = new QLabel("Com Port", this);
    m_comPortLabel->setObjectName("Label_ComPort");
    m_setRcvr = new QCheckBox("Set Receiver", this);
    m_setRcvr->setObjectName("CheckBox_SetRcvr");
    m_setRcvr->setToolTip("Serial Coniguration: Packet BC");
    m_setRcvr->setStatusTip(m_setRcvr->toolTip());

    auto* form = m_form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow("Baud Rate", m_baud);
    form->addRow("Data Bits", m_dataBits);
    form->addRow("Parity", m_parity);
    form->addRow("Protocol", m_protocol);
    form->addRow(m_comPortLabel, m_comPort);
    form->addRow(QString(), m_setRcvr);

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("Button_Ok");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("Button_Cancel");
    connect(ok, &QPushButton::clicked, this, &TForm_ComPort::Button_OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);
}

int TForm_ComPort::selectedPort() const { return m_comPort->currentIndex() + 1; }

void TForm_ComPort::setSelectedPort(int port)
{
    m_comPort->setCurrentIndex(port >= 1 && port <= 32 ? port - 1 : -1);
}

void TForm_ComPort::showEvent(QShowEvent* e)
{
    FormShow();
    QDialog::showEvent(e);
}

void TForm_ComPort::FormShow()
{
    m_setRcvr->setChecked(false);
    const bool main = mode == 0;
    // Hidden rows give their space back, so the buttons sit under the last
    // row shown.
    m_form->setRowVisible(m_setRcvr, main);
    m_form->setRowVisible(m_comPort, !main);
    if (!settings)
        return;
    int baud = -1;
    for (int i = 0; i < 6; ++i)
        if (kBaudRates[i] == settings->baudRate)
            baud = i;
    m_baud->setCurrentIndex(baud);
    m_dataBits->setCurrentIndex(settings->dataBits == 7 ? 0 : settings->dataBits == 8 ? 1 : -1);
    m_parity->setCurrentIndex(settings->parity <= 2 ? settings->parity : -1);
    m_protocol->setCurrentIndex(settings->outProtocol == 2 ? 0 : settings->outProtocol == 4 ? 1 : -1);
}

void TForm_ComPort::Button_OkClick()
{
    if (settings) {
        // A list left without a selection keeps the value it had.
        if (m_baud->currentIndex() >= 0)
            settings->baudRate = kBaudRates[m_baud->currentIndex()];
        if (m_parity->currentIndex() >= 0)
            settings->parity = uint8_t(m_parity->currentIndex());
        if (m_dataBits->currentIndex() >= 0)
            settings->dataBits = m_dataBits->currentIndex() == 0 ? 7 : 8;
        settings->inProtocol = 2;
        if (m_protocol->currentIndex() >= 0)
            settings->outProtocol = m_protocol->currentIndex() == 0 ? 2 : 4;
        const bool tell = mode == 0 && m_setRcvr->isChecked();
        if (tell)
            SendPortConfiguration(m_link, *settings, true);
        if (mode == 0 && mainSettingsChanged)
            mainSettingsChanged(tell);
    }
    accept();
}
