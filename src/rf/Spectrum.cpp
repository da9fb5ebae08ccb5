#include "rf/Spectrum.h"

#include <cmath>
#include <cstring>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kLog2Points = 11;
constexpr int kTwiddleScale = 2048;
constexpr int kDivisions = 6;           // horizontal grid: H / 6 pixels per division

// Index i with its 11 bits in reverse order.
constexpr std::array<uint16_t, kSpectrumPoints> MakeBitReversal()
{
    std::array<uint16_t, kSpectrumPoints> r{};
    for (int i = 0; i < kSpectrumPoints; ++i) {
        int v = 0;
        for (int b = 0; b < kLog2Points; ++b)
            v |= ((i >> b) & 1) << (kLog2Points - 1 - b);
        r[size_t(i)] = uint16_t(v);
    }
    return r;
}
constexpr std::array<uint16_t, kSpectrumPoints> kBitReversed = MakeBitReversal();
} // namespace

void BuildSpectrumTwiddles(SpectrumTwiddles& w)
{
    for (int i = 0; i < kSpectrumPoints; ++i) {
        const double a = -kPi * i / kSpectrumPoints;
        // The conversion to an integer truncates toward zero.
        w[size_t(i)].re = int16_t(std::cos(a) * kTwiddleScale);
        w[size_t(i)].im = int16_t(std::sin(a) * kTwiddleScale);
    }
}

void UnpackOneBitSamples(const uint8_t* bytes, SpectrumWork& x)
{
    for (int i = 0; i < kSpectrumBufferBytes; ++i) {
        const unsigned b = bytes[i];
        Cplx16* out = &x[size_t(i) * 8];
        for (int bit = 0; bit < 8; ++bit) {
            out[bit].re = int16_t((b & (0x80u >> bit)) ? kSpectrumOneBit : -kSpectrumOneBit);
            out[bit].im = 0;
        }
    }
}

void FixedPointFft(SpectrumWork& x, const SpectrumTwiddles& w)
{
    for (int i = 0; i < kSpectrumPoints; ++i) {
        const int r = kBitReversed[size_t(i)];
        if (r > i) {
            const Cplx16 t = x[size_t(i)];
            x[size_t(i)] = x[size_t(r)];
            x[size_t(r)] = t;
        }
    }
    // Every quotient below is a C++ integer division, which truncates toward
    // zero as the receiver's arithmetic does (a shift would round negative
    // values down instead).
    for (int n = 1; n < kSpectrumPoints; n *= 2) {
        const int step = kSpectrumPoints / n;
        for (int group = 0; group < kSpectrumPoints; group += 2 * n) {
            for (int j = 0; j < n; ++j) {
                const Cplx16 tw = w[size_t(j * step)];
                Cplx16& a = x[size_t(group + j)];
                Cplx16& b = x[size_t(group + j + n)];
                const int32_t tRe = (int32_t(tw.re) * b.re - int32_t(tw.im) * b.im) / kTwiddleScale;
                const int32_t tIm = (int32_t(tw.im) * b.re + int32_t(tw.re) * b.im) / kTwiddleScale;
                const int32_t aRe = a.re, aIm = a.im;
                b.re = int16_t((aRe - tRe) / 2);
                b.im = int16_t((aIm - tIm) / 2);
                a.re = int16_t((aRe + tRe) / 2);
                a.im = int16_t((aIm + tIm) / 2);
            }
        }
    }
}

SpectrumStats ComputeSpectrumLevels(const SpectrumWork& x, SpectrumLevels& levels)
{
    SpectrumStats s;
    s.peak = -1000.0f;
    s.minimum = 1000.0f;
    double sum = 0;
    for (int i = 0; i < kSpectrumPoints; ++i) {
        const int32_t re = x[size_t(i)].re, im = x[size_t(i)].im;
        float p = float(re * re + im * im);
        if (p == 0.0f)
            p = kSpectrumZeroPower;
        const float level = 10.0f * std::log10(p);
        levels[size_t(i)] = level;
        sum += level;
        if (level > s.peak) {
            s.peak = level;
            s.peakBin = i;
        }
        if (level < s.minimum)
            s.minimum = level;
    }
    s.mean = float(sum / kSpectrumPoints);
    return s;
}

DecodeStatus DecodeSpectrumBlock(const PayloadView& p, SpectrumBlock& out)
{
    if (!p.has(0, kSpectrumReportLength))
        return DecodeStatus::Short;
    out.block = p.u8(2);
    std::memcpy(out.samples.data(), p.data + 3, kSpectrumBlockBytes);
    return DecodeStatus::Ok;
}

SpectrumSnapshot::SpectrumSnapshot() { BuildSpectrumTwiddles(m_twiddles); }

bool SpectrumSnapshot::addBlock(const SpectrumBlock& b)
{
    if (b.block == 1) {
        std::memcpy(m_buffer.data(), b.samples.data(), kSpectrumBlockBytes);
        return false;
    }
    if (b.block == 0)
        std::memcpy(m_buffer.data() + kSpectrumBlockBytes, b.samples.data(), kSpectrumBlockBytes);
    compute();
    return true;
}

void SpectrumSnapshot::compute()
{
    UnpackOneBitSamples(m_buffer.data(), m_work);
    FixedPointFft(m_work, m_twiddles);
    m_stats = ComputeSpectrumLevels(m_work, m_levels);
    ++m_count;
}

SpectrumScale MakeSpectrumScale(int height, int dbPerDivision, float mean)
{
    SpectrumScale s;
    const double division = double(height) / kDivisions;
    s.height = height;
    s.pixelsPerDb = division / (dbPerDivision > 0 ? dbPerDivision : 1);
    s.offset = mean * s.pixelsPerDb - division;
    return s;
}

void BuildSpectrumTrace(const SpectrumLevels& levels, const SpectrumScale& scale, int width, SpectrumTrace& out)
{
    float x0 = 0, y0 = float(scale.height - scale.height / kDivisions);
    for (int bin = 0; bin < kSpectrumShownBins; ++bin) {
        const float x1 = float(double(width) * bin / kSpectrumShownBins);
        const float y1 = float(scale.y(levels[size_t(bin)]));
        out[size_t(bin)] = {x0, y0, x1, y1, y1 < 0 || y0 < 0};
        x0 = x1;
        y0 = y1;
    }
}

TracePoint SpectrumPeakPoint(const SpectrumStats& stats, const SpectrumScale& scale, int width)
{
    return {double(width) * stats.peakBin / kSpectrumShownBins, scale.y(stats.peak)};
}
