// "COM Settings": edits one set of port settings. Mode 0 edits the receiver
// port and can tell the receiver to change its own port first ("Set
// Receiver"); modes 1 and 2 edit the IndoorClock tool's two ports and show a
// port list instead.
#pragma once
#include <QDialog>
#include <functional>

#include "platform/SerialTransport.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;
class ZelkLink;

class TForm_ComPort : public QDialog {
    Q_OBJECT
public:
    explicit TForm_ComPort(ZelkLink& link, QWidget* parent = nullptr);

    // Set before showing: the mode and the settings being edited.
    int mode = 0;
    PortSettings* settings = nullptr;
    // Modes 1 and 2: the selected entry of the port list, 1...32 (0 = none).
    int selectedPort() const;
    void setSelectedPort(int port);

    // Mode 0, after OK has stored the settings: the receiver port follows.
    // `receiverTold` is true when the port configuration was just sent.
    std::function<void(bool receiverTold)> mainSettingsChanged;

    void FormShow();
    void Button_OkClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    ZelkLink& m_link;
    QFormLayout* m_form;
    QComboBox* m_baud;
    QComboBox* m_dataBits;
    QComboBox* m_parity;
    QComboBox* m_protocol;
    QComboBox* m_comPort;
    QLabel* m_comPortLabel;
    QCheckBox* m_setRcvr;
};
