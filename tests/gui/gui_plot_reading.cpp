// Reading values off the plots window: the hover read-out of the sample
// nearest the cursor, wheel zoom on the time and value axes with the values
// scaled to the shown span, the reset, whole captions, the key to the event
// markers, and the plots exported as PNG and SVG.
//
// QUORLAN_SCREENSHOT_DIR=<dir> also saves the window with a read-out shown.
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtCharts/QChart>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>

#include <cmath>
#include <memory>

#include "logging/PlotMarkers.h"
#include "logging/Plots.h"
#include "logging/ReceiverEvents.h"
#include "platform/Prompter.h"
#include "stability/StabilityView.h"
#include "support/FakeTransport.h"
#include "zelk/ZelkLink.h"

namespace {
// 2026-12-30 12:00:00 UTC.
constexpr int64_t kT0 = 1798632000LL * 1000;
constexpr int kSamples = 600;   // ten minutes, one a second
constexpr int kTenMinutes = 0;  // the span chooser's first entry

PlotSample SampleAt(int i)
{
    return {kT0 + 1000LL * i, float(i % 60) - 30.25f, 0.001f * float(i), 2.5f + 1e-5f * float(i),
            40.0f + 0.01f * float(i)};
}
double ValueOf(const PlotSample& s, PlotQuantity q)
{
    switch (q) {
    case PlotQuantity::Pps: return s.pps;
    case PlotQuantity::Freq: return s.freq;
    case PlotQuantity::Dac: return s.dac;
    case PlotQuantity::Temp: return s.temp;
    }
    return 0;
}

void SendWheel(QWidget* viewport, QPointF at, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const QPointF global = viewport->mapToGlobal(at);
    QWheelEvent e(at, global, QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &e);
}
} // namespace

class PlotReadingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeTransport> port;
    std::unique_ptr<ZelkLink> link;
    std::unique_ptr<ScriptedPrompter> prompter;
    std::unique_ptr<TForm_Plots> form;

    PlotView* view(PlotQuantity q) { return form->view(q); }
    QPointF pixelOfSample(PlotQuantity q, int i)
    {
        const PlotSample s = SampleAt(i);
        return view(q)->pixelOf({double(s.timeMs), ValueOf(s, q)});
    }
    void hover(PlotQuantity q, QPointF at) { QTest::mouseMove(view(q)->viewport(), at.toPoint()); }
    // The samples whose time lies in the shown range, and their extremes.
    void shownExtremes(PlotQuantity q, double& lo, double& hi, int& n)
    {
        lo = INFINITY, hi = -INFINITY, n = 0;
        for (int i = 0; i < kSamples; ++i) {
            const PlotSample s = SampleAt(i);
            if (s.timeMs < form->viewStart() || s.timeMs > form->viewEnd())
                continue;
            lo = std::min(lo, ValueOf(s, q));
            hi = std::max(hi, ValueOf(s, q));
            ++n;
        }
    }

private slots:
    void init()
    {
        port = std::make_unique<FakeTransport>();
        link = std::make_unique<ZelkLink>(port.get());
        prompter = std::make_unique<ScriptedPrompter>();
        QCOMPARE(link->OpenMain(1, "COM1", PortSettings{}), 0);
        form = std::make_unique<TForm_Plots>(*link, *prompter);
        form->setWallClock([] { return kT0 + kSamples * 1000LL; });
        form->setUnitKindCaptions(true);
        for (int i = 0; i < kSamples; ++i)
            form->history().push(SampleAt(i));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->ComboBox_SpanChange(kTenMinutes);
    }
    void cleanup()
    {
        form.reset();
        link.reset();
    }

    // The cursor on a sample, or a few pixels beside it, reads out that
    // sample's UTC time and value with its unit; off the plot area, nothing.
    void hoverReadsOutTheNearestSample_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("sample");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<QString>("text");
        QTest::newRow("pps, first") << int(PlotQuantity::Pps) << 0 << QPointF(0, 0)
                                    << "2026-12-30 12:00:00 UTC\nPPS Offset: -30.25 ns";
        // Nearer in time to 12:01:59 (28.75 ns, far above), nearer in the plot to 12:02:00.
        QTest::newRow("pps, beside") << int(PlotQuantity::Pps) << 120 << QPointF(-1.0, 3)
                                     << "2026-12-30 12:02:00 UTC\nPPS Offset: -30.25 ns";
        QTest::newRow("frequency") << int(PlotQuantity::Freq) << 300 << QPointF(0, -3)
                                   << "2026-12-30 12:05:00 UTC\nFrequency Offset: 0.3000 ppb";
        QTest::newRow("dac") << int(PlotQuantity::Dac) << 450 << QPointF(0, 2)
                             << "2026-12-30 12:07:30 UTC\nDAC Voltage: 2.504500 V";
        QTest::newRow("temperature, last") << int(PlotQuantity::Temp) << 599 << QPointF(0, 0)
                                           << "2026-12-30 12:09:59 UTC\nTemperature: 45.99 deg C";
    }
    void hoverReadsOutTheNearestSample()
    {
        QFETCH(int, quantity);
        QFETCH(int, sample);
        QFETCH(QPointF, offset);
        QFETCH(QString, text);
        const PlotQuantity q = PlotQuantity(quantity);
        QVERIFY(!view(q)->hasReadout());
        hover(q, pixelOfSample(q, sample) + offset);
        QTRY_VERIFY(view(q)->hasReadout());
        QCOMPARE(view(q)->readoutText(), text);
        QCOMPARE(int64_t(view(q)->readoutPoint().x), SampleAt(sample).timeMs);
        // A redraw keeps the read-out on the sample under the cursor; the
        // other plots mark its time.
        form->redraw();
        QCOMPARE(view(q)->readoutText(), text);
        for (int other = 0; other < kPlotQuantities; ++other)
            if (other != quantity)
                QCOMPARE(int64_t(view(PlotQuantity(other))->guideTime()), SampleAt(sample).timeMs);
        // Above the plot area (on the caption) there is nothing to read.
        hover(q, QPointF(pixelOfSample(q, sample).x(), 2));
        QTRY_VERIFY(!view(q)->hasReadout());
        QVERIFY(std::isnan(view(PlotQuantity((quantity + 1) % kPlotQuantities))->guideTime()));
    }

    void wheelZoomsAroundTheCursorAndValuesFollowTheSpan()
    {
        const PlotQuantity q = PlotQuantity::Temp;
        QWidget* vp = view(q)->viewport();
        const double fullLo = form->valueAxis(q)->min(), fullHi = form->valueAxis(q)->max();
        const int64_t span0 = form->viewEnd() - form->viewStart();
        QCOMPARE(span0, int64_t(600 * 1000));

        // Three notches forward over the sample of 12:02:30: the span
        // narrows to 0.8^3 of itself, that time stays under the cursor.
        const QPointF at = pixelOfSample(q, 150);
        const int64_t t = SampleAt(150).timeMs;
        const double share = double(t - form->viewStart()) / double(span0);
        for (int k = 0; k < 3; ++k)
            SendWheel(vp, at, 120);
        const int64_t span = form->viewEnd() - form->viewStart();
        QVERIFY(std::abs(double(span) - 0.512 * double(span0)) < 10);
        QVERIFY(std::abs(double(t - form->viewStart()) / double(span) - share) < 1e-3);
        QVERIFY(form->isPaused());
        for (int other = 0; other < kPlotQuantities; ++other) {
            const QDateTimeAxis* axis = form->timeAxis(PlotQuantity(other));
            QCOMPARE(axis->min().toMSecsSinceEpoch() + form->displayShiftMs(), form->viewStart());
            QCOMPARE(axis->max().toMSecsSinceEpoch() + form->displayShiftMs(), form->viewEnd());
        }
        // Every value axis fits the samples now shown, and is narrower.
        for (int each = 0; each < kPlotQuantities; ++each) {
            const PlotQuantity e = PlotQuantity(each);
            double lo, hi;
            int n;
            shownExtremes(e, lo, hi, n);
            QVERIFY(n > 250 && n < 350);
            QVERIFY2(form->valueAxis(e)->min() <= lo && form->valueAxis(e)->max() >= hi, qPrintable(QString::number(each)));
        }
        double lo, hi;
        int n;
        shownExtremes(q, lo, hi, n);
        QVERIFY(form->valueAxis(q)->max() - form->valueAxis(q)->min() < 2 * (hi - lo));
        QVERIFY(form->valueAxis(q)->max() - form->valueAxis(q)->min() < 0.7 * (fullHi - fullLo));
        // The read-out still reads the sample under the cursor.
        hover(q, pixelOfSample(q, 150));
        QTRY_COMPARE(int64_t(view(q)->readoutPoint().x), t);

        // Shift+wheel back over a value: that plot's value range widens
        // around it by 1/0.8 and stays through further time zooms; the
        // other plots go on fitting their samples.
        const double v = 41.5;
        const double vy = view(q)->pixelOf({double(t), v}).y();
        const double a0 = form->valueAxis(q)->min(), b0 = form->valueAxis(q)->max();
        SendWheel(vp, QPointF(at.x(), vy), -120, Qt::ShiftModifier);
        QVERIFY(form->valueZoomed(q));
        const double a1 = form->valueAxis(q)->min(), b1 = form->valueAxis(q)->max();
        QVERIFY(std::abs((b1 - a1) - (b0 - a0) / 0.8) < 1e-6 * (b0 - a0));
        QVERIFY(std::abs((v - a1) / (b1 - a1) - (v - a0) / (b0 - a0)) < 0.01);
        SendWheel(vp, at, 120);
        QCOMPARE(form->valueAxis(q)->min(), a1);
        QCOMPARE(form->valueAxis(q)->max(), b1);
        QVERIFY(!form->valueZoomed(PlotQuantity::Pps));

        // A double-click goes back to the span, live, every axis fitted.
        QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, at.toPoint());
        QVERIFY(!form->isPaused());
        QVERIFY(!form->valueZoomed(q));
        QCOMPARE(form->viewEnd() - form->viewStart(), span0);
        QCOMPARE(form->valueAxis(q)->min(), fullLo);
        QCOMPARE(form->valueAxis(q)->max(), fullHi);
        // So does the button, from a value zoom alone.
        SendWheel(vp, at, 240, Qt::ControlModifier);
        QVERIFY(form->valueZoomed(q));
        QTest::mouseClick(form->findChild<QPushButton*>("Button_ResetZoom"), Qt::LeftButton);
        QVERIFY(!form->valueZoomed(q));
        QCOMPARE(form->valueAxis(q)->max(), fullHi);
    }

    // The wheel stops at ten seconds and at twice the weeks kept.
    void zoomHasLimits()
    {
        const QPointF at = pixelOfSample(PlotQuantity::Pps, 300);
        for (int k = 0; k < 40; ++k)
            SendWheel(view(PlotQuantity::Pps)->viewport(), at, 120);
        const int64_t narrow = form->viewEnd() - form->viewStart();
        QVERIFY(narrow >= 10 * 1000 && narrow < 13 * 1000);
        for (int k = 0; k < 200; ++k)
            SendWheel(view(PlotQuantity::Pps)->viewport(), at, -120);
        const int64_t wide = form->viewEnd() - form->viewStart();
        QVERIFY(wide <= 2 * int64_t(PlotHistory::kWeeksCapacity) * 1000 && wide > int64_t(PlotHistory::kWeeksCapacity) * 1000);
        QVERIFY(form->valueAxis(PlotQuantity::Pps)->min() <= -30.25);
    }

    // At the window's default size every caption shows whole, for both kinds
    // of unit; the key names every marker colour.
    void captionsShowWholeAndMarkersHaveAKey()
    {
        QCOMPARE(form->size(), QSize(960, 820));
        for (bool freqRef : {true, false}) {
            form->setUnitKindCaptions(freqRef);
            QApplication::processEvents();
            for (int q = 0; q < kPlotQuantities; ++q) {
                const QString caption = form->valueAxis(PlotQuantity(q))->titleText();
                QStringList shown;
                for (QGraphicsItem* item : view(PlotQuantity(q))->scene()->items())
                    if (auto* t = dynamic_cast<QGraphicsTextItem*>(item); t && t->isVisible())
                        shown << t->toPlainText();
                QVERIFY2(shown.contains(caption), qPrintable(caption + " | " + shown.join(" | ")));
                for (const QString& s : shown)
                    QVERIFY2(!s.endsWith("...") && !s.endsWith(QChar(0x2026)), qPrintable(s));
            }
        }
        const auto& keys = form->markerLegend()->entries();
        QCOMPARE(int(keys.size()), kMarkerClasses);
        QStringList names;
        for (int c = 0; c < kMarkerClasses; ++c) {
            QCOMPARE(keys[size_t(c)].color, MarkerColor(uint8_t(c)));
            names << keys[size_t(c)].text;
        }
        QCOMPARE(names, QStringList({"Mode change", "Holdover", "Alarm set", "Alarm cleared", "Port, reset"}));
        QVERIFY(form->markerLegend()->isVisible());
        form->findChild<QCheckBox*>("CheckBox_Markers")->setChecked(false);
        QVERIFY(!form->markerLegend()->isVisible());
    }

    void plotsExportAsPngAndSvg()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QPushButton* exportPlot = form->findChild<QPushButton*>("Button_ExportPlot");
        hover(PlotQuantity::Pps, pixelOfSample(PlotQuantity::Pps, 200));
        QTRY_VERIFY(view(PlotQuantity::Pps)->hasReadout());

        prompter->fileAnswer = dir.filePath("plots.png").toStdString();
        QTest::mouseClick(exportPlot, Qt::LeftButton);
        QCOMPARE(prompter->lastFileRequest.defaultExtension, std::string("png"));
        QVERIFY(prompter->lastFileRequest.save);
        QCOMPARE(prompter->informs, 0);
        QVERIFY(!view(PlotQuantity::Pps)->hasReadout());   // not in the picture
        const QImage png(dir.filePath("plots.png"));
        QCOMPARE(png.size(), form->timePage()->size());
        int trace = 0;
        const QColor ppsColor = form->series(PlotQuantity::Pps)->pen().color();
        for (int y = 0; y < png.height(); ++y)
            for (int x = 0; x < png.width(); ++x)
                trace += png.pixelColor(x, y) == ppsColor;
        QVERIFY2(trace > 300, qPrintable(QString::number(trace)));

        prompter->fileAnswer = dir.filePath("plots.svg").toStdString();
        QTest::mouseClick(exportPlot, Qt::LeftButton);
        QCOMPARE(prompter->informs, 0);
        QFile f(dir.filePath("plots.svg"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The series: lines in its colour (their own, or their group's)
        // through a vertex for every sample shown.
        QXmlStreamReader xml(&f);
        QStringList strokes;   // of the open elements
        QSet<QString> vertices;
        bool svgRoot = false;
        const QRegularExpression pair("-?[0-9.]+[ ,]-?[0-9.]+");
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::EndElement) {
                strokes.removeLast();
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            const auto attrs = xml.attributes();
            const QString own = attrs.value("stroke").toString();
            strokes << (own.isEmpty() && !strokes.isEmpty() ? strokes.last() : own);
            svgRoot = svgRoot || xml.name() == u"svg";
            const bool line = xml.name() == u"polyline" || xml.name() == u"path";
            if (!line || strokes.last().compare(ppsColor.name(), Qt::CaseInsensitive) != 0)
                continue;
            const QString d = attrs.value(xml.name() == u"path" ? "d" : "points").toString();
            for (auto it = pair.globalMatch(d); it.hasNext();)
                vertices << it.next().captured();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(svgRoot);
        QVERIFY2(vertices.size() >= kSamples, qPrintable(QString::number(vertices.size())));

        // The stability tab has an export of its own.
        form->tabs()->setCurrentWidget(&form->stabilityView());
        QVERIFY(!exportPlot->isEnabled());
        form->tabs()->setCurrentWidget(form->timePage());
        QVERIFY(exportPlot->isEnabled());

        // Cancelled: nothing said; unwritable: said, not crashed.
        prompter->fileAnswer.clear();
        QTest::mouseClick(exportPlot, Qt::LeftButton);
        QCOMPARE(prompter->informs, 0);
        for (const char* name : {"no/such/folder/plots.png", "no/such/folder/plots.svg"}) {
            prompter->fileAnswer = dir.filePath(name).toStdString();
            QTest::mouseClick(exportPlot, Qt::LeftButton);
            QVERIFY(QString::fromStdString(prompter->lastText).startsWith("Could not write"));
        }
        QCOMPARE(prompter->informs, 2);
    }

    void screenshotWithReadout()
    {
        const QString dir = qEnvironmentVariable("QUORLAN_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("set QUORLAN_SCREENSHOT_DIR to a folder to save the picture");
        // An hour of a disciplined oscillator warming up, with a holdover
        // of ten minutes in it.
        form->Button_ClearClick();
        uint32_t x = 7;
        auto noise = [&x] {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            return double(x) / 4294967296.0 - 0.5;
        };
        double phase = 0, freq = 0.02;
        const int64_t start = kT0 + kSamples * 1000LL - 3600 * 1000LL;
        for (int i = 0; i < 3600; ++i) {
            const bool holdover = i >= 1500 && i < 2100;
            freq = holdover ? freq + 2e-5 : freq * 0.995 + 0.004 * noise();
            phase += freq + (holdover ? 0 : -0.002 * phase) + 0.4 * noise();
            const double temp = 38.0 + 4.0 * (1 - std::exp(-i / 900.0)) + 0.02 * noise();
            form->history().push({start + 1000LL * i, float(phase), float(freq),
                                  float(2.4851 + 0.0004 * (temp - 38.0) - (holdover ? 0 : 0.001 * freq)), float(temp)});
        }
        form->history().addMarker({start + 1500 * 1000LL, MarkerHoldover, "Holdover begun"});
        form->history().addMarker({start + 2100 * 1000LL, MarkerMode, "Disciplining: locked"});
        form->ComboBox_SpanChange(1);   // 1 h
        const PlotSample s = form->history().at(1830);
        hover(PlotQuantity::Freq, view(PlotQuantity::Freq)->pixelOf({double(s.timeMs), s.freq}));
        QTRY_VERIFY(view(PlotQuantity::Freq)->hasReadout());
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(form->grab().save(dir + "/plots-hover.png"));
    }
};

QTEST_MAIN(PlotReadingTest)
#include "gui_plot_reading.moc"
