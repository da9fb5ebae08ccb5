// Paths of the log files are UTF-8 text from the windows; the streams take
// them through std::filesystem so that the same code opens them everywhere.
#pragma once
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// Writes a file afresh through `write(std::ostream&)`; false when it could
// not be opened or written to the end.
template <typename Write>
bool WriteFileWith(const std::string& utf8Path, Write&& write)
{
    std::ofstream out(LogPath(utf8Path), std::ios::binary | std::ios::trunc);
    if (out)
        write(out);
    out.close();
    return bool(out);
}
