/*
 * Connects the simulated receiver to a pseudo-terminal on the Qt event loop. Client input wakes
 * readClient(), the timer wakes step(), and both finish in flush(), which moves the receiver's
 * output into the backlog m_held and writes what the line takes. start() must succeed before
 * either runs, and stop() ends both before it closes the terminal.
 */
#include "sim/SimPtyServer.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>

SimPtyServer::SimPtyServer(const SimOptions& options, QObject* parent)
    : QObject(parent), m_options(options), m_receiver(options)
{
}

SimPtyServer::~SimPtyServer() { stop(); }

bool SimPtyServer::start(std::string* error)
{
    if (m_pty.isOpen())
        return true;
    if (!CheckSimOptions(m_options, error))
        return false;
    std::string why;
    if (!m_pty.open(&why)) {
        if (error)
            *error = "cannot open a pseudo-terminal: " + why;
        return false;
    }
    m_path = QString::fromStdString(m_pty.slavePath());
    m_notifier = new QSocketNotifier(qintptr(m_pty.masterFd()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readClient(); });
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] { step(); });
    m_clock.start();
    m_lastMs = 0;
    // Following the wall clock, a second's reports leave within a few
    // milliseconds of its start.
    m_timer->start(SimFollowsClock(m_options) ? kWallClockStepMs : kStepMs);
    return true;
}

QString SimPtyServer::devicePath() const { return m_path; }

void SimPtyServer::stop()
{
    if (m_notifier) {
        m_notifier->setEnabled(false);
        delete m_notifier;
        m_notifier = nullptr;
    }
    if (m_timer) {
        m_timer->stop();
        delete m_timer;
        m_timer = nullptr;
    }
    m_pty.close();
    m_held.clear();
}

void SimPtyServer::setPaused(bool paused)
{
    // Drops the part of a step that passed before resuming; while paused, step() itself keeps
    // m_lastMs current.
    if (m_paused && !paused && m_clock.isValid())
        m_lastMs = m_clock.elapsed();
    m_paused = paused;
}

void SimPtyServer::readClient()
{
    uint8_t buffer[4096];
    for (;;) {
        const int64_t n = m_pty.read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        m_receiver.receive(buffer, size_t(n));
    }
    flush();
}

void SimPtyServer::step()
{
    const qint64 now = m_clock.elapsed();
    double real = double(now - m_lastMs) / 1000.0;
    m_lastMs = now;
    // The cap is on real time, before the speed: at speed 20 a stall of 10 s gives 2 x 20 = 40
    // simulated seconds.
    if (real > kMaxCatchUpSeconds)
        real = kMaxCatchUpSeconds;
    if (m_paused) {
        flush();
        return;
    }
    if (SimFollowsClock(m_options))
        m_receiver.followClock();
    else
        m_receiver.advance(real * m_options.speed);
    flush();
}

void SimPtyServer::flush()
{
    std::vector<uint8_t>& out = m_receiver.output();
    if (!m_pty.isOpen()) {
        out.clear();
        m_held.clear();
        return;
    }
    // The min keeps the unsigned subtraction from wrapping. With a limit of 1000, 900 held and 300
    // new bytes, 100 are kept and 200 counted as lost.
    const size_t room = m_options.heldBytes - std::min(m_options.heldBytes, m_held.size());
    const size_t kept = std::min(room, out.size());
    m_held.insert(m_held.end(), out.begin(), out.begin() + ptrdiff_t(kept));
    m_lost += out.size() - kept;
    out.clear();
    if (m_held.empty())
        return;
    // A partial or failed write leaves the rest in m_held for a later flush(), which each timer
    // step makes.
    const int64_t n = m_pty.write(m_held.data(), int64_t(m_held.size()));
    if (n > 0)
        m_held.erase(m_held.begin(), m_held.begin() + ptrdiff_t(n));
}
