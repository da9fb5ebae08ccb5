// Checks ShortestText(float) against std::to_chars on every 32-bit pattern
// (all finite floats, both signs). A check run by hand, minutes long, not
// part of the test suite:
//   g++ -O2 -std=c++20 -pthread -Isrc tools/check_shortest_float.cpp \
//       src/logging/NumberText.cpp -o /tmp/check_shortest_float
//   /tmp/check_shortest_float [threads]
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "logging/NumberText.h"

int main(int argc, char** argv)
{
    const unsigned threads = argc > 1 ? unsigned(std::atoi(argv[1])) : std::max(1u, std::thread::hardware_concurrency());
    constexpr uint64_t kSlices = 4096;
    std::atomic<uint64_t> next{0}, mismatches{0}, checked{0};
    auto work = [&] {
        char ours[kShortestTextRoom + 16];
        char standard[64];
        for (uint64_t slice; (slice = next++) < kSlices;) {
            const uint64_t begin = slice << 20;
            uint64_t count = 0;
            for (uint64_t b = begin; b < begin + (uint64_t(1) << 20); ++b) {
                const float v = std::bit_cast<float>(uint32_t(b));
                if (!std::isfinite(v))
                    continue;
                const char* oe = ShortestText(ours, v);
                const char* se = std::to_chars(standard, standard + sizeof standard, v).ptr;
                ++count;
                if (oe - ours != se - standard || std::memcmp(ours, standard, size_t(se - standard)) != 0) {
                    if (mismatches++ < 20)
                        std::printf("bits %08x: ours %.*s, standard %.*s\n", unsigned(b), int(oe - ours), ours,
                                    int(se - standard), standard);
                }
            }
            checked += count;
        }
    };
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i)
        pool.emplace_back(work);
    for (auto& t : pool)
        t.join();
    std::printf("%llu finite floats checked, %llu differ\n", (unsigned long long)checked.load(),
                (unsigned long long)mismatches.load());
    return mismatches ? 1 : 0;
}
