// Numbers typed into the boxes of the setup windows: the one reader that
// every box goes through, so a value the user did not type is never sent.
#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <string>
#include <vector>

#include "platform/Text.h"

namespace {
struct Case {
    const char* name;
    const char* text;
    NumberField field;
    bool ok;
    double value;          // when ok
    const char* refusal;   // when refused
};

// Runs each case with a value that starts at -7, which no case expects, so a refusal that wrote to
// it would show. The reason starts empty and has to stay empty when the number is accepted.
void Check(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double value = -7;
        std::string why;
        EXPECT_EQ(ReadNumber(c.text, c.field, value, why), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(why, "");
        } else {
            EXPECT_EQ(value, -7) << "a refused text leaves the value alone";
            EXPECT_EQ(why, c.refusal);
        }
    }
}
} // namespace

TEST(NumberInput, RealAndSingleFields)
{
    // The three fields differ in their limits. 1e39 is above the largest float, about 3.4e38, so
    // the single field refuses it and the double one takes it. 1e400 is too large even for a
    // double; the latitude field still answers with its range, the others with a general message.
    const NumberField mask = SingleField("DOP Mask");
    const NumberField lat = RealField("Latitude", -90, 90);
    const NumberField alt = DoubleField("Altitude");
    // The comparison is exact, so an accepted -3.4e38 must come back as that double and not
    // rounded to float. Text left over after a number refuses the whole entry: "1,5" must not be
    // taken as 1, nor "12abc" as 12.
    Check({
        {"plain", "12.5", mask, true, 12.5, nullptr},
        {"blanks around and a plus sign", "  +7\t", mask, true, 7, nullptr},
        {"exponent", "-1.5e-7", mask, true, -1.5e-7, nullptr},
        {"no leading digit", ".5", mask, true, 0.5, nullptr},
        {"empty", "", mask, false, 0, "DOP Mask is empty"},
        {"only blanks", "   ", mask, false, 0, "DOP Mask is empty"},
        {"letters", "abc", mask, false, 0, "DOP Mask is not a number"},
        {"a number with a tail is not that number", "12abc", mask, false, 0, "DOP Mask is not a number"},
        {"a decimal comma is not a decimal point", "1,5", mask, false, 0, "DOP Mask is not a number"},
        {"two signs", "+-5", mask, false, 0, "DOP Mask is not a number"},
        {"two numbers", "1 2", mask, false, 0, "DOP Mask is not a number"},
        {"infinity", "inf", mask, false, 0, "DOP Mask is not a finite number"},
        {"not a number", "-nan", mask, false, 0, "DOP Mask is not a finite number"},
        {"beyond single precision", "1e39", mask, false, 0, "DOP Mask is too large for single precision"},
        {"the largest single", "-3.4e38", mask, true, -3.4e38, nullptr},
        {"beyond double precision", "1e400", mask, false, 0, "DOP Mask is out of range"},
        {"latitude at the pole", "-90", lat, true, -90, nullptr},
        {"latitude beyond the pole", "90.5", lat, false, 0, "Latitude must be from -90 to 90"},
        {"latitude far beyond double", "1e400", lat, false, 0, "Latitude must be from -90 to 90"},
        {"double altitude beyond single", "1e39", alt, true, 1e39, nullptr},
        {"double altitude beyond double", "-1e400", alt, false, 0, "Altitude is out of range"},
    });
}

TEST(NumberInput, WholeFields)
{
    // The limits are passed as doubles, which hold whole numbers up to 2^53 exactly, so 4294967295
    // is not rounded.
    const NumberField survey = WholeField("Survey Length", 0, 4294967295.0);
    const NumberField datum = WholeField("Datum Index", -32768, 65535);
    const NumberField sv = WholeField("Single Sat SV", 0, 32);
    const NumberField hex = WholeField("DAC Value (Hex)", 0, 4294967295.0, 16);
    // The range must be checked before a value is narrowed: 4294967308 is 2^32 + 12 and would pass
    // as 12 if cut to 32 bits first. "1e3" is refused although its value is whole. For the field
    // of base 16 the refusal gives the limit as FFFFFFFF, in the notation the user types.
    Check({
        {"survey length", "3600", survey, true, 3600, nullptr},
        {"largest 32-bit length", "4294967295", survey, true, 4294967295.0, nullptr},
        {"2^32 would wrap to 0", "4294967296", survey, false, 0, "Survey Length must be from 0 to 4294967295"},
        {"-1 would wrap to 2^32-1", "-1", survey, false, 0, "Survey Length must be from 0 to 4294967295"},
        {"beyond 64 bits", "99999999999999999999999", survey, false, 0,
         "Survey Length must be from 0 to 4294967295"},
        {"fraction", "1.5", survey, false, 0, "Survey Length is not a whole number"},
        {"exponent", "1e3", survey, false, 0, "Survey Length is not a whole number"},
        {"words", "lots", survey, false, 0, "Survey Length is not a number"},
        {"empty", "", survey, false, 0, "Survey Length is empty"},
        {"negative datum", "-32768", datum, true, -32768, nullptr},
        {"datum beyond 16 bits", "65536", datum, false, 0, "Datum Index must be from -32768 to 65535"},
        {"12 once cut to 32 bits", "4294967308", datum, false, 0, "Datum Index must be from -32768 to 65535"},
        {"prn with blanks and sign", " +7 ", sv, true, 7, nullptr},
        {"prn 33", "33", sv, false, 0, "Single Sat SV must be from 0 to 32"},
        {"prn with a tail", "12abc", sv, false, 0, "Single Sat SV is not a number"},
        {"minus zero", "-0", sv, true, 0, nullptr},
        {"hex", "FFFFF", hex, true, 0xFFFFF, nullptr},
        {"hex with 0x", "0x80000", hex, true, 0x80000, nullptr},
        {"hex lower case", "ffffffff", hex, true, 4294967295.0, nullptr},
        {"hex beyond 32 bits", "100000000", hex, false, 0, "DAC Value (Hex) must be from 0 to FFFFFFFF (hexadecimal)"},
        {"not hex", "zz", hex, false, 0, "DAC Value (Hex) is not a hexadecimal number"},
        {"0x alone", "0x", hex, false, 0, "DAC Value (Hex) is not a hexadecimal number"},
    });
    // The integer overload gives the same answers as whole numbers.
    int64_t v = 0;
    std::string why;
    // The type of v selects the integer overload. After the second call is refused, v still has
    // the -32768 of the first, the same rule as for doubles.
    EXPECT_TRUE(ReadNumber("-32768", datum, v, why));
    EXPECT_EQ(v, -32768);
    EXPECT_FALSE(ReadNumber("65536", datum, v, why));
    EXPECT_EQ(v, -32768);
}

TEST(NumberInput, TheDesktopsDecimalCommaChangesNothing)
{
    // The reader takes '.' whatever LC_NUMERIC the desktop set.
    const char* const locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
    const char* chosen = nullptr;
    // For a name that is not installed setlocale returns null and changes nothing. The first one
    // that works stays in force for the checks below.
    for (const char* l : locales)
        if (std::setlocale(LC_NUMERIC, l)) {
            chosen = l;
            break;
        }
    if (!chosen)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    double v = 0;
    std::string why;
    // With a decimal comma in force, the C library's strtod stops at the point and would read
    // "1.5" as 1, and would take "1,5" whole. The reader has to give the opposite answers.
    EXPECT_TRUE(ReadNumber("1.5", SingleField("Voltage (Volts)"), v, why));
    EXPECT_EQ(v, 1.5);
    EXPECT_FALSE(ReadNumber("1,5", SingleField("Voltage (Volts)"), v, why));
    // LC_NUMERIC belongs to the whole process, so it goes back to "C", the setting a program
    // starts with. The checks above are EXPECT and not ASSERT, so a failed one still gets here.
    std::setlocale(LC_NUMERIC, "C");
}
