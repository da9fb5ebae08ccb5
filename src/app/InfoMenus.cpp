#include "app/InfoMenus.h"

#include <QAction>

#include "app/MainForm.h"
#include "display/StatusPanel.h"
#include "info/InfoSettings.h"
#include "info/InfoWindows.h"

namespace {
// Check marks of the three week-rollover items on both bars.
void ShowWeekRollover(TForm_Main& main, const WeekRolloverSetting& s)
{
    const struct { const char* handler; bool on; } items[] = {
        {"MenuItem_WeekRolloverAutoClick", s.mode == WeekRolloverMode::Automatic},
        {"MenuItem_WeekRolloverOffClick", s.mode == WeekRolloverMode::Off},
        {"MenuItem_WeekRolloverReplaysClick", s.replays},
    };
    for (const auto& item : items)
        for (QAction* a : main.menuItems(item.handler)) {
            a->setCheckable(true);
            a->setChecked(item.on);
        }
}
} // namespace

void BindInfoMenus(TForm_Main& main, InfoWindows& info, const std::string& iniPath)
{
    InfoWindows* w = &info;
    main.setMenuHandler("MenuItem_ProductInfoClick", [w] { w->showProductInfo(); });
    main.setMenuHandler("MenuItem_TrackStatClick", [w] { w->showTracking(); });
    main.setMenuHandler("MenuItem_RawMeasClick", [w] { w->showMeasurements(); });
    main.setMenuHandler("MenuItem_UTCInfoClick", [w] { w->showUtcInfo(); });
    main.setMenuHandler("MenuItem_EnableDisableSVsClick", [w] { w->showEnableDisable(); });

    TForm_Main* m = &main;
    auto change = [m, w, iniPath](auto edit) {
        return [m, w, iniPath, edit] {
            edit(w->weekRollover);
            w->applyWeekRollover();
            WriteWeekRolloverIni(iniPath, w->weekRollover);
            ShowWeekRollover(*m, w->weekRollover);
        };
    };
    main.setMenuHandler("MenuItem_WeekRolloverAutoClick",
                        change([](WeekRolloverSetting& s) { s.mode = WeekRolloverMode::Automatic; }));
    main.setMenuHandler("MenuItem_WeekRolloverOffClick",
                        change([](WeekRolloverSetting& s) { s.mode = WeekRolloverMode::Off; }));
    main.setMenuHandler("MenuItem_WeekRolloverReplaysClick",
                        change([](WeekRolloverSetting& s) { s.replays = !s.replays; }));
    ShowWeekRollover(main, info.weekRollover);

    StatusPanel* panel = main.statusPanel();
    info.leapSecondChanged = [panel](const QString& text) { panel->setLeapSecondDate(text); };
}
