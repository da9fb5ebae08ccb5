#include "CoreDecoders.h"

#include <cstdint>

namespace {
// Reads every payload byte through the view. A view whose length reaches
// beyond the packet buffer shows up under the address sanitizer here.
void ReadWholePayload(const ZelkPacket& p)
{
    volatile uint8_t sum = 0;
    for (int i = 0; i < p.payload.length; ++i)
        sum = sum + p.payload.u8(i);
    (void)sum;
}
} // namespace

void RegisterCoreDecoders(ZelkLink& link)
{
    // 8F-AB, 8F-AC, 0x47, 0x6D, 0x42 and 0x56 are decoded by the dispatcher
    // itself; their slots run after it. Routes without a decoder of the core
    // yet still get the whole payload read.
    for (int r = 0; r < int(Route::Count); ++r)
        link.SetRoute(Route(r), ReadWholePayload);

    // Decoders of the setup and diagnostics windows, one line each, e.g.:
    //   link.SetRoute(Route::DiscParams, [](const ZelkPacket& p) { DiscParams d; DecodeDiscParams(p.payload, d); });
}
