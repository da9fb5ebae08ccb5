// The data log file: the header with the first record, then one row per
// record. The header waits for the first record so that the captions of the
// bias columns follow the unit kind of the data (a replayed log).
// The file stays open while the log runs and every row is written at once,
// so the table is complete on disk after each record; a replay of a day's
// packets gathers rows and writes them in blocks. A row is in the file whole
// or not at all: a write that fails part-way (a full disk) is cut back to
// the last whole row, and the rows it held are counted as lost.
// In the background mode (a replay's table: weeks of rows) a worker thread
// owns the file: it truncates it, formats and writes the rows in the order
// they were recorded and closes it, so that neither a long truncation nor
// the final close holds up the caller's thread. Its reports (onError,
// onRecovered, onClosed) are told on the thread that started the log, from
// its event loop.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "logging/DataLogFormat.h"
#include "logging/WriteFailures.h"

class QFile;
class QObject;

class DataLogWriter {
public:
    DataLogWriter();
    DataLogWriter(const DataLogWriter&) = delete;
    DataLogWriter& operator=(const DataLogWriter&) = delete;
    // A log still running gets its header, so the file is a table either way.
    ~DataLogWriter();

    // Creates the file empty (an existing one is replaced) for the chosen
    // columns; the header comes with the first record, or at stop. A file
    // that cannot be created leaves the log off and says why in `error`.
    // In the background mode the file is only opened here (created if
    // new, not truncated) and the worker empties it.
    bool start(const std::string& path, const DataLogColumns& columns, std::string* error = nullptr);
    // In the background mode stop() returns at once: the rest of the rows
    // reach the file and it is closed by the worker, then onClosed is told.
    void stop();
    bool running() const { return m_running; }
    // The mode of the next start(); a log that runs keeps its own.
    void setBackground(bool on) { m_background = on; }
    // Stopped in the background mode and the worker has not closed it yet.
    bool closing() const;
    // Waits until the worker has done everything asked of it and tells its
    // reports now (at once in the plain mode).
    void waitIdle();
    // The file is closed after stop() (in both modes).
    std::function<void()> onClosed;
    const std::string& path() const { return m_path; }
    // The columns of the file; the bias captions are settled at the first record.
    const DataLogColumns& columns() const { return m_columns; }

    // Writes one row while the log runs. A row that cannot be written is
    // lost and the log stays on; the first failure of a run of failures is
    // reported through onError.
    // Rows reach the disk one by one (the default), or, when off, at
    // flush() (a replay writes thousands of rows a second).
    void setFlushEachRow(bool on) { m_flushEachRow = on; }
    void flush();
    void record(const ReceiverState& state, const std::string* counter = nullptr,
                const DataLogExtras* extras = nullptr);

    std::function<void(const std::string& why)> onError;
    // Told at the first row written after a run of failures, with the rows lost in it.
    std::function<void(uint64_t lost)> onRecovered;

    // Rows recorded and not lost (those waiting for flush() included).
    uint64_t rows() const;

private:
    bool writePending();
    struct Worker;
    void startWorker(const std::string& path, const DataLogColumns& columns);
    void report(std::function<void()> told);
    void deliverReports();

    bool m_background = false;
    std::unique_ptr<Worker> m_worker;   // the background mode's thread and its own plain writer
    std::unique_ptr<QObject> m_home;    // the reports' way back to this thread
    uint64_t m_recorded = 0;            // rows recorded for the worker
    struct Job;
    std::vector<Job> m_batch;           // for the worker, handed over at flush()

    std::unique_ptr<QFile> m_file;
    std::string m_path;
    std::string m_pending;        // whole rows not yet written (the header first, until written)
    uint64_t m_pendingRows = 0;
    bool m_headerPending = false; // m_pending starts with the header
    int64_t m_good = 0;           // bytes in the file, ending at a row's end
    DataLogColumns m_columns;
    bool m_running = false;
    bool m_flushEachRow = true;
    bool m_headerDone = false;
    uint64_t m_rows = 0;
    WriteFailures m_failures;   // lost in rows
};
