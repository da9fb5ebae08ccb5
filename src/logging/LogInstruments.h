// The "Instruments" group of the "Data Logging" window: the time-interval
// counter that the data log opens with the log (model, GPIB address,
// slopes and trigger levels, nominal frequency, "Config Counter", "Log
// Fractional Frequency") and the state of the GPIB bus. The counter and the
// voltmeter are used when their columns are chosen.
#pragma once
#include <QGroupBox>
#include <string>

#include "instruments/InstrumentDrivers.h"

class Instruments;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class InstrumentLogGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit InstrumentLogGroup(QWidget* parent = nullptr);

    // Shows the bus state and the results of the opens.
    void attach(Instruments* instruments);
    // The counter's configuration and options as the boxes give them; false
    // with the box named in `why` when one is not a number in its range.
    bool read(CounterConfig& config, CounterOptions& options, std::string& why) const;
    // The settings cannot change while the log runs.
    void setLocked(bool locked);
    void showStatus(const QString& text, bool error);

private:
    void refreshStatus();

    Instruments* m_instruments = nullptr;
    QComboBox* m_model = nullptr;
    QComboBox* m_address = nullptr;
    QComboBox* m_slope[2] = {};
    QLineEdit* m_level[2] = {};
    QLineEdit* m_nomFreq = nullptr;
    QCheckBox* m_config = nullptr;
    QCheckBox* m_fractional = nullptr;
    QLabel* m_status = nullptr;
    QString m_message;
    bool m_error = false;
    bool m_waiting = false;
};
