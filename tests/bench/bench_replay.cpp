// Replay of a one-day packet log (one 8F-AB, 8F-AC, 0x6D and 0x47 per
// second, about 16 MB) through the replay session: the bare pipeline, and the
// logging window's reader with the main window, the plots and the replay's own
// plots visible, as an engineer runs it: a day at the default one block a
// step, a week (about 115 MB) at the fastest speed. The window cases report
// the longest single event the application delivered (a step of the reader
// with all it caused, a paint, the end of the replay), which is how long the
// window can be unresponsive.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>
#include <memory>
#include <vector>

#include "app/MainForm.h"
#include "app/QuorlanApp.h"
#include "GuiBenchMain.h"
#include "logging/Logging.h"
#include "logging/Plots.h"
#include "platform/Prompter.h"
#include "support/FakeTransport.h"
#include "zelk/ReplaySession.h"
#include "zelk/ZelkLink.h"

namespace {
using Bytes = std::vector<uint8_t>;
constexpr uint32_t kSecondsPerDay = 86400;

void Add(Bytes& out, const Bytes& packet)
{
    const Bytes f = Frame(packet);
    out.insert(out.end(), f.begin(), f.end());
}

Bytes DayLog(uint32_t days = 1)
{
    Bytes log;
    log.reserve(size_t(days) * (17u << 20));
    Bytes ab = {0x8F, 0xAB, 0, 0, 0, 0, 0x09, 0x29, 0, 18, 0x03, 0, 0, 0, 30, 12, 0x07, 0xEA};
    Bytes ac(69, 0);
    ac[0] = 0x8F;
    ac[1] = 0xAC;
    ac[2] = 7;
    Bytes sel = {0x6D, 0x4C};
    sel.resize(18, 0);
    for (int8_t s : {2, 5, 9, 12, 15, 18, 21, 25, 26, 29, -31})
        sel.push_back(uint8_t(s));
    Bytes lev = {0x47, 12};
    for (uint8_t sv : {2, 5, 9, 12, 15, 18, 21, 25, 26, 29, 31, 32}) {
        lev.push_back(sv);
        lev.insert(lev.end(), 4, 0);
    }
    for (uint32_t s = 0; s < kSecondsPerDay * days; ++s) {
        PutU32((345600 + s) % 604800, &ab[2]);
        PutU16(uint16_t(0x0929 + (345600 + s) / 604800), &ab[6]);
        ab[11] = uint8_t(s % 60);
        ab[12] = uint8_t(s / 60 % 60);
        ab[13] = uint8_t(s / 3600 % 24);
        PutSingle(float(s % 97) * 0.1f - 4.0f, &ac[17]);
        PutSingle(float(s % 13) * 0.01f, &ac[21]);
        PutSingle(2.5f + float(s % 7) * 1e-4f, &ac[29]);
        PutSingle(40.0f + float(s % 300) * 0.01f, &ac[33]);
        PutDouble(0.6, &ac[37]);
        PutDouble(-1.9, &ac[45]);
        PutDouble(180.0, &ac[53]);
        for (int k = 0; k < 12; ++k)
            PutSingle(30.0f + float((s + k) % 20), &lev[3 + 5 * k]);
        Add(log, ab);
        Add(log, ac);
        Add(log, sel);
        Add(log, lev);
    }
    return log;
}

struct DayFile {
    QTemporaryDir dir;
    std::string path;
    size_t size = 0;
    explicit DayFile(uint32_t days = 1)
    {
        path = dir.filePath(days == 1 ? "day.zlk" : "week.zlk").toStdString();
        const Bytes log = DayLog(days);
        size = log.size();
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(log.data()), std::streamsize(log.size()));
    }
};

DayFile& Day()
{
    static DayFile day;
    return day;
}

DayFile& Week()
{
    static DayFile week(7);
    return week;
}


void BM_ReplayDayPipeline(benchmark::State& st)
{
    DayFile& day = Day();
    for (auto _ : st) {
        ZelkLink link;
        ReplaySession reader(link);
        if (!reader.open(day.path) || !reader.start())
            st.SkipWithError("cannot replay the log");
        while (reader.running())
            reader.step();
        if (link.state().supplementalCount != kSecondsPerDay)
            st.SkipWithError("packets lost in the replay");
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(day.size));
    st.counters["log_MB"] = double(day.size) / 1e6;
}
BENCHMARK(BM_ReplayDayPipeline)->Unit(benchmark::kMillisecond)->UseRealTime();

// The application with the main window, the logging window, the plots and
// the replay's own plots shown; replays `file` at `speed` from the logging
// window's reader in the application's own event loop.
void ReplayWithWindows(benchmark::State& st, DayFile& file, ReplaySpeed speed)
{
    QTemporaryDir iniDir;
    FakeTransport port;
    ScriptedPrompter prompter;
    AppOptions options;
    options.iniPath = iniDir.filePath("QuorlanMon.INI").toStdString();
    options.transport = &port;
    options.prompter = &prompter;
    QuorlanApp app(options);
    app.start();
    TForm_Main& main = app.mainForm();
    main.show();

    // The application's own logging window, wired to the main window as in use.
    TForm_Logging& logging = app.loggingForm();
    logging.show();
    app.plotsForm().show();
    app.replayPlotsForm().show();
    QApplication::processEvents();
    logging.ComboBox_ReplaySpeedChange(int(speed));

    double longestEventMs = 0;
    for (auto _ : st) {
        // Each replay writes its table to a new file beside the log.
        prompter.confirmAnswer = true;
        prompter.fileAnswer = file.path;
        QEventLoop loop;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!logging.readerRunning())
                loop.quit();
        });
        watch.start(5);
        BenchApplication::longestEventMs = 0;
        logging.Button_StartStopReaderClick();
        if (!logging.readerRunning())
            st.SkipWithError("the reader did not start");
        loop.exec();
        longestEventMs = std::max(longestEventMs, BenchApplication::longestEventMs);
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(file.size));
    st.counters["log_MB"] = double(file.size) / 1e6;
    st.counters["longest_event_ms"] = longestEventMs;
}

void BM_ReplayDayWithMainWindow(benchmark::State& st) { ReplayWithWindows(st, Day(), ReplaySpeed::Blocks); }
BENCHMARK(BM_ReplayDayWithMainWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ReplayWeekFastestWithMainWindow(benchmark::State& st)
{
    ReplayWithWindows(st, Week(), ReplaySpeed::Fastest);
}
BENCHMARK(BM_ReplayWeekFastestWithMainWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
} // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
