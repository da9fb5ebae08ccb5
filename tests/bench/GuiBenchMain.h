// The main of a benchmark program that needs widgets: an offscreen
// application unless a platform is chosen, then the registered benchmarks.
// The application times every event it delivers from its event loop (the
// outermost delivery, everything it caused included): a benchmark reads the
// longest one since it last reset the probe.
#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>

class BenchApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer t;
        t.start();
        const bool done = QApplication::notify(receiver, event);
        longestEventMs = std::max(longestEventMs, double(t.nsecsElapsed()) / 1e6);
        --m_depth;
        return done;
    }
    static inline double longestEventMs = 0;

private:
    int m_depth = 0;
};

inline int RunGuiBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
