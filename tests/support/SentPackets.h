// Packet bytes for builder and window tests: fields as the wire carries them,
// and a link on a fake port that keeps every packet it sends.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "support/FakeTransport.h"
#include "zelk/Codec.h"
#include "zelk/PortChannel.h"
#include "zelk/ZelkLink.h"
#include "support/Hold.h"

using Bytes = std::vector<uint8_t>;

inline Bytes Single(float f)
{
    Bytes b(4);
    PutSingle(f, b.data());
    return b;
}

inline Bytes Double(double d)
{
    Bytes b(8);
    PutDouble(d, b.data());
    return b;
}

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A link on a fake port: `packets` holds what was sent (id first, unframed),
// sent() hands it back and empties it, receive() runs a packet through the
// dispatcher as if the receiver had sent it.
struct SentPackets {
    FakeTransport port;
    std::unique_ptr<ZelkLink> link = std::make_unique<ZelkLink>(&port);
    std::vector<Bytes> packets;

    SentPackets()
    {
        Hold(link->events.rawPacket.connect([this](PortChannel&, int id, int len, const uint8_t* p, int dir) {
            if (dir != 0)
                return;
            Bytes b{uint8_t(id)};
            b.insert(b.end(), p, p + len);
            packets.push_back(b);
        }));
        link->OpenMain(1, "COM1", PortSettings{});
    }
    void receive(const Bytes& packet)
    {
        const Bytes wire = Frame(packet);
        FeedBytes(link->mainPort(), wire.data(), uint32_t(wire.size()),
                  [this](PortChannel& ch) { link->DispatchMainPacket(ch); });
    }
    std::vector<Bytes> sent()
    {
        std::vector<Bytes> out;
        out.swap(packets);
        return out;
    }
};
