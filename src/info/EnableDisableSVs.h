// "Enable/Disable Satellites": the selection state (0x59 operation 3), the
// health mode (0x59 operation 6) and the health the almanac gives (0x58 of
// type 3) of satellites 1...32, and the 0x39 commands that change the first
// two for one satellite or, with PRN 0, for all. Opened, it asks for all
// three; after each command for both states again.
#pragma once
#include <QString>

#include "ui/SetupDialog.h"
#include "zelk/Codec.h"
#include "zelk/reports/SvEnable.h"

struct SystemDataReport;

class QLabel;
class QLineEdit;
class TPanel;
class ZelkLink;

class TForm_EnableDisableSVs : public SetupDialog {
    Q_OBJECT
public:
    explicit TForm_EnableDisableSVs(ZelkLink& link, QWidget* parent = nullptr);

    void ShowSvEnable(const SvEnableReport& r);
    // A 0x59 of a length the window does not know: shown as bytes.
    void ShowUndecoded(int id, const PayloadView& p);

    // A 0x58: a health record fills the health lines.
    void ShowSystemData(const SystemDataReport& r);

    // The first texts of satellite `prn`'s panel: "5", then "Enabled",
    // "Disabled" or "Selection ?", then "Heed health", "Ignore health" or
    // "Health ?".
    QString satelliteText(int prn) const;
    // Its last line: "Healthy", "Unhealthy 3F" (the almanac's health byte) or
    // "Almanac ?" before the first health record.
    QString healthText(int prn) const;

public slots:
    void Button_EnableClick();
    void Button_DisableClick();
    void Button_HeedHealthClick();
    void Button_IgnoreHealthClick();
    // Asks for both states: 39 03 00 and 39 06 00.
    void Button_RefreshClick();

protected:
    // Opened: both states and the satellites' health (38 01 03 00).
    void showEvent(QShowEvent* e) override;

private:
    void command(SvOperation op, const char* what);
    void showSatellite(int prn);

    ZelkLink& m_link;
    // Per satellite: -1 not reported yet, else the flag byte.
    int m_selection[kSvCount];
    int m_health[kSvCount];
    // The almanac's health byte, -1 before the first health record.
    int m_almanacHealth[kSvCount];
    TPanel* m_panels[kSvCount];
    QLineEdit* m_prn;
    QLabel* m_status;
};
