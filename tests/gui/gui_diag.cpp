// The "Diagnostics" window on a link over a fake port, connected as the
// program connects it: reports through the dispatcher fill its controls and
// its list, its buttons send exact packets, the FPGA upload steps on the
// acknowledgements, the options reach the dispatcher and pace the data log.
//
// QUORLAN_DIAG_SCREENSHOTS=<dir> also saves each tab as a PNG.
#include <QAction>
#include <QComboBox>
#include <QMenuBar>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QMessageBox>
#include "app/MainForm.h"
#include "platform/QtPrompter.h"
#include "app/QuorlanApp.h"
#include "ui/Widgets.h"
#include "diag/Diag.h"
#include "instruments/Instruments.h"
#include "logging/Logging.h"
#include "platform/Prompter.h"
#include "support/FindWidget.h"
#include "support/FpgaHexText.h"
#include "support/SentPackets.h"

namespace {
// Tries a line edit first and falls back to a label, so one call reads Edit_, Label_ and Panel_
// controls alike. The plain findChild is deliberate for the first try, as finding no line edit of
// that name is the normal case for labels.
QString Text(QWidget* root, const char* name)
{
    if (auto* e = root->findChild<QLineEdit*>(name))
        return e->text();
    return FindWidget<QLabel>(root, name)->text();
}

// Reads the whole file in binary mode, so that a CR LF written by the program compares byte for
// byte on every platform. A file that cannot be opened reads as an empty string.
std::string ReadText(const QString& path)
{
    std::ifstream f(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Splits at LF only. In binary mode the CR of a CR LF stays at the end of each line, and the data
// log test relies on it to see where a row ends.
std::vector<std::string> Lines(const QString& path)
{
    std::vector<std::string> out;
    std::ifstream f(path.toStdString(), std::ios::binary);
    std::string line;
    while (std::getline(f, line))
        out.push_back(line);
    return out;
}

// Builds an 8F-AB report with fixed contents except for `tow`, which goes into the four bytes from
// index 2. The index counts the packet's ID byte.
Bytes Primary(uint32_t tow)
{
    Bytes ab = {0x8F, 0xAB, 0, 0, 0, 0, 0x09, 0x29, 0, 18, 0x03, 30, 10, 15, 7, 12, 0x07, 0xEA};
    PutU32(tow, &ab[2]);
    return ab;
}

// Builds an 8F-AC report of 69 bytes, all zero but for the two ID bytes and the two fields at 66
// and 67. The first of these drives the lamp Shape_PosProActive, the second the text of
// Panel_DimMode.
Bytes Supplemental(uint8_t posProp = 0, uint8_t dimMode = 0)
{
    Bytes ac(69, 0);
    ac[0] = 0x8F;
    ac[1] = 0xAC;
    ac[66] = posProp;
    ac[67] = dimMode;
    return ac;
}

// Builds a 5F-01-09 report: a 13-byte head, then two doubles. `a` fills bytes 3 and 4 and `count`
// bytes 9 to 12. Between them two more 16-bit fields are fixed at 7 and 9, the values the tests
// expect as "B" and "C".
Bytes PpsReport(uint16_t a, uint32_t count, double m1, double m2)
{
    Bytes p = {0x5F, 0x01, 0x09, 0, 0, 0, 7, 0, 9, 0, 0, 0, 0};
    PutU16(a, &p[3]);
    PutU32(count, &p[9]);
    return Cat({p, Double(m1), Double(m2)});
}

// Replaces what the file held before. The stream is a temporary, so the file is flushed and closed
// by the end of the statement and the window can open it at once.
void Write(const QString& path, const std::string& text)
{
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

// The window, the data log and the instruments on one link, wired as the
// program wires them. The GPIB library is absent: no bus is used here.
struct Rig {
    // Declared first and so destroyed last: the logs and hex files that the windows use are in
    // this folder.
    QTemporaryDir tmp;
    SentPackets sp;
    ScriptedPrompter prompter;
    Instruments instruments{"/nonexistent/libgpib.so.0"};
    std::unique_ptr<TForm_Logging> logging;
    std::unique_ptr<TForm_Diag> diag;
    std::vector<std::string> steps;   // the per-second hooks, in the order they ran

    // `errorLogFolder` left null means the rig's own temporary folder. A test passes another one
    // to make the error log unwritable.
    explicit Rig(QString errorLogFolder = {})
    {
        logging = std::make_unique<TForm_Logging>(*sp.link, prompter, true);
        diag = std::make_unique<TForm_Diag>(*sp.link, prompter, instruments, nullptr,
                                            (errorLogFolder.isNull() ? tmp.path() : errorLogFolder).toStdString());
        logging->attachInstruments(&instruments);
        // The three hooks stand in for the per-second work and just note that they ran. They
        // capture `this`, so a Rig has to stay where it was built.
        diag->kdacSweepStep = [this] { steps.push_back("kdac"); };
        diag->ppsOffsetTestStep = [this] { steps.push_back("pps"); };
        diag->finePhaseLogStep = [this] { steps.push_back("phase"); };
        diag->show();
    }
    ~Rig()
    {
        // The windows go before the other members. `steps` is declared after them and would
        // otherwise be destroyed first, while the hooks in `diag` still refer to it; the link, the
        // prompter and the instruments are also still alive here.
        diag.reset();
        logging.reset();
    }
    // Sends mouse events instead of calling the slot, so a disabled button stays without effect,
    // as it would for a user.
    void click(const char* name) { QTest::mouseClick(FindWidget<QPushButton>(diag.get(), name), Qt::LeftButton); }
    void type(const char* name, const QString& text) { FindWidget<QLineEdit>(diag.get(), name)->setText(text); }
    // Takes any checkable button, so check boxes and radio buttons share it. Setting a state the
    // button already has emits no toggled signal.
    void check(const char* name, bool on = true) { FindWidget<QAbstractButton>(diag.get(), name)->setChecked(on); }
    QString text(const char* name) { return Text(diag.get(), name); }
    QString status() { return text("Label_Status"); }
    QTableWidget* list() { return FindWidget<QTableWidget>(diag.get(), "ListView_Reports"); }
    QColor shape(const char* name) { return FindWidget<TShape>(diag.get(), name)->brushColor(); }
    // Starts the data log into `name` under the temporary folder.
    QString startDataLog(const char* name)
    {
        // The answer has to be in place before the click, because the window asks the prompter for
        // the file name while it handles the click.
        prompter.fileAnswer = tmp.filePath(name).toStdString();
        QTest::mouseClick(FindWidget<QPushButton>(logging.get(), "Button_StartStopData"), Qt::LeftButton);
        return tmp.filePath(name);
    }
    // The same button starts and stops the log, so calls to startDataLog and stopDataLog must
    // alternate; a second start in a row would stop the log instead.
    void stopDataLog() { QTest::mouseClick(FindWidget<QPushButton>(logging.get(), "Button_StartStopData"), Qt::LeftButton); }
};
} // namespace

// Qt Test runs the private slots one by one, in the order they are declared. Most build a Rig of
// their own, and the class has no fields, so no window, option or file carries over from one test
// to the next.
class DiagWindowTest : public QObject {
    Q_OBJECT
private slots:
    // A message box titled "Error" shows the error icon, any other the information icon.
    void errorBoxesShowTheErrorIcon()
    {
        QtPrompter prompter;
        for (const auto& [title, icon] :
             {std::pair{"Error", QMessageBox::Critical}, std::pair{"Note", QMessageBox::Information}}) {
            // Starts at a value that neither case expects, so a box that never appears fails the
            // comparison.
            QMessageBox::Icon shown = QMessageBox::NoIcon;
            // Queued before the box opens, because inform() returns only after the box is closed.
            // The timer fires in the box's own event loop, notes the icon and accepts the box;
            // without that the test would hang.
            QTimer::singleShot(0, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    shown = box->icon();
                    box->accept();
                }
            });
            prompter.inform(title, "text");
            QCOMPARE(shown, icon);
        }
    }
    void fixTimingAndMemoryReportsFillTheControls();
    void aHiddenWindowFollowsTheReports();
    void reportsWithoutAViewGoToTheListNewestFirst();
    void reportColumnsFitTheirTexts();
    void fpgaUploadStepsOnTheAcknowledgements();
    void fpgaFileFaultsSendNothing();
    void memoryAndConverterButtons();
    void commandButtonsAndTheRawLine();
    void optionsReachTheDispatcher();
    void boxesFollowTheOptionsModel();
    void diagnosticReportsPaceTheDataLog();
    void errorLogEntriesGoToTheFileOrStayInTheList();
    void unwrittenErrorLogEntriesAreKeptUntilWritten();
    void attenuatorTakesOnlyValuesItCanSet();
    void menuItemOpensTheWindow();
    void screenshots();
};

// Sends reports that have a place of their own in the window and checks the exact text of each
// control, including rounding, units and digit counts. The last line checks that none of them also
// went to the Reports list.
void DiagWindowTest::fixTimingAndMemoryReportsFillTheControls()
{
    Rig r;
    // Before the first report the panel shows a question mark, not a zero that could pass for a
    // reading.
    QCOMPARE(r.text("Panel_TOF"), QString("?"));
    r.sp.receive(Cat({{0x42}, Single(1.0f), Single(2.0f), Single(3.0f), Single(345678.4f)}));
    QCOMPARE(r.text("Panel_TOF"), QString("TOF = 345678"));
    // The three velocities go to their panels with two decimals, so 0.126 shows as 0.13. The speed
    // uses all three: the root of 9 + 16 + 0.0159 is 5.0016 m/s, or 11.19 mph. The horizontal pair
    // alone would give 5.0 m/s and 11.18, so this value also proves that the vertical part counts.
    r.sp.receive(Cat({{0x56}, Single(3.0f), Single(-4.0f), Single(0.126f), Single(0), Single(0)}));
    QCOMPARE(r.text("Panel_VE"), QString("3.00"));
    QCOMPARE(r.text("Panel_VN"), QString("-4.00"));
    QCOMPARE(r.text("Panel_VU"), QString("0.13"));
    QCOMPARE(r.text("Panel_Speed"), QString("11.19"));   // 5.0016 m/s in mph
    r.sp.receive(Supplemental(1, 3));
    QCOMPARE(r.shape("Shape_PosProActive"), Colors::Lime);
    QCOMPARE(r.text("Panel_DimMode"), QString("3"));
    r.sp.receive(Supplemental(0, 2));
    QCOMPARE(r.shape("Shape_PosProActive"), Colors::Gray);

    struct Case {
        Bytes report;
        const char *address, *data;
    };
    // Byte 3 is the access type and sets the layout that follows. Types 1 and 3 carry a four-byte
    // address, shown with six digits, and two or four bytes of data; type 5 carries a two-byte
    // address and two bytes of data, both shown with four digits.
    const Case cases[] = {
        {{0x5F, 0x01, 0x02, 1, 0x00, 0x00, 0x12, 0x34, 0x00, 0xAB}, "001234", "00AB"},
        {{0x5F, 0x01, 0x02, 3, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x05}, "001000", "00000005"},
        {{0x5F, 0x01, 0x02, 5, 0x02, 0x40, 0x12, 0x34}, "0240", "1234"},
    };
    for (const Case& c : cases) {
        r.sp.receive(c.report);
        QCOMPARE(r.text("Edit_MemAddr"), QString(c.address));
        QCOMPARE(r.text("Edit_MemData"), QString(c.data));
    }
    // An unknown access type and a short report change nothing.
    r.sp.receive({0x5F, 0x01, 0x02, 7, 0, 0, 0, 1, 0, 2});
    r.sp.receive({0x5F, 0x01, 0x02, 1, 0, 0, 0});
    // "0240" is what the last valid case left, so seeing it again shows that neither of the two
    // reports above reached the field.
    QCOMPARE(r.text("Edit_MemAddr"), QString("0240"));

    // The doubles are in metres and show as nanoseconds with the sign turned, divided by
    // 0.299792458 m/ns. So 1.0 gives -3.3356, shown as -3.34, and -0.299792458 gives exactly 1.00.
    r.sp.receive(PpsReport(12, 99, 1.0, -0.299792458));
    QCOMPARE(r.text("Panel_PpsDiagA"), QString("12"));
    QCOMPARE(r.text("Panel_PpsDiagC"), QString("9"));
    QCOMPARE(r.text("Panel_PpsDiagCount"), QString("99"));
    QCOMPARE(r.text("Panel_PpsDiag1"), QString("-3.34"));
    QCOMPARE(r.text("Panel_PpsDiag2"), QString("1.00"));
    // Besides filling the panels, the window keeps the decoded report, which can be asked for
    // afterwards.
    QVERIFY(r.diag->ppsDiagRecord());
    QCOMPARE(r.list()->rowCount(), 0);
}

// Reports update the controls whether or not the window is shown, so that
// showing it shows the current values.
void DiagWindowTest::aHiddenWindowFollowsTheReports()
{
    Rig r;
    r.diag->hide();
    r.sp.receive(Cat({{0x42}, Single(1.0f), Single(2.0f), Single(3.0f), Single(1234.0f)}));
    r.sp.receive(Cat({{0x56}, Single(-1.5f), Single(2.25f), Single(0.5f), Single(0), Single(0)}));
    r.sp.receive(Supplemental(1, 4));
    r.sp.receive({0x5F, 0x01, 0x02, 1, 0x00, 0x00, 0x12, 0x34, 0x00, 0xAB});
    r.sp.receive(PpsReport(5, 6, 0.0, 0.0));
    QVERIFY(!r.diag->isVisible());
    r.diag->show();
    // Nothing is received after show(), so these texts can only come from reports handled while
    // the window was hidden.
    const std::pair<const char*, const char*> shown[] = {
        {"Panel_TOF", "TOF = 1234"}, {"Panel_VE", "-1.50"}, {"Panel_VN", "2.25"},   {"Panel_VU", "0.50"},
        {"Panel_DimMode", "4"},      {"Edit_MemAddr", "001234"}, {"Panel_PpsDiagCount", "6"},
    };
    for (const auto& [name, text] : shown)
        QCOMPARE(r.text(name), QString(text));
    QCOMPARE(r.shape("Shape_PosProActive"), Colors::Lime);
}

void DiagWindowTest::reportsWithoutAViewGoToTheListNewestFirst()
{
    Rig r;
    // One report for each code expected in the list, in sending order. The checks below count rows
    // from the other end, as the newest report takes row 0.
    const std::vector<Bytes> listed = {
        {0x5F, 0x01, 0x03, 'A', 'P', 'P'},      {0x5F, 0x01, 0x12, 1, 2},  {0x5F, 0x01, 0x1B, 1, 0},
        {0x5F, 0x01, 0xFE, 'h', 'i'},           {0x5F, 0x01, 0xFF, 0, 7}, {0x5F, 0x50, 0xF5, 0x0F, 9},
        {0x8F, 0xAF, 0x02, 1, 2, 3},            {0x8F, 0xAF, 0x67, 4},    {0x8F, 0xAF, 0x6C, 1},
    };
    // Near misses of the codes above: a different second or fourth byte, FF followed by 1 where
    // the listed one has 0, and a 5F-01 that ends before its code. They must leave the list as it
    // is, which the row count then proves.
    const std::vector<Bytes> ignored = {
        {0x5F, 0x02, 0x03}, {0x5F, 0x50, 0xF5, 0x0E}, {0x5F, 0x01, 0xFF, 1, 7}, {0x5F, 0x01, 0x19, 0},
        {0x5F, 0x01, 0x1D, 0}, {0x8F, 0xAF, 0x65, 0}, {0x5F, 0x01},
    };
    for (const Bytes& b : listed)
        r.sp.receive(b);
    for (const Bytes& b : ignored)
        r.sp.receive(b);
    QCOMPARE(r.list()->rowCount(), int(listed.size()));
    // The columns from 1 on are the packet ID, the code with its name, the length and the bytes in
    // hex. Length and bytes leave out the ID: 8F AF 6C 01 counts as 3 and shows as "AF 6C 01".
    QCOMPARE(r.list()->item(0, 1)->text(), QString("8F-AF"));
    QCOMPARE(r.list()->item(0, 2)->text(), QString("6C force-tracking status"));
    QCOMPARE(r.list()->item(0, 3)->text(), QString("3"));
    QCOMPARE(r.list()->item(0, 4)->text(), QString("AF 6C 01"));
    const int last = int(listed.size()) - 1;
    QCOMPARE(r.list()->item(last, 1)->text(), QString("5F"));
    QCOMPARE(r.list()->item(last, 2)->text(), QString("01-03 firmware versions"));
    QCOMPARE(r.list()->item(last, 4)->text(), QString("01 03 41 50 50"));
    // With nine rows and the newest on top, row 3 is the sixth report sent, 5F 50 F5 0F 09. Its
    // code is made of three bytes where the other 5F codes here have two.
    QCOMPARE(r.list()->item(3, 2)->text(), QString("50-F50F product configuration"));

    // Bounded: the oldest lines go.
    for (int i = 0; i < TForm_Diag::kReportRows + 5; ++i)
        r.sp.receive({0x5F, 0x01, 0xFE, uint8_t(i)});
    QCOMPARE(r.list()->rowCount(), TForm_Diag::kReportRows);
    // The newest report ends in the byte kReportRows + 4, written here as two hex digits. The
    // expected text holds as long as that number fits in one byte.
    QCOMPARE(r.list()->item(0, 4)->text(), QString("01 FE %1").arg(TForm_Diag::kReportRows + 4, 2, 16, QChar('0')).toUpper());
}

// At the window's size, and at its smallest, a 14-byte report's payload
// shows whole; every other column takes no more than its widest text needs.
void DiagWindowTest::reportColumnsFitTheirTexts()
{
    // Measures the columns with the table's own font instead of fixed pixel counts, so the test
    // holds for whatever font and screen the machine has.
    Rig r;
    int count = 0;
    const DiagRoute* routes = DiagRoutes(count);
    QTableWidget* list = r.list();
    const QFontMetrics fm = list->fontMetrics();
    int widestCode = fm.horizontalAdvance("Code");
    // Goes through the full route table, not just the rows present. The code column must be wide
    // enough for the longest name that could ever appear in it, so that it need not change as
    // reports arrive.
    for (int i = 0; i < count; ++i)
        widestCode = std::max(widestCode, fm.horizontalAdvance(Q(DiagReportCode(routes[i]) + " " + routes[i].name)));
    // Fourteen bytes after the ID. The short report that follows takes row 0 and moves this one to
    // row 1, where the checks look for it.
    r.sp.receive({0x8F, 0xAF, 0x02, 0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87, 0x78, 0x69, 0x5A, 0x4B});
    r.sp.receive({0x5F, 0x50, 0xF5, 0x0F, 9});
    QCOMPARE(list->item(1, 3)->text(), QString("14"));
    // Column widths mean something only after the window has been laid out on screen.
    QVERIFY(QTest::qWaitForWindowExposed(r.diag.get()));
    // Both sizes are taken before the loop starts, so the first resize cannot affect the second
    // size.
    for (const QSize size : {r.diag->size(), r.diag->minimumSizeHint()}) {
        r.diag->resize(size);
        // Lets the resize and the layout it causes take effect before the widths are read.
        QApplication::processEvents();
        const QString payload = list->item(1, 4)->text();
        // One digit's width is kept as a margin, since a cell draws its text with some padding.
        // The next check makes sure that the column did not get its width by running out of the
        // visible area.
        QVERIFY2(fm.horizontalAdvance(payload) < list->columnWidth(4) - fm.horizontalAdvance("0"),
                 qPrintable(QString("%1 px for %2").arg(list->columnWidth(4)).arg(payload)));
        QVERIFY(list->columnWidth(4) <= list->viewport()->width());
        QVERIFY(fm.horizontalAdvance(list->item(0, 2)->text()) < list->columnWidth(2));
        QVERIFY(list->columnWidth(2) > widestCode);
        // The upper bound: at most four digits' width beyond the longest name, so that the space
        // left over goes to the payload.
        QVERIFY2(list->columnWidth(2) <= widestCode + 4 * fm.horizontalAdvance("0"),
                 qPrintable(QString::number(list->columnWidth(2))));
    }
}

// Runs the upload as an exchange: the click sends the start command, and each status 0 from the
// receiver releases the next block. The status after the last block ends the upload, so a run that
// succeeds takes one acknowledgement more than it has blocks.
void DiagWindowTest::fpgaUploadStepsOnTheAcknowledgements()
{
    struct Case {
        const char* what;
        int words;
        std::vector<uint8_t> acks;     // status bytes the receiver answers
        std::vector<int> blocks;       // lengths of the blocks sent
        const char* wordsShown;        // Panel_WordsLeft after the start
        const char* status;            // the status line at the end
    };
    // A full block holds 64 words of two bytes and six bytes around them, 134 in all. With 65
    // words the second block carries one word: 2 + 6 = 8 bytes. In the fourth case 200 words would
    // need four blocks, but the refusal of the third leaves the last one unsent. The count of
    // accepted blocks excludes the refused one.
    const Case cases[] = {
        {"258 bytes: one full block", 64, {0, 0}, {134}, "64", "FPGA configuration sent: 1 block accepted"},
        {"262 bytes: a full block and one word", 65, {0, 0, 0}, {134, 8}, "65",
         "FPGA configuration sent: 2 blocks accepted"},
        {"refused after the first block", 200, {0, 1}, {134}, "200",
         "FPGA configuration refused by the receiver (status 1) at block 1: 0 blocks accepted"},
        {"the third block refused", 200, {0, 0, 0, 2}, {134, 134, 134}, "200",
         "FPGA configuration refused by the receiver (status 2) at block 3: 2 blocks accepted"},
        {"the start refused", 200, {3}, {}, "200",
         "FPGA configuration refused by the receiver (status 3) at the start: no block accepted"},
    };
    for (const Case& c : cases) {
        Rig r;
        const QString file = r.tmp.filePath("config.hex");
        Write(file, FpgaHexText(c.words));
        r.prompter.fileAnswer = file.toStdString();
        r.click("Button_ConfigureFPGA");
        QCOMPARE(QString::fromStdString(r.prompter.lastFileRequest.title), QString("Select FPGA Hex File"));
        QCOMPARE(QString::fromStdString(r.prompter.lastFileRequest.defaultExtension), QString("hex"));
        QCOMPARE(QString::fromStdString(r.prompter.lastFileRequest.filter),
                 QString("Hex Files (*.hex);;All Files (*.*)"));
        QCOMPARE(r.text("Panel_HexFile"), file);
        // sent() hands over what went out since its last call. Here that is the start command
        // alone: no block may leave before the receiver has agreed.
        QCOMPARE(r.sp.sent(), (std::vector<Bytes>{{0x8E, 0xAF, 0x64, 0x00}}));
        QCOMPARE(r.shape("Shape_ConfigStatus"), Colors::Lime);
        // Disabled while an upload runs, so a second one cannot be started into it.
        QVERIFY(!FindWidget<QPushButton>(r.diag.get(), "Button_ConfigureFPGA")->isEnabled());
        QCOMPARE(r.text("Panel_WordsLeft"), QString(c.wordsShown));
        std::vector<int> lengths;
        for (uint8_t status : c.acks) {
            // Each acknowledgement may release a block, so the packets are collected after every
            // one of them and their lengths compared in order at the end.
            r.sp.receive({0x8F, 0xAF, 0x64, status});
            for (const Bytes& b : r.sp.sent())
                lengths.push_back(int(b.size()));
        }
        QCOMPARE(lengths, c.blocks);
        QCOMPARE(r.status(), QString(c.status));
        // Success and refusal end in the same state: lamp grey, no words left, button enabled, no
        // upload active. Only the status line tells them apart.
        QCOMPARE(r.shape("Shape_ConfigStatus"), Colors::Gray);
        QCOMPARE(r.text("Panel_WordsLeft"), QString("0"));
        QVERIFY(FindWidget<QPushButton>(r.diag.get(), "Button_ConfigureFPGA")->isEnabled());
        QVERIFY(!r.diag->uploadActive());
        // Acknowledgements without an upload are ignored.
        r.sp.receive({0x8F, 0xAF, 0x64, 0});
        QVERIFY(r.sp.sent().empty());
    }

    // "Abort" at any time ends it.
    Rig r;
    Write(r.tmp.filePath("big.hex"), FpgaHexText(1000));
    r.prompter.fileAnswer = r.tmp.filePath("big.hex").toStdString();
    r.click("Button_ConfigureFPGA");
    r.sp.receive({0x8F, 0xAF, 0x64, 0});
    // The acknowledgement of the start releases the first block, and its words are counted off as
    // it is sent: 1000 - 64 = 936.
    QCOMPARE(r.text("Panel_WordsLeft"), QString("936"));
    r.click("Button_ConfigAbort");
    QCOMPARE(r.shape("Shape_ConfigStatus"), Colors::Gray);
    QCOMPARE(r.text("Panel_WordsLeft"), QString("0"));
    // Throws away what has been sent so far, so the next check sees only what the late
    // acknowledgement causes.
    r.sp.sent();
    r.sp.receive({0x8F, 0xAF, 0x64, 0});
    QVERIFY(r.sp.sent().empty());
}

// Goes through the ways a file can fail, in one rig. In each the receiver must hear nothing, as
// the file is checked in full before the start command; otherwise a bad line could leave a
// configuration half sent.
void DiagWindowTest::fpgaFileFaultsSendNothing()
{
    Rig r;
    // Cancelled: nothing at all.
    r.prompter.fileAnswer.clear();
    r.click("Button_ConfigureFPGA");
    QCOMPARE(r.prompter.informs, 0);
    QCOMPARE(r.text("Panel_HexFile"), QString());

    r.prompter.fileAnswer = r.tmp.filePath("missing.hex").toStdString();
    r.click("Button_ConfigureFPGA");
    QCOMPARE(QString::fromStdString(r.prompter.lastTitle), QString("File Error"));
    QCOMPARE(QString::fromStdString(r.prompter.lastText), QString("Couldn't open hex file."));

    // The sixteenth character is not a hex digit. Columns count from 1, so the message names
    // column 16, and both the box and the status line must say so.
    Write(r.tmp.filePath("bad.hex"), "0123456789ABCDEG\r\n");
    r.prompter.fileAnswer = r.tmp.filePath("bad.hex").toStdString();
    r.click("Button_ConfigureFPGA");
    QCOMPARE(QString::fromStdString(r.prompter.lastTitle), QString("File Error"));
    QVERIFY(QString::fromStdString(r.prompter.lastText).contains("line 1, column 16"));
    QCOMPARE(r.shape("Shape_ConfigStatus"), Colors::Gray);
    QVERIFY(r.sp.sent().empty());
    QVERIFY(r.status().contains("line 1, column 16"));

    // A file over the limit is refused before it is read; one of exactly the
    // limit is read (and refused here for its contents). Each refusal
    // replaces what the status line said of the file before.
    const QString big = r.tmp.filePath("big.hex");
    // The limit itself is allowed and one byte more is not. Two different messages show which
    // check refused the file: its size, or its contents.
    const struct {
        uintmax_t size;
        const char *told, *status;
    } sizes[] = {
        {kFpgaMaxFileBytes + 1, "The hex file is larger than 64 MiB, more than any FPGA configuration. Nothing was sent.",
         "FPGA configuration not started: the hex file is larger than 64 MiB"},
        {kFpgaMaxFileBytes, "Not a hex file of 16-bit words, line 1, column 1: byte 0x00 is not a hexadecimal digit. "
                            "Nothing was sent.",
         "FPGA configuration not started: line 1, column 1: byte 0x00 is not a hexadecimal digit"},
    };
    for (const auto& sz : sizes) {
        Write(big, "");
        std::filesystem::resize_file(big.toStdString(), sz.size);
        r.prompter.fileAnswer = big.toStdString();
        r.click("Button_ConfigureFPGA");
        QCOMPARE(QString::fromStdString(r.prompter.lastText), QString(sz.told));
        QCOMPARE(r.status(), QString(sz.status));
        QVERIFY(r.sp.sent().empty());
    }
    // Removes the large file at once instead of leaving it until the rig goes.
    QFile::remove(big);
    r.prompter.fileAnswer = r.tmp.filePath("missing.hex").toStdString();
    r.click("Button_ConfigureFPGA");
    QCOMPARE(r.status(), QString("FPGA configuration not started: the hex file could not be opened"));

    // No port: the upload does not start.
    Write(r.tmp.filePath("ok.hex"), FpgaHexText(3));
    r.prompter.fileAnswer = r.tmp.filePath("ok.hex").toStdString();
    // The file is valid this time, so the closed port is the sole reason left for the upload not
    // to start.
    r.sp.link->CloseMain();
    r.click("Button_ConfigureFPGA");
    QVERIFY(!r.diag->uploadActive());
    QVERIFY(r.status().contains("no port is open"));
}

// Covers the memory buttons, which turn hex text into a 3F-01-02 packet or refuse it, and then the
// number converter on the same page, which sends nothing.
void DiagWindowTest::memoryAndConverterButtons()
{
    Rig r;
    struct Case {
        const char* radio;
        const char* button;
        const char* address;
        const char* data;
        Bytes sent;            // empty: refused
        const char* status;    // part of the status line
    };
    // The byte after 3F 01 02 combines width and direction: 00 and 01 for 16 bits, 02 and 03 for
    // 32 bits, 04 and 05 for I/O, the odd one being the read. Short entries are filled with zeros
    // on the left, so I/O data "11" goes out as 00 11. A value too wide for its field is refused:
    // 10000 needs 17 bits, one more than an I/O address or a 16-bit data word has.
    const Case cases[] = {
        {"RadioButton_Mem32", "Button_MemRead", "1000", "", {0x3F, 0x01, 0x02, 0x03, 0x00, 0x00, 0x10, 0x00}, "Sent"},
        {"RadioButton_Mem16", "Button_MemWrite", "123456", "beef",
         {0x3F, 0x01, 0x02, 0x00, 0x00, 0x12, 0x34, 0x56, 0xBE, 0xEF}, "Sent"},
        {"RadioButton_Mem32", "Button_MemWrite", "10", "DEADBEEF",
         {0x3F, 0x01, 0x02, 0x02, 0, 0, 0, 0x10, 0xDE, 0xAD, 0xBE, 0xEF}, "Sent"},
        {"RadioButton_IO", "Button_MemRead", "240", "", {0x3F, 0x01, 0x02, 0x05, 0x02, 0x40}, "Sent"},
        {"RadioButton_IO", "Button_MemWrite", "240", "11", {0x3F, 0x01, 0x02, 0x04, 0x02, 0x40, 0x00, 0x11}, "Sent"},
        {"RadioButton_IO", "Button_MemRead", "10000", "", {}, "Address (Hex)"},
        {"RadioButton_Mem16", "Button_MemWrite", "1000", "10000", {}, "Data (Hex)"},
        {"RadioButton_Mem16", "Button_MemWrite", "", "1", {}, "Address (Hex)"},
        {"RadioButton_Mem32", "Button_MemWrite", "1000", "xyz", {}, "Data (Hex)"},
    };
    for (const Case& c : cases) {
        // The radio button comes first because it decides how the texts below are read: address
        // 10000 fits a memory access but not an I/O one.
        r.check(c.radio);
        r.type("Edit_MemAddr", c.address);
        r.type("Edit_MemData", c.data);
        r.click(c.button);
        const std::vector<Bytes> sent = r.sp.sent();
        // A refused entry must send no packet at all, not a shortened or truncated one.
        QCOMPARE(sent, c.sent.empty() ? std::vector<Bytes>{} : std::vector<Bytes>{c.sent});
        QVERIFY2(r.status().contains(c.status), qPrintable(r.status()));
    }

    // The steps form a chain, each starting from the fields the one before left. 3.0 as a float is
    // 40400000; 3FC00000 is 1.5, which as a double is 3FF80000 00000000. The space in that text
    // has to be accepted by the way back.
    QCOMPARE(r.text("Edit_Flt"), QString("3.0"));
    r.click("Button_FltToHex");
    QCOMPARE(r.text("Edit_Hex"), QString("40400000"));
    r.type("Edit_Hex", "3FC00000");
    r.click("Button_HexToFlt");
    QCOMPARE(r.text("Edit_Flt"), QString("1.500000000"));
    r.click("Button_DblToHex");
    QCOMPARE(r.text("Edit_Hex"), QString("3FF80000 00000000"));
    r.click("Button_HexToDbl");
    QCOMPARE(r.text("Edit_Flt"), QString("1.50000000000000000000"));
    r.type("Edit_Flt", "three");
    r.click("Button_FltToHex");
    // Text that is no number leaves the old hex value standing; the status line alone reports the
    // failure.
    QCOMPARE(r.text("Edit_Hex"), QString("3FF80000 00000000"));
    QVERIFY(r.status().contains("not a number"));
    QVERIFY(r.sp.sent().empty());
}

void DiagWindowTest::commandButtonsAndTheRawLine()
{
    Rig r;
    struct Case {
        const char* button;
        Bytes sent;
    };
    // Every button must send exactly one packet with these bytes. "Antenna feed normal" differs
    // from the other pairs: it sends no data byte at all, where "off" sends 01.
    const Case cases[] = {
        {"Button_FirmwareVersionsRequest", {0x3F, 0x01, 0x03}},
        {"Button_PPSDiagnosticsRequest", {0x3F, 0x01, 0x09}},
        {"Button_ForceTrackingOn", {0x3F, 0x01, 0x17, 0x01}},
        {"Button_ForceTrackingOff", {0x3F, 0x01, 0x17, 0x00}},
        {"Button_EModeOn", {0x3F, 0x01, 0x1A, 0x01}},
        {"Button_EModeOff", {0x3F, 0x01, 0x1A, 0x00}},
        {"Button_DiagnosticReportsOn", {0x8E, 0xAF, 0x00, 0x01}},
        {"Button_DiagnosticReportsOff", {0x8E, 0xAF, 0x00, 0x00}},
        {"Button_PPSOutputPPS", {0x8E, 0xAF, 0x69, 0x00}},
        {"Button_PPSOutputPP2S", {0x8E, 0xAF, 0x69, 0x01}},
        {"Button_SlewEnable", {0x8E, 0xAF, 0x6B, 0x01}},
        {"Button_SlewDisable", {0x8E, 0xAF, 0x6B, 0x00}},
        {"Button_AntennaFeedOff", {0x3F, 0x01, 0x14, 0x01}},
        {"Button_AntennaFeedNormal", {0x3F, 0x01, 0x14}},
        {"Button_ReqPrimaryTiming", {0x8E, 0xAB, 0x00}},
        {"Button_ReqSupplementalTiming", {0x8E, 0xAC, 0x00}},
    };
    for (const Case& c : cases) {
        r.click(c.button);
        QCOMPARE(r.sp.sent(), std::vector<Bytes>{c.sent});
    }

    auto* family = FindWidget<QComboBox>(r.diag.get(), "ComboBox_RawFamily");
    QCOMPARE(family->count(), 3);
    // The family chosen supplies the leading bytes and the line supplies the rest: 3F, 8E AF or
    // C0. So "6a 00 10" under family 1 becomes 8E AF 6A 00 10. Spaces and letter case do not
    // matter, but an odd number of digits, an empty line or a character that is not hex is
    // refused.
    const struct {
        int family;
        const char* typed;
        Bytes sent;
    } raws[] = {
        {0, "01 1B 01", {0x3F, 0x01, 0x1B, 0x01}},
        {1, "6a 00 10", {0x8E, 0xAF, 0x6A, 0x00, 0x10}},
        {2, "0102", {0xC0, 0x01, 0x02}},
        {0, "01 1", {}},
        {0, "", {}},
        {1, "zz", {}},
    };
    for (const auto& raw : raws) {
        family->setCurrentIndex(raw.family);
        r.type("Edit_RawHex", raw.typed);
        r.click("Button_SendRaw");
        QCOMPARE(r.sp.sent(), raw.sent.empty() ? std::vector<Bytes>{} : std::vector<Bytes>{raw.sent});
        if (raw.sent.empty())
            QVERIFY2(r.status().startsWith("Not sent"), qPrintable(r.status()));
    }
    // With the port closed a valid command has to be reported as unsent instead of vanishing
    // without a word.
    r.sp.link->CloseMain();
    r.click("Button_FirmwareVersionsRequest");
    QVERIFY(r.status().contains("no port is open"));
}

void DiagWindowTest::optionsReachTheDispatcher()
{
    Rig r;
    // A reference to the link's own options, not a copy, so every read below sees what the box has
    // just changed.
    const DispatchOptions& o = r.sp.link->options();
    const struct {
        const char* box;
        bool DispatchOptions::*field;
    } boxes[] = {
        {"CheckBox_PVT", &DispatchOptions::pvt},
        {"CheckBox_LogPpsDiag", &DispatchOptions::logPpsDiag},
        {"CheckBox_LogUTCPPSInfo", &DispatchOptions::logUTCPPSInfo},
        {"CheckBox_AutoEph", &DispatchOptions::autoEph},
        {"CheckBox_PhaseDet", &DispatchOptions::phaseDet},
        {"CheckBox_LogKF", &DispatchOptions::logKF},
        {"CheckBox_FastSigLev", &DispatchOptions::fastSigLev},
    };
    for (const auto& b : boxes) {
        QVERIFY(!(o.*b.field));
        r.check(b.box);
        QVERIFY2(o.*b.field, b.box);
        // The position in this table is used as the DiagOption value, so the rows must stay in the
        // order of that enumeration.
        QVERIFY(r.diag->checked(DiagOption(&b - boxes)));
        r.check(b.box, false);
        QVERIFY2(!(o.*b.field), b.box);
    }
    // "PPS Diag" puts 3F 01 09 into the request set of every 8F-AC.
    r.sp.link->setOption(&DispatchOptions::autoPoll, false);
    r.check("CheckBox_LogPpsDiag");
    r.sp.receive(Supplemental());
    QCOMPARE(r.sp.sent(), (std::vector<Bytes>{{0x3F, 0x01, 0x09}}));
}

// Options set from elsewhere (a test, another window) show in the boxes of
// the diagnostics and logging windows; a box set again changes nothing more.
void DiagWindowTest::boxesFollowTheOptionsModel()
{
    Rig r;
    // The last row belongs to the logging window, to show that both windows follow the one model
    // on the link.
    const struct {
        QWidget* window;
        const char* box;
        bool DispatchOptions::*field;
    } boxes[] = {
        {r.diag.get(), "CheckBox_PVT", &DispatchOptions::pvt},
        {r.diag.get(), "CheckBox_AutoEph", &DispatchOptions::autoEph},
        {r.diag.get(), "CheckBox_FastSigLev", &DispatchOptions::fastSigLev},
        {r.logging.get(), "CheckBox_LogOnCntr", &DispatchOptions::logOnCntr},
    };
    int changes = 0;
    // Counts change signals, to catch a box that answers a change in the model by setting the
    // option again.
    const Subscription counted = r.sp.link->optionModel().changed.connect([&](MonitorOption) { ++changes; });
    for (const auto& b : boxes) {
        auto* box = FindWidget<QAbstractButton>(b.window, b.box);
        changes = 0;
        r.sp.link->setOption(b.field, true);
        QVERIFY2(box->isChecked(), b.box);
        // The box was toggled by the model here. One change in all means that its toggling did not
        // come back as a second one.
        QCOMPARE(changes, 1);
        box->setChecked(true);
        QCOMPARE(changes, 1);
        DispatchOptions none;
        // Keeps autoPoll as it is, so that the new set differs from the old in one option and
        // setOptions has one change to report. A default value in its place could add another and
        // spoil the count.
        none.autoPoll = r.sp.link->options().autoPoll;
        r.sp.link->setOptions(none);
        QVERIFY2(!box->isChecked(), b.box);
        QCOMPARE(changes, 2);
    }
}

// One report type at a time paces the log: 8F-AC by default, or the diagnostic report whose box is
// checked. The others may arrive in the same second and must not add rows, or a second would be
// logged twice.
void DiagWindowTest::diagnosticReportsPaceTheDataLog()
{
    Rig r;
    // Polling is off so that the reports sent here are the only traffic that matters.
    r.sp.link->setOption(&DispatchOptions::autoPoll, false);
    const Bytes status02 = {0x8F, 0xAF, 0x02, 1, 2, 3, 4};
    const Bytes kf67 = {0x8F, 0xAF, 0x67, 5, 6};
    const Bytes pps = PpsReport(3, 77, 0.5, 0.0);
    // One second of reports from the receiver, all four possible pacers among them.
    auto second = [&] {
        r.sp.receive(Primary(1000));
        r.sp.receive(Supplemental());
        r.sp.receive(status02);
        r.sp.receive(kf67);
        r.sp.receive(pps);
    };
    // Each case: the box checked, the rows one second of reports writes, and
    // the per-second steps that ran (three per paced record).
    const struct {
        const char* box;
        const char* pacer;
    } cases[] = {
        {nullptr, "8F-AC"},
        {"CheckBox_PhaseDet", "8F-AF-02"},
        {"CheckBox_LogKF", "8F-AF-67"},
        {"CheckBox_LogPpsDiag", "5F-01-09"},
    };
    for (const auto& c : cases) {
        // The box is set before the log starts, because the columns in the header follow the
        // options at that moment.
        if (c.box)
            r.check(c.box);
        const QString file = r.startDataLog("paced.csv");
        r.steps.clear();
        second();
        second();
        r.stopDataLog();
        const std::vector<std::string> lines = Lines(file);
        // The four cases use the same file name, so three lines each time also show that a new log
        // replaces the old file instead of adding to it.
        QCOMPARE(int(lines.size()), 1 + 2);   // header and one row per second
        QCOMPARE(r.steps, (std::vector<std::string>{"kdac", "pps", "phase", "kdac", "pps", "phase"}));
        if (c.box && std::string(c.box) == "CheckBox_LogPpsDiag") {
            // The log started with "PPS Diag" checked has its six columns.
            QVERIFY(lines[0].find("PPS Diag A,PPS Diag B,PPS Diag C,PPS Diag Count,PPS Diag 1 (ns),PPS Diag 2 (ns)") !=
                    std::string::npos);
            // The two 16-bit constants 7 and 9 from PpsReport stand between `a` and the count. 0.5
            // m gives -1.67 ns, and turning the sign of 0.0 gives -0.00. The CR proves that
            // nothing follows the last diagnostic column.
            QVERIFY2(lines[1].find(",3,7,9,77,-1.67,-0.00\r") != std::string::npos, lines[1].c_str());
        } else {
            QVERIFY(lines[0].find("PPS Diag") == std::string::npos);
        }
        // Every report but the pacer writes nothing; the pacer alone writes a row.
        const std::map<std::string, Bytes> reports = {
            {"8F-AC", Supplemental()}, {"8F-AF-02", status02}, {"8F-AF-67", kf67}, {"5F-01-09", pps}};
        r.startDataLog("pacer.csv");
        r.steps.clear();
        r.sp.receive(Primary(1000));
        for (const auto& [name, bytes] : reports)
            if (name != c.pacer)
                r.sp.receive(bytes);
        // Checked before the pacer is sent: up to here every other report has arrived and no
        // record was made, so the steps counted next come from the pacer alone.
        QVERIFY2(r.steps.empty(), c.pacer);
        r.sp.receive(reports.at(c.pacer));
        QCOMPARE(r.steps, (std::vector<std::string>{"kdac", "pps", "phase"}));
        r.stopDataLog();
        // Unchecked again so that the next case has its own box as the only one set.
        if (c.box)
            r.check(c.box, false);
    }
}

void DiagWindowTest::errorLogEntriesGoToTheFileOrStayInTheList()
{
    {
        Rig r;
        QCOMPARE(r.text("Panel_ErrLogPath"), QDir(r.tmp.path()).filePath("errLog.txt"));
        // The two bytes after 0B do not show in the log. The next two are the error code, written
        // with four hex digits, and the rest is the text.
        r.sp.receive({0x5F, 0x01, 0x0B, 0, 1, 0x01, 0x23, 'f', 'i', 'r', 's', 't'});
        r.sp.receive({0x5F, 0x01, 0x0B, 0, 2, 0xAB, 0xCD, 's', 'e', 'c', 'o', 'n', 'd'});
        QCOMPARE(ReadText(r.tmp.filePath("errLog.txt")),
                 std::string("Err Code: 0x0123 first\r\nErr Code: 0xABCD second\r\n"));
        QVERIFY(FindWidget<QLabel>(r.diag.get(), "Label_ErrLogError")->isHidden());
        // An entry that reached the file is not repeated in the list.
        QCOMPARE(r.list()->rowCount(), 0);
    }
    QTemporaryDir tmp;
    // The folder does not exist and the window does not create it, so each write fails.
    Rig r(tmp.filePath("no/such/folder"));
    r.sp.receive({0x5F, 0x01, 0x0B, 0, 1, 0x01, 0x23, 'l', 'o', 's', 't'});
    r.sp.receive({0x5F, 0x01, 0x0B, 0, 2, 0x01, 0x24});
    auto* error = FindWidget<QLabel>(r.diag.get(), "Label_ErrLogError");
    // isHidden() tells whether the label itself was hidden. isVisible() would also be false
    // because its tab is not the current one.
    QVERIFY(!error->isHidden());
    QVERIFY(error->text().startsWith("Cannot write " + tmp.filePath("no/such/folder/errLog.txt")));
    QCOMPARE(r.list()->rowCount(), 2);
    QCOMPARE(r.list()->item(1, 4)->text(), QString("Err Code: 0x0123 lost"));
    // An entry without text keeps the space after the code, so every line has the same form.
    QCOMPARE(r.list()->item(0, 4)->text(), QString("Err Code: 0x0124 "));
}

void DiagWindowTest::unwrittenErrorLogEntriesAreKeptUntilWritten()
{
    QTemporaryDir tmp;
    // A path only: the folder is created halfway through, which turns failing writes into working
    // ones.
    const QString folder = tmp.filePath("later");
    Rig r(folder);
    r.sp.receive({0x5F, 0x01, 0x0B, 0, 1, 0x01, 0x23, 'k', 'e', 'p', 't'});
    // Reports enough to push the entry out of the Reports list.
    for (int i = 0; i < TForm_Diag::kReportRows + 5; ++i)
        r.sp.receive({0x5F, 0x01, 0xFE, uint8_t(i)});
    // Unwritten entries have a list of their own. The Reports list drops its oldest rows, and an
    // entry kept only there would be lost before it could be written.
    auto* kept = FindWidget<QListWidget>(r.diag.get(), "ListView_ErrLogUnwritten");
    QCOMPARE(kept->count(), 1);
    QCOMPARE(kept->item(0)->text(), QString("Err Code: 0x0123 kept"));
    // Once the file can be written the kept entry goes first, then the new one.
    QVERIFY(QDir().mkpath(folder));
    r.sp.receive({0x5F, 0x01, 0x0B, 0, 2, 0x01, 0x24, 'n', 'e', 'w'});
    // The next entry to arrive triggers the retry. Its line comes after the kept one, so the file
    // stays in the order of arrival.
    QCOMPARE(ReadText(tmp.filePath("later/errLog.txt")),
             std::string("Err Code: 0x0123 kept\r\nErr Code: 0x0124 new\r\n"));
    QCOMPARE(kept->count(), 0);
    QVERIFY(kept->isHidden());
    QVERIFY(FindWidget<QLabel>(r.diag.get(), "Label_ErrLogError")->isHidden());
}

// Settings run from 0 to 63.5, and a value between two steps is refused, not rounded: "10.3" must
// not quietly become a neighbouring setting.
void DiagWindowTest::attenuatorTakesOnlyValuesItCanSet()
{
    Rig r;
    for (const char* refused : {"64", "63.6", "-0.5", "10.3", "abc", "", "1e9"}) {
        r.type("Edit_Atten", refused);
        r.click("Button_SetAtten");
        QVERIFY2(r.status().startsWith("Attenuation not set"), refused);
        // The panel shows accepted values only. After each refusal it still has its question mark,
        // so it never shows a setting that was not made.
        QCOMPARE(r.text("Panel_Atten"), QString("?"));
    }
    // Set up before the click so that it catches the first signal as well.
    QSignalSpy shown(&r.instruments, &Instruments::attenuatorShown);
    r.type("Edit_Atten", "63.5");
    r.click("Button_SetAtten");
    // The panel shows the accepted value right after the click. What became of the device arrives
    // later, through signals, which is why the test then waits for them.
    QCOMPARE(r.text("Panel_Atten"), QString("63.5"));
    // Without a GPIB library the device cannot be opened: its descriptor
    // stays negative, and the window says why.
    QTRY_COMPARE(shown.count(), 2);
    QCOMPARE(shown.at(0).at(0).toString(), QString("?"));
    // A descriptor of -1 shown as 32 bits in hex.
    QCOMPARE(r.text("Panel_AttenDev"), QString("0xFFFFFFFF"));
    QVERIFY(r.text("Label_GpibStatus").startsWith("GPIB library not usable: /nonexistent/libgpib.so.0"));
}

// Starts the whole program instead of a Rig, to check that the menu item, the window and the link
// are joined as in real use.
void DiagWindowTest::menuItemOpensTheWindow()
{
    QTemporaryDir dir;
    // The device and the prompter are declared before the program because it holds pointers to
    // them; they have to outlive it.
    FakeTransport device;
    ScriptedPrompter prompter;
    AppOptions o;
    o.command = ParseCommandLine({"-d1"});
    // Settings go to the temporary folder, so the test neither reads nor changes those of the user
    // who runs it.
    o.iniPath = dir.filePath("quorlanmon.INI").toStdString();
    o.transport = &device;
    o.prompter = &prompter;
    // No port is listed and none answers a probe, so the program cannot reach for real hardware on
    // the test machine.
    o.ports.list = [] { return std::vector<std::string>{}; };
    o.ports.probe = [](const std::string&) { return false; };
    o.gpibLibrary = "/nonexistent/libgpib.so.0";
    QuorlanApp app(o);
    QVERIFY(app.start());
    QAction* item = app.mainForm().timingMenuBar()->findChild<QAction*>("MenuItem_Diag");
    QVERIFY(item && item->isEnabled() && item->isVisible());
    // Starting up may already have sent something; cleared, the buffer holds just what opening the
    // window sends.
    device.written.clear();
    item->trigger();
    QVERIFY(app.diagForm().isVisible());
    QCOMPARE(app.diagForm().windowTitle(), QString("Diagnostics"));
    // Opening the window turns the diagnostic reports on, with the same packet as the button for
    // it. The comparison is with the framed packet, since the transport sees the bytes as they go
    // out on the line.
    QCOMPARE(device.written, Frame({0x8E, 0xAF, 0x00, 0x01}));
    QCOMPARE(app.instruments().libraryPath(), std::string("/nonexistent/libgpib.so.0"));

    // "Rd Meter"'s hint is the button's tooltip; the pointer on it leaves the
    // main window's hint box alone.
    auto* hintBox = FindWidget<TPanel>(&app.mainForm(), "Panel_Stuff");
    const QString before = hintBox->text();
    auto* rdMeter = FindWidget<QPushButton>(&app.diagForm(), "Button_RdMeter");
    QVERIFY(rdMeter->toolTip().startsWith("One slow reading"));
    // Delivers the enter event straight to the button, so the test does not depend on where the
    // real pointer is.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(rdMeter, &enter);
    QCOMPARE(hintBox->text(), before);
}

void DiagWindowTest::screenshots()
{
    const QString dir = qEnvironmentVariable("QUORLAN_DIAG_SCREENSHOTS");
    if (dir.isEmpty())
        QSKIP("set QUORLAN_DIAG_SCREENSHOTS to a folder to save the tabs");
    Rig r;
    // Fills the controls on all tabs with plausible values, so that the pictures show the window
    // in use and not a page of question marks.
    r.sp.receive(Cat({{0x42}, Single(1.0f), Single(2.0f), Single(3.0f), Single(345678.0f)}));
    r.sp.receive(Cat({{0x56}, Single(0.01f), Single(-0.02f), Single(0.003f), Single(0), Single(0)}));
    r.sp.receive(Supplemental(1, 3));
    r.sp.receive(PpsReport(8, 1234, -1.2, 0.3));
    r.sp.receive({0x5F, 0x01, 0x03, 'A', 'P', 'P', ' ', '2', '.', '1', '0'});
    r.sp.receive({0x8F, 0xAF, 0x02, 0x3F, 0x80, 0, 0, 0x41, 0xC0, 0, 0, 0x40, 0x20, 0, 0});
    r.sp.receive({0x8F, 0xAF, 0x67, 0x3F, 0x80, 0, 0, 0x3D, 0xCC, 0xCC, 0xCD});
    r.type("Edit_MemAddr", "001000");
    r.type("Edit_MemData", "BEEF");
    Write(r.tmp.filePath("fpga.hex"), FpgaHexText(1000));
    r.prompter.fileAnswer = r.tmp.filePath("fpga.hex").toStdString();
    r.click("Button_ConfigureFPGA");
    // Five acknowledgements release five blocks, 320 of the 1000 words. The upload is still
    // running when the pictures are taken, with 680 words left.
    for (int i = 0; i < 5; ++i)
        r.sp.receive({0x8F, 0xAF, 0x64, 0});
    r.click("Button_FltToHex");
    r.check("CheckBox_LogPpsDiag");
    r.diag->resize(760, 560);
    auto* tabs = FindWidget<QTabWidget>(r.diag.get(), "PageControl_Diag");
    // File names in the order of the tabs. The loop runs over the tabs and indexes this array, so
    // a new tab needs a name here as well.
    const char* names[] = {"diag-reports", "diag-tools", "diag-commands", "diag-instruments"};
    QDir().mkpath(dir);
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        // Gives the newly chosen page time to lay itself out and paint before it is grabbed.
        QTest::qWait(50);
        QVERIFY(r.diag->grab().save(QDir(dir).filePath(QString(names[i]) + ".png")));
    }
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(DiagWindowTest)
#include "gui_diag.moc"
