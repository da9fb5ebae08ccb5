// Waiting in tests that run against real devices and timers: the event loop
// runs while the test waits.
#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

// Runs the event loop until `done` holds or `ms` real milliseconds pass;
// false when the time ran out.
inline bool WaitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs the event loop for `ms` real milliseconds.
inline void Spin(int ms)
{
    WaitFor([] { return false; }, ms);
}
