// The receive path alone, as fast as it goes: arbitrary bytes framed on one
// channel and dispatched to every route of the table (each record decoded
// and its fields read). Everything is made once; an input allocates nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CoreDecoders.h"
#include "FuzzSupport.h"
#include "zelk/ZelkLink.h"

namespace {
struct Rig {
    ZelkLink link;
    std::vector<Subscription> subs;
    Rig()
    {
        RegisterCoreDecoders(link, subs);
        DispatchOptions o;
        o.autoPoll = false;
        link.setOptions(o);
        link.mainPort().open = true;   // no device: what the link sends goes nowhere
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Rig rig;
    PortChannel& ch = rig.link.mainPort();
    ResetPortChannel(ch, 0);
    ch.open = true;
    FeedBytes(ch, data, uint32_t(size), [](PortChannel& c) {
        CHECK(c.packetLength >= 0 && c.packetLength <= kPacketBufferSize);
        rig.link.DispatchMainPacket(c);
    });
    return 0;
}
