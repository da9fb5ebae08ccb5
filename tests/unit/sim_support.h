// Drives a SimReceiver by packets and simulated seconds and cuts its output
// back into packets with the program's own framer.
#pragma once
#include <memory>
#include <vector>

#include "sim/SimReceiver.h"
#include "support/FakeTransport.h"
#include "zelk/Codec.h"
#include "zelk/PortChannel.h"

struct SimPacket {
    int id = 0;
    std::vector<uint8_t> payload;   // sub-code included for 0x8F
    int sub() const { return payload.empty() ? -1 : payload[0]; }
};

inline std::vector<SimPacket> ParsePackets(const std::vector<uint8_t>& bytes)
{
    auto ch = std::make_unique<PortChannel>();
    ResetPortChannel(*ch, 0);
    std::vector<SimPacket> out;
    FeedBytes(*ch, bytes.data(), uint32_t(bytes.size()), [&](PortChannel& c) {
        out.push_back({c.packetId & 0xFF, std::vector<uint8_t>(c.packetBuffer, c.packetBuffer + c.packetLength)});
    });
    return out;
}

struct SimDriver {
    explicit SimDriver(const SimOptions& o = {}) : rx(std::make_unique<SimReceiver>(o)) {}

    std::vector<SimPacket> run(double seconds)
    {
        rx->advance(seconds);
        return ParsePackets(rx->takeOutput());
    }
    std::vector<SimPacket> ask(const std::vector<uint8_t>& packet)
    {
        const auto frame = Frame(packet);
        rx->receive(frame.data(), frame.size());
        return ParsePackets(rx->takeOutput());
    }
    // Runs until `done` holds or `limit` seconds passed; returns the seconds run.
    template <typename Pred>
    int runUntil(Pred done, int limit)
    {
        for (int i = 1; i <= limit; ++i) {
            rx->advance(1.0);
            rx->output().clear();
            if (done(rx->status()))
                return i;
        }
        return -1;
    }

    std::unique_ptr<SimReceiver> rx;
};

inline SimOptions Scenario(const char* name, uint32_t seed = 1)
{
    SimOptions o;
    o.scenario = name;
    o.seed = seed;
    return o;
}

inline const SimPacket* FindReport(const std::vector<SimPacket>& v, int id, int sub = -1)
{
    for (const auto& p : v)
        if (p.id == id && (sub < 0 || p.sub() == sub))
            return &p;
    return nullptr;
}

inline PayloadView View(const SimPacket& p) { return PayloadView{p.payload.data(), int(p.payload.size())}; }
