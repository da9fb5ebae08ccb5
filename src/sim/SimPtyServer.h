// Serves a SimReceiver on a pseudo-terminal: bytes a client writes reach
// the receiver at once, and a timer moves simulated time on by the real
// time elapsed times the speed, sending each simulated second's reports
// whole. With speed 20 it produces 20 simulated seconds per real second.
#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "platform/Pty.h"
#include "sim/SimReceiver.h"

class QSocketNotifier;
class QTimer;

class SimPtyServer : public QObject {
    Q_OBJECT
public:
    explicit SimPtyServer(const SimOptions& options, QObject* parent = nullptr);
    ~SimPtyServer() override;

    // Opens the pseudo-terminal and starts serving; false with the reason
    // (an unknown scenario, a bad speed, no pseudo-terminal).
    bool start(std::string* error);
    // The device a client opens (empty until started).
    QString devicePath() const;
    // Closes the pseudo-terminal: clients see the device go away.
    void stop();

    SimReceiver& receiver() { return m_receiver; }

    // Stops simulated time (requests are still answered) and starts it again
    // without making up the time it stood still.
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }
    // Bytes lost because the client read too slowly for the held backlog.
    uint64_t bytesLost() const { return m_lost; }
    // Bytes waiting for the client to read.
    size_t bytesHeld() const { return m_held.size(); }

    // Interval of the time step, milliseconds.
    static constexpr int kStepMs = 20;
    static constexpr int kWallClockStepMs = 2;
    // Real time made up at most per step, so that a stalled process does not
    // flood the line when it wakes.
    static constexpr double kMaxCatchUpSeconds = 2.0;

private:
    void readClient();
    void step();
    void flush();

    SimOptions m_options;
    SimReceiver m_receiver;
    Pty m_pty;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_timer = nullptr;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
    bool m_paused = false;
    std::vector<uint8_t> m_held;
    uint64_t m_lost = 0;
    QString m_path;
};
