// The offline decoder's three outputs over arbitrary framed bytes: every
// JSON line one valid object, every CSV row the default header's cells, the
// summary adding up to the packets given. One writer of each, reset per input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "FuzzSupport.h"
#include "logging/DecodeOutput.h"
#include "zelk/PortChannel.h"

namespace {
uint64_t g_jsonLines = 0, g_csvLines = 0, g_summaryTotal = 0, g_summarySum = 0;

struct Writers {
    DecodeWriter json{DecodeFormat::Json, [](const char* t, size_t n) {
                          return ForEachLine(t, n, [](const char* b, const char* e) {
                              JsonLine j{b, e};
                              CHECK(j.object(0) && j.p == e);
                              ++g_jsonLines;
                          });
                      }};
    DecodeWriter csv{DecodeFormat::Csv, [](const char* t, size_t n) {
                         return ForEachLine(t, n, [](const char* b, const char* e) {
                             static const size_t kCommas = DataLogHeaderCells(DataLogColumns{}).size() - 1;
                             CHECK(CountCommas(b, e) == kCommas);
                             ++g_csvLines;
                         });
                     }};
    DecodeWriter summary{DecodeFormat::Summary, [](const char* t, size_t n) {
                             return ForEachLine(t, n, [](const char* b, const char* e) {
                                 SummaryLine(b, e, g_summaryTotal, g_summarySum);
                             });
                         }};
    std::unique_ptr<PortChannel> channel = std::make_unique<PortChannel>();
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Writers w;
    for (DecodeWriter* d : {&w.json, &w.csv, &w.summary})
        d->reset();
    g_jsonLines = g_csvLines = g_summaryTotal = g_summarySum = 0;
    ResetPortChannel(*w.channel, 0);
    uint64_t packets = 0;
    FeedBytes(*w.channel, data, uint32_t(size), [&](PortChannel& c) {
        ++packets;
        for (DecodeWriter* d : {&w.json, &w.csv, &w.summary})
            d->packet(c.packetId, c.packetBuffer, c.packetLength);
    });
    for (DecodeWriter* d : {&w.json, &w.csv, &w.summary}) {
        d->finish();
        CHECK(!d->failed());
    }
    CHECK(g_jsonLines == packets);
    CHECK(g_summaryTotal == packets && g_summarySum == packets);
    CHECK(g_csvLines >= 1);   // the header at least
    return 0;
}
