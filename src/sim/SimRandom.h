// Deterministic random numbers for the simulated receiver: the same seed
// gives the same run on every platform and standard library (the standard
// distributions are not specified bit for bit, so they are not used).
#pragma once
#include <cmath>
#include <cstdint>

class SimRandom {
public:
    explicit SimRandom(uint64_t seed = 1) { reseed(seed); }

    void reseed(uint64_t seed)
    {
        m_state = seed ^ 0x9E3779B97F4A7C15ull;
        m_hasSpare = false;
        next();
    }

    // splitmix64
    uint64_t next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Integer in [lo, hi].
    int range(int lo, int hi) { return lo + int(next() % uint64_t(hi - lo + 1)); }

    // Standard normal (Box-Muller, both values used).
    double gauss()
    {
        if (m_hasSpare) {
            m_hasSpare = false;
            return m_spare;
        }
        double u1 = uniform();
        if (u1 < 1e-300)
            u1 = 1e-300;
        const double u2 = uniform();
        const double r = std::sqrt(-2.0 * std::log(u1));
        m_spare = r * std::sin(6.283185307179586 * u2);
        m_hasSpare = true;
        return r * std::cos(6.283185307179586 * u2);
    }

private:
    uint64_t m_state = 0;
    double m_spare = 0;
    bool m_hasSpare = false;
};
