// What every window of the program does alike: Esc and a Close button close
// it, it opens beside the window that owns it and comes back where it was
// left (also at the next start), its group captions show whole; the main
// window's keys and its smallest size. The program on a fake
// device, on an offscreen screen large enough for every window beside the
// main one.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <map>

#include "customer/VandrelBinary.h"
#include "platform/IniFile.h"
#include "support/FakeDeviceApp.h"
#include "ui/WindowManners.h"

namespace {
// Every item of the menus that opens a window; the others do something else.
const char* const kWindowItems[] = {
    "MenuItem_GPSRcvrClick",       "MenuItem_TimingOutputsClick",    "MenuItem_SelfSurveyClick",
    "MenuItem_PositionClick",      "MenuItem_PacketMasksClick",      "MenuItem_DiscClick",
    "MenuItem_EnableDisableSVsClick", "MenuItem_MaximRFClick",       "MenuItem_OscVcClick",
    "MenuItem_ProductInfoClick",   "MenuItem_TrackStatClick",        "MenuItem_RawMeasClick",
    "MenuItem_UTCInfoClick",       "MenuItem_RawPacketsClick",       "MenuItem_LoggingClick",
    "MenuItem_PlotsClick",         "MenuItem_EventsClick",           "MenuItem_RfSpectrumAnalyzerClick",
    "MenuItem_DiagClick",          "MenuItem_ZelkAidingClick",       "MenuItem_BinaryProtocolClick",
    "MenuItem_AlertsClick",        "MenuItem_SharePortClick",        "MenuItem_TimeServiceClick",
};
// About is a modal dialog of its own (OK closes it); Test Modes is not wired.
const char* const kOtherItems[] = {
    "MenuItem_RestartSurveyClick", "MenuItem_HotResetClick",        "MenuItem_WarmResetClick",
    "MenuItem_ColdResetClick",     "MenuItem_FactoryResetClick",    "MenuItem_SaveConfigClick",
    "MenuItem_AutoPollClick",      "MenuItem_EnableDiscClick",      "MenuItem_DisabelDiscClick",
    "MenuItem_PlacePPSClick",      "MenuItem_RecoveryClick",        "MenuItem_EnterHOClick",
    "MenuItem_LeaveHOClick",       "MenuItem_WeekRolloverAutoClick", "MenuItem_WeekRolloverOffClick",
    "MenuItem_WeekRolloverReplaysClick", "MenuItem_AboutClick",     "MenuItem_TestModesClick",
};

bool Listed(const QString& handler)
{
    for (const char* const* list : {std::begin(kWindowItems), std::begin(kOtherItems)}) {
        const char* const* end = list == std::begin(kWindowItems) ? std::end(kWindowItems) : std::end(kOtherItems);
        for (const char* const* h = list; h != end; ++h)
            if (handler == *h)
                return true;
    }
    return false;
}

QString Where(const QWidget* w)
{
    const QRect r = w->frameGeometry();
    return QString("%1 at %2,%3 %4x%5").arg(w->objectName()).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

void PressEsc(QWidget* w)
{
    w->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), w);
    QWidget* target = w->focusWidget() ? w->focusWidget() : w;
    QTest::keyClick(target, Qt::Key_Escape);
}
} // namespace

class GuiWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { m_rig.reset(); }
    void everyMenuItemIsKnown();
    void everyWindowOpensBesideClosesOnEscAndHasClose();
    void windowsOfAWindowOpenBesideIt();
    void windowsOpenWhereTheyWereAtTheLastClose();
    void placementBesideAnAnchor_data();
    void placementBesideAnAnchor();
    void keysAreUniqueAndOpenTheirWindows();
    void mainWindowAtItsSmallestKeepsGroupsApart();

private:
    TForm_Main& main() { return m_rig->app.mainForm(); }
    // The window the handler opened (shown now and not shown before).
    QWidget* open(const QString& handler);
    QWidget* openWith(const std::function<void()>& action);
    void checkWindow(QWidget* w, const std::function<void()>& reopen, const QWidget* owner);

    std::unique_ptr<FakeDeviceApp> m_rig;
};

void GuiWindows::init()
{
    m_rig = std::make_unique<FakeDeviceApp>();
    QVERIFY(m_rig->start());
    main().move(40, 40);
    main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&main()));
}

QWidget* GuiWindows::openWith(const std::function<void()>& action)
{
    QList<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            before << w;
    action();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !before.contains(w))
            return w;
    return nullptr;
}

QWidget* GuiWindows::open(const QString& handler)
{
    return openWith([this, handler] { main().runMenuHandler(handler); });
}

void GuiWindows::checkWindow(QWidget* w, const std::function<void()>& reopen, const QWidget* owner)
{
    const QRect room = w->screen()->availableGeometry();
    QVERIFY2(room.contains(w->frameGeometry()), qPrintable(Where(w)));
    QVERIFY2(!w->frameGeometry().intersects(owner->frameGeometry()), qPrintable(Where(w) + " over " + Where(owner)));

    // Every group's caption is whole and shows whole at the window's own size.
    for (const QGroupBox* g : w->findChildren<QGroupBox*>()) {
        if (g->window() != w || !g->isVisible() || g->title().isEmpty())
            continue;
        const QString title = g->title().remove('&');
        QVERIFY2(title.count('(') == title.count(')') && !title.trimmed().endsWith(','),
                 qPrintable(Where(w) + ": " + title));
        QVERIFY2(g->width() >= g->fontMetrics().horizontalAdvance(title), qPrintable(Where(w) + ": " + title));
    }

    // Esc closes it; opened again it is where it was.
    const QPoint at = w->pos();
    PressEsc(w);
    QVERIFY2(!w->isVisible(), qPrintable(Where(w) + ": Esc"));
    reopen();
    QVERIFY(w->isVisible());
    QCOMPARE(w->pos(), at);

    // Its own Close button closes it; moved by the user, it comes back there.
    QPushButton* close = WindowCloseButton(w);
    QVERIFY2(close && close->isVisible(), qPrintable(Where(w) + ": no Close button"));
    w->move(at + QPoint(30, 20));
    close->click();
    QVERIFY2(!w->isVisible(), qPrintable(Where(w) + ": Close"));
    reopen();
    QCOMPARE(w->pos(), at + QPoint(30, 20));
    close->click();
}

void GuiWindows::everyMenuItemIsKnown()
{
    // A new item must be sorted into one of the lists, so that its window is tried below.
    for (QAction* a : main().findChildren<QAction*>()) {
        const QString handler = a->property("handler").toString();
        QVERIFY2(handler.isEmpty() || Listed(handler), qPrintable(handler));
    }
}

void GuiWindows::everyWindowOpensBesideClosesOnEscAndHasClose()
{
    QSet<QWidget*> seen;
    for (const char* handler : kWindowItems) {
        QWidget* w = open(handler);
        QVERIFY2(w, handler);
        QVERIFY2(!seen.contains(w), handler);
        seen << w;
        checkWindow(w, [this, handler] { main().runMenuHandler(handler); }, &main());
    }
}

void GuiWindows::windowsOfAWindowOpenBesideIt()
{
    QWidget* binary = open("MenuItem_BinaryProtocolClick");
    auto* form = qobject_cast<TForm_VandrelBinary*>(binary);
    QVERIFY(form);
    const std::pair<const char*, void (TForm_VandrelBinary::*)()> items[] = {
        {"Send Raw Data", &TForm_VandrelBinary::SendRawData1Click},
        {"Hardware Info", &TForm_VandrelBinary::HardwareInfo1Click},
        {"Status Info", &TForm_VandrelBinary::StatusInfo1Click},
        {"Request Aiding", &TForm_VandrelBinary::RequestAiding1Click},
        {"Test", &TForm_VandrelBinary::Test1Click},
    };
    for (const auto& [what, slot] : items) {
        QWidget* w = openWith([form, slot = slot] { (form->*slot)(); });
        QVERIFY2(w, what);
        // Beside the window it was opened from, or the main one for a tool of its own.
        const QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : &main();
        checkWindow(w, [form, slot = slot] { (form->*slot)(); }, owner);
    }
}

void GuiWindows::windowsOpenWhereTheyWereAtTheLastClose()
{
    QWidget* logging = open("MenuItem_LoggingClick");
    logging->move(300, 900);
    QWidget* events = open("MenuItem_EventsClick");
    const QPoint besideMain = events->pos();
    main().close();
    const QString ini = m_rig->dir.filePath("quorlanmon.INI");
    const WindowPositions kept = ReadWindowPositions(ini.toStdString());
    QCOMPARE(kept.at("Form_Logging"), std::make_pair(300, 900));
    QCOMPARE(kept.at("Form_Events"), std::make_pair(besideMain.x(), besideMain.y()));
    QVERIFY(!kept.count("Form_Plots"));   // never shown

    // The next run: the same places; one kept off the screen comes back on
    // it; a window with no place kept opens beside the main window.
    auto next = std::make_unique<FakeDeviceApp>();
    const std::string nextIni = next->dir.filePath("quorlanmon.INI").toStdString();
    QVERIFY(QFile::copy(ini, QString::fromStdString(nextIni)));
    QVERIFY(WriteWindowPositions(nextIni, {{"Form_Events", {99999, -500}}}));
    m_rig.reset();
    m_rig = std::move(next);
    QVERIFY(m_rig->start());
    main().move(40, 40);
    main().show();
    QCOMPARE(open("MenuItem_LoggingClick")->pos(), QPoint(300, 900));
    QWidget* shown = open("MenuItem_EventsClick");
    const QRect room = shown->screen()->availableGeometry();
    QVERIFY2(room.contains(shown->frameGeometry()), qPrintable(Where(shown)));
    QCOMPARE(shown->frameGeometry().topRight(), QPoint(room.right(), room.top()));
    QWidget* plots = open("MenuItem_PlotsClick");
    QVERIFY2(!plots->frameGeometry().intersects(main().frameGeometry()), qPrintable(Where(plots)));
}

void GuiWindows::placementBesideAnAnchor_data()
{
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("at");
    // On a screen of 1600 x 1000 (placementBesideAnAnchor).
    QTest::newRow("right") << QRect(100, 100, 600, 400) << QSize(500, 300) << QPoint(708, 100);
    QTest::newRow("right, moved up onto the screen") << QRect(100, 800, 600, 150) << QSize(500, 400) << QPoint(708, 600);
    QTest::newRow("left") << QRect(900, 100, 600, 400) << QSize(500, 300) << QPoint(392, 100);
    QTest::newRow("below") << QRect(300, 50, 1000, 300) << QSize(500, 300) << QPoint(300, 358);
    QTest::newRow("above") << QRect(300, 600, 1000, 300) << QSize(500, 300) << QPoint(300, 292);
    // Nowhere whole: the side that covers least of the anchor, on the screen.
    QTest::newRow("covers least") << QRect(200, 100, 1200, 800) << QSize(500, 300) << QPoint(1100, 100);
    QTest::newRow("larger than the screen") << QRect(100, 100, 600, 400) << QSize(2000, 1200) << QPoint(0, 0);
}

void GuiWindows::placementBesideAnAnchor()
{
    QFETCH(QRect, anchor);
    QFETCH(QSize, size);
    QFETCH(QPoint, at);
    QCOMPARE(PlaceBeside(anchor, size, QRect(0, 0, 1600, 1000)), at);
}

void GuiWindows::keysAreUniqueAndOpenTheirWindows()
{
    for (const char* bar : {"MainMenu_Timing", "MainMenu_FreqOut"}) {
        std::map<QString, QString> taken{{QKeySequence(Qt::CTRL | Qt::Key_Q).toString(), "Exit"}};
        int keyed = 0;
        for (QAction* a : main().findChild<QMenuBar*>(bar)->findChildren<QAction*>()) {
            if (a->shortcut().isEmpty())
                continue;
            ++keyed;
            const QString keys = a->shortcut().toString();
            QVERIFY2(!taken.count(keys), qPrintable(keys + ": " + a->objectName() + " and " + taken[keys]));
            taken[keys] = a->objectName();
        }
        QVERIFY2(keyed >= 8, bar);
    }
    // The shown bar's keys open their windows.
    QMenuBar* shown = main().findChild<QMenuBar*>("MainMenu_Timing");
    for (QAction* a : shown->findChildren<QAction*>()) {
        if (a->shortcut().isEmpty())
            continue;
        main().activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &main());
        QWidget* w = openWith([this, a] { QTest::keySequence(&main(), a->shortcut()); });
        QVERIFY2(w, qPrintable(a->shortcut().toString() + " " + a->objectName()));
        w->close();
    }
}

void GuiWindows::mainWindowAtItsSmallestKeepsGroupsApart()
{
    for (bool freq : {false, true}) {
        main().SetUnitKind(freq);
        main().resize(500, 300);
        QApplication::processEvents();
        QCOMPARE(main().size(), main().minimumSizeHint());
        QList<QGroupBox*> boxes;
        for (QGroupBox* g : main().findChildren<QGroupBox*>())
            if (g->isVisible())
                boxes << g;
        QVERIFY(boxes.size() >= 6);
        auto inMain = [this](const QWidget* w) { return QRect(w->mapTo(&main(), QPoint(0, 0)), w->size()); };
        for (QGroupBox* a : boxes) {
            QVERIFY2(a->width() >= a->minimumSizeHint().width() && a->height() >= a->minimumSizeHint().height(),
                     qPrintable(a->objectName()));
            QVERIFY2(main().rect().contains(inMain(a)), qPrintable(a->objectName()));
            for (QGroupBox* b : boxes)
                if (a != b && !a->isAncestorOf(b) && !b->isAncestorOf(a))
                    QVERIFY2(!inMain(a).intersects(inMain(b)), qPrintable(a->objectName() + " " + b->objectName()));
        }
        if (qEnvironmentVariableIsSet("QUORLAN_WINDOW_SCREENSHOTS"))
            QVERIFY(main().grab().save(qEnvironmentVariable("QUORLAN_WINDOW_SCREENSHOTS") +
                                       (freq ? "/main-smallest-freqref.png" : "/main-smallest.png")));
    }
}

int main(int argc, char** argv)
{
    // A screen with room for the largest window beside the main one.
    QTemporaryDir dir;
    const QString config = QDir(dir.path()).filePath("screen.json");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write(R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": 2560, "height": 1600,)"
            R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    QApplication app(argc, argv);
    GuiWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "gui_windows.moc"
