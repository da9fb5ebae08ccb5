// An FPGA configuration uploaded to the simulated receiver over a real
// pseudo-terminal through the diagnostics window, with the main tick at its
// 100 ms (and, for comparison, at 10 ms). Each block goes out when the tick
// dispatches the acknowledgement of the one before, so the upload is paced
// by the tick. Reported per block: the whole time, the round trip (block
// sent to acknowledgement readable on the port) and the wait from there to
// the tick that reads it; "tick_wait_share" is the share of the whole
// upload spent in that wait, "est_100k_words_s" the time of 100,000 words.
// Run by hand: bench_fpga_upload --benchmark_filter=... (about 11 s).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <fstream>
#include <memory>
#include <string>

#include "GuiBenchMain.h"
#include "ui/Widgets.h"
#include "diag/Diag.h"
#include "instruments/Instruments.h"
#include "platform/Prompter.h"
#include "platform/QtSerialTransport.h"
#include "sim/SimPtyServer.h"
#include "support/FpgaHexText.h"
#include "zelk/ZelkLink.h"

namespace {
constexpr int kWordsOf100k = 100000;

void BM_FpgaUploadToTheSimulator(benchmark::State& st)
{
    const int blocks = int(st.range(0));
    const int tickMs = int(st.range(1));
    const int words = blocks * 64;
    QTemporaryDir dir;
    const QString file = dir.filePath("config.hex");
    std::ofstream(file.toStdString(), std::ios::binary) << FpgaHexText(words, 40503);

    double totalMs = 0, roundTripMs = 0, waitMs = 0, inTickMs = 0;
    int measured = 0;
    for (auto _ : st) {
        SimOptions options;
        SimPtyServer sim(options);
        std::string error;
        if (!sim.start(&error)) {
            st.SkipWithError(error.c_str());
            return;
        }
        QtSerialTransport transport;
        ZelkLink link(&transport);
        if (link.OpenMain(1, sim.devicePath().toStdString(), PortSettings{}, &error) != 0) {
            st.SkipWithError(error.c_str());
            return;
        }
        link.setOption(&DispatchOptions::autoPoll, false);
        ScriptedPrompter prompter;
        Instruments instruments("/nonexistent/libgpib.so.0");
        TForm_Diag diag(link, prompter, instruments);

        // The times of one block: sent, acknowledgement readable, read.
        QElapsedTimer clock;
        clock.start();
        qint64 sent = -1, arrived = -1;
        Subscription raw = link.events.rawPacket.connect([&](PortChannel&, int id, int len, const uint8_t* p, int dir) {
            const bool fpga = len >= 2 && p[0] == 0xAF && p[1] == 0x64;
            if (!fpga)
                return;
            if (dir == 0 && id == 0x8E) {
                sent = clock.nsecsElapsed();
                arrived = -1;
            } else if (dir == 1 && id == 0x8F && sent >= 0 && arrived >= 0) {
                const qint64 read = clock.nsecsElapsed();
                roundTripMs += double(arrived - sent) / 1e6;
                waitMs += double(read - arrived) / 1e6;
                ++measured;
                sent = -1;
            }
        });
        // Looks at the port every millisecond for the acknowledgement.
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (sent >= 0 && arrived < 0 && transport.bytesAvailable() > 0)
                arrived = clock.nsecsElapsed();
        });
        QTimer tick;
        tick.setInterval(tickMs);
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            QElapsedTimer t;
            t.start();
            link.Tick();
            inTickMs += double(t.nsecsElapsed()) / 1e6;
        });

        prompter.fileAnswer = file.toStdString();
        const qint64 start = clock.nsecsElapsed();
        diag.Button_ConfigureFPGAClick();
        probe.start();
        tick.start();
        // An upload waits for each acknowledgement without a time limit of
        // its own; a lost one ends the run with an error, not a hang.
        QElapsedTimer limit;
        limit.start();
        while (diag.uploadActive() && limit.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (diag.uploadActive()) {
            st.SkipWithError("the upload stalled: an acknowledgement did not come within 120 s");
            return;
        }
        totalMs += double(clock.nsecsElapsed() - start) / 1e6;
        tick.stop();
        probe.stop();
        if (sim.receiver().fpga().words != uint32_t(words))
            st.SkipWithError("the receiver did not take every word");
        raw.reset();
        link.CloseMain();
    }
    const double n = double(st.iterations());
    const double perBlock = totalMs / n / (blocks + 1);   // the start counts as one step
    st.counters["ms_per_block"] = perBlock;
    st.counters["round_trip_ms"] = measured ? roundTripMs / measured : 0;
    st.counters["tick_wait_ms"] = measured ? waitMs / measured : 0;
    st.counters["tick_wait_share"] = totalMs > 0 ? waitMs / totalMs : 0;
    st.counters["in_tick_ms"] = inTickMs / n / (blocks + 1);
    st.counters["est_100k_words_s"] = perBlock * ((kWordsOf100k + 63) / 64 + 1) / 1000.0;
}
BENCHMARK(BM_FpgaUploadToTheSimulator)
    ->Args({100, 100})
    ->Args({100, 10})
    ->ArgNames({"blocks", "tick_ms"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace

int main(int argc, char** argv) { return RunGuiBenchmarks(argc, argv); }
