// Paths of the log files are UTF-8 text from the windows; the streams take
// them through std::filesystem so that the same code opens them everywhere.
#pragma once
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

inline std::filesystem::path LogPath(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The reason of the last failed open or write, as the C library says it.
inline std::string LastFileError()
{
    const int e = errno;
    return e ? std::string(std::strerror(e)) : std::string("write failed");
}
