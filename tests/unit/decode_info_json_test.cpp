// zelk-decode's JSON of the information reports and its week-rollover option.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/SentPackets.h"
#include "logging/DecodeOutput.h"

namespace {
std::string Json(int id, const Bytes& payload, uint32_t rolloverBuildWeek = 0)
{
    std::string out;
    auto w = std::make_unique<DecodeWriter>(DecodeFormat::Json, [&](const char* t, size_t n) {
        out.append(t, n);
        return true;
    });
    w->setWeekRollover(rolloverBuildWeek);
    w->packet(id, payload.data(), int(payload.size()));
    w->finish();
    return out;
}
} // namespace

TEST(DecodeInfoJson, InformationReports)
{
    struct Case {
        const char* name;
        int id;
        Bytes payload;
        const char* expected;
    } cases[] = {
        {"0x45 of the real receiver", 0x45, {0x01, 0x05, 0x04, 0x03, 0x12, 0x03, 0x56, 0x02, 0x06, 0x12},
         R"({"id":"45","sub":null,"len":10,"app_major":1,"app_minor":5,"app_day":3,"app_month":4,"app_year":2018,)"
         R"("core_major":3,"core_minor":86,"core_day":6,"core_month":2,"core_year":2018})"},
        {"0x45 too short", 0x45, {1, 2, 3}, R"({"id":"45","sub":null,"len":3,"error":"length"})"},
        {"0x5C in degrees", 0x5C,
         Cat({{6, 8, 2, 0}, Single(21.5f), Single(80587.0f), Single(0.5f), Single(-0.5f), {1, 0, 1, 0}}),
         R"({"id":"5C","sub":null,"len":24,"prn":6,"channel":8,"acquisition":2,"ephemeris":0,"level":21.5,)"
         R"("last_meas_s":80587,"elevation_deg":28.64789,"azimuth_deg":331.3521,"old_meas":1,"integer_ms":0,)"
         R"("bad_data":1,"collecting":0})"},
        {"0x5A", 0x5A, Cat({{7}, Single(1000.0f), Single(41.5f), Single(8.0f), Single(-2.5f), Double(12.25)}),
         R"({"id":"5A","sub":null,"len":25,"prn":7,"sample_ms":1000,"level":41.5,"code_phase":8,"doppler_hz":-2.5,)"
         R"("meas_time_s":12.25})"},
        {"0x5A of 26 bytes", 0x5A, Bytes(26, 0), R"({"id":"5A","sub":null,"len":26,"error":"length"})"},
        {"0x58 UTC record", 0x58,
         Cat({{2, 5, 0, 39}, Bytes(13, 0), Double(0.5), Single(0.25f), {0, 18}, Single(4096.0f), {0, 137}, {0, 137},
              {0, 7}, {0, 19}}),
         R"({"id":"58","sub":null,"len":43,"operation":2,"type":5,"prn":0,"n":39,"a0":0.5,"a1":0.25,)"
         R"("delta_t_ls":18,"t_ot":4096,"wn_t":137,"wn_lsf":137,"dn":7,"delta_t_lsf":19})"},
        {"0x58 UTC record cut short", 0x58, Cat({{2, 5, 0, 39}, Bytes(20, 0)}),
         R"({"id":"58","sub":null,"len":24,"operation":2,"type":5,"prn":0,"n":39,"error":"short"})"},
        {"0x58 almanac: the header only", 0x58, Cat({{2, 2, 7, 66}, Bytes(66, 0)}),
         R"({"id":"58","sub":null,"len":70,"operation":2,"type":2,"prn":7,"n":66})"},
        {"0x58 health record", 0x58,
         Cat({{2, 3, 0, 37, 0x89}, Bytes(4, 0), {0x3F}, Bytes(26, 0), {0x01, 0x93, 0x92, 0x08, 0x89}}),
         R"({"id":"58","sub":null,"len":41,"operation":2,"type":3,"prn":0,"n":37,"week_of_health":137,)"
         R"("sv_health":[0,0,0,0,63,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1],"t_oa_health":147,)"
         R"("current_t_oa":146,"current_week":2185})"},
        {"0x58 health record cut short", 0x58, Cat({{2, 3, 0, 37}, Bytes(36, 0)}),
         R"({"id":"58","sub":null,"len":40,"operation":2,"type":3,"prn":0,"n":37,"error":"short"})"},
        {"0x58 of 3 bytes", 0x58, {2, 5, 0}, R"({"id":"58","sub":null,"len":3,"error":"short"})"},
        {"0x59", 0x59, Cat({{3, 1}, Bytes(30, 0), {1}}),
         R"({"id":"59","sub":null,"len":33,"operation":3,"flags":[1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,)"
         R"(0,0,0,0,0,0,0,1]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Json(c.id, c.payload), std::string(c.expected) + "\n");
    }
}

// Week 1053 of 2019 is corrected only when asked; the week and date printed
// are then the corrected ones.
TEST(DecodeInfoJson, WeekRolloverOnlyWhenAsked)
{
    // Week 1053, Monday 01:00:18 GPS = 01:00:00 UTC, UTC flag set, dated 1999 as the receiver thinks.
    const Bytes ab = {0xAB, 0x00, 0x01, 0x5F, 0xA2, 0x04, 0x1D, 0x00, 0x12, 0x01, 0, 0, 1, 14, 3, 0x07, 0xCF};
    const std::string plain = Json(0x8F, ab);
    EXPECT_NE(plain.find(R"("week":1053,)"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("week_correction"), std::string::npos);
    const std::string corrected = Json(0x8F, ab, 2451);
    EXPECT_NE(corrected.find(R"("week":2077,)"), std::string::npos) << corrected;
    EXPECT_NE(corrected.find(R"("second":0,"minute":0,"hour":1,"day":28,"month":10,"year":2019,"week_correction":1024})"), std::string::npos)
        << corrected;
}
