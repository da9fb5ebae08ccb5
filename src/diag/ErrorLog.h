// The receiver's error log entries (5F 01 0B) kept in "errLog.txt" in the
// current directory: one line "Err Code: 0x%04X %s\r\n" per entry, the file
// opened for appending and closed again for every entry, so that it is
// complete on disk whatever happens to the program.
#pragma once
#include <string>

#include "zelk/reports/DiagPackets.h"

constexpr const char* kErrorLogFileName = "errLog.txt";

// The line an entry gives, "\r\n" included: the text as received, except
// that a carriage return or a line feed in it, which would break the line,
// is written as \x0D or \x0A.
std::string ErrorLogLine(const ErrorLogEntry& entry);

class ErrorLogFile {
public:
    // `folder` empty: the current directory at the time of each entry.
    explicit ErrorLogFile(std::string folder = {}) : m_folder(std::move(folder)) {}

    // Appends one line; false with the reason when the file could not be
    // opened or written (the entry is then the caller's to keep).
    bool Append(const ErrorLogEntry& entry, std::string* why = nullptr);
    // The full path the next entry goes to.
    std::string path() const;

private:
    std::string m_folder;
};
