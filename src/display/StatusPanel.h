// The main window's status panel: time from 8F-AB, receiver, alarm,
// disciplining and position status from 8F-AC, and the signal levels of
// 0x47 coloured by the satellite selection of 0x6D. It listens to the link's
// receiver state and only shows decoded reports.
//
// Every value panel is a TPanel and every indicator a TShape tagged with its
// clearing group, so ClearTaggedWidgets(window, group) blanks them:
//   1 - the 8F-AB time fields, the degrees-and-minutes position and the raw
//       alarm words; 2 - the 8F-AC fields, the decimal position and the
//       status shapes; 3 - the signal-level panels. Labels carry tag 0.
#pragma once
#include <QString>
#include <QWidget>

#include "zelk/Subscription.h"
#include "zelk/reports/ReceiverState.h"

class QGroupBox;
class QLabel;
class TPanel;
class TShape;
class ZelkLink;
class SignalLevelGroup;
enum class StateEvent : uint8_t;

class QTimer;

class StatusPanel : public QWidget {
    Q_OBJECT
public:
    explicit StatusPanel(ZelkLink& link, QWidget* parent = nullptr);

    // Frequency reference: shows the disciplining group and names the two
    // offset rows "PPS" and "Frequency"; timing receiver: hides the group,
    // "Bias" and "Bias Rate". The main window calls this from SetUnitKind.
    void setFrequencyReference(bool on);
    bool frequencyReference() const { return m_frequencyReference; }
    QWidget* discStatusGroup() const;
    bool fahrenheit() const { return m_fahrenheit; }
    // The date and time of the announced leap second, shown beside "Leap
    // Second Pending" while that alarm is on; empty: none known.
    void setLeapSecondDate(const QString& text);

public slots:
    // Switches the temperature between deg C and deg F.
    void Panel_TempClick();
    // Alternates between the decimal and the degrees-and-minutes position.
    void GroupBox_PosDMClick();
    // Shows or hides the raw timing flags.
    void Label_TMode1DblClick();
    // Show or hide the raw critical / minor alarm words.
    void Label25DblClick();
    void Label36DblClick();

signals:
    // Every decoded 8F-AC: whether the unit reports itself as a frequency reference.
    void unitKindReported(bool frequencyReference);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Subscription m_stateSub;
    void onStateEvent(StateEvent e);
    void showState(StateEvent e);
    // During a replay the reports arrive thousands at a time: the panel shows
    // the latest state at most once a frame (and exactly at the end).
    void showPending();
    QTimer* m_coalesce = nullptr;
    uint32_t m_pending = 0;   // bit per StateEvent
    void showPrimaryTiming(const PrimaryTiming& t);
    void showSupplementalTiming(const SupplementalTiming& s);
    void showTemperature();
    QGroupBox* buildTimeGroup();
    QGroupBox* buildReceiverGroup();
    QWidget* buildPositionGroups();
    QGroupBox* buildAlarmGroup();
    QGroupBox* buildDiscGroup();

    ZelkLink& m_link;
    bool m_frequencyReference = false;
    bool m_fahrenheit = false;
    bool m_hasTemperature = false;
    float m_temperature = 0;     // deg C of the last 8F-AC
    QString m_temperatureText;   // what Panel_Temp was last given

    // 8F-AB
    TPanel *m_tow = nullptr, *m_week = nullptr, *m_utcOffset = nullptr, *m_tstat = nullptr;
    TPanel *m_time = nullptr, *m_date = nullptr;
    QLabel *m_tmode = nullptr, *m_utcLabel = nullptr;
    QLabel* m_weekNote = nullptr;    // the rollover correction, "week +1024"
    QLabel* m_leapDate = nullptr;
    bool m_leapPending = false;
    // 8F-AC
    TPanel *m_rmode = nullptr, *m_discMode = nullptr, *m_survey = nullptr, *m_holdover = nullptr;
    TPanel *m_majAlarm = nullptr, *m_minAlarm = nullptr, *m_stat2 = nullptr, *m_discActivity = nullptr;
    TPanel *m_pps = nullptr, *m_freq = nullptr, *m_dacVoltage = nullptr, *m_temp = nullptr;
    TPanel *m_quantErr = nullptr;
    QLabel *m_tempLabel = nullptr, *m_biasLabel = nullptr, *m_biasRateLabel = nullptr;
    QLabel *m_majLabel = nullptr, *m_minLabel = nullptr;
    QLabel *m_antennaOpen = nullptr, *m_antennaShort = nullptr;
    // position
    QGroupBox *m_posDec = nullptr, *m_posDM = nullptr;
    TPanel *m_latDec = nullptr, *m_lonDec = nullptr, *m_alt = nullptr, *m_altDM = nullptr;
    TPanel *m_latDir = nullptr, *m_latDeg = nullptr, *m_latMin = nullptr;
    TPanel *m_lonDir = nullptr, *m_lonDeg = nullptr, *m_lonMin = nullptr;
    // alarm shapes by minor-alarm bit; bit 10 has none
    TShape* m_minorShape[13] = {};
    QGroupBox* m_disc = nullptr;
    SignalLevelGroup* m_levels = nullptr;
};
