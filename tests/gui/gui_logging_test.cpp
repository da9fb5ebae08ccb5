// The logging window: packet log on and off, the reader's replay in place
// of the port and the reconnection afterwards, the data log's controls.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QSlider>
#include <QComboBox>
#include <cstdlib>
#include <QtTest>
#include <fstream>
#include <iterator>
#include <memory>

#include "ui/Widgets.h"
#include "logging/Logging.h"
#include "support/FakeTransport.h"
#include "support/Hold.h"
#include "platform/Clock.h"
#include "platform/StampedLog.h"
#include "zelk/PortLease.h"
#include "zelk/ZelkLink.h"

namespace {
using Bytes = std::vector<uint8_t>;

Bytes Second(uint32_t tow)
{
    Bytes ab = {0x8F, 0xAB, 0, 0, 0, 0, 0x09, 0x29, 0, 18, 0x03, 30, 10, 15, 7, 12, 0x07, 0xEA};
    PutU32(tow, &ab[2]);
    Bytes ac(69, 0);
    ac[0] = 0x8F;
    ac[1] = 0xAC;
    PutSingle(float(tow % 7), &ac[17]);
    Bytes out = Frame(ab);
    const Bytes f = Frame(ac);
    out.insert(out.end(), f.begin(), f.end());
    return out;
}

Bytes ReadAll(const QString& p)
{
    std::ifstream f(p.toStdString(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

void WriteAll(const QString& p, const Bytes& b)
{
    std::ofstream f(p.toStdString(), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

int LineCount(const QString& p)
{
    const Bytes b = ReadAll(p);
    return int(std::count(b.begin(), b.end(), uint8_t('\n')));
}
} // namespace

class LoggingWindowTest : public QObject {
    Q_OBJECT

    struct Rig {
        FakeTransport port;
        ZelkLink link{&port};
        ScriptedPrompter prompter;
        QStringList calls;
        std::unique_ptr<TForm_Logging> form;

        std::vector<Subscription> subs;
        QTimer loop;   // the program's loop timer, for the replay's steps

        explicit Rig(bool developer = true)
        {
            form = std::make_unique<TForm_Logging>(link, prompter, developer);
            // What the main window sees of a replay: the port lent and given
            // back through the lease, the tick taken over and released.
            LinkPortLease& lease = form->replay().lease();
            lease.showLent = [this](const std::string&) { calls << "close"; };
            lease.showReturned = [this] { calls << "reopen"; };
            subs.push_back(link.tick().stepIntervalChanged.connect(
                [this] { calls << (link.tick().takenOver() ? "timer off" : "timer on"); }));
            QObject::connect(form.get(), &TForm_Logging::logIndicatorsChanged,
                             [this](bool z, bool d) { calls << QString("zelk %1 data %2").arg(z).arg(d); });
            loop.setInterval(1);
            QObject::connect(&loop, &QTimer::timeout, [this] {
                if (link.tick().takenOver())
                    link.tick().step();
            });
            loop.start();
            link.OpenMain(3, "COM3", PortSettings{});
            form->show();
        }
        template <typename T> T* get(const char* name) { return form->findChild<T*>(name); }
        void click(const char* name) { get<QPushButton>(name)->click(); }
        QString text(const char* name) { return get<QLabel>(name)->text(); }
    };

private slots:
    void packetLogStartsEmptyRecordsAndStops()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath("live.zlk");
        WriteAll(path, Bytes(100, 0x55));
        Rig r;
        r.prompter.fileAnswer = path.toStdString();
        r.click("Button_StartStopLog");
        QCOMPARE(r.prompter.lastFileRequest.title, std::string("Open ZELK Log File"));
        QCOMPARE(r.prompter.lastFileRequest.defaultExtension, std::string("zlk"));
        QCOMPARE(r.get<QPushButton>("Button_StartStopLog")->text(), QString("Stop ZELK Log"));
        QCOMPARE(r.text("Panel_ZelkLogging"), QString("Logging ZELK"));
        QCOMPARE(r.get<TPanel>("Panel_ZelkLogging")->color(), Colors::Lime);
        QCOMPARE(r.text("Panel_ZelkLogFile"), path);
        QCOMPARE(r.calls.last(), QString("zelk 1 data 0"));
        QVERIFY(ReadAll(path).empty());

        const Bytes sec = Second(7);
        r.port.feed(sec);
        r.link.Tick();
        QCOMPARE(ReadAll(path), sec);

        r.click("Button_StartStopLog");
        QCOMPARE(r.text("Panel_ZelkLogging"), QString("Logging Off"));
        QCOMPARE(r.get<QPushButton>("Button_StartStopLog")->text(), QString("Start ZELK Log"));
        QCOMPARE(r.calls.last(), QString("zelk 0 data 0"));

        // Cancelling the dialog changes nothing.
        r.prompter.fileAnswer.clear();
        r.click("Button_StartStopLog");
        QCOMPARE(r.text("Panel_ZelkLogging"), QString("Logging Off"));
    }

    // The data log's message has a row of its own: it covers no group.
    void dataLogErrorCoversNothing()
    {
        Rig r;
        r.form->show();
        r.get<QCheckBox>("CheckBox_HoldoverCycling")->setChecked(true);
        r.get<QLineEdit>("Edit_CyclePeriod")->setText("abc");
        r.click("Button_StartStopData");
        auto* error = r.get<QLabel>("Label_DataLogError");
        QVERIFY(error->isVisible());
        QCoreApplication::processEvents();
        for (const char* name : {"GroupBox_Columns", "GroupBox_Instruments", "GroupBox_HoldoverCycling",
                                 "CheckBox_LogOnCntr", "Button_StartStopData"}) {
            auto* w = r.form->findChild<QWidget*>(name);
            QVERIFY2(w, name);
            const QRect a(error->mapTo(r.form.get(), QPoint(0, 0)), error->size());
            const QRect b(w->mapTo(r.form.get(), QPoint(0, 0)), w->size());
            QVERIFY2(!a.intersects(b), name);
        }
    }

    void unwritableLogIsSaidOnceInTheWindow()
    {
        QTemporaryDir tmp;
        const QString path = tmp.filePath("live.zlk");
        Rig r;
        r.prompter.fileAnswer = path.toStdString();
        r.click("Button_StartStopLog");
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir(tmp.path()).mkdir("live.zlk"));
        auto* error = r.get<QLabel>("Label_ZelkLogError");
        for (uint32_t s = 0; s < 3; ++s) {
            r.port.feed(Second(s));
            r.link.Tick();
        }
        QVERIFY(error->isVisible());
        QVERIFY(error->text().contains("Cannot write the ZELK log file"));
        QCOMPARE(r.text("Panel_ZelkLogging"), QString("Logging ZELK"));
        QCOMPARE(r.prompter.informs, 0); // no box per block

        // Writing works again: the error gives way to what was lost, and the
        // next action ends that too.
        QVERIFY(QDir(tmp.path()).rmdir("live.zlk"));
        const uint64_t lost = 3 * Second(0).size();
        r.port.feed(Second(3));
        r.link.Tick();
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QString("Writing the ZELK log resumed; %1 bytes received meanwhile were not logged.")
                                    .arg(lost));
        QVERIFY(!error->styleSheet().contains("C00000"));
        r.click("Button_StartStopLog");
        QVERIFY(!error->isVisible());
    }

    void readerReplaysInPlaceOfThePortAndReconnects()
    {
        QTemporaryDir tmp;
        const QString log = tmp.filePath("day.zlk");
        Bytes bytes;
        uint32_t seconds = 0;
        for (;;) {
            const Bytes s = Second(1000 + seconds);
            if (bytes.size() + s.size() > 100000)
                break;
            bytes.insert(bytes.end(), s.begin(), s.end());
            ++seconds;
        }
        bytes.resize(100000, 0x00); // noise after the last frame is never delivered
        WriteAll(log, bytes);

        Rig r;
        QCOMPARE(r.port.openCount, 1);
        r.prompter.fileAnswer = log.toStdString();
        r.click("Button_StartStopReader");
        QCOMPARE(r.prompter.lastFileRequest.save, false);
        QCOMPARE(r.get<QPushButton>("Button_StartStopReader")->text(), QString("Stop Reader"));
        QCOMPARE(r.calls.mid(0, 3), (QStringList{"close", "timer off", "zelk 0 data 1"}));
        QVERIFY(r.link.mainPort().open);
        QVERIFY(r.link.mainPort().transport != &r.port);   // the replay, not the device
        QVERIFY(r.form->dataLogRunning());

        QTRY_VERIFY_WITH_TIMEOUT(!r.form->readerRunning(), 5000);
        QCOMPARE(r.text("Panel_TotalBytes"), QString("100000"));
        QCOMPARE(r.link.state().primaryCount, seconds);
        QCOMPARE(r.calls.mid(3), (QStringList{"timer on", "reopen", "zelk 0 data 0"}));
        QVERIFY(!r.form->dataLogRunning());
        QCOMPARE(r.port.openCount, 2);
        QVERIFY(r.link.mainPort().open);
        QCOMPARE(r.link.mainPort().portNumber, 3);
        QCOMPARE(r.get<QPushButton>("Button_StartStopReader")->text(), QString("Start Reader"));

        // The replay's table lies beside the log: a header and a row per 8F-AC.
        const QString csv = tmp.filePath("day.csv");
        QCOMPARE(r.text("Panel_DataLogFile"), csv);
        QCOMPARE(LineCount(csv), int(seconds) + 1);
        QCOMPARE(r.text("Panel_DataRecords"), QString::number(seconds));
        // Sends during the replay went nowhere.
        QVERIFY(r.port.written.empty());
    }

    void readerWaitsForARunningDataLog()
    {
        QTemporaryDir tmp;
        Rig r;
        r.prompter.fileAnswer = tmp.filePath("data.csv").toStdString();
        r.click("Button_StartStopData");
        QVERIFY(r.form->dataLogRunning());
        QCOMPARE(r.text("Panel_DataLogging"), QString("Logging Data"));
        QVERIFY(!r.get<QCheckBox>("CheckBox_Bias")->isEnabled()); // columns fixed while it runs
        const int asked = r.prompter.fileRequests;
        r.click("Button_StartStopReader");
        QCOMPARE(r.prompter.fileRequests, asked);
        QVERIFY(!r.form->readerRunning());
        QVERIFY(r.get<QLabel>("Label_ZelkLogError")->isVisible());   // and says why
        QVERIFY(r.get<QLabel>("Label_ZelkLogError")->text().contains("Stop the data log first"));

        r.port.feed(Second(5));
        r.link.Tick();
        QCOMPARE(r.text("Panel_DataRecords"), QString("1"));
        r.click("Button_StartStopData");
        QVERIFY(!r.form->dataLogRunning());
        QCOMPARE(LineCount(tmp.filePath("data.csv")), 2);
        // Stopped, it no longer stands in the reader's way, and the note goes.
        QVERIFY(!r.get<QLabel>("Label_ZelkLogError")->isVisible());
    }

    void readerWritesANewTableAndReplacesOneOnlyWhenTheUserChoosesIt()
    {
        QTemporaryDir tmp;
        Rig r;
        const QString data = tmp.filePath("live.csv");
        r.prompter.fileAnswer = data.toStdString();
        r.click("Button_StartStopData");
        r.port.feed(Second(5));
        r.link.Tick();
        r.click("Button_StartStopData");
        const Bytes live = ReadAll(data);
        QCOMPARE(LineCount(data), 2);

        const QString log = tmp.filePath("day.zlk");
        Bytes bytes;
        for (uint32_t s = 0; s < 3; ++s) {
            const Bytes sec = Second(2000 + s);
            bytes.insert(bytes.end(), sec.begin(), sec.end());
        }
        WriteAll(log, bytes);
        // The live data log is never the replay's: its table goes beside the log, unasked.
        r.prompter.fileAnswer = log.toStdString();
        r.click("Button_StartStopReader");
        QTRY_VERIFY_WITH_TIMEOUT(!r.form->readerRunning(), 5000);
        QCOMPARE(r.prompter.confirms, 0);
        QCOMPARE(ReadAll(data), live);
        const QString beside = tmp.filePath("day.csv");
        QCOMPARE(LineCount(beside), 4);
        const Bytes first = ReadAll(beside);

        // Taken: agreeing writes a new numbered file; nothing is replaced.
        r.prompter.confirmAnswer = true;
        r.click("Button_StartStopReader");
        QTRY_VERIFY_WITH_TIMEOUT(!r.form->readerRunning(), 5000);
        QCOMPARE(r.prompter.confirms, 1);
        QVERIFY(QString::fromStdString(r.prompter.lastText).contains(beside));
        QCOMPARE(LineCount(tmp.filePath("day-2.csv")), 4);
        QCOMPARE(ReadAll(beside), first);

        // Declined: a file is offered; none chosen, no replay, the port stays.
        r.prompter.confirmAnswer = false;
        r.prompter.fileAnswers = {log.toStdString(), ""};
        r.calls.clear();
        r.click("Button_StartStopReader");
        QCOMPARE(r.prompter.confirms, 2);
        QCOMPARE(r.prompter.lastFileRequest.save, true);
        QVERIFY(!r.form->readerRunning());
        QVERIFY(r.calls.isEmpty());
        QVERIFY(r.link.mainPort().transport != nullptr);

        // The live table chosen in that dialog, on purpose: it is replaced.
        r.prompter.fileAnswers = {log.toStdString(), data.toStdString()};
        r.click("Button_StartStopReader");
        QTRY_VERIFY_WITH_TIMEOUT(!r.form->readerRunning(), 5000);
        QCOMPARE(LineCount(data), 4);
        QVERIFY(!QFile::exists(tmp.filePath("day-3.csv")));
        QCOMPARE(r.calls.last(), QString("zelk 0 data 0"));
    }

    void readerPacesPausesAndMovesThroughTheLog()
    {
        QTemporaryDir tmp;
        Rig r;
        const QString log = tmp.filePath("hour.zlk");
        Bytes bytes;
        for (uint32_t s = 0; s < 3600; ++s) {
            const Bytes sec = Second(5000 + s);
            bytes.insert(bytes.end(), sec.begin(), sec.end());
        }
        WriteAll(log, bytes);
        auto* speed = r.get<QComboBox>("ComboBox_ReplaySpeed");
        auto* slider = r.get<QSlider>("Slider_ReplayPosition");
        auto* pause = r.get<QPushButton>("Button_PauseReader");
        QCOMPARE(speed->currentIndex(), 0);   // one block a step unless chosen
        QVERIFY(!pause->isEnabled() && !slider->isEnabled());
        r.form->ComboBox_ReplaySpeedChange(int(ReplaySpeed::Ten));
        QCOMPARE(r.form->replay().speed(), ReplaySpeed::Ten);
        r.prompter.fileAnswer = log.toStdString();
        r.click("Button_StartStopReader");
        QVERIFY(r.form->readerRunning());
        QVERIFY(pause->isEnabled() && slider->isEnabled());
        // Ten receiver seconds a second: after a while some, not all, of the hour.
        QTRY_VERIFY_WITH_TIMEOUT(r.form->replay().receiverSeconds() >= 2345LL * 604800 + 5010, 5000);
        QVERIFY(r.form->readerRunning());
        QVERIFY(r.form->replay().totalBytes() < bytes.size() / 4);

        r.click("Button_PauseReader");
        QCOMPARE(pause->text(), QString("Resume"));
        const uint64_t held = r.form->replay().totalBytes();
        QTest::qWait(300);
        QCOMPARE(r.form->replay().totalBytes(), held);
        if (const char* dir = std::getenv("QUORLAN_SCREENSHOT_DIR")) {
            r.form->Slider_ReplayPositionChange(420);
            r.form->grab().save(QString::fromLocal8Bit(dir) + "/replay-controls.png");
        }
        // The slider's place in the file is where the replay goes on.
        r.form->Slider_ReplayPositionChange(500);
        QCOMPARE(slider->value(), 500);
        QCOMPARE(r.form->replay().totalBytes(), uint64_t(bytes.size() / 2));
        r.click("Button_PauseReader");
        QCOMPARE(pause->text(), QString("Pause"));
        r.form->ComboBox_ReplaySpeedChange(int(ReplaySpeed::Fastest));
        QTRY_VERIFY_WITH_TIMEOUT(!r.form->readerRunning(), 5000);
        QCOMPARE(r.form->replay().totalBytes(), uint64_t(bytes.size()));
        QVERIFY(!pause->isEnabled() && !slider->isEnabled());
        r.form->ComboBox_ReplaySpeedChange(99);   // no such speed: nothing changes
        QCOMPARE(r.form->replay().speed(), ReplaySpeed::Fastest);
    }

    void readerNeverWritesItsTableOverTheLogItReplays()
    {
        QTemporaryDir tmp;
        Rig r;
        // A log named like a table: beside it is itself.
        const QString log = tmp.filePath("day.csv");
        const Bytes bytes = Second(77);
        WriteAll(log, bytes);
        r.prompter.fileAnswer = log.toStdString();
        r.click("Button_StartStopReader");
        QVERIFY(!r.form->readerRunning());
        QVERIFY(r.get<QLabel>("Label_ZelkLogError")->isVisible());
        QVERIFY(r.text("Label_ZelkLogError").contains("would replace the ZELK log"));
        QCOMPARE(r.prompter.confirms, 0);
        QCOMPARE(ReadAll(log), bytes);
        QVERIFY(r.calls.isEmpty());
    }

    void packetLogWritesATimeStampedLogBesideItThatTheReaderPacesBy()
    {
        QTemporaryDir tmp;
        Rig r;
        auto* box = r.get<QCheckBox>("CheckBox_StampedLog");
        box->setChecked(true);
        const QString log = tmp.filePath("live.zlk");
        r.prompter.fileAnswer = log.toStdString();
        r.click("Button_StartStopLog");
        QVERIFY(!box->isEnabled());   // fixed while the log runs
        Bytes fed;
        std::vector<Bytes> reads;
        for (uint32_t s = 0; s < 3; ++s) {
            reads.push_back(Second(100 + s));
            r.port.feed(reads.back());
            r.link.Tick();
            fed.insert(fed.end(), reads.back().begin(), reads.back().end());
        }
        r.click("Button_StartStopLog");
        QVERIFY(box->isEnabled());
        QCOMPARE(ReadAll(log), fed);   // the plain log as it always was

        // Beside it, each read a record of its bytes and the machine time.
        const QString stamped = tmp.filePath("live.zlt");
        const Bytes file = ReadAll(stamped);
        size_t at = 0;
        LogReader reader([&](uint8_t* out, size_t max) {
            const size_t n = std::min(max, file.size() - at);
            std::copy_n(file.begin() + std::ptrdiff_t(at), n, out);
            at += n;
            return n;
        });
        const int64_t now = (QDateTime::currentMSecsSinceEpoch() + 1) * 1000000;
        int64_t before = 0;
        for (const Bytes& read : reads) {
            const int64_t t = reader.nextTimeNs();
            QVERIFY(t >= before && t <= now && t > now - 60LL * 1000000000);
            before = t;
            Bytes got(read.size() + 8);
            got.resize(reader.read(got.data(), got.size(), true));
            QCOMPARE(got, read);
        }
        QCOMPARE(reader.nextTimeNs(), int64_t(-1));
        QVERIFY(reader.error().empty());

        // The reader replays it by those times; a plain log at that speed says it has none.
        r.form->ComboBox_ReplaySpeedChange(int(ReplaySpeed::MachineHundred));
        r.prompter.fileAnswer = stamped.toStdString();
        r.click("Button_StartStopReader");
        QVERIFY(r.form->replay().stamped());
        QVERIFY(r.get<QLabel>("Label_ZelkLogError")->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(!r.form->readerRunning(), 5000);
        QCOMPARE(r.link.state().primaryCount, uint32_t(3));
        QCOMPARE(LineCount(tmp.filePath("live.csv")), 4);
        r.prompter.fileAnswer = log.toStdString();
        r.prompter.confirmAnswer = true;
        r.click("Button_StartStopReader");
        QVERIFY(r.get<QLabel>("Label_ZelkLogError")->isVisible());
        QVERIFY(r.text("Label_ZelkLogError").contains("no machine times"));
        QTRY_VERIFY_WITH_TIMEOUT(!r.form->readerRunning(), 5000);
        QCOMPARE(r.link.state().primaryCount, uint32_t(3));
    }

    void packetLogKeepsItsFileAcrossAReplay()
    {
        QTemporaryDir tmp;
        Rig r;
        const QString live = tmp.filePath("live.zlk");
        r.prompter.fileAnswer = live.toStdString();
        r.click("Button_StartStopLog");
        const QString log = tmp.filePath("old.zlk");
        const Bytes old = Second(300);
        WriteAll(log, old);
        r.prompter.fileAnswer = log.toStdString();
        r.click("Button_StartStopReader");
        QCOMPARE(r.text("Panel_ZelkLogFile"), log);
        QTRY_VERIFY_WITH_TIMEOUT(!r.form->readerRunning(), 5000);
        QCOMPARE(r.text("Panel_ZelkLogFile"), live);

        // The replay was not logged; what the port reads afterwards is,
        // into the live log and never into the replayed one.
        QVERIFY(ReadAll(live).empty());
        const Bytes sec = Second(301);
        r.port.feed(sec);
        r.link.Tick();
        QCOMPARE(ReadAll(live), sec);
        QCOMPARE(ReadAll(log), old);
    }

    void replayEndsOnlyTheDataLogItStarted()
    {
        QTemporaryDir tmp;
        Rig r;
        const QString log = tmp.filePath("day.zlk");
        WriteAll(log, Second(40));
        r.prompter.fileAnswer = log.toStdString();
        r.click("Button_StartStopReader");
        QVERIFY(r.form->readerRunning());
        // The replay's table stopped by hand and a table of the user's started.
        r.click("Button_StartStopData");
        QVERIFY(!r.form->dataLogRunning());
        r.prompter.fileAnswer = tmp.filePath("mine.csv").toStdString();
        r.click("Button_StartStopData");
        QVERIFY(r.form->dataLogRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!r.form->readerRunning(), 5000);
        QVERIFY(r.form->dataLogRunning());
        QCOMPARE(r.calls.last(), QString("zelk 0 data 1"));
    }

    void developerModeAndOptions()
    {
        Rig plain(false);
        QVERIFY(plain.get<QPushButton>("Button_StartStopReader")->isHidden());
        QVERIFY(!plain.get<QPushButton>("Button_StartStopReader")->isEnabled());
        QVERIFY(plain.get<QLabel>("Panel_TotalBytes")->isHidden());
        QCOMPARE(plain.form->windowTitle(), QString("Data Logging"));

        auto* bias = plain.get<QCheckBox>("CheckBox_Bias");
        auto* rate = plain.get<QCheckBox>("CheckBox_BiasRate");
        QCOMPARE(bias->text(), QString("Bias (ns)"));
        plain.form->setUnitKindCaptions(true);
        QCOMPARE(bias->text(), QString("PPS Offset (ns)"));
        QCOMPARE(rate->text(), QString("Freq Offset (ppb)"));
        plain.form->setUnitKindCaptions(false);
        QCOMPARE(rate->text(), QString("Bias Rate (ppb)"));

        plain.get<QCheckBox>("CheckBox_LogOnCntr")->setChecked(true);
        QVERIFY(plain.link.options().logOnCntr);
        plain.get<QCheckBox>("CheckBox_LogOnCntr")->setChecked(false);
        QVERIFY(!plain.link.options().logOnCntr);

        // The counter column is offered only while a counter can be read.
        auto* counter = plain.get<QCheckBox>("CheckBox_Counter");
        QVERIFY(!counter->isEnabled());
        plain.form->counterReading = [] { return std::optional<std::string>("+1.25E-09\r\n"); };
        plain.form->hide();
        plain.form->show();
        QVERIFY(counter->isEnabled());
    }

    void counterColumnCarriesTheReading()
    {
        QTemporaryDir tmp;
        Rig r;
        r.form->counterReading = [] { return std::optional<std::string>("+1.25E-09\r\n"); };
        r.form->hide();
        r.form->show();
        r.get<QCheckBox>("CheckBox_Counter")->setChecked(true);
        r.prompter.fileAnswer = tmp.filePath("cntr.csv").toStdString();
        r.click("Button_StartStopData");
        r.port.feed(Second(9));
        r.link.Tick();
        r.click("Button_StartStopData");
        const Bytes b = ReadAll(tmp.filePath("cntr.csv"));
        const std::string text(b.begin(), b.end());
        QVERIFY(text.find(",Counter\r\n") != std::string::npos);
        QVERIFY(text.find(",+1.25E-09\r\n") != std::string::npos);
    }

    void holdoverCyclingEntersAndLeavesOnTimeAndStoppingLeavesHoldover()
    {
        QTemporaryDir tmp;
        // Before the rig: its window leaves holdover when it goes, and tells these.
        // A clock the test sets, back to the start as well.
        struct SetClock : Clock {
            int64_t ms = 0;
            int64_t nowMs() const override { return ms; }
            SetClock& operator=(int64_t v) { return ms = v, *this; }
        } now;
        std::vector<Bytes> sent;
        Rig r;
        r.form->setCycleClock(now);
        Hold(r.link.events.rawPacket.connect([&](PortChannel&, int id, int len, const uint8_t* p, int dir) {
            if (dir == 0 && id == 0x8E && len >= 2 && p[0] == 0xA3)
                sent.push_back(Bytes(p, p + len));
        }));
        auto* error = r.get<QLabel>("Label_DataLogError");
        auto type = [&](const char* name, const char* text) { r.get<QLineEdit>(name)->setText(text); };
        r.get<QCheckBox>("CheckBox_HoldoverCycling")->setChecked(true);

        // Boxes that are no plan are refused before a file is asked for.
        const int asked = r.prompter.fileRequests;
        type("Edit_CyclePeriod", "abc");
        r.click("Button_StartStopData");
        QCOMPARE(error->text(), QString("Not started: Period (min) is not a number"));
        type("Edit_CyclePeriod", "3");
        type("Edit_CycleHoldover", "3");
        r.click("Button_StartStopData");
        QCOMPARE(error->text(), QString("Not started: Holdover (min) must be shorter than Period (min)"));
        QCOMPARE(r.prompter.fileRequests, asked);
        QVERIFY(!r.form->dataLogRunning());

        // Two cycles of 3 minutes, the last minute of each in holdover.
        type("Edit_CycleHoldover", "1");
        type("Edit_CycleCount", "2");
        const QString csv = tmp.filePath("cycle.csv");
        r.prompter.fileAnswer = csv.toStdString();
        r.click("Button_StartStopData");
        QVERIFY(r.form->dataLogRunning());
        QVERIFY(!error->isVisible());
        QVERIFY(!r.get<QLineEdit>("Edit_CyclePeriod")->isEnabled());
        QCOMPARE(r.text("Panel_CycleState"), QString("Cycle 1 of 2: locked, holdover in 2 min 00 s"));
        struct Step {
            int64_t seconds;
            std::vector<Bytes> sent;
            const char* state;
        };
        const std::vector<Step> steps = {
            {119, {}, "Cycle 1 of 2: locked, holdover in 1 s"},
            {120, {{0xA3, 2}}, "Cycle 1 of 2: holdover, leaves it in 1 min 00 s"},
            {150, {}, "Cycle 1 of 2: holdover, leaves it in 30 s"},
            {180, {{0xA3, 3}}, "Cycle 2 of 2: locked, holdover in 2 min 00 s"},
            {300, {{0xA3, 2}}, "Cycle 2 of 2: holdover, leaves it in 1 min 00 s"},
            {360, {{0xA3, 3}}, "Done: 2 cycles; the log runs on"},
            {900, {}, "Done: 2 cycles; the log runs on"},
        };
        uint32_t tow = 100;
        for (const Step& st : steps) {
            now = st.seconds * 1000;
            r.form->Timer_CycleTimer();
            QCOMPARE(sent, st.sent);
            sent.clear();
            QCOMPARE(r.text("Panel_CycleState"), QString(st.state));
            r.port.feed(Second(tow++));
            r.link.Tick();
        }
        // Stopping sends "leave holdover" whatever the phase.
        r.click("Button_StartStopData");
        QCOMPARE(sent, (std::vector<Bytes>{{0xA3, 3}}));
        QCOMPARE(r.text("Panel_CycleState"), QString("Off"));

        // Every row says its cycle and phase.
        const Bytes b = ReadAll(csv);
        QStringList lines = QString::fromLatin1(reinterpret_cast<const char*>(b.data()), int(b.size()))
                                .split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1 + int(steps.size()));
        QVERIFY(lines[0].endsWith(",Counter,Cycle,Cycle Phase") || lines[0].endsWith(",Cycle,Cycle Phase"));
        const QStringList phases = {",1,Locked", ",1,Holdover", ",1,Holdover", ",2,Locked",
                                    ",2,Holdover", ",2,Done", ",2,Done"};
        for (int i = 0; i < phases.size(); ++i)
            QVERIFY2(lines[i + 1].endsWith(phases[i]), qPrintable(lines[i + 1]));

        // No port when holdover is due: said, and the schedule goes on.
        sent.clear();
        type("Edit_CycleCount", "0");
        now = 0;
        r.prompter.fileAnswer = tmp.filePath("noport.csv").toStdString();
        r.click("Button_StartStopData");
        r.link.CloseMain();
        now = 120 * 1000;
        r.form->Timer_CycleTimer();
        QCOMPARE(error->text(), QString("Holdover cycle 1: enter holdover not sent: no port is open"));
        QCOMPARE(r.text("Panel_CycleState"), QString("Cycle 1: holdover, leaves it in 1 min 00 s"));
        r.link.OpenMain(3, "COM3", PortSettings{});
        r.click("Button_StartStopData");
        QCOMPARE(sent, (std::vector<Bytes>{{0xA3, 3}}));
        QVERIFY(!error->isVisible());

        // A program that ends while cycling runs leaves holdover too.
        sent.clear();
        now = 0;
        r.prompter.fileAnswer = tmp.filePath("exit.csv").toStdString();
        r.click("Button_StartStopData");
        now = 150 * 1000;
        r.form->Timer_CycleTimer();
        QCOMPARE(sent, (std::vector<Bytes>{{0xA3, 2}}));
        r.form.reset();
        QCOMPARE(sent, (std::vector<Bytes>{{0xA3, 2}, {0xA3, 3}}));
    }
};

QTEST_MAIN(LoggingWindowTest)
#include "gui_logging_test.moc"
