// The "Plots" window fed through a real link: 8F-AB/8F-AC framed onto a fake
// device, drained by the main tick, drawn as decimated series.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>

#include <memory>
#include <vector>

#include "logging/Plots.h"
#include "logging/ReceiverEvents.h"
#include "platform/Prompter.h"
#include "support/FakeTransport.h"
#include "zelk/Codec.h"
#include "zelk/ZelkLink.h"

namespace {
using Bytes = std::vector<uint8_t>;

constexpr uint16_t kWeek = 2399;
constexpr uint32_t kTow0 = 345600;
constexpr uint16_t kUtcOffset = 18;
// UTC of (kWeek, kTow0) in ms.
constexpr int64_t kT0 = (315964800LL + int64_t(kWeek) * 604800 + kTow0 - kUtcOffset) * 1000;

Bytes PrimaryPacket(uint32_t tow)
{
    Bytes p(18, 0);
    p[0] = 0x8F;
    p[1] = 0xAB;
    PutU32(tow, &p[2]);
    PutU16(kWeek, &p[6]);
    PutU16(kUtcOffset, &p[8]);
    p[10] = 0x03;
    return p;
}

Bytes SupplementalPacket(float pps, float freq, float dac, float temp, uint8_t unitKind = 1, int length = 68)
{
    Bytes p(size_t(length + 1), 0);
    Bytes full(69, 0);
    full[0] = 0x8F;
    full[1] = 0xAC;
    PutSingle(pps, &full[17]);
    PutSingle(freq, &full[21]);
    PutSingle(dac, &full[29]);
    PutSingle(temp, &full[33]);
    full[65] = unitKind;
    for (size_t i = 0; i < p.size() && i < full.size(); ++i)
        p[i] = full[i];
    return p;
}

const char* const kSpanNamesForTest[] = {"10 min", "1 h", "6 h", "24 h", "All"};

float PpsOf(int second) { return float(second % 50) - 25.0f; }
} // namespace

class PlotsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeTransport> port;
    std::unique_ptr<ZelkLink> link;
    std::unique_ptr<ScriptedPrompter> prompter;
    std::unique_ptr<TForm_Plots> form;
    int64_t wall = 0;
    int fed = 0;   // seconds fed so far

    // One 8F-AB and one 8F-AC a second, `seconds` of them, drained by the tick.
    void feedSeconds(int seconds)
    {
        for (int i = 0; i < seconds; ++i, ++fed) {
            port->feed(Frame(PrimaryPacket(kTow0 + uint32_t(fed))));
            port->feed(Frame(SupplementalPacket(PpsOf(fed), 0.01f * float(fed), 2.5f, 40.0f)));
            if (fed % 100 == 99)
                link->Tick();
            wall += 1000;
        }
        link->Tick();
    }
    QComboBox* span() { return form->findChild<QComboBox*>("ComboBox_Span"); }
    QPushButton* button(const char* name) { return form->findChild<QPushButton*>(name); }
    int64_t axisMin(PlotQuantity q) { return form->timeAxis(q)->min().toMSecsSinceEpoch() + form->displayShiftMs(); }
    int64_t axisMax(PlotQuantity q) { return form->timeAxis(q)->max().toMSecsSinceEpoch() + form->displayShiftMs(); }
    int64_t lastShown(PlotQuantity q)
    {
        const QList<QPointF> pts = form->series(q)->points();
        return pts.isEmpty() ? 0 : int64_t(pts.last().x()) + form->displayShiftMs();
    }
    // Samples fed so far whose time lies in the shown range.
    int samplesShown()
    {
        int n = 0;
        for (int i = 0; i < fed; ++i)
            n += (kT0 + 1000 * i >= form->viewStart() && kT0 + 1000 * i <= form->viewEnd());
        return n;
    }

private slots:
    void init()
    {
        port = std::make_unique<FakeTransport>();
        link = std::make_unique<ZelkLink>(port.get());
        prompter = std::make_unique<ScriptedPrompter>();
        QCOMPARE(link->OpenMain(1, "COM1", PortSettings{}), 0);
        form = std::make_unique<TForm_Plots>(*link, *prompter);
        wall = kT0 + 5 * 60 * 1000;   // a PC clock 5 minutes off
        form->setWallClock([this] { return wall; });
        fed = 0;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup()
    {
        form.reset();
        link.reset();
    }

    void seriesHoldTheReceivedPoints()
    {
        QCOMPARE(form->objectName(), QString("Form_Plots"));
        QCOMPARE(form->windowTitle(), QString("Plots"));
        feedSeconds(120);
        QCOMPARE(form->history().size(), size_t(120));
        span()->setCurrentIndex(0);   // 10 min: one sample per pixel column or fewer
        form->ComboBox_SpanChange(0);
        const QList<QPointF> pts = form->series(PlotQuantity::Pps)->points();
        QCOMPARE(pts.size(), 120);
        for (int i = 0; i < 120; ++i) {
            QCOMPARE(int64_t(pts[i].x()) + form->displayShiftMs(), kT0 + 1000 * i);   // timed by 8F-AB, not the PC
            QCOMPARE(pts[i].y(), double(PpsOf(i)));
        }
        QCOMPARE(form->series(PlotQuantity::Dac)->points().last().y(), 2.5);
        QCOMPARE(form->series(PlotQuantity::Temp)->points().last().y(), 40.0);
        // The value axes cover the data.
        QVERIFY(form->valueAxis(PlotQuantity::Pps)->min() <= -25);
        QVERIFY(form->valueAxis(PlotQuantity::Pps)->max() >= 24);
    }

    // Samples with a minute missing between them are two curves, not one
    // joined across the gap.
    void aGapInTimeIsAGapInTheCurve()
    {
        PlotHistory& h = form->history();
        for (int i = 0; i < 30; ++i)
            h.push(PlotSample{kT0 + 1000 * i, float(i), 0, 2.5f, 40});
        for (int i = 90; i < 120; ++i)
            h.push(PlotSample{kT0 + 1000 * i, float(i), 0, 2.5f, 40});
        wall = kT0 + 120 * 1000;
        span()->setCurrentIndex(0);
        form->ComboBox_SpanChange(0);
        const QList<QPointF> before = form->series(PlotQuantity::Pps)->points();
        QCOMPARE(before.size(), 30);
        QCOMPARE(before.last().y(), 29.0);
        QLineSeries* after = form->segment(PlotQuantity::Pps, 0);
        QVERIFY(after);
        QCOMPARE(after->count(), 30);
        QCOMPARE(after->points().first().y(), 90.0);
        // Without the gap the second curve is empty again.
        form->Button_ClearClick();
        for (int i = 0; i < 60; ++i)
            h.push(PlotSample{kT0 + 1000 * i, float(i), 0, 2.5f, 40});
        form->ComboBox_SpanChange(0);
        QCOMPARE(form->series(PlotQuantity::Pps)->count(), 60);
        QCOMPARE(form->segment(PlotQuantity::Pps, 0)->count(), 0);
    }

    void captionsFollowTheUnitKind()
    {
        QCOMPARE(form->valueAxis(PlotQuantity::Pps)->titleText(), QString("Bias (ns)"));
        QCOMPARE(form->valueAxis(PlotQuantity::Freq)->titleText(), QString("Bias Rate (ppb)"));
        feedSeconds(1);   // unit kind byte 1: frequency reference
        QCOMPARE(form->valueAxis(PlotQuantity::Pps)->titleText(), QString("PPS Offset (ns)"));
        QCOMPARE(form->valueAxis(PlotQuantity::Freq)->titleText(), QString("Frequency Offset (ppb)"));
        form->setUnitKindCaptions(false);
        QCOMPARE(form->valueAxis(PlotQuantity::Pps)->titleText(), QString("Bias (ns)"));
        QCOMPARE(form->valueAxis(PlotQuantity::Dac)->titleText(), QString("DAC Voltage (V)"));
        QCOMPARE(form->valueAxis(PlotQuantity::Temp)->titleText(), QString("Temperature (deg C)"));
    }

    void badReportsAndMissingTimeAreHandled()
    {
        // An 8F-AC of 67 bytes is not a sample; one before any 8F-AB is timed
        // by the PC clock.
        port->feed(Frame(SupplementalPacket(1, 2, 3, 4, 0, 67)));
        link->Tick();
        QCOMPARE(form->history().size(), size_t(0));
        port->feed(Frame(SupplementalPacket(std::numeric_limits<float>::quiet_NaN(), 2, 3, 4)));
        link->Tick();
        QCOMPARE(form->history().size(), size_t(1));
        QCOMPARE(form->history().newest().timeMs, wall);
        form->redraw();
        QCOMPARE(form->series(PlotQuantity::Pps)->count(), 0);   // NaN is not drawn
        QCOMPARE(form->series(PlotQuantity::Freq)->count(), 1);
    }

    void pauseFreezesTheView()
    {
        span()->setCurrentIndex(0);   // 10 min: every sample its own column
        feedSeconds(60);
        form->redraw();
        const int64_t end = axisMax(PlotQuantity::Pps);
        QCOMPARE(lastShown(PlotQuantity::Pps), kT0 + 59 * 1000);
        QTest::mouseClick(button("Button_Pause"), Qt::LeftButton);
        QVERIFY(form->isPaused());
        QCOMPARE(button("Button_Pause")->text(), QString("Resume"));
        const QList<QPointF> shown = form->series(PlotQuantity::Pps)->points();

        feedSeconds(30);
        QTest::qWait(1200);   // one redraw period of the window's timer
        QCOMPARE(form->history().size(), size_t(90));   // still filling
        QCOMPARE(axisMax(PlotQuantity::Pps), end);
        QCOMPARE(form->series(PlotQuantity::Pps)->points(), shown);
        // A redraw while paused (a resize, a span) stays in the frozen range.
        form->redraw();
        QCOMPARE(axisMax(PlotQuantity::Pps), end);
        QCOMPARE(lastShown(PlotQuantity::Pps), kT0 + 59 * 1000);

        QTest::mouseClick(button("Button_Pause"), Qt::LeftButton);
        QVERIFY(!form->isPaused());
        QCOMPARE(button("Button_Pause")->text(), QString("Pause"));
        QCOMPARE(lastShown(PlotQuantity::Pps), kT0 + 89 * 1000);
        QVERIFY(axisMax(PlotQuantity::Pps) >= kT0 + 89 * 1000);
    }

    void timerRedrawsWhileVisible()
    {
        span()->setCurrentIndex(0);
        feedSeconds(10);
        QTRY_COMPARE_WITH_TIMEOUT(lastShown(PlotQuantity::Temp), kT0 + 9 * 1000, 3000);
        form->hide();
        feedSeconds(10);
        QTest::qWait(1200);
        QCOMPARE(lastShown(PlotQuantity::Temp), kT0 + 9 * 1000);   // hidden: not redrawn
        form->show();
        QTRY_COMPARE_WITH_TIMEOUT(lastShown(PlotQuantity::Temp), kT0 + 19 * 1000, 3000);
    }

    void spanChooserSetsTheAxisRange()
    {
        feedSeconds(700);
        const int64_t last = kT0 + 699 * 1000;
        QCOMPARE(span()->count(), TForm_Plots::kSpanCount);
        for (int i = 0; i < TForm_Plots::kSpanCount; ++i) {
            span()->setCurrentIndex(i);
            form->ComboBox_SpanChange(i);
            // A span is shown whole, ending at the first round tick after
            // the newest sample; "All" is the history rounded out to ticks.
            const int64_t s = TForm_Plots::kSpanSeconds[size_t(i)] * 1000;
            const int64_t lo = axisMin(PlotQuantity::Pps), hi = axisMax(PlotQuantity::Pps);
            QVERIFY2(hi >= last, kSpanNamesForTest[i]);
            if (s) {
                QCOMPARE(hi - lo, s);
                QVERIFY2(hi - last < s / 4, kSpanNamesForTest[i]);
            } else {
                QVERIFY(lo <= kT0 && kT0 - lo < 350 * 1000 && hi - last < 350 * 1000);
            }
            QCOMPARE(form->viewStart(), lo);
            QCOMPARE(form->viewEnd(), hi);
            for (int q = 1; q < kPlotQuantities; ++q) {
                QCOMPARE(axisMin(PlotQuantity(q)), lo);
                QCOMPARE(axisMax(PlotQuantity(q)), hi);
            }
        }
        QCOMPARE(span()->itemText(0), QString("10 min"));
        QCOMPARE(span()->itemText(4), QString("All"));
        // Paused, a span is counted back from where the view stopped.
        QTest::mouseClick(button("Button_Pause"), Qt::LeftButton);
        const int64_t end = axisMax(PlotQuantity::Pps);
        feedSeconds(100);
        form->ComboBox_SpanChange(0);
        QCOMPARE(axisMax(PlotQuantity::Pps), end);
        QCOMPARE(axisMin(PlotQuantity::Pps), end - 600 * 1000);
    }

    void exportWritesTheShownRows()
    {
        feedSeconds(700);
        form->ComboBox_SpanChange(0);   // the last 10 minutes
        const int rows = samplesShown();
        QVERIFY(rows > 500 && rows <= 601);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("plots.csv");
        prompter->fileAnswer = path.toStdString();
        QTest::mouseClick(button("Button_Export"), Qt::LeftButton);
        QCOMPARE(prompter->fileRequests, 1);
        QVERIFY(prompter->lastFileRequest.save);
        QCOMPARE(prompter->informs, 0);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.size(), 1 + rows + 1);   // header, rows, empty after the last line end
        QVERIFY(lines[0].startsWith("Time (UTC),PPS Offset (ns),"));
        const QByteArray first = QDateTime::fromMSecsSinceEpoch(kT0 + int64_t(700 - rows) * 1000, Qt::UTC)
                                     .toString("yyyy-MM-dd hh:mm:ss.zzz,")
                                     .toLatin1();
        QVERIFY2(lines[1].startsWith(first), lines[1].constData());

        // Cancelled: nothing asked further; unwritable: said, not crashed.
        prompter->fileAnswer.clear();
        QTest::mouseClick(button("Button_Export"), Qt::LeftButton);
        QCOMPARE(prompter->informs, 0);
        prompter->fileAnswer = dir.filePath("no/such/folder/plots.csv").toStdString();
        QTest::mouseClick(button("Button_Export"), Qt::LeftButton);
        QCOMPARE(prompter->informs, 1);
        QVERIFY(QString::fromStdString(prompter->lastText).startsWith("Could not write"));
    }

    void clearEmptiesHistoryAndSeries()
    {
        feedSeconds(30);
        form->redraw();
        QVERIFY(form->series(PlotQuantity::Pps)->count() > 0);
        QTest::mouseClick(button("Button_Clear"), Qt::LeftButton);
        QCOMPARE(form->history().size(), size_t(0));
        QCOMPARE(form->series(PlotQuantity::Pps)->count(), 0);
        feedSeconds(1);
        form->redraw();
        QCOMPARE(form->series(PlotQuantity::Pps)->count(), 1);
    }

    void eventsAreMarkedAtTheReceiversTime()
    {
        // An event 400 ms after the last 8F-AB was drained: the marker sits at
        // the receiver's time carried on by the PC clock.
        feedSeconds(60);
        wall += 400;
        ReceiverEvent alarm;
        alarm.kind = EventKind::MinorAlarm;
        alarm.raised = true;
        alarm.text = "Minor alarm set: Antenna Open";
        form->ShowEvent(alarm);
        ReceiverEvent port;
        port.kind = EventKind::Port;
        port.text = "Port COM1 lost: device removed";
        form->ShowEvent(port);
        form->redraw();
        const std::vector<PlotMarkerLine>& lines = form->markerLines();
        QCOMPARE(lines.size(), size_t(2));
        QCOMPARE(int64_t(lines[0].x) + form->displayShiftMs(), kT0 + 59 * 1000 + 400);
        QCOMPARE(lines[0].color, QColor(0xE0, 0x00, 0x00));   // alarm set: red
        QCOMPARE(lines[1].color, QColor(0x70, 0x70, 0x70));   // the link: grey
        // Markers can be hidden; they go with Clear.
        form->findChild<QCheckBox*>("CheckBox_Markers")->setChecked(false);
        QVERIFY(form->markerLines().empty());
        form->findChild<QCheckBox*>("CheckBox_Markers")->setChecked(true);
        QCOMPARE(form->markerLines().size(), size_t(2));
        QTest::mouseClick(button("Button_Clear"), Qt::LeftButton);
        QCOMPARE(form->history().markerCount(), size_t(0));
        QVERIFY(form->markerLines().empty());
    }

    // A closed window takes its listeners off the link: the link's events
    // have none left, and the reports after it reach only the receiver state.
    void windowOutlivedByTheLink()
    {
        feedSeconds(1);
        QVERIFY(!link->events.stateChanged.empty());
        QVERIFY(!link->events.sourceChanged.empty());
        QVERIFY(!link->events.replayChanged.empty());
        form.reset();
        QVERIFY(link->events.stateChanged.empty());
        QVERIFY(link->events.sourceChanged.empty());
        QVERIFY(link->events.replayChanged.empty());
        feedSeconds(3);
        QCOMPARE(link->state().supplementalCount, 4u);
    }
};

QTEST_MAIN(PlotsTest)
#include "gui_plots.moc"
