#include "logging/DataLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/FilePaths.h"
#include "zelk/reports/DiagPackets.h"

namespace {
// Rows gathered while they are not written one by one.
constexpr size_t kBlockBytes = 64 * 1024;
// Rows the background mode gathers before it hands them to the worker.
constexpr size_t kHandOverRows = 512;
} // namespace

// One thing the background mode asks of its worker, a row with copies of what it shows.
struct DataLogWriter::Job {
    enum class Kind : uint8_t { Start, Row, Flush, Stop } kind = Kind::Row;
    ReceiverState state;
    std::string counter;
    bool hasCounter = false;
    PpsDiagRecord pps{};
    bool hasPps = false;
    double volts = 0;
    bool hasVolts = false;
    CycleCells cycle{};
    bool hasCycle = false;
};

// The background mode's thread: a plain writer of its own, fed in order.
struct DataLogWriter::Worker {

    std::string path;
    DataLogColumns columns;
    DataLogWriter writer;
    std::mutex mutex;
    std::condition_variable wake, idle;
    std::vector<Job> queue;
    std::vector<std::function<void()>> reports;   // for the owner's thread, oldest first
    bool busy = false;
    bool quit = false;
    uint64_t taken = 0;                  // rows the thread has taken
    std::atomic<uint64_t> lost{0};       // of those, lost to failed writes
    std::atomic<bool> closed{false};
    std::thread thread;

    void hand(std::vector<Job>& jobs)
    {
        if (jobs.empty())
            return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (queue.empty())
                queue.swap(jobs);
            else
                queue.insert(queue.end(), std::make_move_iterator(jobs.begin()), std::make_move_iterator(jobs.end()));
        }
        jobs.clear();
        wake.notify_one();
    }

    void run()
    {
        std::vector<Job> jobs;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                busy = false;
                idle.notify_all();
                wake.wait(lock, [this] { return quit || !queue.empty(); });
                if (queue.empty())
                    return;
                jobs.clear();
                jobs.swap(queue);
                busy = true;
            }
            for (const Job& j : jobs)
                perform(j);
        }
    }

    void perform(const Job& j)
    {
        switch (j.kind) {
        case Job::Kind::Start: {
            std::string why;
            if (!writer.start(path, columns, &why) && writer.onError)
                writer.onError(why);
            writer.setFlushEachRow(false);
            break;
        }
        case Job::Kind::Row: {
            DataLogExtras extras;
            extras.ppsDiag = j.hasPps ? &j.pps : nullptr;
            extras.voltmeter = j.hasVolts ? &j.volts : nullptr;
            extras.cycle = j.hasCycle ? &j.cycle : nullptr;
            writer.record(j.state, j.hasCounter ? &j.counter : nullptr, &extras);
            ++taken;
            break;
        }
        case Job::Kind::Flush:
            writer.flush();
            break;
        case Job::Kind::Stop:
            writer.stop();
            closed = true;
            break;
        }
        lost = taken - writer.rows();
    }
};

DataLogWriter::DataLogWriter() = default;

DataLogWriter::~DataLogWriter()
{
    stop();
    if (m_worker) {
        {
            std::lock_guard<std::mutex> lock(m_worker->mutex);
            m_worker->quit = true;
        }
        m_worker->wake.notify_one();
        m_worker->thread.join();
    }
    // Reports still on their way have nobody to tell.
    m_home.reset();
}

bool DataLogWriter::closing() const
{
    return m_worker && !m_worker->closed;
}

void DataLogWriter::waitIdle()
{
    if (!m_worker)
        return;
    if (!m_batch.empty())
        m_worker->hand(m_batch);
    {
        std::unique_lock<std::mutex> lock(m_worker->mutex);
        m_worker->idle.wait(lock, [this] { return m_worker->queue.empty() && !m_worker->busy; });
    }
    deliverReports();
}

void DataLogWriter::report(std::function<void()> told)
{
    // On the worker thread: kept in order, told on the owner's.
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_worker->mutex);
        first = m_worker->reports.empty();
        m_worker->reports.push_back(std::move(told));
    }
    if (first && QCoreApplication::instance())
        QMetaObject::invokeMethod(m_home.get(), [this] { deliverReports(); }, Qt::QueuedConnection);
}

void DataLogWriter::deliverReports()
{
    if (!m_worker)
        return;
    std::vector<std::function<void()>> told;
    {
        std::lock_guard<std::mutex> lock(m_worker->mutex);
        told.swap(m_worker->reports);
    }
    for (const auto& t : told)
        t();
}

void DataLogWriter::startWorker(const std::string& path, const DataLogColumns& columns)
{
    if (m_worker) {
        // The previous file's worker ends first (it closed that file already).
        waitIdle();
        {
            std::lock_guard<std::mutex> lock(m_worker->mutex);
            m_worker->quit = true;
        }
        m_worker->wake.notify_one();
        m_worker->thread.join();
        m_worker.reset();
    }
    if (!m_home)
        m_home = std::make_unique<QObject>();
    m_worker = std::make_unique<Worker>();
    Worker& w = *m_worker;
    w.path = path;
    w.columns = columns;
    // Told here, in order, from this thread's event loop (or waitIdle()).
    w.writer.onError = [this](const std::string& why) {
        report([this, why] {
            if (onError)
                onError(why);
        });
    };
    w.writer.onRecovered = [this](uint64_t lost) {
        report([this, lost] {
            if (onRecovered)
                onRecovered(lost);
        });
    };
    w.writer.onClosed = [this] {
        report([this] {
            if (onClosed)
                onClosed();
        });
    };
    Job open;
    open.kind = Job::Kind::Start;
    m_batch.clear();
    m_batch.push_back(std::move(open));
    w.thread = std::thread([&w] { w.run(); });
    w.hand(m_batch);
}

bool DataLogWriter::start(const std::string& path, const DataLogColumns& columns, std::string* error)
{
    stop();
    if (m_background) {
        // Opened here only to learn whether it can be written: appending
        // neither truncates nor waits for the disk.
        QFile probe(QString::fromStdString(path));
        errno = 0;
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Append)) {
            if (error)
                *error = errno ? LastFileError() : probe.errorString().toStdString();
            return false;
        }
        probe.close();
        startWorker(path, columns);
        m_path = path;
        m_columns = columns;
        m_running = true;
        m_headerDone = false;
        m_recorded = 0;
        return true;
    }
    auto file = std::make_unique<QFile>(QString::fromStdString(path));
    errno = 0;
    // Unbuffered: each write reaches the system whole or says how far it got.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        if (error)
            *error = errno ? LastFileError() : file->errorString().toStdString();
        return false;
    }
    m_file = std::move(file);
    m_path = path;
    m_columns = columns;
    m_running = true;
    m_headerDone = false;
    m_headerPending = false;
    m_pending.clear();
    m_pendingRows = 0;
    m_good = 0;
    m_rows = 0;
    m_failures.reset();
    return true;
}

void DataLogWriter::stop()
{
    if (m_worker) {
        if (!m_running)
            return;
        Job close;
        close.kind = Job::Kind::Stop;
        m_batch.push_back(std::move(close));
        m_worker->hand(m_batch);
        m_flushEachRow = true;
        m_running = false;
        return;
    }
    const bool wasRunning = m_running;
    // A log without a record still gets its header.
    if (m_running && !m_headerDone && m_pending.empty()) {
        m_pending = DataLogHeader(m_columns);
        m_headerPending = true;
    }
    flush();
    m_flushEachRow = true;
    if (m_file)
        m_file->close();
    m_file.reset();
    m_running = false;
    if (wasRunning && onClosed)
        onClosed();
}

void DataLogWriter::flush()
{
    if (m_running && m_worker) {
        Job flush;
        flush.kind = Job::Kind::Flush;
        m_batch.push_back(std::move(flush));
        m_worker->hand(m_batch);
        return;
    }
    if (m_running)
        writePending();
}

uint64_t DataLogWriter::rows() const
{
    if (m_worker)
        return m_recorded - m_worker->lost;
    return m_rows + m_pendingRows;
}

bool DataLogWriter::writePending()
{
    if (m_pending.empty())
        return true;
    errno = 0;
    const qint64 n = m_file->write(m_pending.data(), qint64(m_pending.size()));
    if (n == qint64(m_pending.size())) {
        m_good += n;
        m_rows += m_pendingRows;
        if (m_headerPending)
            m_headerDone = true;
        m_pending.clear();
        m_pendingRows = 0;
        m_headerPending = false;
        m_failures.succeeded(onRecovered);
        return true;
    }
    // Part of a row may have reached the file: cut back to the last whole
    // one, so that the next write starts on a row boundary. A header not
    // written whole is written again with the next row.
    const std::string why = errno ? LastFileError() : m_file->errorString().toStdString();
    m_file->resize(m_good);
    m_file->seek(m_good);
    const uint64_t lost = m_pendingRows;
    m_pending.clear();
    m_pendingRows = 0;
    m_headerPending = false;
    m_failures.failed(lost, onError, [&why] { return why; });
    return false;
}

void DataLogWriter::record(const ReceiverState& state, const std::string* counter, const DataLogExtras* extras)
{
    if (!m_running)
        return;
    if (m_worker) {
        // The captions settle here too, for columns(); the worker's writer
        // settles its own.
        if (!m_headerDone)
            SettleDataLogCaptions(m_columns, state);
        m_headerDone = true;
        Job& j = m_batch.emplace_back();
        j.state = state;
        if (counter) {
            j.hasCounter = true;
            j.counter = *counter;
        }
        if (extras && extras->ppsDiag) {
            j.hasPps = true;
            j.pps = *extras->ppsDiag;
        }
        if (extras && extras->voltmeter) {
            j.hasVolts = true;
            j.volts = *extras->voltmeter;
        }
        if (extras && extras->cycle) {
            j.hasCycle = true;
            j.cycle = *extras->cycle;
        }
        ++m_recorded;
        if (m_flushEachRow || m_batch.size() >= kHandOverRows)
            flush();
        return;
    }
    if (!m_headerDone && !m_headerPending) {
        // The header waits for the first record, which knows the unit kind.
        SettleDataLogCaptions(m_columns, state);
        m_pending = DataLogHeader(m_columns) + m_pending;
        m_headerPending = true;
    }
    AppendDataLogRow(m_pending, m_columns, state, counter, extras);
    ++m_pendingRows;
    if (m_flushEachRow || m_pending.size() >= kBlockBytes)
        writePending();
}
