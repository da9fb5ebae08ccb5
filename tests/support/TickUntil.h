// Runs the main tick of a link while the event loop goes on, as the main
// window's timer would: every `stepMs` until `done` holds or `ms` passed.
#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

#include "zelk/ZelkLink.h"

inline bool TickUntil(ZelkLink& link, const std::function<bool()>& done, int ms, int stepMs = 10)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        link.Tick();
        if (done && done())
            return true;
        QEventLoop wait;
        QTimer::singleShot(stepMs, &wait, &QEventLoop::quit);
        wait.exec();
    }
    return done && done();
}
