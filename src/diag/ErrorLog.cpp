#include "diag/ErrorLog.h"

#include <filesystem>
#include <fstream>

#include "platform/FilePaths.h"
#include "platform/Text.h"

std::string ErrorLogLine(const ErrorLogEntry& entry)
{
    // The text as received; only a carriage return or a line feed, which
    // would end the line early, becomes \x0D or \x0A.
    std::string text;
    text.reserve(entry.text.size());
    for (const char c : entry.text) {
        if (c == '\r')
            text += "\\x0D";
        else if (c == '\n')
            text += "\\x0A";
        else
            text.push_back(c);
    }
    return Fmt("Err Code: 0x%04X ", unsigned(entry.code)) + text + "\r\n";
}

std::string ErrorLogFile::path() const
{
    std::error_code ec;
    std::filesystem::path folder = m_folder.empty() ? std::filesystem::current_path(ec) : std::filesystem::path(m_folder);
    std::filesystem::path p = std::filesystem::absolute(folder / kErrorLogFileName, ec);
    if (ec)
        p = folder / kErrorLogFileName;
    const std::u8string u = p.lexically_normal().u8string();
    return std::string(u.begin(), u.end());
}

bool ErrorLogFile::Append(const ErrorLogEntry& entry, std::string* why)
{
    const std::string line = ErrorLogLine(entry);
    const std::string target = path();
    errno = 0;
    std::ofstream f(LogPath(target), std::ios::binary | std::ios::app);
    if (f)
        f.write(line.data(), std::streamsize(line.size()));
    if (f)
        f.close();
    if (f)
        return true;
    if (why)
        *why = LastFileError();
    return false;
}
