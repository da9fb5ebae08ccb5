// The stability tool's inputs: any bytes as a packet log (fed in pieces of
// any size) and as a text column (read as one block, as the tool reads a
// file) give a series of the samples they hold. One packet-log series
// serves every input, reset in between.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "stability/StabilityInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Byte 0: quantity, piece size and the text column.
    const uint8_t o = data[0];
    const size_t piece = 1 + size_t(o >> 3) * 41;
    static PacketLogSeries log(LogQuantity::PpsOffset, 1000);
    log.reset((o & 1) ? LogQuantity::FrequencyOffset : LogQuantity::PpsOffset);
    for (size_t at = 1; at < size; at += piece)
        log.feed(data + at, std::min(piece, size - at));
    CHECK(log.reports >= 0 && log.segments >= 0);
    // Gaps are lengths: the samples held never pass the reports decoded.
    CHECK(log.values.size() <= size_t(log.reports));

    TextColumn column;
    column.column = 1 + ((o >> 1) & 3);
    TextSeriesReader text(column, 1.0);
    text.feed(reinterpret_cast<const char*>(data + 1), size - 1);
    const TextSeries series = text.finish();
    CHECK(series.rows >= 0 && series.values.size() <= size_t(series.rows));
    (void)LooksLikePacketLog(data + 1, size - 1);
    return 0;
}
