// The two menu bars of the main window, built from one table (with the
// requests that go out around an item's action), and the menu handlers the
// window runs itself. Each action runs its own row of the table.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/AboutForm.h"
#include "app/MainForm.h"
#include "app/CommandLine.h"
#include "app/MainWindowHost.h"
#include "logging/ReceiverEvents.h"
#include "platform/Prompter.h"
#include "ui/Widgets.h"
#include "zelk/commands/DiscCommands.h"
#include "zelk/commands/SurveyPositionCommands.h"
#include "zelk/Commands.h"
#include "zelk/ZelkLink.h"

namespace {
// Bit flags: Both (3) is Timing (1) combined with Freq (2), so buildBar can test a row against the
// bar it fills with a single &. A row marked Freq gives 2 & 1 = 0 on the timing bar and is left
// out there.
enum Bars : uint8_t { Timing = 1, Freq = 2, Both = 3 };

// When an item's request goes out around its action.
enum class RequestAt : uint8_t { None, Before, After };

// One row per item. `name` is the timing bar's object name, `freqName` its
// twin on the frequency-reference bar (empty: name + "FO"). A row with no
// handler is a separator; a row whose handler starts with '>' opens a
// sub-menu that the following rows fill up to a row with handler "<". An
// item with a request sends it around its action, whoever bound the action.
struct ItemDef {
    // Must equal a MenuDef key letter for letter; a row whose key is not in kMenus ends up on
    // neither bar.
    const char* menu;       // top-level menu the item sits in
    // Also the key under which bound actions, built-in actions and table windows are stored, and
    // the value of the "handler" property that menuItems() searches for.
    const char* handler;
    const char* caption;
    const char* freqCaption;  // null: same as caption
    const char* hint;
    // Separators and the "<" rows need this too. A "<" left off a bar that has its ">" would leave
    // the rows after it inside the sub-menu.
    uint8_t bars;
    const char* freqName;
    // Must be set whenever requestAt is Before or After: runItem() calls it without a null check.
    void (*request)(ZelkLink&) = nullptr;
    RequestAt requestAt = RequestAt::None;
    // A window the item opens: made on first use, owned by the main window,
    // shown and raised on every use. It subscribes to its routes itself.
    QWidget* (*window)(ZelkLink&, QWidget* parent) = nullptr;
};

// The order of these entries is the order of the menus on the bar; kItems decides only the order
// inside each menu.
struct MenuDef {
    const char* key;
    const char* caption;
    uint8_t bars;
};

const MenuDef kMenus[] = {
    {"Receiver", "&Receiver", Both},
    {"Setup", "&Setup", Both},
    {"Disciplining", "D&isciplining", Freq},
    {"View", "&View", Both},
    {"Tools", "&Tools", Both},
    {"Help", "&Help", Both},
};

// Rows keep their order within a menu, so a separator or sub-menu mark acts on its neighbours of
// the same menu. Handler names are repeated as plain text in kShortcuts, builtInHandlers() and
// clickItem(), and the object names derived from them in applyDeveloperMode() and
// showDiagnosticsItems(). A renamed handler must be changed there as well, since a name that
// matches nothing is passed over silently.
const ItemDef kItems[] = {
    {"Receiver", "MenuItem_RestartSurveyClick", "Restart &Self-Survey", nullptr, "Packet 8E-A6", Both, nullptr},
    {"Receiver", nullptr, nullptr, nullptr, nullptr, Both, nullptr},
    {"Receiver", "MenuItem_HotResetClick", "&Hot Reset", nullptr, "Packet 25", Timing, nullptr},
    {"Receiver", "MenuItem_WarmResetClick", "&Warm Reset", nullptr, "Packet 1E", Both, nullptr},
    {"Receiver", "MenuItem_ColdResetClick", "&Cold Reset", nullptr, "Packet 1E", Both, nullptr},
    {"Receiver", "MenuItem_FactoryResetClick", "&Factory Reset", nullptr, "Packet 1E", Both, nullptr},
    {"Receiver", nullptr, nullptr, nullptr, nullptr, Both, nullptr},
    {"Receiver", "MenuItem_SaveConfigClick", "S&ave Configuration", nullptr, "Packet 8E-26", Both, nullptr},
    {"Receiver", nullptr, nullptr, nullptr, nullptr, Both, nullptr},
    {"Receiver", "MenuItem_AutoPollClick", "&Auto Polling", "Auto Polling",
     "Poll satellite selection and signal levels once per second: Packets 24, 27", Both, "MenuItem_FOAutoPoll"},

    {"Setup", "MenuItem_GPSRcvrClick", "GPS &Receiver...", nullptr, "Packet BB", Both, nullptr},
    {"Setup", "MenuItem_TimingOutputsClick", "&Timing Outputs...", nullptr, "Packets 8E-4A, 8E-4E, 8E-A2", Both, nullptr},
    {"Setup", "MenuItem_SelfSurveyClick", "&Self-Survey...", nullptr, "Packet 8E-A9", Both, nullptr},
    {"Setup", "MenuItem_PositionClick", "&Position...", nullptr, "Packet 32", Both, nullptr},
    {"Setup", "MenuItem_PacketMasksClick", "Packet &Masks and Options...", nullptr, "Packets 8E-A5, 35", Both, nullptr},
    {"Setup", "MenuItem_DiscClick", "&Disciplining...", nullptr, "Packet 8E/8F-A8", Freq, "MenuItem_Disc"},
    {"Setup", nullptr, nullptr, nullptr, nullptr, Both, nullptr},
    {"Setup", "MenuItem_TestModesClick", "Test &Modes...", nullptr,
     "Packet 8E-A4: not available, the layout of its test modes is not known", Both, nullptr},
    {"Setup", "MenuItem_EnableDisableSVsClick", "&Enable/Disable SVs...", nullptr, "Packets 38, 39, 58, 59", Both,
     nullptr},
    {"Setup", nullptr, nullptr, nullptr, nullptr, Both, nullptr},
    {"Setup", "MenuItem_MaximRFClick", "Maxim RF Chip...", nullptr, "RF front-end registers", Both, "MenuItem_MaximRFFO"},

    {"Disciplining", "MenuItem_EnableDiscClick", "&Enable Disciplining", nullptr, "Packet 8E-A3", Freq, "MenuItem_EnableDisc"},
    {"Disciplining", "MenuItem_DisabelDiscClick", "&Disabel Disciplining", nullptr, "Packet 8E-A3", Freq, "MenuItem_DisabelDisc"},
    {"Disciplining", nullptr, nullptr, nullptr, nullptr, Freq, nullptr},
    {"Disciplining", "MenuItem_OscVcClick", "&Oscillator Control Voltage...", nullptr, "Packet 8E-A0", Freq, "MenuItem_OscVc"},
    {"Disciplining", nullptr, nullptr, nullptr, nullptr, Freq, nullptr},
    {"Disciplining", "MenuItem_PlacePPSClick", "&Place PPS", nullptr, "Packet 8E-A3", Freq, "MenuItem_PlacePPS"},
    {"Disciplining", "MenuItem_RecoveryClick", "Enter &Recovery", nullptr, "Packet 8E-A3", Freq, "MenuItem_Recovery"},
    {"Disciplining", "MenuItem_EnterHOClick", "Enter &Manual Holdover", nullptr, "Packet 8E-A3", Freq, "MenuItem_EnterHO"},
    {"Disciplining", "MenuItem_LeaveHOClick", "&Leave Manual Holdover", nullptr, "Packet 8E-A3", Freq, "MenuItem_LeaveHO"},

    {"View", "MenuItem_ProductInfoClick", "&Product Info...", nullptr, "Packets 1F, 8E-41, 8E-42", Both, nullptr},
    {"View", "MenuItem_TrackStatClick", "&Tracking Status...", nullptr, "Packets 3C, 5C", Both, nullptr},
    {"View", "MenuItem_RawMeasClick", "Ra&w Measurements...", nullptr, "Packets 3A, 5A", Both, nullptr},
    {"View", "MenuItem_UTCInfoClick", "&UTC Info...", nullptr, "Packets 38, 58", Both, nullptr, RequestUtcData,
     RequestAt::Before},
    {"View", nullptr, nullptr, nullptr, nullptr, Both, nullptr},
    {"View", "MenuItem_RawPacketsClick", "&Raw Packets...", nullptr, "Every packet sent and received", Both, nullptr},
    {"View", "MenuItem_LoggingClick", "&Logging...", nullptr, "ZELK and data logging", Both, nullptr},
    {"View", "MenuItem_PlotsClick", "Pl&ots...", nullptr, "Live plots of the receiver state", Both, nullptr},
    {"View", "MenuItem_EventsClick", "&Events...", nullptr, "Changes of modes, holdover and alarms, port events and resets", Both, nullptr},
    {"View", ">WeekRollover", "&Week Rollover", nullptr,
     "Dates of a receiver past its 1024-week rollover: Packet 8F-AB", Both, nullptr},
    {"View", "MenuItem_WeekRolloverAutoClick", "&Automatic", nullptr,
     "A week earlier than this program's build date less 1024 weeks moves forward by 1024-week steps", Both, nullptr},
    {"View", "MenuItem_WeekRolloverOffClick", "&Off", nullptr, "Weeks and dates as the receiver reports them", Both,
     nullptr},
    {"View", nullptr, nullptr, nullptr, nullptr, Both, nullptr},
    {"View", "MenuItem_WeekRolloverReplaysClick", "Correct &Replays Too", nullptr,
     "Apply the correction to replayed logs as well (they show as recorded otherwise)", Both, nullptr},
    {"View", "<", nullptr, nullptr, nullptr, Both, nullptr},
    {"View", nullptr, nullptr, nullptr, nullptr, Both, nullptr},
    {"View", "MenuItem_RfSpectrumAnalyzerClick", "R&F Spectrum Analyzer...", nullptr, "Packet 3F", Both, nullptr,
     RequestSpectrum, RequestAt::After},

    {"Tools", "MenuItem_DiagClick", "&Diagnostics...", nullptr, "Packet 8E-AF", Both, "MenuItem_DiagFO",
     RequestDiagnostics, RequestAt::Before},
    {"Tools", ">IndoorClock", "IndoorClock", nullptr, "Indoor clock aiding tools", Both, "MenuItem_IndoorClock1"},
    {"Tools", "MenuItem_ZelkAidingClick", "ZELK Aiding...", nullptr, "Move aiding data from a reference receiver to an indoor clock", Both, nullptr},
    {"Tools", "<", nullptr, nullptr, nullptr, Both, nullptr},
    {"Tools", "MenuItem_BinaryProtocolClick", "Binary Protocol...", nullptr, "Customer binary protocol", Both, nullptr},
    {"Tools", "MenuItem_AlertsClick", "A&lerts...", nullptr, "Thresholds of the health light, its sound and command", Both, nullptr},
    {"Tools", "MenuItem_SharePortClick", "S&hare Port...", nullptr, "Serve the bytes received from the receiver to TCP clients", Both, nullptr},
    {"Tools", "MenuItem_TimeServiceClick", "&Time Service...", nullptr,
     "Serve the receiver's time to a time daemon and its fixes to GPS-daemon clients", Both, nullptr},

    {"Help", "MenuItem_AboutClick", "&About Quorlan Mon...", nullptr, "Version and copyright", Both, nullptr},
};

// Keys of the windows opened most, by the handler of their item; the same on
// both bars (only the bar shown takes keys). Ctrl+Q is Exit (MainForm.cpp).
struct ShortcutDef {
    // Compared with the handler text in kItems; an entry that matches no row simply gives no key.
    const char* handler;
    const char* keys;
};

const ShortcutDef kShortcuts[] = {
    {"MenuItem_DiscClick", "Ctrl+D"},
    {"MenuItem_ProductInfoClick", "Ctrl+I"},
    {"MenuItem_TrackStatClick", "Ctrl+T"},
    {"MenuItem_RawMeasClick", "Ctrl+M"},
    {"MenuItem_UTCInfoClick", "Ctrl+U"},
    {"MenuItem_RawPacketsClick", "Ctrl+R"},
    {"MenuItem_LoggingClick", "Ctrl+L"},
    {"MenuItem_PlotsClick", "Ctrl+P"},
    {"MenuItem_EventsClick", "Ctrl+E"},
    {"MenuItem_BinaryProtocolClick", "Ctrl+B"},
    {"MenuItem_AlertsClick", "Ctrl+H"},
};

// Returns null for a handler without keys, which buildBar() takes as "set no shortcut".
const char* ShortcutOf(const char* handler)
{
    for (const ShortcutDef& k : kShortcuts)
        if (QString(handler) == k.handler)
            return k.keys;
    return nullptr;
}

// Derives the object name from the handler. "MenuItem_PositionClick" becomes "MenuItem_Position"
// on the timing bar and "MenuItem_PositionFO" on the other; ">WeekRollover" becomes
// "MenuItem_WeekRollover" and "MenuItem_WeekRolloverFO". Must not be called for separators, which
// have no handler to derive from.
QString ItemName(const ItemDef& d, bool freq)
{
    QString base = QString(d.handler);
    if (base.startsWith('>'))
        base = "MenuItem_" + base.mid(1);
    else
        base.chop(5); // "Click"
    if (!freq)
        return base;
    // An explicit name need not follow the pattern: auto polling is "MenuItem_FOAutoPoll", with FO
    // in the middle, and the indoor clock sub-menu ends in 1.
    if (d.freqName)
        return d.freqName;
    return base + "FO";
}

// Separators have a null handler and are passed over before the comparison. An unknown name gives
// null, which runMenuHandler() treats as nothing to do.
const ItemDef* ItemOf(const QString& handlerName)
{
    for (const ItemDef& d : kItems)
        if (d.handler && handlerName == d.handler)
            return &d;
    return nullptr;
}
} // namespace

// builtInHandlers() comes last because it enables and ticks items that it finds through
// menuItems(), which searches both finished bars.
void TForm_Main::buildMenus()
{
    m_barTiming = new QMenuBar;
    m_barTiming->setObjectName("MainMenu_Timing");
    m_barFreq = new QMenuBar;
    m_barFreq->setObjectName("MainMenu_FreqOut");
    // One menu object serves both bars: its parent is the window, and each bar only shows its
    // action. Hiding or showing that action therefore works on both at once. As it is not a child
    // of a bar, menuItems() does not find the actions in it.
    m_customMenu = new QMenu("C&ustom", this);
    m_customMenu->setObjectName("Menu_Custom");
    m_customMenu->menuAction()->setObjectName("MenuItem_Custom");
    m_customMenu->menuAction()->setVisible(false);
    buildBar(m_barTiming, false);
    buildBar(m_barFreq, true);
    builtInHandlers();
}

void TForm_Main::buildBar(QMenuBar* bar, bool freq)
{
    // Keeps the bar inside the window on platforms that would otherwise move it to a system-wide
    // menu bar.
    bar->setNativeMenuBar(false);
    const uint8_t mine = freq ? Freq : Timing;
    for (const MenuDef& m : kMenus) {
        if (!(m.bars & mine))
            continue;
        // The custom menu has no entry in kMenus; it is slipped in just before Help, so its place
        // depends on the Help entry.
        if (QString(m.key) == "Help")
            bar->addMenu(m_customMenu);
        QMenu* menu = bar->addMenu(m.caption);
        menu->setObjectName(QString("Menu_%1%2").arg(m.key, freq ? "FO" : ""));
        // Where the next item goes: the top-level menu, or the sub-menu opened last. It starts
        // afresh for each menu, so an open sub-menu cannot run over into the next one.
        QMenu* target = menu;
        for (const ItemDef& d : kItems) {
            if (QString(d.menu) != m.key || !(d.bars & mine))
                continue;
            if (!d.handler) {
                target->addSeparator();
                continue;
            }
            const QString handler(d.handler);
            if (handler == "<") {
                // Returns to the top-level menu, not to an enclosing sub-menu, and a ">" row
                // likewise always adds to the top-level menu. Sub-menus can thus be one level deep
                // only.
                target = menu;
                continue;
            }
            if (handler.startsWith('>')) {
                target = menu->addMenu(d.caption);
                // The name goes on the action that stands for the sub-menu, because
                // applyDeveloperMode() looks for a QAction by that name and hides the whole
                // sub-menu through it.
                target->menuAction()->setObjectName(ItemName(d, freq));
                target->setObjectName(ItemName(d, freq) + "_Menu");
                target->menuAction()->setStatusTip(d.hint);
                continue;
            }
            QAction* a = target->addAction(freq && d.freqCaption ? d.freqCaption : d.caption);
            a->setObjectName(ItemName(d, freq));
            // Both twins carry the same handler text although their object names differ, and this
            // is how menuItems() finds the pair.
            a->setProperty("handler", handler);
            a->setStatusTip(d.hint);
            a->setToolTip(d.hint);
            if (const char* keys = ShortcutOf(d.handler))
                a->setShortcut(QKeySequence(keys));
            // Items whose window is not wired yet stay disabled.
            a->setEnabled(d.window != nullptr);
            // Points into the static table, not at a local, so it stays valid for as long as the
            // action can be clicked.
            const ItemDef* item = &d;
            connect(a, &QAction::triggered, this, [this, item] { clickItem(item); });
        }
    }
}

// Fills the table of actions used when nothing is bound for a handler. The lambdas hold references
// to the link and the events object themselves, so both must outlive the window's menus.
void TForm_Main::builtInHandlers()
{
    ZelkLink& link = m_link;
    ReceiverEvents& events = m_app.events();
    // Makes an action for one reset mode: send the reset, record it as an event, then clear the
    // status display. The text is kept as a bare pointer, so pass a string literal.
    auto reset = [this, &link, &events](uint8_t mode, const char* what) {
        return [this, &link, &events, mode, what] {
            SendReset(link, mode);
            events.resetSent(what);
            link.ClearStatusDisplay(true, 10);
        };
    };
    auto disc = [&link](DiscCommand code) { return [&link, code] { SendDiscCommand(link, code); }; };
    m_builtIn = {
        {"MenuItem_RestartSurveyClick", [&link] { RestartSelfSurvey(link); }},
        {"MenuItem_HotResetClick", [&link, &events] {
             // The hot reset has its own send function without a mode, so it cannot come from
             // reset() above, but it records and clears in the same order.
             SendHotReset(link);
             events.resetSent("Hot reset");
             link.ClearStatusDisplay(true, 10);
         }},
        {"MenuItem_WarmResetClick", reset(kResetWarm, "Warm reset")},
        {"MenuItem_ColdResetClick", reset(kResetCold, "Cold reset")},
        {"MenuItem_FactoryResetClick", [this] { MenuItem_FactoryResetClick(); }},
        {"MenuItem_SaveConfigClick", [&link] { SendSaveConfiguration(link); }},
        {"MenuItem_AutoPollClick", [this] { MenuItem_AutoPollClick(); }},
        {"MenuItem_AboutClick", [this] { MenuItem_AboutClick(); }},
        {"MenuItem_EnableDiscClick", disc(DiscCommand::Enable)},
        {"MenuItem_DisabelDiscClick", disc(DiscCommand::Disable)},
        {"MenuItem_PlacePPSClick", disc(DiscCommand::PlacePps)},
        {"MenuItem_RecoveryClick", disc(DiscCommand::EnterRecovery)},
        {"MenuItem_EnterHOClick", disc(DiscCommand::EnterHoldover)},
        {"MenuItem_LeaveHOClick", disc(DiscCommand::LeaveHoldover)},
    };
    // buildBar() left these disabled for want of a window; they can run from the start, before
    // anyone calls setMenuHandler().
    for (const auto& [name, fn] : m_builtIn)
        for (QAction* a : menuItems(name))
            a->setEnabled(true);
    for (QAction* a : menuItems("MenuItem_AutoPollClick")) {
        a->setCheckable(true);
        a->setChecked(link.options().autoPoll);
    }
    // Both items follow the option, whoever sets it.
    m_autoPollSub = link.optionModel().changed.connect([this](MonitorOption o) {
        // The signal reports a change of any option, named by its member pointer; the others do
        // not concern these items.
        if (o != &DispatchOptions::autoPoll)
            return;
        // setChecked() does not emit triggered, so bringing the ticks into line cannot run the
        // handler again and flip the option back.
        for (QAction* a : menuItems("MenuItem_AutoPollClick"))
            a->setChecked(m_link.options().autoPoll);
    });
}

// Searches all levels below each bar, so items in sub-menus are found too. The list holds the
// timing bar's item first, has one entry for an item that is on one bar only, and is empty for an
// unknown name. Both bars must exist already.
QList<QAction*> TForm_Main::menuItems(const QString& handlerName) const
{
    QList<QAction*> out;
    for (QMenuBar* bar : {m_barTiming, m_barFreq})
        for (QAction* a : bar->findChildren<QAction*>())
            if (a->property("handler").toString() == handlerName)
                out << a;
    return out;
}

void TForm_Main::setMenuHandler(const QString& handlerName, std::function<void()> action)
{
    // Read before the move on the next line, after which the parameter no longer tells whether it
    // held a function.
    const bool bound = bool(action);
    m_handlers[handlerName] = std::move(action);
    // An empty function unbinds: the item stays enabled if the window has a built-in action for
    // it, and runItem() then falls back to that.
    for (QAction* a : menuItems(handlerName))
        a->setEnabled(bound || m_builtIn.count(handlerName));
}

// Goes straight to runItem(), past the cold reset question in clickItem(), and does not look at
// whether the item is enabled or visible.
void TForm_Main::runMenuHandler(const QString& handlerName)
{
    if (const ItemDef* item = ItemOf(handlerName))
        runItem(item);
}

// The question belongs to the click and not to the action, so it is asked even when another action
// has been bound to the cold reset. A refusal stops everything, the row's request included.
void TForm_Main::clickItem(const void* row)
{
    const ItemDef& d = *static_cast<const ItemDef*>(row);
    if (QString(d.handler) == "MenuItem_ColdResetClick" &&
        !m_app.prompter().confirm("Cold Reset",
                                  "A cold reset starts the receiver without its satellite data: it takes minutes "
                                  "to fix again, and self-survey and disciplining start over. Reset the receiver?"))
        return;
    runItem(row);
}

// The row is passed as void* because its type is local to this source file and the header cannot
// name it; the pointer must be to an entry of kItems. The first of these that exists is run: the
// row's window, the bound action, the built-in one. The row's request goes out even if there is
// none of them.
void TForm_Main::runItem(const void* row)
{
    const ItemDef& d = *static_cast<const ItemDef*>(row);
    if (d.requestAt == RequestAt::Before)
        d.request(m_link);
    const QString handler(d.handler);
    if (d.window) {
        // A reference to the map's slot, null on first use, so the assignment below stores the new
        // window. The key is the handler, so both bars open the same window.
        QWidget*& w = m_tableWindows[handler];
        if (!w) {
            w = d.window(m_link, this);
            // A widget with a parent would otherwise be drawn inside the main window. The parent
            // is kept so that the window is deleted along with it.
            w->setWindowFlag(Qt::Window);
        }
        PresentWindow(w);
    } else if (auto bound = m_handlers.find(handler); bound != m_handlers.end() && bound->second)
        bound->second();
    else if (auto b = m_builtIn.find(handler); b != m_builtIn.end())
        b->second();
    // Reached once the action has returned; if the action runs a modal dialog, the request waits
    // until that is closed.
    if (d.requestAt == RequestAt::After)
        d.request(m_link);
}

bool TForm_Main::autoPolling() const { return m_link.options().autoPoll; }

// Flips the option rather than reading the item's tick. Qt has already toggled the item on a click
// but not when runMenuHandler() was used, so only the option gives the right starting state in
// both cases.
void TForm_Main::MenuItem_AutoPollClick()
{
    // The request set reads the option; both items follow it.
    m_link.setOption(&DispatchOptions::autoPoll, !m_link.options().autoPoll);
}

// Unlike the cold reset, this asks inside the handler itself, so a run through runMenuHandler()
// asks as well. Once confirmed it takes the same three steps as the resets in builtInHandlers().
void TForm_Main::MenuItem_FactoryResetClick()
{
    const bool ok = m_app.prompter().confirm(
        "Factory Reset",
        "This operation will set all configuration parameters to their factory default settings.  "
        "Are you sure you want to proceed?");
    if (!ok)
        return;
    SendReset(m_link, kResetFactory);
    m_app.events().resetSent("Factory reset");
    m_link.ClearStatusDisplay(true, 10);
}

// exec() is modal: the call returns only when the box is closed.
void TForm_Main::MenuItem_AboutClick() { m_app.aboutForm().exec(); }

// Each bar has just one of the two names, so half of the lookups find nothing and are skipped.
// Only visibility changes, not whether the item is enabled. The developer flag is left alone, so a
// later applyDeveloperMode() with the flag off hides the items again.
void TForm_Main::showDiagnosticsItems()
{
    for (const char* name : {"MenuItem_Diag", "MenuItem_DiagFO"})
        for (QMenuBar* bar : {m_barTiming, m_barFreq})
            if (QAction* a = bar->findChild<QAction*>(name))
                a->setVisible(true);
}

// Works in both directions, hiding the items when m_developer is false. The names are the timing
// and frequency names that ItemName() yields for three rows; the indoor clock pair are sub-menu
// actions, so ZELK Aiding disappears with them.
void TForm_Main::applyDeveloperMode()
{
    const char* names[] = {"MenuItem_Diag", "MenuItem_DiagFO", "MenuItem_MaximRF",
                           "MenuItem_MaximRFFO", "MenuItem_IndoorClock", "MenuItem_IndoorClock1"};
    for (const char* name : names)
        for (QMenuBar* bar : {m_barTiming, m_barFreq})
            if (QAction* a = bar->findChild<QAction*>(name))
                a->setVisible(m_developer);
}
