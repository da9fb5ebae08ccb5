// The position uncertainty test's profile: how often each row is run, and
// up to 100 rows of five values that one cycle's time/position upload
// carries: expected and maximum position uncertainty (km), north and east
// offset of the position (km) and altitude offset (m).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ProfileRow {
    double expectedKm = 0;   // value 1
    double maximumKm = 0;    // value 2
    double northKm = 0;      // value 3
    double eastKm = 0;       // value 4
    double upM = 0;          // value 5, truncated to whole metres when sent
};

struct PositionProfile {
    int repetitions = 0;
    std::vector<ProfileRow> rows;

    // Cycles of the test: every row `repetitions` times in a row.
    int64_t cycles() const { return int64_t(repetitions) * int64_t(rows.size()); }
    // The row of cycle `k` (counted from 0).
    const ProfileRow& rowOfCycle(int64_t k) const { return rows[size_t(k / repetitions)]; }
};

constexpr int kMaxProfileRows = 100;

// Three runs of twelve rows: four pairs of uncertainties, each with a small
// offset, a large one and the antipode.
PositionProfile DefaultPositionProfile();

// The profile file, as text. Lines that are empty or begin with '/', a
// blank or a line break are skipped; the first other line is the
// repetition count (a whole number from 1), every further line one row of
// exactly five numbers (a line may end in a carriage return). The
// uncertainties must fit their 0.1 km fields (0 to 6553.5 km) and the
// altitude offset a whole number of metres; at least one row. False with
// "Error in profile file." and the line that is wrong in `error`.
bool ParsePositionProfile(const std::string& text, PositionProfile& out, std::string& error);
// Reads and parses the file; a file that cannot be read is named with the reason.
bool ReadPositionProfile(const std::string& path, PositionProfile& out, std::string& error);

// "Test Length:" of a profile: 40 minutes per cycle and 20 before the
// first, as hours, minutes and seconds ("%02d:%02d:%02d").
std::string ProfileTestLength(const PositionProfile& profile);
