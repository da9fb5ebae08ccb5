// Runs the event loop until a condition holds, for tests of real sockets
// and pseudo-terminals.
#pragma once
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

// False when `done` still does not hold after `timeoutMs`; the loop runs in
// steps of `stepMs`.
template <typename Pred>
bool SpinEventLoop(Pred done, int timeoutMs, int stepMs = 5)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(stepMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
