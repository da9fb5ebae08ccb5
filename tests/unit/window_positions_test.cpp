// The windows' places in the INI file: read back as written, other keys and
// sections kept, a value that is not two integers left out.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "platform/IniFile.h"

TEST(WindowPositions, ReadBackAndBadValuesLeftOut)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("quorlanmon.INI").toStdString();
    {
        std::ofstream f(path);
        f << "[ComPort]\nPortNum=3\n\n[Windows]\n"
             "Form_Logging=300 900\nForm_Plots=-40 20\nForm_A=300,900\nForm_B=x y\nForm_C=1 2 3\n"
             "Form_D=99999999999 1\nForm_E=\nForm_F=12px 3\n";
    }
    const WindowPositions read = ReadWindowPositions(path);
    EXPECT_EQ(read, (WindowPositions{{"Form_Logging", {300, 900}}, {"Form_Plots", {-40, 20}}}));

    // Written: the new places and the old ones of other windows; the port's section stays.
    ASSERT_TRUE(WriteWindowPositions(path, {{"Form_Logging", {10, 20}}, {"Form_Events", {5, 6}}}));
    const WindowPositions again = ReadWindowPositions(path);
    EXPECT_EQ(again.at("Form_Logging"), std::make_pair(10, 20));
    EXPECT_EQ(again.at("Form_Events"), std::make_pair(5, 6));
    EXPECT_EQ(again.at("Form_Plots"), std::make_pair(-40, 20));
    EXPECT_EQ(ReadMainPortIni(path).portNum, 3);
    EXPECT_TRUE(ReadWindowPositions(dir.filePath("none.INI").toStdString()).empty());
}
