// One file that a fuzz target rewrites with each input, for code that reads
// files: opened once, on a memory file system when there is one (no disk
// writes per input), rewritten in place and cut to the input's length.
// Each rewrite gets a modification time of its own, so a reader that keeps
// what it parsed while a file's size and time stay the same (QSettings does)
// reads every input afresh.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

class ScratchFile {
public:
    // `suffix` is the file name's end, e.g. ".INI".
    explicit ScratchFile(const std::string& suffix)
    {
        const char* tmp = std::getenv("TMPDIR");
        const std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
        m_path = dir + "/quorlan-fuzz-" + std::to_string(getpid()) + suffix;
        m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    ~ScratchFile()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            ::unlink(m_path.c_str());
        }
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // The file holds exactly these bytes; false when it could not be written.
    bool write(const uint8_t* data, size_t size)
    {
        if (m_fd < 0)
            return false;
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pwrite(m_fd, data + done, size - done, off_t(done));
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        if (::ftruncate(m_fd, off_t(size)) != 0)
            return false;
        // Whole seconds apart, one rewrite after another.
        const timespec times[2] = {{0, UTIME_OMIT}, {time_t(1000000000) + time_t(++m_rewrites), 0}};
        return ::futimens(m_fd, times) == 0;
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    int m_fd = -1;
    int64_t m_rewrites = 0;
};
