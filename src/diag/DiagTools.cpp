// The "Diag" tab of the diagnostics window: FPGA configuration upload,
// memory and I/O access, float/hex converter.
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ui/Widgets.h"
#include "diag/Diag.h"
#include "diag/FloatHex.h"
#include "platform/FilePaths.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "ui/Controls.h"
#include "zelk/ZelkLink.h"

namespace {
std::string S(const QLineEdit* e) { return e->text().toStdString(); }

std::string Blocks(int n) { return Fmt(n == 1 ? "%d block" : "%d blocks", n); }

// Reads the whole file; false when it cannot be opened or read.
bool ReadFile(const std::string& path, std::string& contents, bool& tooLarge)
{
    tooLarge = false;
    std::error_code ec;
    const auto size = std::filesystem::file_size(LogPath(path), ec);
    if (!ec && size > kFpgaMaxFileBytes) {
        tooLarge = true;
        return false;
    }
    std::ifstream f(LogPath(path), std::ios::binary);
    if (!f)
        return false;
    contents.assign(std::istreambuf_iterator<char>(f), {});
    return !f.bad();
}
} // namespace

QWidget* TForm_Diag::buildToolsTab()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    QGroupBox* fpga = MakeGroup("GroupBox_FPGA", "FPGA Configuration", "Packets 8E-AF-64 / 8F-AF-64");
    auto* fg = new QGridLayout(fpga);
    Button_ConfigureFPGA = MakeButton("Button_ConfigureFPGA", "Configure FPGA");
    Button_ConfigAbort = MakeButton("Button_ConfigAbort", "Abort");
    Shape_ConfigStatus = new TShape("Shape_ConfigStatus");
    SetHint(Shape_ConfigStatus, "Green while an upload runs");
    Panel_HexFile = new TPanel("Panel_HexFile");
    Panel_HexFile->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Panel_HexFile->setMinimumWidth(360);
    Panel_WordsLeft = new TPanel("Panel_WordsLeft", nullptr, "?");
    Panel_WordsLeft->setMinimumWidth(80);
    SetHint(Panel_WordsLeft, "16-bit words still to send");
    fg->addWidget(Button_ConfigureFPGA, 0, 0);
    fg->addWidget(Button_ConfigAbort, 0, 1);
    fg->addWidget(Shape_ConfigStatus, 0, 2);
    fg->addWidget(new QLabel("Words Left"), 0, 3, Qt::AlignRight);
    fg->addWidget(Panel_WordsLeft, 0, 4);
    fg->addWidget(new QLabel("Hex File"), 1, 0);
    fg->addWidget(Panel_HexFile, 1, 1, 1, 4);
    fg->setColumnStretch(3, 1);
    v->addWidget(fpga);

    auto* row = new QHBoxLayout;
    QGroupBox* mem = MakeGroup("GroupBox_MemIO", "Mem/IO Read/Write", "Packets 3F-01-02 / 5F-01-02");
    auto* mg = new QGridLayout(mem);
    Edit_MemAddr = MakeEdit("Edit_MemAddr", QString(), 100);
    Edit_MemData = MakeEdit("Edit_MemData", QString(), 100);
    RadioButton_Mem16 = MakeRadio("RadioButton_Mem16", "16-Bit Mem", true);
    RadioButton_Mem32 = MakeRadio("RadioButton_Mem32", "32-Bit Mem");
    RadioButton_IO = MakeRadio("RadioButton_IO", "I/O");
    QPushButton* write = MakeButton("Button_MemWrite", "Write");
    QPushButton* read = MakeButton("Button_MemRead", "Read");
    mg->addWidget(new QLabel("Address (Hex)"), 0, 0);
    mg->addWidget(Edit_MemAddr, 0, 1);
    mg->addWidget(RadioButton_Mem16, 0, 2);
    mg->addWidget(new QLabel("Data (Hex)"), 1, 0);
    mg->addWidget(Edit_MemData, 1, 1);
    mg->addWidget(RadioButton_Mem32, 1, 2);
    mg->addWidget(RadioButton_IO, 2, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(write);
    buttons->addWidget(read);
    mg->addLayout(buttons, 2, 0, 1, 2);
    row->addWidget(mem);

    QGroupBox* conv = MakeGroup("GroupBox_Converter", "Float/Hex Converter", "IEEE-754 bit patterns");
    auto* cg = new QGridLayout(conv);
    Edit_Flt = MakeEdit("Edit_Flt", "3.0", 200);
    Edit_Hex = MakeEdit("Edit_Hex", QString(), 200);
    cg->addWidget(new QLabel("Float"), 0, 0);
    cg->addWidget(Edit_Flt, 0, 1, 1, 2);
    cg->addWidget(new QLabel("Hex"), 1, 0);
    cg->addWidget(Edit_Hex, 1, 1, 1, 2);
    QPushButton* f2h = MakeButton("Button_FltToHex", "Flt To Hex");
    QPushButton* h2f = MakeButton("Button_HexToFlt", "Hex To Flt");
    QPushButton* d2h = MakeButton("Button_DblToHex", "Dbl To Hex");
    QPushButton* h2d = MakeButton("Button_HexToDbl", "Hex To Dbl");
    SetHint(Edit_Hex, "One word for a single; high and low word, a blank between, for a double");
    cg->addWidget(f2h, 2, 1);
    cg->addWidget(h2f, 2, 2);
    cg->addWidget(d2h, 3, 1);
    cg->addWidget(h2d, 3, 2);
    row->addWidget(conv);
    row->addStretch(1);
    v->addLayout(row);
    v->addStretch(1);

    connect(Button_ConfigureFPGA, &QPushButton::clicked, this, [this] { Button_ConfigureFPGAClick(); });
    connect(Button_ConfigAbort, &QPushButton::clicked, this, [this] { Button_ConfigAbortClick(); });
    connect(write, &QPushButton::clicked, this, [this] { Button_MemWriteClick(); });
    connect(read, &QPushButton::clicked, this, [this] { Button_MemReadClick(); });
    connect(f2h, &QPushButton::clicked, this, [this] { Button_FltToHexClick(); });
    connect(h2f, &QPushButton::clicked, this, [this] { Button_HexToFltClick(); });
    connect(d2h, &QPushButton::clicked, this, [this] { Button_DblToHexClick(); });
    connect(h2d, &QPushButton::clicked, this, [this] { Button_HexToDblClick(); });
    return page;
}

// ------------------------------------------------------------- FPGA upload

void TForm_Diag::Button_ConfigureFPGAClick()
{
    if (m_upload.active())
        return;
    FileDialogRequest r;
    r.title = "Select FPGA Hex File";
    r.defaultExtension = "hex";
    r.filter = "Hex Files (*.hex);;All Files (*.*)";
    const std::string path = m_prompter.chooseFile(r);
    if (path.empty())
        return;
    Panel_HexFile->setText(Q(path));
    std::string contents;
    bool tooLarge = false;
    // Each refusal replaces what the status line said of the file before.
    if (!ReadFile(path, contents, tooLarge)) {
        if (tooLarge) {
            const std::string limit = Fmt("%u MiB", unsigned(kFpgaMaxFileBytes >> 20));
            m_prompter.inform("File Error", "The hex file is larger than " + limit +
                                                ", more than any FPGA configuration. Nothing was sent.");
            status(Q("FPGA configuration not started: the hex file is larger than " + limit));
        } else {
            m_prompter.inform("File Error", "Couldn't open hex file.");
            status("FPGA configuration not started: the hex file could not be opened");
        }
        return;
    }
    // A file with anything but whole words of hex digits sends nothing.
    std::vector<uint16_t> words;
    FpgaHexError fault;
    if (!ParseFpgaHex(contents, words, fault)) {
        m_prompter.inform("File Error", "Not a hex file of 16-bit words, " + fault.text() + ". Nothing was sent.");
        status(Q("FPGA configuration not started: " + fault.text()));
        return;
    }
    if (!m_link.mainPort().open) {
        status("FPGA configuration not started: no port is open");
        return;
    }
    const int count = int(words.size());
    const std::vector<uint8_t> start = m_upload.Start(std::move(words));
    Shape_ConfigStatus->setBrushColor(Colors::Lime);
    Button_ConfigureFPGA->setEnabled(false);
    Panel_WordsLeft->setText(Q(Fmt("%d", count)));
    send(start, "FPGA configuration start");
}

void TForm_Diag::ShowFpgaAck(const FpgaAck& ack)
{
    std::vector<uint8_t> block;
    switch (m_upload.OnAck(ack.status, block)) {
    case FpgaUpload::Step::Ignored:
        return;
    case FpgaUpload::Step::Block:
        m_link.SendMainPacket(int(block.size()), block.data());
        Panel_WordsLeft->setText(Q(Fmt("%d", m_upload.wordsLeft())));
        Panel_WordsLeft->repaint();
        return;
    case FpgaUpload::Step::Finished:
        endUpload();
        status(Q("FPGA configuration sent: " + Blocks(m_upload.blocksAccepted()) + " accepted"));
        return;
    case FpgaUpload::Step::Refused:
        endUpload();
        // The refusal answers the block sent last (or the start packet).
        if (m_upload.blocksSent() == 0)
            status(Q(Fmt("FPGA configuration refused by the receiver (status %u) at the start: no block accepted",
                         unsigned(ack.status))));
        else
            status(Q(Fmt("FPGA configuration refused by the receiver (status %u) at block %d: %s accepted",
                         unsigned(ack.status), m_upload.blocksSent(), Blocks(m_upload.blocksAccepted()).c_str())));
        return;
    }
}

void TForm_Diag::Button_ConfigAbortClick()
{
    const bool was = m_upload.active();
    m_upload.Abort();
    endUpload();
    if (was)
        status("FPGA configuration aborted");
}

void TForm_Diag::endUpload()
{
    Shape_ConfigStatus->setBrushColor(Colors::Gray);
    Panel_WordsLeft->setText("0");
    Button_ConfigureFPGA->setEnabled(true);
}

// ------------------------------------------------------------ memory / I/O

MemoryAccess TForm_Diag::selectedAccess(bool write) const
{
    if (RadioButton_Mem32->isChecked())
        return write ? MemoryAccess::Write32 : MemoryAccess::Read32;
    if (RadioButton_IO->isChecked())
        return write ? MemoryAccess::IoWrite : MemoryAccess::IoRead;
    return write ? MemoryAccess::Write16 : MemoryAccess::Read16;
}

void TForm_Diag::Button_MemWriteClick()
{
    const MemoryAccess type = selectedAccess(true);
    uint32_t address = 0, data = 0;
    if (!ParseHexField(S(Edit_MemAddr), MemoryAddressBits(type), address)) {
        status(Q(Fmt("Not sent: Address (Hex) is not a hex number of %d bits", MemoryAddressBits(type))));
        return;
    }
    if (!ParseHexField(S(Edit_MemData), MemoryDataBits(type), data)) {
        status(Q(Fmt("Not sent: Data (Hex) is not a hex number of %d bits", MemoryDataBits(type))));
        return;
    }
    send(BuildMemoryAccess(type, address, data), "Memory write");
}

void TForm_Diag::Button_MemReadClick()
{
    const MemoryAccess type = selectedAccess(false);
    uint32_t address = 0;
    if (!ParseHexField(S(Edit_MemAddr), MemoryAddressBits(type), address)) {
        status(Q(Fmt("Not sent: Address (Hex) is not a hex number of %d bits", MemoryAddressBits(type))));
        return;
    }
    send(BuildMemoryAccess(type, address), "Memory read");
}

void TForm_Diag::ShowMemoryResult(const MemoryAccessResult& r)
{
    switch (r.type) {
    case MemoryAccess::Write16:
    case MemoryAccess::Read16:
        Edit_MemAddr->setText(Q(Fmt("%06X", unsigned(r.address))));
        Edit_MemData->setText(Q(Fmt("%04X", unsigned(r.data))));
        break;
    case MemoryAccess::Write32:
    case MemoryAccess::Read32:
        Edit_MemAddr->setText(Q(Fmt("%06X", unsigned(r.address))));
        Edit_MemData->setText(Q(Fmt("%08X", unsigned(r.data))));
        break;
    case MemoryAccess::IoWrite:
    case MemoryAccess::IoRead:
        Edit_MemAddr->setText(Q(Fmt("%04X", unsigned(r.address))));
        Edit_MemData->setText(Q(Fmt("%04X", unsigned(r.data))));
        break;
    }
}

// ---------------------------------------------------------------- converter

void TForm_Diag::convert(bool (*conversion)(const std::string&, std::string&), QLineEdit* from, QLineEdit* to,
                         const char* refusal)
{
    std::string shown;
    if (!conversion(S(from), shown)) {
        status(refusal);
        return;
    }
    to->setText(Q(shown));
    status(QString());
}

void TForm_Diag::Button_FltToHexClick() { convert(FloatToHex, Edit_Flt, Edit_Hex, "Flt To Hex: Float is not a number"); }

void TForm_Diag::Button_HexToFltClick()
{
    convert(HexToFloat, Edit_Hex, Edit_Flt, "Hex To Flt: Hex is not one hex word of up to 8 digits");
}

void TForm_Diag::Button_DblToHexClick() { convert(DoubleToHex, Edit_Flt, Edit_Hex, "Dbl To Hex: Float is not a number"); }

void TForm_Diag::Button_HexToDblClick()
{
    convert(HexToDouble, Edit_Hex, Edit_Flt, "Hex To Dbl: Hex is not two hex words (high, low) with a blank between");
}
