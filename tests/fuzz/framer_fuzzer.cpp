// The receive path alone, as fast as it goes: arbitrary bytes framed on one
// channel and dispatched to every route of the table (each record decoded
// and its fields read); the same bytes framed again keeping each packet's
// first byte alone must give the same packets' ids, lengths and first bytes.
// Everything is made once; an input allocates nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "CoreDecoders.h"
#include "FuzzSupport.h"
#include "zelk/ZelkLink.h"

namespace {
// What the whole framing delivered of each packet, for the first-byte pass.
struct Head {
    int id;
    int length;
    uint8_t first;
};

struct Rig {
    ZelkLink link;
    std::vector<Subscription> subs;
    std::vector<Head> heads;
    std::unique_ptr<PortChannel> counting = std::make_unique<PortChannel>();
    Rig()
    {
        RegisterCoreDecoders(link, subs);
        DispatchOptions o;
        o.autoPoll = false;
        link.setOptions(o);
        link.mainPort().open = true;   // no device: what the link sends goes nowhere
        heads.reserve(1 << 16);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Rig rig;
    PortChannel& ch = rig.link.mainPort();
    ResetPortChannel(ch, 0);
    ch.open = true;
    rig.heads.clear();
    FeedBytes(ch, data, uint32_t(size), [](PortChannel& c) {
        CHECK(c.packetLength >= 0 && c.packetLength <= kPacketBufferSize);
        rig.heads.push_back({c.packetId, c.packetLength, c.packetLength > 0 ? c.packetBuffer[0] : uint8_t(0)});
        rig.link.DispatchMainPacket(c);
    });
    ResetPortChannel(*rig.counting, 0);
    size_t at = 0;
    FeedBytes<FrameKeep::FirstByte>(*rig.counting, data, uint32_t(size), [&at](PortChannel& c) {
        CHECK(at < rig.heads.size());
        const Head& h = rig.heads[at++];
        CHECK(c.packetId == h.id && c.packetLength == h.length);
        CHECK(c.packetLength == 0 || c.packetBuffer[0] == h.first);
    });
    CHECK(at == rig.heads.size());
    return 0;
}
