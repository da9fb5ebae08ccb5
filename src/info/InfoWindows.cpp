#include "info/InfoWindows.h"

#include "zelk/ZelkLink.h"

#include "ui/Widgets.h"
#include "info/EnableDisableSVs.h"
#include "info/InfoWiring.h"
#include "info/ProductInfo.h"
#include "info/RawMeas.h"
#include "info/TrackStat.h"
#include "info/UTCInfo.h"

InfoWindows::InfoWindows(ZelkLink& link, QWidget* parent)
    : buildWeek(BuildGpsWeek()),
      m_link(link),
      m_productInfo(new TForm_ProductInfo(link, parent)),
      m_tracking(new TForm_TrackStat(parent)),
      m_measurements(new TForm_RawMeas(parent)),
      m_utcInfo(new TForm_UTCInfo(link, parent)),
      m_enableDisable(new TForm_EnableDisableSVs(link, parent))
{
    m_routes = ConnectInfoRoutes(link, *this);
    applyWeekRollover();
}

// The routes go first, then the windows (deleted here, not by a parent, so
// that nothing of theirs is reached from the link afterwards).
InfoWindows::~InfoWindows()
{
    m_routes.reset();
    delete m_productInfo;
    delete m_tracking;
    delete m_measurements;
    delete m_utcInfo;
    delete m_enableDisable;
}

TForm_ProductInfo* InfoWindows::productInfo() const { return m_productInfo; }
TForm_TrackStat* InfoWindows::tracking() const { return m_tracking; }
TForm_RawMeas* InfoWindows::measurements() const { return m_measurements; }
TForm_UTCInfo* InfoWindows::utcInfo() const { return m_utcInfo; }
TForm_EnableDisableSVs* InfoWindows::enableDisable() const { return m_enableDisable; }

void InfoWindows::showProductInfo()
{
    m_productInfo->RequestProductInfo();
    PresentWindow(m_productInfo);
}

void InfoWindows::showTracking() { PresentWindow(m_tracking); }
void InfoWindows::showMeasurements() { PresentWindow(m_measurements); }
void InfoWindows::showUtcInfo() { PresentWindow(m_utcInfo); }
void InfoWindows::showEnableDisable() { PresentWindow(m_enableDisable); }

void InfoWindows::applyWeekRollover()
{
    const bool on = weekRollover.mode == WeekRolloverMode::Automatic;
    m_link.setWeekRollover(on ? buildWeek : 0, weekRollover.replays);
}
