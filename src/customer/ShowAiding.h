// "Alm/Eph values": the almanac and ephemeris the receiver reported
// (0xC61E, 0xC61F), each field in hexadecimal, for the PRN chosen in the
// column's satellite box (every PRN one step away).
#pragma once
#include <vector>

#include "customer/VandrelAiding.h"
#include "ui/SetupDialog.h"

class QComboBox;
class TPanel;

class TForm_ShowAiding : public SetupDialog {
    Q_OBJECT
public:
    explicit TForm_ShowAiding(QWidget* parent = nullptr);

    // A received entry; the panels follow when its PRN is the one chosen.
    void StoreAlmanac(int prn, const AlmanacEntry& e);
    void StoreEphemeris(int prn, const EphemerisEntry& e);

    const AlmanacEntry& almanac(int prn) const { return m_alm[prn - 1]; }
    const EphemerisEntry& ephemeris(int prn) const { return m_eph[prn - 1]; }

public slots:
    void Button2Click();   // "Clear Eph"
    void Button4Click();   // "Clear Alm"
    void refresh();

private:
    QWidget* buildColumn(const char* box, const char* prefix, std::span<const AidingField> fields,
                         QComboBox*& prn, std::vector<TPanel*>& panels);

    AlmanacEntry m_alm[kAidingSatellites];
    EphemerisEntry m_eph[kAidingSatellites];
    QComboBox *m_almPrn, *m_ephPrn;
    std::vector<TPanel*> m_almPanels, m_ephPanels;
};
