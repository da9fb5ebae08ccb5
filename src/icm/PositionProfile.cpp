#include "icm/PositionProfile.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/FilePaths.h"
#include "platform/Text.h"

namespace {
constexpr int kCycleMinutes = 40;
constexpr int kWarmUpMinutes = 20;
constexpr double kMaxUncertaintyKm = 6553.5;   // 65535 tenths of a kilometre

bool Blank(char c) { return c == ' ' || c == '\t'; }

// The blank-separated words of a line.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && Blank(line[i]))
            ++i;
        size_t j = i;
        while (j < line.size() && !Blank(line[j]))
            ++j;
        if (j > i)
            out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// A whole word as one finite number, the same whatever the locale.
bool Number(const std::string& word, double& out)
{
    const char* b = word.data();
    const char* e = b + word.size();
    if (b != e && *b == '+')
        ++b;
    const auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(out);
}

bool Whole(const std::string& word, int& out)
{
    const char* b = word.data();
    const char* e = b + word.size();
    if (b != e && *b == '+')
        ++b;
    const auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

bool Fail(std::string& error, int line, const char* what)
{
    error = Fmt("Error in profile file.\nLine %d: %s", line, what);
    return false;
}
} // namespace

PositionProfile DefaultPositionProfile()
{
    PositionProfile p;
    p.repetitions = 3;
    const double pairs[4][2] = {{2.6, 6553.5}, {30, 90}, {100, 300}, {5000, 6000}};
    const double nearOffset[4] = {1.8, 21.2, 70.7, 3536};
    for (int i = 0; i < 4; ++i) {
        const double e = pairs[i][0], m = pairs[i][1];
        p.rows.push_back({e, m, nearOffset[i], nearOffset[i], 0});
        p.rows.push_back({e, m, 2828, 2828, 0});
        p.rows.push_back({e, m, 20037, 0, 0});
    }
    return p;
}

bool ParsePositionProfile(const std::string& text, PositionProfile& out, std::string& error)
{
    PositionProfile p;
    bool haveCount = false;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '/' || Blank(line[0]))
            continue;
        const std::vector<std::string> words = Words(line);
        if (!haveCount) {
            if (words.size() != 1 || !Whole(words[0], p.repetitions))
                return Fail(error, number, "the repetition count must be one whole number.");
            if (p.repetitions < 1)
                return Fail(error, number, "the repetition count must be at least 1.");
            haveCount = true;
            continue;
        }
        double v[5];
        if (words.size() != 5)
            return Fail(error, number, "a row must give exactly five numbers.");
        for (int i = 0; i < 5; ++i)
            if (!Number(words[size_t(i)], v[i]))
                return Fail(error, number, "a row must give exactly five numbers.");
        if (int(p.rows.size()) == kMaxProfileRows)
            return Fail(error, number, "more than 100 rows.");
        for (int i = 0; i < 2; ++i)
            if (v[i] < 0 || v[i] > kMaxUncertaintyKm)
                return Fail(error, number, "the uncertainties (values 1 and 2) must be from 0 to 6553.5 km.");
        if (std::fabs(v[4]) >= double(std::numeric_limits<int32_t>::max()))
            return Fail(error, number, "the altitude offset (value 5) is too large.");
        p.rows.push_back({v[0], v[1], v[2], v[3], v[4]});
    }
    if (!haveCount)
        return Fail(error, number + 1, "no repetition count.");
    if (p.rows.empty())
        return Fail(error, number + 1, "no rows.");
    out = std::move(p);
    return true;
}

bool ReadPositionProfile(const std::string& path, PositionProfile& out, std::string& error)
{
    std::ifstream f(LogPath(path), std::ios::binary);
    if (!f) {
        error = "Error in profile file.\nCould not open " + path + ": " + LastFileError() + ".";
        return false;
    }
    // A profile has at most a few kilobytes; more is no profile.
    constexpr std::streamsize kLimit = 1 << 20;
    std::string text(size_t(kLimit) + 1, '\0');
    f.read(text.data(), kLimit + 1);
    if (f.bad()) {
        error = "Error in profile file.\nCould not read " + path + ".";
        return false;
    }
    text.resize(size_t(f.gcount()));
    if (std::streamsize(text.size()) > kLimit) {
        error = "Error in profile file.\n" + path + " is larger than 1 MiB.";
        return false;
    }
    return ParsePositionProfile(text, out, error);
}

std::string ProfileTestLength(const PositionProfile& profile)
{
    const int64_t minutes = profile.cycles() * kCycleMinutes + kWarmUpMinutes;
    return Fmt("%02lld:%02lld:%02d", (long long)(minutes / 60), (long long)(minutes % 60), 0);
}
