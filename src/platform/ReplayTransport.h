// A recorded byte stream as a device: opening a path reads that file, and
// every read hands on the next bytes as if they had just arrived. The log
// reader lends the main port this transport, so a replay runs through the
// same drain, framing and dispatch as a live receiver. The file is a plain
// packet log or a time-stamped one (platform/StampedLog.h), told apart by
// its first bytes; of a time-stamped one, the machine time of each read is
// known too.
#pragma once
#include <fstream>
#include <memory>
#include <string>

#include "platform/SerialTransport.h"
#include "platform/StampedLog.h"

class ReplayTransport : public SerialTransport {
public:
    // `path` is the file, in UTF-8; the line settings do not matter.
    bool open(const std::string& path, const PortSettings& settings, std::string& error) override;
    void close() override;
    bool isOpen() const override { return m_file.is_open(); }
    int64_t bytesAvailable() override;
    int64_t read(uint8_t* buffer, int64_t max) override;
    // What the monitor sends during a replay goes nowhere.
    int64_t write(const uint8_t*, int64_t count) override { return count; }
    // Of a time-stamped log, the machine time of the read the bytes came
    // with; 0 for a plain log.
    int64_t arrivalUnixNs(uint64_t) const override { return m_reader ? m_reader->timeNs() : 0; }

    // Every byte of the file has been read, or reading failed or found
    // damage (error()).
    bool atEnd() const { return m_atEnd; }
    const std::string& error() const { return m_error; }
    // Bytes of the file read (a time-stamped log's headers included).
    uint64_t bytesRead() const { return m_read; }
    // The file's size when it was opened (0 when it could not be sized).
    uint64_t size() const { return m_size; }
    // Each read hands on at most `bytes` (0: as many as asked for).
    void setReadLimit(int64_t bytes) { m_limit = bytes > 0 ? bytes : 0; }
    // Each read of a time-stamped log stops at the end of its record.
    void setOneRecordPerRead(bool on) { m_oneRecord = on; }
    // Goes on reading from `offset` (at most the size; in a time-stamped
    // log from the start of the record there); false when the file cannot
    // be positioned there.
    bool seek(uint64_t offset);

    // The file is a time-stamped log (known once opened).
    bool stamped() const { return m_reader && m_reader->kind() == LogKind::Stamped; }
    // The machine time of the next bytes of a time-stamped log, -1 at its
    // end or for a plain log.
    int64_t nextTimeNs();

private:
    // The file's next bytes, for the reader.
    size_t pull(uint8_t* buffer, size_t max);
    void startReader();
    // A reader of plain bytes from where the file is.
    void plainFrom();

    std::ifstream m_file;
    std::unique_ptr<LogReader> m_reader;
    std::string m_error;
    uint64_t m_size = 0;
    uint64_t m_read = 0;
    uint64_t m_base = 0;   // of a plain log read on from a jump: where the reader began
    int64_t m_limit = 0;
    bool m_oneRecord = false;
    bool m_atEnd = true;
};
