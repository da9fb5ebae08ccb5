// The RF front-end windows driven through their controls: reports that
// arrive through the dispatcher fill the register editor and the spectrum
// plot, changed controls and clicks send exact packets, and what is refused
// or not sent is said and never coloured as sent.
//
// QUORLAN_RF_SCREENSHOTS=<dir> also saves both windows as PNGs.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <cmath>
#include <vector>

#include "ui/Widgets.h"
#include "rf/MaximRF.h"
#include "rf/RfWindows.h"
#include "rf/SpectrumAnalyzer.h"
#include "rf/UpDown.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "support/SentPackets.h"
#include "zelk/MainTick.h"

namespace {
template <typename T>
T* Find(QWidget* root, const char* name)
{
    T* w = root->findChild<T*>(name);
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

void Click(QWidget* root, const char* button) { QTest::mouseClick(Find<QPushButton>(root, button), Qt::LeftButton); }
void Type(QWidget* root, const char* edit, const QString& text) { Find<QLineEdit>(root, edit)->setText(text); }
QString Text(QWidget* root, const char* edit) { return Find<QLineEdit>(root, edit)->text(); }
QColor Base(QWidget* root, const char* edit) { return Find<QLineEdit>(root, edit)->palette().color(QPalette::Base); }
bool Checked(QWidget* root, const char* name) { return Find<QAbstractButton>(root, name)->isChecked(); }
void Check(QWidget* root, const char* name, bool on) { Find<QAbstractButton>(root, name)->setChecked(on); }
QButtonGroup* Radio(QWidget* root, const char* name) { return Find<QGroupBox>(root, name)->findChild<QButtonGroup*>(); }
QString Status(QWidget* root) { return Find<QLabel>(root, "Label_Status")->text(); }

Bytes RegisterReport(uint16_t address, uint32_t value)
{
    Bytes b{0x5F, 0x01, 0x19, 0, 0, 0, 0, 0, 0};
    PutU16(address, b.data() + 3);
    PutU32(value, b.data() + 5);
    return b;
}
Bytes RegisterWrite(uint16_t address, uint32_t value)
{
    const auto p = BuildRfRegisterWrite(address, value);
    return {p.begin(), p.end()};
}
Bytes RegisterRead(uint16_t address)
{
    const auto p = BuildRfRegisterRead(address);
    return {p.begin(), p.end()};
}
const Bytes kCapture{0x3F, 0x01, 0x1D};

// The two reports of one snapshot: `bit(k)` gives sample k.
template <typename Bit>
std::vector<Bytes> Snapshot(Bit bit)
{
    std::vector<Bytes> out;
    for (int block = 1; block >= 0; --block) {
        Bytes b{0x5F, 0x01, 0x1D, uint8_t(block)};
        b.resize(4 + 128, 0);
        for (int k = 0; k < 1024; ++k)
            if (bit(k + (block == 1 ? 0 : 1024)))
                b[size_t(4 + k / 8)] |= uint8_t(0x80 >> (k % 8));
        out.push_back(b);
    }
    return out;
}
auto Tone(double bin)
{
    return [bin](int k) { return std::cos(2 * 3.14159265358979323846 * bin * k / 2048 + 0.4) > 0; };
}
// The same tone in noise about as strong as itself, as a receiver sees it.
auto NoisyTone(double bin)
{
    return [bin](int k) {
        uint32_t x = uint32_t(k) * 2654435761u + 12345u;
        double noise = 0;
        for (int i = 0; i < 4; ++i) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            noise += double(x) / 4294967296.0 - 0.5;
        }
        return std::cos(2 * 3.14159265358979323846 * bin * k / 2048 + 0.4) + 1.7 * noise > 0;
    };
}

// The window colour of an edit that shows no state.
QColor WindowColor() { return QLineEdit().palette().color(QPalette::Base); }

void SaveShot(QWidget* w, const char* name)
{
    const QByteArray dir = qgetenv("QUORLAN_RF_SCREENSHOTS");
    if (!dir.isEmpty())
        QVERIFY(w->grab().save(QString::fromLocal8Bit(dir) + "/" + name, "PNG"));
}
} // namespace

class GuiRf : public QObject {
    Q_OBJECT
private slots:
    void defaultsInTheControls();
    void changedControlComposesAndWrites();
    void autoSendOffOnlyUpdatesTheWord();
    void outOfRangeFieldRefused();
    void sendButtonShowsAndWritesTheTypedWord();
    void readAndReportColours();
    void reportsForUnknownAddressesChangeNothing();
    void conf3ReadBack();
    void radioValueWithoutItemIsKept();
    void noPortOpenLeavesTheColour();
    void pageShowsReadTheirRegisters();
    void upDownKeepsTheFieldRange();
    void spectrumBlocksPeakAndContinuous();
    void captureClicksKeepOneCycle();
    void lateEchoSparesTheEditBeingTyped();
    void spectrumScaleAndDrawing();
    void spectrumReadoutAndExport();
    void spectrumWheelZoom();
};

void GuiRf::defaultsInTheControls()
{
    SentPackets bench;
    TForm_MaximRF form(*bench.link);
    QCOMPARE(form.windowTitle(), QString("Maxim RF Chip Setup"));
    QCOMPARE(form.pages()->tabText(0), QString("Configuration"));
    QCOMPARE(form.pages()->tabText(1), QString("PLL, Samp Clk, Test"));
    QCOMPARE(form.pages()->currentIndex(), 0);
    QCOMPARE(Find<QGroupBox>(&form, "GroupBox_PLL")->title(), QString("PLL Configuration  Address 3"));
    QCOMPARE(Find<QCheckBox>(&form, "CheckBox_IDLE")->text(), QString("Idle Mode"));
    QCOMPARE(Find<QGroupBox>(&form, "RadioGroup_FORMAT")->title(), QString("Output Data Format"));
    QCOMPARE(Find<QRadioButton>(&form, "RadioGroup_FORMAT_3")->text(), QString("2s Compliment"));
    QVERIFY(Checked(&form, "CheckBox_AutoSend"));
    QVERIFY(Checked(&form, "CheckBox_AutoRead"));
    QCOMPARE(Text(&form, "Edit_ILNA1"), QString("8"));
    QCOMPARE(Text(&form, "Edit_FDIV"), QString("80000"));
    QCOMPARE(Text(&form, "Edit_NDIV"), QString("26257"));
    QCOMPARE(Radio(&form, "RadioGroup_LNAMODE")->checkedId(), 2);
    QCOMPARE(Radio(&form, "RadioGroup_STRMCOUNT")->checkedId(), 1);
    const char* words[][2] = {{"Edit_CONF1", "A2A5CA5"}, {"Edit_CONF2", "804128C"}, {"Edit_CONF3", "B4FF87E"},
                              {"Edit_PLL", "9EC000A"},   {"Edit_DIV", "CD23000"},   {"Edit_FDIVREG", "8000070"},
                              {"Edit_CLK", "001FF29"},   {"Edit_TEST1", "1E2D400"}, {"Edit_TEST2", "0000000"}};
    for (const auto& w : words)
        QCOMPARE(Text(&form, w[0]), QString(w[1]));
    QVERIFY(bench.sent().empty());   // nothing goes out until the window shows
}

void GuiRf::changedControlComposesAndWrites()
{
    SentPackets bench;
    TForm_MaximRF form(*bench.link);
    Check(&form, "CheckBox_IDLE", true);
    QCOMPARE(Text(&form, "Edit_CONF1"), QString("E2A5CA5"));
    QCOMPARE(bench.sent(), std::vector<Bytes>{RegisterWrite(0, 0xE2A5CA5)});
    QCOMPARE(Base(&form, "Edit_CONF1"), Colors::Lime);

    Find<QRadioButton>(&form, "RadioGroup_BITS_4")->click();   // "3"
    QCOMPARE(bench.sent(), std::vector<Bytes>{RegisterWrite(1, 0x804130C)});
    Type(&form, "Edit_GAININ", "63");
    QCOMPARE(bench.sent(), std::vector<Bytes>{RegisterWrite(2, 0xFCFF87E)});

    // A field of the other page composes nothing while it is not showing...
    Type(&form, "Edit_A5BITS7", "7F");
    QVERIFY(bench.sent().empty());
    QCOMPARE(Text(&form, "Edit_FDIVREG"), QString("8000070"));
    // ...and its own group when it is, the reserved bits of FDIV as well.
    form.pages()->setCurrentIndex(1);
    bench.sent();   // the page's reads
    Type(&form, "Edit_A5BITS7", "7E");
    QCOMPARE(bench.sent(), std::vector<Bytes>{RegisterWrite(5, 0x800007E)});
    Type(&form, "Edit_FDIV", "fffff");
    QCOMPARE(bench.sent(), std::vector<Bytes>{RegisterWrite(5, 0xFFFFF7E)});
}

void GuiRf::autoSendOffOnlyUpdatesTheWord()
{
    SentPackets bench;
    TForm_MaximRF form(*bench.link);
    Check(&form, "CheckBox_AutoSend", false);
    Check(&form, "CheckBox_CHIPEN", false);
    Find<QRadioButton>(&form, "RadioGroup_FBW_3")->click();
    QCOMPARE(Text(&form, "Edit_CONF1"), QString("22A5CBD"));
    QVERIFY(bench.sent().empty());
    QCOMPARE(Base(&form, "Edit_CONF1"), WindowColor());
}

void GuiRf::outOfRangeFieldRefused()
{
    SentPackets bench;
    TForm_MaximRF form(*bench.link);
    // 16 in four bits would switch on "Idle Mode": refused, nothing sent,
    // the word as it was.
    Type(&form, "Edit_ILNA1", "16");
    QVERIFY(bench.sent().empty());
    QCOMPARE(Text(&form, "Edit_CONF1"), QString("A2A5CA5"));
    QCOMPARE(Base(&form, "Edit_ILNA1"), Colors::Red);
    QCOMPARE(Status(&form), QString("CONF1 unchanged, nothing sent: LNA1 Current must be 0 to 15"));
    QVERIFY(!Checked(&form, "CheckBox_IDLE"));

    const struct {
        const char* edit;
        const char* text;
        const char* status;
    } refusals[] = {
        {"Edit_ILNA1", "", "CONF1 unchanged, nothing sent: LNA1 Current must be 0 to 15"},
        {"Edit_ILNA1", "-1", "CONF1 unchanged, nothing sent: LNA1 Current must be 0 to 15"},
        {"Edit_ILNA1", "7x", "CONF1 unchanged, nothing sent: LNA1 Current must be 0 to 15"},
        {"Edit_GAINREF", "4096", "CONF2 unchanged, nothing sent: AGC Gain Ref must be 0 to 4095"},
    };
    for (const auto& r : refusals) {
        Type(&form, r.edit, r.text);
        QVERIFY2(bench.sent().empty(), r.text);
        QCOMPARE(Status(&form), QString(r.status));
    }
    Type(&form, "Edit_GAINREF", "8");
    bench.sent();
    // A number in range goes out and the mark goes.
    Type(&form, "Edit_ILNA1", "15");
    QCOMPARE(bench.sent(), std::vector<Bytes>{RegisterWrite(0, 0xBEA5CA5)});
    QCOMPARE(Base(&form, "Edit_ILNA1"), WindowColor());
    QCOMPARE(Status(&form), QString());

    form.pages()->setCurrentIndex(1);
    bench.sent();
    Type(&form, "Edit_FDIV", "100000");
    QVERIFY(bench.sent().empty());
    QCOMPARE(Status(&form), QString("FDIV unchanged, nothing sent: Frac Part must be 0 to FFFFF (hex)"));
}

void GuiRf::sendButtonShowsAndWritesTheTypedWord()
{
    SentPackets bench;
    TForm_MaximRF form(*bench.link);
    // A word that is no hex number, or holds more than 28 bits, would write
    // something the user did not type (0 switches the chip off).
    for (const char* bad : {"", "xyz", "A2A5CA5G", "10000000"}) {
        Type(&form, "Edit_CONF1", bad);
        Click(&form, "Button_SendCONF1");
        QVERIFY2(bench.sent().empty(), bad);
        QCOMPARE(Status(&form), QString("CONF1 not sent: Register Value (hex) must be 0 to FFFFFFF (hex)"));
        QCOMPARE(Base(&form, "Edit_CONF1"), Colors::Red);
    }
    QCOMPARE(Text(&form, "Edit_ILNA1"), QString("8"));

    Type(&form, "Edit_CONF1", "fea5ca5");
    Click(&form, "Button_SendCONF1");
    QCOMPARE(bench.sent(), std::vector<Bytes>{RegisterWrite(0, 0xFEA5CA5)});   // no second write from the controls
    QCOMPARE(Text(&form, "Edit_CONF1"), QString("FEA5CA5"));
    QCOMPARE(Base(&form, "Edit_CONF1"), Colors::Lime);
    QVERIFY(Checked(&form, "CheckBox_IDLE"));
    QCOMPARE(Text(&form, "Edit_ILNA1"), QString("15"));

    // TEST2 has no fields: its word is the control.
    form.pages()->setCurrentIndex(1);
    bench.sent();
    Type(&form, "Edit_TEST2", "14C0402");
    Click(&form, "Button_SendTEST2");
    QCOMPARE(bench.sent(), std::vector<Bytes>{RegisterWrite(9, 0x14C0402)});
}

void GuiRf::readAndReportColours()
{
    SentPackets bench;
    RfWindows windows(*bench.link);
    TForm_MaximRF& form = *windows.maximRF();
    Click(&form, "Button_ReadCONF2");
    QCOMPARE(bench.sent(), std::vector<Bytes>{RegisterRead(1)});
    QCOMPARE(Base(&form, "Edit_CONF2"), Colors::Yellow);

    // The answer fills the controls and composes nothing back.
    bench.receive(RegisterReport(1, 0x0040A8C));
    QVERIFY(bench.sent().empty());
    QCOMPARE(Text(&form, "Edit_CONF2"), QString("0040A8C"));
    QCOMPARE(Base(&form, "Edit_CONF2"), WindowColor());
    QVERIFY(!Checked(&form, "CheckBox_IQEN"));
    QCOMPARE(Radio(&form, "RadioGroup_AGCMODE")->checkedId(), 1);
    QCOMPARE(Radio(&form, "RadioGroup_FORMAT")->checkedId(), 1);
    QCOMPARE(Radio(&form, "RadioGroup_BITS")->checkedId(), 2);

    // Reports of the other page fill it whether it shows or not.
    bench.receive(RegisterReport(4, 0xCD23005));
    QCOMPARE(Text(&form, "Edit_A4BITS2"), QString("5"));
    bench.receive(RegisterReport(5, 0x12345AB));
    QCOMPARE(Text(&form, "Edit_FDIV"), QString("12345"));
    QCOMPARE(Text(&form, "Edit_A5BITS7"), QString("AB"));
    QVERIFY(bench.sent().empty());
    // A report too short for its layout changes nothing.
    Bytes cut = RegisterReport(1, 0x804128C);
    cut.pop_back();
    bench.receive(cut);
    QCOMPARE(Text(&form, "Edit_CONF2"), QString("0040A8C"));
}

void GuiRf::reportsForUnknownAddressesChangeNothing()
{
    SentPackets bench;
    RfWindows windows(*bench.link);
    TForm_MaximRF& form = *windows.maximRF();
    std::vector<QString> before;
    const auto edits = form.findChildren<QLineEdit*>();
    for (QLineEdit* e : edits)
        before.push_back(e->text());
    bench.receive(RegisterReport(6, 0xFFFFFFF));
    bench.receive(RegisterReport(10, 0xFFFFFFF));
    bench.receive({0x5F, 0x02, 0x19, 0x00, 0x00, 0x0F, 0xFF, 0xFF, 0xFF});   // class 2
    for (int i = 0; i < edits.size(); ++i)
        QCOMPARE(edits[i]->text(), before[size_t(i)]);
    QVERIFY(bench.sent().empty());
}

void GuiRf::conf3ReadBack()
{
    SentPackets bench;
    TForm_MaximRF form(*bench.link);
    // Bit 9 set, counter length 2 (512) in bits 8:6.
    form.ShowRegisterReport({2, 0xB4FFABE});
    QVERIFY(Checked(&form, "CheckBox_STRMSTOP"));
    QVERIFY(!Checked(&form, "CheckBox_STRMSTART"));
    QCOMPARE(Radio(&form, "RadioGroup_STRMCOUNT")->checkedId(), 2);
    QCOMPARE(Radio(&form, "RadioGroup_STRMBITS")->checkedId(), 3);
    QVERIFY(bench.sent().empty());
}

void GuiRf::radioValueWithoutItemIsKept()
{
    SentPackets bench;
    TForm_MaximRF form(*bench.link);
    // AGC mode 3 has no item: none is selected, and composing keeps the 3.
    form.ShowRegister(1, 0x8041A8C);
    QCOMPARE(Radio(&form, "RadioGroup_AGCMODE")->checkedId(), -1);
    Check(&form, "CheckBox_TSENEN", false);
    QCOMPARE(bench.sent(), std::vector<Bytes>{RegisterWrite(1, 0x8041A88)});
}

void GuiRf::noPortOpenLeavesTheColour()
{
    SentPackets bench;
    TForm_MaximRF form(*bench.link);
    bench.link->CloseMain();
    Check(&form, "CheckBox_IDLE", true);
    QCOMPARE(Text(&form, "Edit_CONF1"), QString("E2A5CA5"));
    QCOMPARE(Base(&form, "Edit_CONF1"), WindowColor());
    QCOMPARE(Status(&form), QString("CONF1 not sent: no port is open"));
    Click(&form, "Button_ReadCONF3");
    QCOMPARE(Base(&form, "Edit_CONF3"), WindowColor());
    QCOMPARE(Status(&form), QString("CONF3 not read: no port is open"));
    Click(&form, "Button_SendCONF2");
    QCOMPARE(Base(&form, "Edit_CONF2"), WindowColor());
    QCOMPARE(Status(&form), QString("CONF2 not sent: no port is open"));
    QVERIFY(bench.sent().empty());
}

void GuiRf::pageShowsReadTheirRegisters()
{
    SentPackets bench;
    TForm_MaximRF form(*bench.link);
    form.show();
    QCOMPARE(bench.sent(), (std::vector<Bytes>{RegisterRead(0), RegisterRead(1), RegisterRead(2)}));
    for (const char* e : {"Edit_CONF1", "Edit_CONF2", "Edit_CONF3"})
        QCOMPARE(Base(&form, e), Colors::Yellow);
    form.pages()->setCurrentIndex(1);
    QCOMPARE(bench.sent(), (std::vector<Bytes>{RegisterRead(3), RegisterRead(4), RegisterRead(5), RegisterRead(7),
                                               RegisterRead(8), RegisterRead(9)}));
    // An unanswered read keeps its yellow.
    QCOMPARE(Base(&form, "Edit_TEST2"), Colors::Yellow);

    Check(&form, "CheckBox_AutoRead", false);
    form.pages()->setCurrentIndex(0);
    form.hide();
    form.show();
    QVERIFY(bench.sent().empty());
}

void GuiRf::upDownKeepsTheFieldRange()
{
    SentPackets bench;
    TForm_MaximRF form(*bench.link);
    TUpDown* up = Find<TUpDown>(&form, "UpDown_ILNA1");
    QCOMPARE(up->maximum(), 15);
    up->stepBy(1);
    QCOMPARE(Text(&form, "Edit_ILNA1"), QString("9"));
    QCOMPARE(bench.sent(), std::vector<Bytes>{RegisterWrite(0, 0xA6A5CA5)});
    up->stepBy(20);
    QCOMPARE(Text(&form, "Edit_ILNA1"), QString("15"));
    up->stepBy(-40);
    QCOMPARE(Text(&form, "Edit_ILNA1"), QString("0"));
    QVERIFY(!form.findChild<TUpDown*>("UpDown_CPTEST"));
    SaveShot(&form, "maximrf.png");
    form.pages()->setCurrentIndex(1);
    SaveShot(&form, "maximrf-pll.png");
}

void GuiRf::spectrumBlocksPeakAndContinuous()
{
    SentPackets bench;
    RfWindows windows(*bench.link);
    TForm_Spectrum& form = *windows.spectrum();
    QCOMPARE(form.windowTitle(), QString("RF Spectrum Analyzer"));
    QVERIFY(Checked(&form, "CheckBox_Continuous"));
    QCOMPARE(Text(&form, "Edit_Scale"), QString("10"));
    form.show();

    Click(&form, "Button_Capture");
    QCOMPARE(bench.sent(), std::vector<Bytes>{kCapture});

    // All ones: everything in bin 0. Block 1 waits; block 0 plots and, in
    // continuous mode, asks for the next snapshot.
    const auto ones = Snapshot([](int) { return true; });
    bench.receive(ones[0]);
    QVERIFY(bench.sent().empty());
    QCOMPARE(form.snapshot().count(), 0u);
    bench.receive(ones[1]);
    QCOMPARE(Find<TPanel>(&form, "Panel_FreqPeak")->text(), QString("0 kHz"));
    QCOMPARE(bench.sent(), std::vector<Bytes>{kCapture});

    // One period over the snapshot: bin 1.
    for (const Bytes& b : Snapshot([](int k) { return k < 1024; }))
        bench.receive(b);
    QCOMPARE(Find<TPanel>(&form, "Panel_FreqPeak")->text(), QString("1 kHz"));
    bench.sent();

    // Unchecked, or the window hidden: the cycle stops.
    Check(&form, "CheckBox_Continuous", false);
    for (const Bytes& b : Snapshot(Tone(250)))
        bench.receive(b);
    QCOMPARE(Find<TPanel>(&form, "Panel_FreqPeak")->text(), QString("250 kHz"));
    QVERIFY(bench.sent().empty());
    Check(&form, "CheckBox_Continuous", true);
    form.hide();
    for (const Bytes& b : Snapshot(Tone(400)))
        bench.receive(b);
    QCOMPARE(Find<TPanel>(&form, "Panel_FreqPeak")->text(), QString("400 kHz"));
    QVERIFY(bench.sent().empty());

    // A block one byte short is no snapshot.
    form.show();
    auto cut = Snapshot(Tone(100));
    cut[1].pop_back();
    bench.receive(cut[0]);
    bench.receive(cut[1]);
    QCOMPARE(Find<TPanel>(&form, "Panel_FreqPeak")->text(), QString("400 kHz"));
    QVERIFY(bench.sent().empty());
}

void GuiRf::captureClicksKeepOneCycle()
{
    SentPackets bench;
    ManualClock clock;
    bench.link->tick().setClock(clock);
    RfWindows windows(*bench.link);
    TForm_Spectrum& form = *windows.spectrum();
    form.show();
    // Five clicks while Continuous runs: each asks, but the answers keep
    // one request going, not five.
    for (int i = 0; i < 5; ++i)
        Click(&form, "Button_Capture");
    QCOMPARE(bench.sent().size(), size_t(5));
    const auto snap = Snapshot(Tone(300));
    for (int answer = 0; answer < 5; ++answer) {
        for (const Bytes& b : snap)
            bench.receive(b);
        QCOMPARE(bench.sent().size(), size_t(answer == 4 ? 1 : 0));
    }
    for (int answer = 0; answer < 10; ++answer) {
        for (const Bytes& b : snap)
            bench.receive(b);
        QCOMPARE(bench.sent(), std::vector<Bytes>{kCapture});
    }
    // A request left unanswered for 2 s is lost: the next answer goes on.
    Click(&form, "Button_Capture");
    bench.sent();
    clock.advance(2000);
    for (const Bytes& b : snap)
        bench.receive(b);
    QCOMPARE(bench.sent(), std::vector<Bytes>{kCapture});
}

void GuiRf::lateEchoSparesTheEditBeingTyped()
{
    SentPackets bench;
    RfWindows windows(*bench.link);
    TForm_MaximRF& form = *windows.maximRF();
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* lna = Find<QLineEdit>(&form, "Edit_ILNA1");
    lna->setFocus();
    QVERIFY(lna->hasFocus());
    lna->selectAll();
    QTest::keyClicks(lna, "16");   // "1" goes out, "16" is refused
    QCOMPARE(Base(&form, "Edit_ILNA1"), Colors::Red);
    const QString refusal = Status(&form);
    QCOMPARE(refusal, QString("CONF1 unchanged, nothing sent: LNA1 Current must be 0 to 15"));
    QVERIFY(!bench.sent().empty());
    // The echo of an earlier write: the box being typed in keeps its text
    // and its mark; the other controls follow the report.
    bench.receive(RegisterReport(0, 0xFEA5CA5));
    QCOMPARE(Text(&form, "Edit_ILNA1"), QString("16"));
    QCOMPARE(Base(&form, "Edit_ILNA1"), Colors::Red);
    QCOMPARE(Status(&form), refusal);
    QCOMPARE(Text(&form, "Edit_CONF1"), QString("FEA5CA5"));
    QVERIFY(Checked(&form, "CheckBox_IDLE"));
    QVERIFY(bench.sent().empty());
    // Once the focus has gone, a report fills that box too.
    Find<QLineEdit>(&form, "Edit_CONF1")->setFocus();
    QVERIFY(!lna->hasFocus());
    bench.receive(RegisterReport(0, 0xA2A5CA5));
    QCOMPARE(Text(&form, "Edit_ILNA1"), QString("8"));
    QCOMPARE(Base(&form, "Edit_ILNA1"), WindowColor());
    QVERIFY(bench.sent().empty());
}

void GuiRf::spectrumScaleAndDrawing()
{
    SentPackets bench;
    RfWindows windows(*bench.link);
    TForm_Spectrum& form = *windows.spectrum();
    Check(&form, "CheckBox_Continuous", false);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    SpectrumPlot* plot = form.plot();
    QCOMPARE(plot->size(), QSize(512, 300));

    TUpDown* scale = Find<TUpDown>(&form, "UpDown_Scale");
    QCOMPARE(scale->minimum(), 5);
    QCOMPARE(scale->maximum(), 50);
    scale->stepBy(1);
    QCOMPARE(Text(&form, "Edit_Scale"), QString("15"));
    scale->stepBy(-5);
    QCOMPARE(Text(&form, "Edit_Scale"), QString("5"));
    QCOMPARE(form.dbPerDivision(), 5);
    scale->stepBy(1);
    QCOMPARE(form.dbPerDivision(), 10);

    for (const Bytes& b : Snapshot(NoisyTone(300)))
        bench.receive(b);
    const SpectrumStats st = form.snapshot().stats();
    QCOMPARE(st.peakBin, 300);
    const QImage& img = plot->image();
    QCOMPARE(img.size(), QSize(512, 300));
    // White ground, dotted grid lines at 50 pixels (y) and every 100 bins (x).
    QCOMPARE(img.pixelColor(3, 3), QColor(Qt::white));
    int dots = 0;
    for (int x = 0; x < 40; ++x)
        dots += img.pixelColor(x, 100) == QColor(Qt::black);
    QVERIFY2(dots > 5 && dots < 35, "a dotted grid line");
    // The lime marker at the peak, where the trace reaches its level.
    const SpectrumScale s10 = MakeSpectrumScale(300, 10, st.mean);
    QCOMPARE(img.pixelColor(150, int(std::lround(s10.y(st.peak)))), Colors::Lime);

    // At 5 dB/Div the peak rises past the top: red segments there.
    const bool offTopAt5 = MakeSpectrumScale(300, 5, st.mean).y(st.peak) < 0;
    QVERIFY(offTopAt5);
    scale->stepBy(-1);
    int red = 0;
    for (int x = 140; x < 160; ++x)
        red += img.pixelColor(x, 0) == Colors::Red;
    QVERIFY(red > 0);
    SaveShot(&form, "spectrum.png");

    // The plot scales with the window; the mean stays one division above the bottom.
    form.resize(form.width() + 512, form.height() + 300);
    QTRY_COMPARE(plot->image().width(), plot->width());
    QVERIFY(plot->width() >= 1024);
}

// Hovering reads out the bin under the mouse; "Export..." (the plot's
// context menu) writes the plot
// with its frequency labels as PNG or SVG.
void GuiRf::spectrumReadoutAndExport()
{
    SentPackets bench;
    RfWindows windows(*bench.link);
    TForm_Spectrum& form = *windows.spectrum();
    ScriptedPrompter prompter;
    form.setPrompter(prompter);
    Check(&form, "CheckBox_Continuous", false);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    SpectrumPlot* plot = form.plot();
    // Nothing to read before a spectrum came.
    QVERIFY(!plot->readoutAt(QPointF(150, 100)));
    for (const Bytes& b : Snapshot(NoisyTone(300)))
        bench.receive(b);
    const SpectrumLevels& levels = form.snapshot().levels();

    // 1024 bins over fewer columns: a column reads out its strongest bin,
    // the peak at 300 kHz in its own; the edges are the first and last bins.
    const double perBin = plot->width() / 1024.0;
    QVERIFY(perBin < 1);
    QTest::mouseMove(plot, QPoint(int(std::lround(300 * perBin)), 100));
    QTRY_COMPARE(plot->readoutBin(), 300);
    QCOMPARE(plot->readoutText(), QString::asprintf("300 kHz: %.1f dB", double(levels[300])));
    SaveShot(&form, "spectrum-readout.png");
    for (int x = 0; x < plot->width(); x += 37) {
        QVERIFY(plot->readoutAt(QPointF(x, 50)));
        const int b = plot->readoutBin();
        QVERIFY2(std::abs(b / 1024.0 * plot->width() - x) <= 0.5 + 1e-9, qPrintable(QString::number(x)));
        for (int other = 0; other < 1024; ++other)
            if (std::abs(other / 1024.0 * plot->width() - x) <= 0.5)
                QVERIFY(levels[size_t(other)] <= levels[size_t(b)]);
    }
    QVERIFY(plot->readoutAt(QPointF(0, plot->height() - 1)));
    QCOMPARE(plot->readoutBin(), 0);
    QVERIFY(!plot->readoutAt(QPointF(plot->width() + 5, 100)));
    QTest::mouseMove(&form, QPoint(2, 2));
    QTRY_COMPARE(plot->readoutBin(), -1);

    // The plot's context menu exports it.
    QAction* exportAction = nullptr;
    for (QAction* a : plot->actions())
        if (a->text() == "Export...")
            exportAction = a;
    QVERIFY(exportAction);
    QCOMPARE(plot->contextMenuPolicy(), Qt::ActionsContextMenu);
    plot->readoutAt(QPointF(10, 10));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    prompter.fileAnswer = dir.filePath("spectrum.png").toStdString();
    exportAction->trigger();
    QCOMPARE(prompter.informs, 0);
    QCOMPARE(prompter.lastFileRequest.defaultExtension, std::string("png"));
    QCOMPARE(plot->readoutBin(), -1);   // the read-out is not in the picture
    const QImage png(dir.filePath("spectrum.png"));
    QCOMPARE(png.size(), form.pictureSize());
    QCOMPARE(png.width(), plot->width());
    QVERIFY(png.height() > plot->height());   // with the frequency labels under it
    // The trace and marker as the window draws them.
    const QImage& shown = plot->image();
    int same = 0, ink = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            same += png.pixelColor(x, y) == shown.pixelColor(x, y);
            ink += png.pixelColor(x, y) != QColor(Qt::white);
        }
    QCOMPARE(same, shown.width() * shown.height());
    QVERIFY(ink > 1000);

    prompter.fileAnswer = dir.filePath("spectrum.svg").toStdString();
    exportAction->trigger();
    QCOMPARE(prompter.informs, 0);
    QFile f(dir.filePath("spectrum.svg"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    int lines = 0, labels = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"polyline" || xml.name() == u"path" || xml.name() == u"line")
            ++lines;
        if (xml.name() == u"text" && xml.readElementText().trimmed() == "1000")
            ++labels;
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY2(lines >= 1024, qPrintable(QString::number(lines)));   // every segment of the trace
    QCOMPARE(labels, 1);

    prompter.fileAnswer = dir.filePath("no/such/spectrum.svg").toStdString();
    exportAction->trigger();
    QCOMPARE(prompter.informs, 1);
    QVERIFY(QString::fromStdString(prompter.lastText).startsWith("Could not write"));
}

// The wheel narrows the frequency range around the cursor (the grid and
// its labels follow), with Shift it steps the dB per division; a
// double-click shows every bin again. Nothing is sent.
void GuiRf::spectrumWheelZoom()
{
    SentPackets bench;
    RfWindows windows(*bench.link);
    TForm_Spectrum& form = *windows.spectrum();
    Check(&form, "CheckBox_Continuous", false);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (const Bytes& b : Snapshot(NoisyTone(300)))
        bench.receive(b);
    bench.sent();
    SpectrumPlot* plot = form.plot();
    const QImage full = plot->image();
    QCOMPARE(plot->gridBins(), (std::vector<int>{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}));

    auto wheel = [plot](QPointF at, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWheelEvent e(at, plot->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(plot, &e);
    };
    // Ten notches over the peak: 0.8^10 of the bins, 300 kHz stays under the cursor.
    const QPointF at(plot->xOfBin(300, plot->width()), 100);
    for (int k = 0; k < 10; ++k)
        wheel(at, 120);
    const double span = plot->binHi() - plot->binLo();
    QVERIFY(std::abs(span - 1024 * std::pow(0.8, 10)) < 1e-6);
    QVERIFY(std::abs(plot->binAt(at.x()) - 300) < 1e-6);
    QCOMPARE(plot->gridBins(), (std::vector<int>{280, 300, 320, 340, 360}));   // 268 to 378 kHz
    // More than a pixel a bin now: the trace is drawn wider, the peak
    // marker at its place, and the read-out is that bin.
    QVERIFY(plot->image() != full);
    const SpectrumStats st = form.snapshot().stats();
    const double peakY = MakeSpectrumScale(plot->height(), 10, st.mean).y(st.peak);
    QCOMPARE(plot->image().pixelColor(int(at.x()), int(std::lround(peakY))), Colors::Lime);
    QVERIFY(plot->readoutAt(at));
    QCOMPARE(plot->readoutBin(), 300);
    SaveShot(&form, "spectrum-zoomed.png");
    QVERIFY(plot->readoutAt(QPointF(plot->xOfBin(301, plot->width()), 100)));
    QCOMPARE(plot->readoutBin(), 301);

    // At the edge the range stays inside the spectrum, at most all of it.
    for (int k = 0; k < 30; ++k)
        wheel(QPointF(2, 100), -120);
    QCOMPARE(plot->binLo(), 0.0);
    QCOMPARE(plot->binHi(), 1024.0);
    for (int k = 0; k < 40; ++k)
        wheel(QPointF(plot->width(), 100), 120);
    QCOMPARE(plot->binHi(), 1024.0);
    QCOMPARE(plot->binHi() - plot->binLo(), 16.0);

    // Shift+wheel: 10 -> 5 dB/Div forward, back to 10 and 15 backward.
    wheel(at, 120, Qt::ShiftModifier);
    QCOMPARE(form.dbPerDivision(), 5);
    wheel(at, -120, Qt::ShiftModifier);
    wheel(at, -120, Qt::ControlModifier);
    QCOMPARE(form.dbPerDivision(), 15);
    QCOMPARE(Text(&form, "Edit_Scale"), QString("15"));

    QTest::mouseDClick(plot, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    QCOMPARE(plot->binLo(), 0.0);
    QCOMPARE(plot->binHi(), 1024.0);
    QVERIFY(bench.sent().empty());
}

QTEST_MAIN(GuiRf)
#include "gui_rf.moc"
