// The monitor for the long soak (tests/soak/run): the whole program on the
// simulated receiver, every window open, the ZELK log and the data log
// running, the share port and the metrics page listening. Prints "ready"
// once all of it runs; on SIGTERM it holds the simulated receiver, lets the
// line and the share clients drain, pulls the device, stops both logs and
// ends, so that the logs and every share client end on the same last byte.
//
//   soak_monitor DIR SHARE_PORT METRICS_PORT SPEED
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/MainForm.h"
#include "app/QuorlanApp.h"
#include "logging/Logging.h"
#include "platform/Prompter.h"
#include "sim/SimPtyServer.h"
#include "support/EventLoop.h"
#include "zelk/ZelkLink.h"

namespace {
int g_termPipe[2] = {-1, -1};

void OnTerm(int)
{
    const char c = 't';
    (void)!write(g_termPipe[1], &c, 1);
}

// Every menu item that opens a window (the modal About box and the port
// chooser aside).
const char* const kWindows[] = {
    "MenuItem_GPSRcvrClick", "MenuItem_TimingOutputsClick", "MenuItem_SelfSurveyClick",
    "MenuItem_PositionClick", "MenuItem_PacketMasksClick", "MenuItem_DiscClick",
    "MenuItem_EnableDisableSVsClick", "MenuItem_MaximRFClick", "MenuItem_OscVcClick",
    "MenuItem_ProductInfoClick", "MenuItem_TrackStatClick", "MenuItem_RawMeasClick",
    "MenuItem_UTCInfoClick", "MenuItem_RawPacketsClick", "MenuItem_LoggingClick",
    "MenuItem_PlotsClick", "MenuItem_EventsClick", "MenuItem_RfSpectrumAnalyzerClick",
    "MenuItem_DiagClick", "MenuItem_ZelkAidingClick", "MenuItem_BinaryProtocolClick",
    "MenuItem_AlertsClick", "MenuItem_SharePortClick", "MenuItem_TimeServiceClick",
};

void Click(QWidget& root, const char* name)
{
    if (auto* b = root.findChild<QPushButton*>(name))
        b->click();
    else
        std::fprintf(stderr, "soak_monitor: no button %s\n", name);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: soak_monitor DIR SHARE_PORT METRICS_PORT SPEED\n");
        return 2;
    }
    const std::string dir = argv[1];
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("QuorlanMonSoak");

    ScriptedPrompter prompter;
    prompter.fileAnswers = {dir + "/soak.zlk", dir + "/soak.csv"};
    AppOptions o;
    o.command = ParseCommandLine({"--simulate", "--speed", argv[4], "--seed", "3", "--share", argv[2],
                                  "--metrics", argv[3]});
    if (!o.command.error.empty()) {
        std::fprintf(stderr, "soak_monitor: %s\n", o.command.error.c_str());
        return 2;
    }
    o.iniPath = dir + "/soak.INI";
    o.prompter = &prompter;
    o.historyDir = dir + "/history";
    // A backlog of about 80 s at 100x: a process starved of the CPU for a
    // few seconds on a busy machine loses nothing on the simulated line, so
    // what is checked is the monitor's own keeping up.
    o.simulatorHeldBytes = size_t(8) << 20;
    QuorlanApp app(o);
    std::string error;
    if (!app.start(&error)) {
        std::fprintf(stderr, "soak_monitor: %s\n", error.c_str());
        return 1;
    }
    app.mainForm().show();
    for (const char* h : kWindows)
        app.mainForm().runMenuHandler(h);

    // Both logs, the data log with every column.
    TForm_Logging& logging = app.loggingForm();
    if (auto* cols = logging.findChild<QGroupBox*>("GroupBox_Columns"))
        for (QCheckBox* c : cols->findChildren<QCheckBox*>())
            c->setChecked(true);
    Click(logging, "Button_StartStopLog");
    Click(logging, "Button_StartStopData");
    if (prompter.fileRequests != 2) {
        std::fprintf(stderr, "soak_monitor: the logs did not start\n");
        return 1;
    }

    if (pipe(g_termPipe) != 0)
        return 1;
    std::signal(SIGTERM, OnTerm);
    std::signal(SIGINT, OnTerm);
    QSocketNotifier term(g_termPipe[0], QSocketNotifier::Read);
    QObject::connect(&term, &QSocketNotifier::activated, [&] {
        term.setEnabled(false);
        SimPtyServer& sim = *app.simulator();
        sim.setPaused(true);
        Spin(3000);
        sim.stop();
        WaitFor([&] { return !app.link().mainPort().open; }, 10000);
        Spin(2000);
        Click(logging, "Button_StartStopLog");
        Click(logging, "Button_StartStopData");
        std::printf("stopped; the simulated line lost %llu bytes\n", (unsigned long long)sim.bytesLost());
        std::fflush(stdout);
        app.mainForm().close();
        QCoreApplication::quit();
    });

    // Event-loop stalls (a timer of 50 ms late by more than 250 ms) go to
    // stderr: the simulated line drops what it cannot hold meanwhile.
    QElapsedTimer beat;
    beat.start();
    QTimer stallWatch;
    QObject::connect(&stallWatch, &QTimer::timeout, [&] {
        const qint64 late = beat.restart() - 50;
        if (late > 250)
            std::fprintf(stderr, "stall %lld ms\n", (long long)late);
        static uint64_t lost = 0;
        if (app.simulator()->bytesLost() != lost) {
            lost = app.simulator()->bytesLost();
            std::fprintf(stderr, "line lost %llu bytes in all\n", (unsigned long long)lost);
        }
    });
    stallWatch.start(50);

    std::printf("ready %d\n", int(getpid()));
    std::fflush(stdout);
    return qapp.exec();
}
