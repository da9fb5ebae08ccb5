// What window tests share: a window's widget by its objectName, and running
// a link's main timer against a live peer until a condition holds.
#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QtTest>
#include <functional>

#include "zelk/ZelkLink.h"

// The widget `name` under `root`; a missing one ends the test program with its name.
template <typename T>
T* Find(QWidget* root, const char* name)
{
    T* w = root->findChild<T*>(name);
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// Lets the events run and ticks `link` every 10 ms until `done` holds;
// false after `ms` of real time.
inline bool RunLinkUntil(ZelkLink& link, const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        link.Tick();
        if (done())
            return true;
        QTest::qWait(10);
    }
    return done();
}
