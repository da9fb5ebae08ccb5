// Helpers of the window tests: find a widget by its object name (a missing
// one ends the test run), and let a link and the simulator run until a
// condition holds.
#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <functional>

#include "zelk/ZelkLink.h"

template <typename T>
T* FindWidget(QWidget* root, const char* name)
{
    T* w = root->findChild<T*>(name);
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// Events are processed and the link ticks every 10 ms until `done` holds;
// false after `limitMs` of real time.
inline bool TickUntil(ZelkLink& link, const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        link.Tick();
        if (done())
            return true;
        QTest::qWait(10);
    }
    return done();
}
