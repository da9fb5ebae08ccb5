// The diagnostics window against the simulated receiver over a real
// pseudo-terminal: an FPGA configuration is uploaded block by block (or
// refused at a block), memory written is read back, the diagnostic reports
// arrive once per second and pace the data log, PPS diagnostics are polled
// and logged, and the receiver's error log entries reach "errLog.txt".
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ui/Widgets.h"
#include "diag/Diag.h"
#include "instruments/Instruments.h"
#include "logging/Logging.h"
#include "platform/Prompter.h"
#include "platform/QtSerialTransport.h"
#include "sim/SimPtyServer.h"
#include "support/FindWidget.h"
#include "support/FpgaHexText.h"
#include "support/TickUntil.h"
#include "zelk/ZelkLink.h"

namespace {
uint32_t Checksum(int words)
{
    uint32_t sum = 0;
    for (int k = 0; k < words; ++k)
        sum += unsigned(k * 7919) & 0xFFFF;
    return sum;
}

std::string ReadText(const QString& path)
{
    std::ifstream f(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The words of FpgaHexText(words, 7919), as the file holds them.
std::vector<uint16_t> FileWords(int words)
{
    std::vector<uint16_t> out;
    for (int k = 0; k < words; ++k)
        out.push_back(uint16_t(unsigned(k) * 7919));
    return out;
}

int LineCount(const QString& path)
{
    const std::string t = ReadText(path);
    return int(std::count(t.begin(), t.end(), '\n'));
}

class DiagE2E : public ::testing::Test {
protected:
    void start(const char* scenario)
    {
        SimOptions options;
        options.speed = 20;
        options.seed = 5;
        options.scenario = scenario;
        m_sim = std::make_unique<SimPtyServer>(options);
        std::string error;
        ASSERT_TRUE(m_sim->start(&error)) << error;
        m_link = std::make_unique<ZelkLink>(&m_transport);
        ASSERT_EQ(m_link->OpenMain(1, m_sim->devicePath().toStdString(), PortSettings{}, &error), 0) << error;
        m_link->setOption(&DispatchOptions::autoPoll, false);
        m_instruments = std::make_unique<Instruments>("/nonexistent/libgpib.so.0");
        m_logging = std::make_unique<TForm_Logging>(*m_link, m_prompter, true);
        m_diag = std::make_unique<TForm_Diag>(*m_link, m_prompter, *m_instruments, nullptr, m_tmp.path().toStdString());
        m_logging->attachInstruments(m_instruments.get());
        m_diag->show();
    }
    void TearDown() override
    {
        m_diag.reset();
        m_logging.reset();
        m_instruments.reset();
        if (m_link)
            m_link->CloseMain();
        m_link.reset();
        m_sim.reset();
    }

    // Lets both ends run, ticking the link every 10 ms, until `done` holds.
    bool waitFor(const std::function<bool()>& done, int ms = 40000) { return TickUntil(*m_link, done, ms); }
    void click(const char* name) { QTest::mouseClick(FindWidget<QPushButton>(m_diag.get(), name), Qt::LeftButton); }
    QString text(const char* name) { return FindWidget<QLabel>(m_diag.get(), name)->text(); }
    QColor configStatus() { return FindWidget<TShape>(m_diag.get(), "Shape_ConfigStatus")->brushColor(); }
    void upload(int words)
    {
        const QString file = m_tmp.filePath("config.hex");
        std::ofstream(file.toStdString(), std::ios::binary) << FpgaHexText(words, 7919);
        m_prompter.fileAnswer = file.toStdString();
        click("Button_ConfigureFPGA");
        ASSERT_EQ(configStatus(), Colors::Lime);
    }
    QString startDataLog(const char* name)
    {
        m_prompter.fileAnswer = m_tmp.filePath(name).toStdString();
        QTest::mouseClick(FindWidget<QPushButton>(m_logging.get(), "Button_StartStopData"), Qt::LeftButton);
        return m_tmp.filePath(name);
    }
    void stopDataLog() { QTest::mouseClick(FindWidget<QPushButton>(m_logging.get(), "Button_StartStopData"), Qt::LeftButton); }

    QTemporaryDir m_tmp;
    ScriptedPrompter m_prompter;
    QtSerialTransport m_transport;
    std::unique_ptr<SimPtyServer> m_sim;
    std::unique_ptr<ZelkLink> m_link;
    std::unique_ptr<Instruments> m_instruments;
    std::unique_ptr<TForm_Logging> m_logging;
    std::unique_ptr<TForm_Diag> m_diag;
};

TEST_F(DiagE2E, AnFpgaConfigurationIsUploadedBlockByBlock)
{
    start("normal");
    const int words = 20 * 64 + 17;
    upload(words);
    ASSERT_TRUE(waitFor([&] { return configStatus() == Colors::Gray; }));
    EXPECT_EQ(text("Panel_WordsLeft"), "0");
    EXPECT_TRUE(text("Label_Status").startsWith("FPGA configuration sent: 21 blocks accepted"))
        << text("Label_Status").toStdString();
    const SimFpgaProgress& f = m_sim->receiver().fpga();
    EXPECT_EQ(f.blocks, 21);
    EXPECT_EQ(f.words, uint32_t(words));
    EXPECT_EQ(f.checksum, Checksum(words));
    // Every word of every block, in file order: twenty full blocks and the rest.
    std::vector<int> blockWords(20, 64);
    blockWords.push_back(17);
    EXPECT_EQ(f.blockWords, blockWords);
    EXPECT_EQ(f.received, FileWords(words));
}

TEST_F(DiagE2E, ARefusedBlockEndsTheUploadAndTheReceiverLogsIt)
{
    start("fpga-refuse");
    upload(10 * 64);
    ASSERT_TRUE(waitFor([&] { return configStatus() == Colors::Gray; }));
    const SimFpgaProgress& f = m_sim->receiver().fpga();
    EXPECT_EQ(f.blocks, kSimFpgaRefuseBlock - 1);
    // The blocks up to the refused one carried the file's words in order.
    EXPECT_EQ(f.blockWords, std::vector<int>(kSimFpgaRefuseBlock, 64));
    const std::vector<uint16_t> file = FileWords(10 * 64);
    EXPECT_EQ(f.received, std::vector<uint16_t>(file.begin(), file.begin() + kSimFpgaRefuseBlock * 64));
    EXPECT_EQ(text("Label_Status"), "FPGA configuration refused by the receiver (status 1) at block 3: 2 blocks accepted");
    const QString errLog = m_tmp.filePath("errLog.txt");
    ASSERT_TRUE(waitFor([&] { return LineCount(errLog) == 1; }));
    EXPECT_EQ(ReadText(errLog), "Err Code: 0x0641 FPGA block 3 refused\r\n");
}

TEST_F(DiagE2E, MemoryWrittenIsReadBack)
{
    start("normal");
    FindWidget<QRadioButton>(m_diag.get(), "RadioButton_Mem32")->setChecked(true);
    auto* addr = FindWidget<QLineEdit>(m_diag.get(), "Edit_MemAddr");
    auto* data = FindWidget<QLineEdit>(m_diag.get(), "Edit_MemData");
    addr->setText("2000");
    data->setText("CAFEF00D");
    click("Button_MemWrite");
    data->clear();
    click("Button_MemRead");
    ASSERT_TRUE(waitFor([&] { return data->text() == "CAFEF00D"; }));
    EXPECT_EQ(addr->text(), "002000");
    EXPECT_EQ(m_sim->receiver().memoryWord(0x2002), 0xF00D);
    FindWidget<QRadioButton>(m_diag.get(), "RadioButton_IO")->setChecked(true);
    addr->setText("40");
    data->setText("7");
    click("Button_MemWrite");
    ASSERT_TRUE(waitFor([&] { return addr->text() == "0040" && data->text() == "0007"; }));
}

TEST_F(DiagE2E, DiagnosticReportsArriveEverySecondAndPaceTheLog)
{
    start("normal");
    auto* list = FindWidget<QTableWidget>(m_diag.get(), "ListView_Reports");
    FindWidget<QAbstractButton>(m_diag.get(), "CheckBox_PhaseDet")->setChecked(true);
    const QString file = startDataLog("phase.csv");
    click("Button_DiagnosticReportsOn");
    ASSERT_TRUE(waitFor([&] { return list->rowCount() >= 10; }));
    click("Button_DiagnosticReportsOff");
    waitFor([] { return false; }, 300);
    stopDataLog();
    int status = 0, kalman = 0;
    for (int i = 0; i < list->rowCount(); ++i) {
        status += list->item(i, 2)->text().startsWith("02 ");
        kalman += list->item(i, 2)->text().startsWith("67 ");
    }
    EXPECT_GE(status, 5);
    EXPECT_LE(std::abs(status - kalman), 1);
    // One record per diagnostic status report, none per 8F-AC.
    EXPECT_EQ(LineCount(file), 1 + status);
}

TEST_F(DiagE2E, PpsDiagnosticsArePolledAndLogged)
{
    start("normal");
    FindWidget<QAbstractButton>(m_diag.get(), "CheckBox_LogPpsDiag")->setChecked(true);
    const QString file = startDataLog("pps.csv");
    ASSERT_TRUE(waitFor([&] { return LineCount(file) >= 4; }));
    stopDataLog();
    const std::string t = ReadText(file);
    EXPECT_NE(t.find(",PPS Diag A,PPS Diag B,PPS Diag C,PPS Diag Count,PPS Diag 1 (ns),PPS Diag 2 (ns)"),
              std::string::npos);
    EXPECT_NE(text("Panel_PpsDiagCount"), "?");
}

TEST_F(DiagE2E, TheReceiversErrorLogReachesTheFile)
{
    start("error-log");
    const QString errLog = m_tmp.filePath("errLog.txt");
    ASSERT_TRUE(waitFor([&] { return LineCount(errLog) >= 2; }));
    const std::string t = ReadText(errLog);
    EXPECT_EQ(t.rfind("Err Code: 0x01", 0), 0u) << t;
    EXPECT_NE(t.find("lost lock\r\n"), std::string::npos) << t;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
