// ============================================================================
// The route connections of the information windows: the ONE place where they
// are attached to the link. Today it fills the link's route slots, hooks and
// options; with the route table each block below becomes one subscription.
//
//   route (id, sub, min length)  decoder                  consumer
//   0x45, -, 10                  DecodeSoftwareVersion    TForm_ProductInfo::ShowSoftwareVersion
//   0x8F, 0x41, 1                DecodeParameterBytes     TForm_ProductInfo::ShowParameterBytes
//   0x8F, 0x42, 1                DecodeParameterBytes     TForm_ProductInfo::ShowParameterBytes
//   0x58, -, 4 (type 5 records)  DecodeSystemDataHeader,  TForm_UTCInfo::ShowUtcParameters and
//                                DecodeUtcParameters      the main window's leap second date
//   0x59, -, 33                  DecodeSvEnable           TForm_EnableDisableSVs::ShowSvEnable
//   0x5A, -, 25                  DecodeRawMeasurement     TForm_RawMeas::ShowRawMeasurement
//   0x5C, -, 24                  DecodeTrackingStatus     TForm_TrackStat::ShowTrackingStatus
//   0x8F, 0xAB, 17 (after its    ApplyWeekRollover on the receiver state, before the
//     decoding into the state)   state's listeners (status panel, data log, plots) see it
//   state listener 0x6D          (dispatcher)             TForm_TrackStat::ShowSelection
//   state listener 8F-AC         (dispatcher)             leap-second-pending edge: one UTC request
// A report of a length its decoder refuses goes to the window's ShowUndecoded.
// Hooks: ageRows (both windows' rows, measurements first), resetRawMeasurementRequest.
// Options: measurementsVisible, trackingVisible follow the windows.
// ============================================================================
#include "info/InfoWiring.h"

#include <QObject>

#include "info/EnableDisableSVs.h"
#include "info/InfoWindows.h"
#include "info/ProductInfo.h"
#include "info/RawMeas.h"
#include "info/TrackStat.h"
#include "info/UTCInfo.h"
#include "zelk/Commands.h"
#include "zelk/ZelkLink.h"
#include "zelk/reports/LeapSecond.h"
#include "zelk/reports/SystemData.h"

namespace {
constexpr uint16_t kMinorLeapPending = 0x0080;

const Route kInfoRoutes[] = {Route::SoftwareVersion, Route::ManufParams,     Route::ProdParams,
                             Route::SystemData,      Route::SvEnable,        Route::RawMeasurements,
                             Route::TrackingStatus,  Route::PrimaryTiming};

// Decodes into a fresh record and hands it to `show`, or the packet to the
// window's ShowUndecoded when the decoder refuses its length.
template <typename Record, typename Form, typename Decode>
std::function<void(const ZelkPacket&)> Feed(Form* form, Decode decode, void (Form::*show)(const Record&))
{
    return [form, decode, show](const ZelkPacket& pkt) {
        Record r;
        if (decode(pkt.payload, r) == DecodeStatus::Ok)
            (form->*show)(r);
        else
            form->ShowUndecoded(pkt.id, pkt.payload);
    };
}
} // namespace

class InfoRoutes {
public:
    InfoRoutes(ZelkLink& link, InfoWindows& w) : m_link(link), m_alive(std::make_shared<bool>(true))
    {
        TForm_ProductInfo* product = w.productInfo();
        TForm_TrackStat* tracking = w.tracking();
        TForm_RawMeas* meas = w.measurements();
        TForm_UTCInfo* utc = w.utcInfo();
        TForm_EnableDisableSVs* svs = w.enableDisable();

        link.SetRoute(Route::SoftwareVersion, Feed(product, DecodeSoftwareVersion, &TForm_ProductInfo::ShowSoftwareVersion));
        link.SetRoute(Route::ManufParams, Feed(product, DecodeParameterBytes, &TForm_ProductInfo::ShowParameterBytes));
        link.SetRoute(Route::ProdParams, Feed(product, DecodeParameterBytes, &TForm_ProductInfo::ShowParameterBytes));
        link.SetRoute(Route::SvEnable, Feed(svs, DecodeSvEnable, &TForm_EnableDisableSVs::ShowSvEnable));
        link.SetRoute(Route::RawMeasurements, Feed(meas, DecodeRawMeasurement, &TForm_RawMeas::ShowRawMeasurement));
        link.SetRoute(Route::TrackingStatus, Feed(tracking, DecodeTrackingStatus, &TForm_TrackStat::ShowTrackingStatus));

        // 0x58: only the UTC record is this window's; almanac, ephemeris and
        // the others belong to other tools.
        link.SetRoute(Route::SystemData, [&link, &w, utc](const ZelkPacket& pkt) {
            SystemDataHeader h;
            const DecodeStatus hs = DecodeSystemDataHeader(pkt.payload, h);
            if (!pkt.payload.has(0, 4) || h.type != uint8_t(SystemDataType::Utc))
                return;
            UtcParameters u;
            if (hs != DecodeStatus::Ok || DecodeUtcParameters(h.data, u) != DecodeStatus::Ok) {
                utc->ShowShortRecord(h.data.length);
                return;
            }
            const uint32_t week = link.state.primaryCount > 0 ? link.state.primary.week : w.buildWeek;
            const LeapSecondEvent leap = LeapSecondFor(u, week);
            utc->ShowUtcParameters(u, leap);
            if (w.leapSecondChanged)
                w.leapSecondChanged(TForm_UTCInfo::LeapSecondSummary(leap));
        });

        // Runs after 8F-AB is decoded into the state and before the state's
        // listeners are told, so every view shows the corrected week.
        link.SetRoute(Route::PrimaryTiming, [&link, &w](const ZelkPacket&) {
            PrimaryTiming& t = link.state.primary;
            const bool replay = w.replaying && w.replaying();
            if (w.weekRollover.mode == WeekRolloverMode::Automatic && (!replay || w.weekRollover.replays))
                ApplyWeekRollover(t, w.buildWeek);
        });

        link.hooks.ageRows = [meas, tracking] {
            meas->AgeRows();
            tracking->AgeRows();
        };
        link.hooks.resetRawMeasurementRequest = [meas] { meas->BeginRequest(); };
        QObject::connect(meas, &TForm_RawMeas::visibilityChanged, meas,
                         [&link](bool on) { link.options.measurementsVisible = on; });
        QObject::connect(tracking, &TForm_TrackStat::visibilityChanged, tracking,
                         [&link](bool on) { link.options.trackingVisible = on; });
        link.options.measurementsVisible = meas->isVisible();
        link.options.trackingVisible = tracking->isVisible();

        // The link keeps its listeners; this one does nothing once the
        // windows are gone.
        std::weak_ptr<bool> alive = m_alive;
        link.AddStateListener([alive, &link, &w, tracking, leapPending = false](StateEvent e) mutable {
            if (alive.expired())
                return;
            if (e == StateEvent::SatSelection) {
                tracking->ShowSelection(link.state.selection);
            } else if (e == StateEvent::SupplementalTiming) {
                // The date of a leap second that has just been announced is
                // asked for once, so that the main window can show it.
                const bool pending = link.state.supplemental.minorAlarms & kMinorLeapPending;
                const bool replay = w.replaying && w.replaying();
                if (pending && !leapPending && link.options.autoPoll && !replay)
                    RequestUtcData(link);
                leapPending = pending;
            }
        });
    }

    ~InfoRoutes()
    {
        for (Route r : kInfoRoutes)
            m_link.SetRoute(r, nullptr);
        m_link.hooks.ageRows = nullptr;
        m_link.hooks.resetRawMeasurementRequest = nullptr;
        m_link.options.measurementsVisible = false;
        m_link.options.trackingVisible = false;
    }

private:
    ZelkLink& m_link;
    std::shared_ptr<bool> m_alive;
};

void InfoRoutesDeleter::operator()(InfoRoutes* routes) const { delete routes; }

InfoRoutesHandle ConnectInfoRoutes(ZelkLink& link, InfoWindows& windows)
{
    return InfoRoutesHandle(new InfoRoutes(link, windows));
}
