// The result logs of the automated tests: one file class for all of them
// and every line format, so that the formats live in one place.
#pragma once
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

// One log file, text ("w": line ends as the platform writes them) or
// binary ("wb"). Created at the test's Start so that a file that cannot be
// written is refused before anything starts.
class IcmLogFile {
public:
    // Creates or empties the file: false with "Could not create <path>: <reason>.".
    bool create(const std::string& path, bool binary, std::string& why);
    bool isOpen() const { return m_file != nullptr; }
    const std::string& path() const { return m_path; }
    // False once a write has failed (the disk is full, the medium went away).
    bool write(const std::string& text) { return write(text.data(), text.size()); }
    bool write(const char* bytes, size_t n);
    bool flush();
    void close();
    // Bytes written so far.
    uint64_t size() const { return m_size; }

private:
    std::unique_ptr<std::ofstream> m_file;
    std::string m_path;
    uint64_t m_size = 0;
};

// The CSV beside a raw log: the same name with its extension replaced by
// ".csv" (added when it has none).
std::string CsvBeside(const std::string& rawLogPath);

// --- the level logs of the acquisition and tracking tests --------------
constexpr int kLevelChannels = 12;
extern const char* const kLevelLogHeader;
// One line: time of week, simulated level, the twelve channel levels, how
// many of them are at least 10.0, the GPS status and the largest of those
// (0 when none).
std::string LevelLogLine(uint32_t timeOfWeek, int simulatedLevel, const float (&levels)[kLevelChannels],
                         int gpsStatus);

// --- the time-to-first-fix test ----------------------------------------
extern const char* const kTtffLogHeader;
// Time of week, horizontal and vertical error (m) of the first new fix ...
std::string TtffFirstPart(uint32_t timeOfWeek, double horizontalM, double verticalM);
// ... and of the 120th.
std::string TtffSecondPart(double horizontalM, double verticalM);

// --- the position uncertainty test -------------------------------------
extern const char* const kPosUncerLogHeader;
std::string PosUncerLine(int fixSeconds);

// --- the time-of-day test: milliseconds since the previous message ------
std::string TodIntervalLine(uint32_t milliseconds);

// The last line a test writes when it stops on its own for a fault.
std::string StoppedLine(const std::string& why);

// "%02d:%02d:%02d" of whole seconds.
std::string ElapsedText(int64_t seconds);
