// The position profile's parser and the automated tests' line formats.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

#include "icm/IcmLogs.h"
#include "icm/PositionProfile.h"

namespace {
std::string Rows(int n)
{
    std::string s = "1\n";
    for (int i = 0; i < n; ++i)
        s += "1 2 3 4 5\n";
    return s;
}
} // namespace

TEST(IcmProfile, AcceptedAndRefusedFiles)
{
    const struct {
        const char* what;
        std::string text;
        std::string error;   // empty: accepted
        int repetitions;
        size_t rows;
    } table[] = {
        {"count and one row", "3\n2.6 6553.5 1.8 1.8 0\n", "", 3, 1},
        {"skipped lines", "// profile\n\n  3 an indented note\n\t\n2\n/ more\n1 2 3 4 5\n", "", 2, 1},
        {"carriage returns", "2\r\n\r\n1 2 3 4 5\r\n+1e1 0 -3 4.5 -7\r\n", "", 2, 2},
        {"blanks between and after", "1   \n1\t2  3 4 5   \n", "", 1, 1},
        {"the last line without a line break", "1\n1 2 3 4 5", "", 1, 1},
        {"100 rows", Rows(100), "", 1, 100},
        {"101 rows", Rows(101), "Error in profile file.\nLine 102: more than 100 rows.", 0, 0},
        {"four values", "1\n1 2 3 4\n", "Error in profile file.\nLine 2: a row must give exactly five numbers.", 0, 0},
        {"six values", "1\n1 2 3 4 5 6\n", "Error in profile file.\nLine 2: a row must give exactly five numbers.", 0, 0},
        {"a word in a row", "1\n1 2 3 4 x\n", "Error in profile file.\nLine 2: a row must give exactly five numbers.", 0, 0},
        {"a number run into text", "1\n1 2 3 4 5abc\n", "Error in profile file.\nLine 2: a row must give exactly five numbers.", 0, 0},
        {"not a number", "1\n1 2 nan 4 5\n", "Error in profile file.\nLine 2: a row must give exactly five numbers.", 0, 0},
        {"fractional count", "2.5\n1 2 3 4 5\n", "Error in profile file.\nLine 1: the repetition count must be one whole number.", 0, 0},
        {"count of 0", "0\n1 2 3 4 5\n", "Error in profile file.\nLine 1: the repetition count must be at least 1.", 0, 0},
        {"no rows", "// only a count\n4\n", "Error in profile file.\nLine 3: no rows.", 0, 0},
        {"empty", "", "Error in profile file.\nLine 1: no repetition count.", 0, 0},
        {"uncertainty too large", "1\n6553.6 1 1 1 1\n",
         "Error in profile file.\nLine 2: the uncertainties (values 1 and 2) must be from 0 to 6553.5 km.", 0, 0},
        {"negative uncertainty", "1\n1 -1 1 1 1\n",
         "Error in profile file.\nLine 2: the uncertainties (values 1 and 2) must be from 0 to 6553.5 km.", 0, 0},
        {"altitude offset beyond 32 bits", "1\n1 1 1 1 3e9\n",
         "Error in profile file.\nLine 2: the altitude offset (value 5) is too large.", 0, 0},
    };
    for (const auto& row : table) {
        PositionProfile p;
        std::string error;
        const bool ok = ParsePositionProfile(row.text, p, error);
        EXPECT_EQ(ok, row.error.empty()) << row.what;
        EXPECT_EQ(error, row.error) << row.what;
        if (ok) {
            EXPECT_EQ(p.repetitions, row.repetitions) << row.what;
            EXPECT_EQ(p.rows.size(), row.rows) << row.what;
        }
    }
    PositionProfile p;
    std::string error;
    ASSERT_TRUE(ParsePositionProfile("2\r\n\r\n1 2 3 4 5\r\n+1e1 0 -3 4.5 -7\r\n", p, error));
    EXPECT_EQ(p.rows[1].expectedKm, 10);
    EXPECT_EQ(p.rows[1].eastKm, 4.5);
    EXPECT_EQ(p.rows[1].upM, -7);
}

TEST(IcmProfile, FilesAndTestLength)
{
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/profile.txt").toStdString();
    PositionProfile p;
    std::string error;
    EXPECT_FALSE(ReadPositionProfile(path, p, error));
    EXPECT_EQ(error, "Error in profile file.\nCould not open " + path + ": No such file or directory.");
    std::ofstream(path) << "2\n1 2 3 4 5\n5 6 7 8 9\n10 11 12 13 14\n";
    ASSERT_TRUE(ReadPositionProfile(path, p, error)) << error;
    EXPECT_EQ(p.cycles(), 6);
    EXPECT_EQ(ProfileTestLength(p), "04:20:00");
    p.repetitions = 1;
    p.rows.resize(1);
    EXPECT_EQ(ProfileTestLength(p), "01:00:00");
}

TEST(IcmLogs, LineFormats)
{
    const float levels[kLevelChannels] = {45.54f, 9.96f, 10.0f, 0, 51.25f, 0, 0, 0, 0, 0, 0, 12.05f};
    EXPECT_EQ(LevelLogLine(4000000000u, -143, levels, 8),
              "4000000000,-143,45.5,10.0,10.0,0.0,51.2,0.0,0.0,0.0,0.0,0.0,0.0,12.1,4,8,51.2\n");
    const float none[kLevelChannels] = {};
    EXPECT_EQ(LevelLogLine(7, -155, none, 0), "7,-155,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0,0,0.0\n");
    EXPECT_EQ(TtffFirstPart(345600, 142.43, 0.75), "345600,142,1,");
    EXPECT_EQ(TtffSecondPart(17091.48, 90), "17091,90\n");
    EXPECT_EQ(PosUncerLine(0), "0\n");
    EXPECT_EQ(PosUncerLine(1234), "1234\n");
    EXPECT_EQ(TodIntervalLine(4294967295u), "4294967295\n");
    EXPECT_EQ(ElapsedText(0), "00:00:00");
    EXPECT_EQ(ElapsedText(3725), "01:02:05");
    EXPECT_EQ(ElapsedText(100 * 3600), "100:00:00");
    EXPECT_EQ(CsvBeside("/data/run.log"), "/data/run.csv");
    EXPECT_EQ(CsvBeside("/data.d/run"), "/data.d/run.csv");
    EXPECT_EQ(CsvBeside("run.2.log"), "run.2.csv");
}
