#include "icm/IcmLogs.h"

#include <filesystem>

#include "platform/FilePaths.h"
#include "platform/Text.h"

const char* const kLevelLogHeader =
    "TOW,SimSigLvl,sig1,sig2,sig3,sig4,sig5,sig6,sig7,sig8,sig9,sig10,sig11,sig12,numTracking,GPS Status,Max Sig\n";
const char* const kTtffLogHeader = "TOW,1st Pos Err,1st Alt Err,120th Pos Err,120th Alt Err\n";
const char* const kPosUncerLogHeader = "TTFF Times\n";

namespace {
// A level counts as a satellite tracked from here.
constexpr float kTrackedLevel = 10.0f;
} // namespace

bool IcmLogFile::create(const std::string& path, bool binary, std::string& why)
{
    close();
    errno = 0;
    auto f = std::make_unique<std::ofstream>(LogPath(path), binary ? std::ios::binary | std::ios::trunc
                                                                    : std::ios::out | std::ios::trunc);
    if (!f->is_open()) {
        why = "Could not create " + path + ": " + LastFileError() + ".";
        return false;
    }
    m_file = std::move(f);
    m_path = path;
    m_size = 0;
    return true;
}

bool IcmLogFile::write(const char* bytes, size_t n)
{
    if (!m_file || !*m_file)
        return false;
    m_file->write(bytes, std::streamsize(n));
    if (!*m_file)
        return false;
    m_size += n;
    return true;
}

bool IcmLogFile::flush()
{
    if (!m_file || !*m_file)
        return false;
    m_file->flush();
    return bool(*m_file);
}

void IcmLogFile::close()
{
    if (m_file)
        m_file->close();
    m_file.reset();
}

std::string CsvBeside(const std::string& rawLogPath)
{
    std::filesystem::path p = LogPath(rawLogPath);
    p.replace_extension(".csv");
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

std::string LevelLogLine(uint32_t timeOfWeek, int simulatedLevel, const float (&levels)[kLevelChannels],
                         int gpsStatus)
{
    std::string line = Fmt("%u,%d", unsigned(timeOfWeek), simulatedLevel);
    int tracking = 0;
    float best = 0;
    for (float level : levels) {
        line += Fmt(",%0.1f", double(level));
        if (level >= kTrackedLevel) {
            ++tracking;
            if (tracking == 1 || level > best)
                best = level;
        }
    }
    return line + Fmt(",%d,%d,%0.1f\n", tracking, gpsStatus, double(best));
}

std::string TtffFirstPart(uint32_t timeOfWeek, double horizontalM, double verticalM)
{
    return Fmt("%d,%.0f,%.0f,", int(timeOfWeek), horizontalM, verticalM);
}

std::string TtffSecondPart(double horizontalM, double verticalM) { return Fmt("%.0f,%.0f\n", horizontalM, verticalM); }

std::string PosUncerLine(int fixSeconds) { return Fmt("%d\n", fixSeconds); }

std::string TodIntervalLine(uint32_t milliseconds) { return Fmt("%u\n", unsigned(milliseconds)); }

std::string StoppedLine(const std::string& why) { return "Test stopped: " + why + "\n"; }

std::string ElapsedText(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    return Fmt("%02lld:%02lld:%02lld", (long long)(seconds / 3600), (long long)(seconds / 60 % 60),
               (long long)(seconds % 60));
}
