// The "Stability" view of the "Plots" window on a simulated day: the
// simulated receiver's reports go through a real link into the window.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtTest>

#include <cmath>
#include <memory>

#include "logging/Plots.h"
#include "stability/DataLogSeries.h"
#include "stability/StabilityView.h"
#include "platform/Prompter.h"
#include "sim/SimReceiver.h"
#include "support/FakeTransport.h"
#include "zelk/ZelkLink.h"

class StabilityViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeTransport> port;
    std::unique_ptr<ZelkLink> link;
    std::unique_ptr<ScriptedPrompter> prompter;
    std::unique_ptr<SimReceiver> sim;
    std::unique_ptr<TForm_Plots> form;
    int64_t wall = 0;   // the PC clock, one second per simulated second

    // Simulated seconds through the link; `lost` seconds in the middle never
    // reach it.
    void run(int seconds, int lostFrom = -1, int lost = 0)
    {
        for (int i = 0; i < seconds; ++i) {
            sim->advance(1.0);
            wall += 1000;
            std::vector<uint8_t> out = sim->takeOutput();
            if (i >= lostFrom && i < lostFrom + lost)
                continue;
            port->feed(out);
            // Drained every second, as the PC clock times samples
            // before the receiver knows the time.
            link->Tick();
        }
        link->Tick();
    }
    StabilityView& view() { return form->stabilityView(); }
    QCheckBox* box(const char* name) { return view().findChild<QCheckBox*>(name); }
    void showStability(int spanIndex)
    {
        form->ComboBox_SpanChange(spanIndex);
        form->tabs()->setCurrentWidget(&view());
        form->redraw();
    }

private slots:
    void init()
    {
        port = std::make_unique<FakeTransport>();
        link = std::make_unique<ZelkLink>(port.get());
        prompter = std::make_unique<ScriptedPrompter>();
        SimOptions o;
        o.scenario = "freqref";
        o.seed = 3;
        sim = std::make_unique<SimReceiver>(o);
        QCOMPARE(link->OpenMain(1, "COM1", PortSettings{}), 0);
        form = std::make_unique<TForm_Plots>(*link, *prompter);
        wall = 1767225600000;   // 2026-01-01
        form->setWallClock([this] { return wall; });
        form->resize(1100, 860);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The receiver learns the time and then the UTC offset (its time
        // steps back) in its first minute; the tests start after that.
        run(60);
        form->Button_ClearClick();
    }
    void cleanup()
    {
        form.reset();
        link.reset();
    }

    // A whole day: the live statistics over the 24 h span agree with a
    // recompute over the same samples, the chart holds them with error bars
    // and guides, and the picture is saved for a look.
    void simulatedDay()
    {
        run(86400);
        QCOMPARE(form->history().size(), size_t(86400));
        showStability(3);   // 24 h
        const StabilityResult& shown = view().shownResult();
        const PlotHistory& h = form->history();
        const StabilitySeries s = PlotHistorySeries(h, StabilityData::Phase, h.at(0).timeMs, h.newest().timeMs);
        const StabilityResult batch = ComputeStability(s, AveragingFactors(s.kind, int64_t(s.values.size()), TauSpacing::Octave));
        QCOMPARE(shown.rows.size(), batch.rows.size());
        QVERIFY(shown.rows.size() >= 15);
        QCOMPARE(shown.samples, 86400);
        QCOMPARE(shown.missing, 0);
        for (size_t k = 0; k < batch.rows.size(); ++k) {
            const double a = shown.rows[k][Deviation::Oadev].value, b = batch.rows[k][Deviation::Oadev].value;
            QVERIFY2(std::fabs(a - b) <= 1e-9 * b, qPrintable(QString("m=%1: %2 vs %3").arg(shown.rows[k].m).arg(a).arg(b)));
        }
        QCOMPARE(view().series(Deviation::Oadev)->count(), int(shown.rows.size()));
        QVERIFY(view().series(Deviation::Mdev)->count() > 10);
        QCOMPARE(view().series(Deviation::Tdev)->isVisible(), false);
        QVERIFY(view().errorBarsShown(Deviation::Oadev) > 10);
        QCOMPARE(view().guidesShown(), 4);   // Allan slopes: white and flicker PM share one
        auto* table = view().findChild<QTableWidget*>("Table_Stability");
        QCOMPARE(table->rowCount(), int(shown.rows.size()));
        QCOMPARE(table->item(0, 0)->text(), QString("1"));
        QCOMPARE(table->item(0, 2)->text(), QString("86398"));
        // Every point lies within the axes.
        for (const QPointF& p : view().series(Deviation::Oadev)->points()) {
            QVERIFY(p.x() >= view().tauAxis()->min() && p.x() <= view().tauAxis()->max());
            QVERIFY(p.y() >= view().deviationAxis()->min() && p.y() <= view().deviationAxis()->max());
        }

        box("CheckBox_TDEV")->setChecked(true);
        QVERIFY(view().timeDeviationAxis()->isVisible());
        QVERIFY(view().series(Deviation::Tdev)->count() > 10);
        QTest::qWait(50);
        const QString dir = qEnvironmentVariable("QUORLAN_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            QVERIFY(form->grab().save(dir + "/plots-stability.png"));
    }

    // The web page's Allan deviation is the view's own live model of the
    // PPS offset: the rows the view shows while on it, and still those
    // rows while the view shows the frequency offset.
    void webPageReadsTheLiveModelOfThePpsOffset()
    {
        run(600);
        showStability(1);   // 1 h: room for more samples
        QCOMPARE(view().dataKind(), StabilityData::Phase);
        const StabilityResult shown = view().shownResult();
        const StabilityResult live = view().livePhaseResult();
        QVERIFY(shown.rows.size() >= 5);
        QCOMPARE(live.rows.size(), shown.rows.size());
        for (size_t k = 0; k < shown.rows.size(); ++k) {
            QCOMPARE(live.rows[k].m, shown.rows[k].m);
            const double a = live.rows[k][Deviation::Oadev].value, b = shown.rows[k][Deviation::Oadev].value;
            QVERIFY(a == b || (std::isnan(a) && std::isnan(b)));
        }
        // A window never shown has them too.
        TForm_Plots hidden(*link, *prompter);
        hidden.setWallClock([this] { return wall; });
        view().ComboBox_StabilityDataChange(1);
        QCOMPARE(view().dataKind(), StabilityData::Frequency);
        run(5);
        QCOMPARE(hidden.stabilityView().livePhaseResult().samples, 5);
        const StabilityResult later = view().livePhaseResult();
        QCOMPARE(later.samples, live.samples + 5);
        QVERIFY(later.rows[0][Deviation::Oadev].value != view().shownResult().rows[0][Deviation::Oadev].value);
    }

    void deviationsAndDecorationsFollowTheirBoxes()
    {
        run(4000);
        showStability(1);   // 1 h
        box("CheckBox_OADEV")->setChecked(false);
        box("CheckBox_MDEV")->setChecked(false);
        box("CheckBox_TDEV")->setChecked(true);
        QCOMPARE(view().series(Deviation::Oadev)->isVisible(), false);
        QCOMPARE(view().series(Deviation::Oadev)->count(), 0);
        QVERIFY(view().timeDeviationAxis()->isVisible());
        QCOMPARE(view().guidesShown(), 5);   // time-deviation slopes
        QVERIFY(view().errorBarsShown(Deviation::Tdev) > 5);
        QCOMPARE(view().errorBarsShown(Deviation::Oadev), 0);
        box("CheckBox_ErrorBars")->setChecked(false);
        QCOMPARE(view().errorBarsShown(Deviation::Tdev), 0);
        box("CheckBox_NoiseSlopes")->setChecked(false);
        QCOMPARE(view().guidesShown(), 0);
        // Frequency data: the live statistics of that quantity, built on demand.
        view().ComboBox_StabilityDataChange(1);
        QCOMPARE(view().dataKind(), StabilityData::Frequency);
        QCOMPARE(view().shownResult().samples, 3600);
    }

    void gapsArePassedOnAndExported()
    {
        run(1200, 500, 7);
        showStability(0);   // 10 min
        QCOMPARE(view().shownResult().missing, 0);   // the gap lies before the last 10 min
        showStability(1);
        QCOMPARE(view().shownResult().samples, 1200);
        QCOMPARE(view().shownResult().missing, 7);
        QCOMPARE(view().shownResult().gaps, 1);

        QTemporaryDir dir;
        prompter->fileAnswer = (dir.path() + "/data.txt").toStdString();
        view().Button_ExportDataClick();
        QFile data(dir.path() + "/data.txt");
        QVERIFY(data.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = data.readAll().split('\n');
        QCOMPARE(lines.size(), 1201);   // the last line is empty
        QCOMPARE(lines.count("nan"), 7);
        QCOMPARE(lines[500], QByteArray("nan"));
        QVERIFY(std::fabs(lines[0].toDouble()) < 1e-6);   // seconds

        prompter->fileAnswer = (dir.path() + "/table.csv").toStdString();
        view().Button_ExportTableClick();
        QFile table(dir.path() + "/table.csv");
        QVERIFY(table.open(QIODevice::ReadOnly));
        const QList<QByteArray> rows = table.readAll().split('\n');
        QCOMPARE(rows[0], QByteArray("tau,oadev,oadev_n,oadev_lo,oadev_hi,mdev,mdev_n,mdev_lo,mdev_hi,"
                                     "tdev,tdev_n,tdev_lo,tdev_hi,hdev,hdev_n,hdev_lo,hdev_hi"));
        QCOMPARE(rows.size(), int(view().shownResult().rows.size()) + 2);
        QVERIFY(rows[1].startsWith("1,"));
    }

    void pausedViewKeepsItsRange()
    {
        run(900);
        showStability(0);
        QTest::mouseClick(form->findChild<QPushButton*>("Button_Pause"), Qt::LeftButton);
        form->redraw();
        const int64_t samples = view().shownResult().samples;
        const double first = view().shownResult().rows[0][Deviation::Oadev].value;
        run(120);
        form->redraw();
        QCOMPARE(view().shownResult().samples, samples);
        QCOMPARE(view().shownResult().rows[0][Deviation::Oadev].value, first);
        QTest::mouseClick(form->findChild<QPushButton*>("Button_Pause"), Qt::LeftButton);
        QCOMPARE(view().shownResult().samples, 600);
    }

    // The analysis of the live span: the bars are its chi-squared interval,
    // the table names the noise, the EDF and the mask's verdict, the mask's
    // limits and the counter's floor are drawn, a drift can be taken out.
    void analysisGivesTheBarsTheTableAndTheMask()
    {
        run(4000);
        showStability(1);   // 1 h
        const AnalysisResult& a = view().shownAnalysis();
        QVERIFY(a.rows.size() >= 8);
        const DeviationValue& v = view().shownResult().rows[1][Deviation::Oadev];
        const StatValue& av = a.rows[1][Stat::Oadev];
        QVERIFY(av.hasInterval());
        QVERIFY(std::fabs(v.low - v.value * av.low / av.value) <= 1e-12 * v.value);
        QVERIFY(std::fabs(v.high - v.value * av.high / av.value) <= 1e-12 * v.value);
        const double narrow = v.high - v.low;
        view().ComboBox_StabilityConfidenceChange(1);   // 95 %
        const DeviationValue& wide = view().shownResult().rows[1][Deviation::Oadev];
        QVERIFY(wide.high - wide.low > 1.5 * narrow);

        auto* table = view().findChild<QTableWidget*>("Table_Stability");
        QVERIFY(QStringList({"wpm", "fpm", "wfm", "ffm", "rwfm"}).contains(table->item(0, 8)->text()));
        QCOMPARE(table->item(1, 9)->text(), QString::number(a.rows[1][Stat::Oadev].edf, 'f', 1));
        QCOMPARE(table->item(0, 12)->text(), QString("-"));
        QCOMPARE(view().maskSeries(0)->isVisible(), false);
        view().ComboBox_StabilityMaskChange(2);   // PRTC-A
        QVERIFY(view().maskSeries(0)->isVisible() && view().maskSeries(0)->count() > 10);
        QVERIFY(view().maskSeries(1)->count() > 10);
        QVERIFY(view().timeDeviationAxis()->isVisible());
        int verdicts = 0;
        for (int r = 0; r < table->rowCount(); ++r)
            verdicts += table->item(r, 12)->text() == "pass" || table->item(r, 12)->text() == "fail";
        QVERIFY(verdicts >= 5);

        box("CheckBox_MTIE")->setChecked(true);
        box("CheckBox_TOTDEV")->setChecked(true);
        QVERIFY(view().extraSeries(Stat::Mtie)->count() >= 8);
        QVERIFY(view().extraSeries(Stat::Totdev)->count() >= 8);
        QVERIFY(!table->item(0, 11)->text().isEmpty());

        // The counter's resolution: a box without a number draws nothing and says so.
        auto* res = view().findChild<QLineEdit*>("Edit_CounterResolution");
        auto* status = view().findChild<QLabel*>("Label_StabilityStatus");
        res->setText("fast");
        view().Edit_CounterResolutionDone();
        QCOMPARE(view().floorSeries()->isVisible(), false);
        QVERIFY2(status->text().contains("Resolution (ns)"), qPrintable(status->text()));
        res->setText("0.15");
        view().Edit_CounterResolutionDone();
        QVERIFY(view().floorSeries()->isVisible());
        const QPointF f0 = view().floorSeries()->at(0);
        QVERIFY(std::fabs(f0.y() - std::sqrt(3.0) * 0.15e-9 / f0.x()) < 1e-6 * f0.y());

        const double raw = view().shownResult().rows[6][Deviation::Oadev].value;
        view().ComboBox_StabilityDriftChange(2);   // quadratic phase
        QVERIFY2(status->text().contains("quadratic drift removed"), qPrintable(status->text()));
        QCOMPARE(view().shownResult().rows[6][Deviation::Oadev].value, a.rows[6][Stat::Oadev].value);
        view().ComboBox_StabilityDriftChange(0);
        QCOMPARE(view().shownResult().rows[6][Deviation::Oadev].value, raw);
    }

    // The counter's live readings as a source: seconds without a reading are
    // missing, the latest window is analysed, a file opened after them comes
    // after them in the list.
    void counterReadingsAreALiveSource()
    {
        run(10);
        showStability(0);   // 10 min
        StabilitySeries s;
        uint64_t n = 99;
        int64_t t = 1767225600000;
        for (int i = 0; i < 900; ++i) {
            t += i == 400 ? 3000 : 1000;   // two seconds without a reading
            if (i == 400)
                s.values.insert(s.values.end(), 2, std::nan(""));
            n = n * 6364136223846793005ULL + 1442695040888963407ULL;
            const double v = 20e-9 + double(int64_t(n >> 44) % 1000) * 1e-12;
            view().addCounterReading(t, v);
            s.values.push_back(v);
        }
        view().ComboBox_StabilityDataChange(2);
        QVERIFY(view().counterShown());
        QCOMPARE(view().dataKind(), StabilityData::Phase);
        // The window is the latest 600 s: readings 300 ... 899, the gap in them.
        QCOMPARE(view().shownResult().samples, 600);
        QCOMPARE(view().shownResult().missing, 2);
        StabilitySeries latest;
        latest.values.assign(s.values.end() - 600, s.values.end());
        const StabilityResult batch = ComputeStability(latest, {1, 2, 4});
        QCOMPARE(view().shownResult().rows[1][Deviation::Mdev].value, batch.rows[1][Deviation::Mdev].value);
        QVERIFY(view().shownAnalysis().rows.size() >= 6);
        view().addCounterReading(t + 1000, 21e-9);
        form->redraw();
        QCOMPARE(view().shownResult().samples, 600);
        QCOMPARE(view().shownResult().missing, 2);   // the window moved on by one reading
    }

    // A data log of the counter's readings opened into the view, and the
    // analysis, the plot and the two-column data written from it; files that
    // give no series are refused and change nothing.
    void opensADataLogAndExportsIt()
    {
        QTemporaryDir dir;
        auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile f(dir.path() + "/" + name);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            return (dir.path() + "/" + name).toStdString();
        };
        QVERIFY(!view().openLog(write("notes.txt", "hello\n")));
        QVERIFY(!view().openLog(write("empty.csv", "GPS Week,TOW (s),UTC,Counter\r\n2400,1,,ERR\r\n")));
        QVERIFY(!view().openLog((dir.path() + "/missing.csv").toStdString()));
        QCOMPARE(prompter->informs, 3);
        QCOMPARE(view().fileShown(), false);

        QByteArray log = "GPS Week,TOW (s),UTC,PPS Offset (ns),Counter\r\n";
        double phase = 0;
        uint64_t n = 12345;
        for (int i = 0; i < 2000; ++i) {
            if (i >= 700 && i < 703)
                continue;   // three seconds the log skipped
            n = (n * 6364136223846793005ULL + 1442695040888963407ULL);
            phase += double(int64_t(n >> 40) % 1000) / 1e4;
            log += QByteArray("2400,") + QByteArray::number(1000 + i) + ",,1.0," + QByteArray::number(phase, 'f', 3) + "\r\n";
        }
        const std::string path = write("counter.csv", log);
        QVERIFY(view().openLog(path));
        QVERIFY(view().fileShown());
        QCOMPARE(view().shownResult().samples, 2000);
        QCOMPARE(view().shownResult().missing, 3);
        const DataLogSeries d = ReadDataLogSeries(log.toStdString(), "", 1000);
        StabilitySeries s;
        s.values = d.values;
        s.gaps = d.gaps;
        const StabilityResult batch = ComputeStability(s, {1, 2, 4});
        QCOMPARE(view().shownResult().rows[2][Deviation::Oadev].value, batch.rows[2][Deviation::Oadev].value);
        // The plots window's redraws leave the file shown.
        form->redraw();
        QCOMPARE(view().shownResult().samples, 2000);

        prompter->fileAnswer = (dir.path() + "/analysis.csv").toStdString();
        view().Button_ExportAnalysisClick();
        QFile csv(dir.path() + "/analysis.csv");
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> rows = csv.readAll().split('\n');
        QVERIFY(rows[0].startsWith("tau,n,noise,oadev,oadev_edf,oadev_lo,oadev_hi,mdev,"));
        QCOMPARE(rows.size(), int(view().shownAnalysis().rows.size()) + 2);
        QVERIFY(!rows[1].contains("nan"));

        for (const char* name : {"plot.png", "plot.svg"}) {
            prompter->fileAnswer = (dir.path() + "/" + name).toStdString();
            view().Button_ExportPlotClick();
        }
        QCOMPARE(QImage(dir.path() + "/plot.png").size(), QSize(1000, 650));
        QFile svg(dir.path() + "/plot.svg");
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QVERIFY(svg.readAll().startsWith("<?xml"));

        prompter->fileAnswer = (dir.path() + "/data.dat").toStdString();
        view().Button_ExportDataClick();
        QFile dat(dir.path() + "/data.dat");
        QVERIFY(dat.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = dat.readAll().split('\n');
        QCOMPARE(lines.size(), 1997 + 1);
        QCOMPARE(lines[700].split(' ')[0], QByteArray("703"));   // the gap is in the times
        QCOMPARE(lines[0].split(' ').size(), 2);
        QCOMPARE(prompter->informs, 3);

        const QString dirShots = qEnvironmentVariable("QUORLAN_SCREENSHOT_DIR");
        if (!dirShots.isEmpty()) {
            view().ComboBox_StabilityMaskChange(2);
            view().findChild<QLineEdit*>("Edit_CounterResolution")->setText("0.5");
            view().Edit_CounterResolutionDone();
            box("CheckBox_MTIE")->setChecked(true);
            form->tabs()->setCurrentWidget(&view());
            QTest::qWait(50);
            QVERIFY(form->grab().save(dirShots + "/plots-stability-counter.png"));
            QFile::copy(dir.path() + "/plot.png", dirShots + "/stability-plot-export.png");
        }
    }
};

QTEST_MAIN(StabilityViewTest)
#include "gui_stability_view.moc"
