// The data log file: the header when it starts, then one row per record.
// The file stays open while the log runs and every row is flushed, so the
// table is complete on disk after each record while a replay of a day's
// packets still writes quickly.
#pragma once
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

#include "logging/DataLogFormat.h"

class DataLogWriter {
public:
    // Creates the file (an existing one is replaced) with the header of the
    // chosen columns. A file that cannot be created leaves the log off and
    // says why in `error`.
    bool start(const std::string& path, const DataLogColumns& columns, std::string* error = nullptr);
    void stop();
    bool running() const { return m_running; }
    const std::string& path() const { return m_path; }
    const DataLogColumns& columns() const { return m_columns; }

    // Writes one row while the log runs. A row that cannot be written is
    // lost and the log stays on; the first failure of a run of failures is
    // reported through onError.
    void record(const ReceiverState& state, const std::string* counter = nullptr);

    std::function<void(const std::string& why)> onError;

    uint64_t rows() const { return m_rows; }
    uint64_t rowsLost() const { return m_lost; }

private:
    std::ofstream m_file;
    std::string m_path;
    std::string m_row;  // reused for every row
    DataLogColumns m_columns;
    bool m_running = false;
    bool m_failing = false;
    uint64_t m_rows = 0;
    uint64_t m_lost = 0;
};
