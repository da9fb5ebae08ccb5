// What the fuzz targets share: a failed check, a device that hands out its
// bytes in chunks, and a check of the offline decoder's text.
#pragma once
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/SerialTransport.h"

#define CHECK(cond)                                                                                                   \
    do {                                                                                                              \
        if (!(cond))                                                                                                  \
            __builtin_trap();                                                                                         \
    } while (0)

// The targets' own checks of the text they are given are not the code under
// test: they get no coverage instrumentation (whose comparison hooks were
// most of their time), only the sanitizers.
#define FUZZ_CHECKER __attribute__((no_sanitize("coverage")))
// The same for a check that reads only within a line that ForEachLine found
// (its memchr had the address sanitizer check every byte of it).
#define FUZZ_LINE_CHECKER __attribute__((no_sanitize("coverage", "address")))

// A device that returns at most `chunk` bytes per read.
class ChunkedDevice : public SerialTransport {
public:
    ChunkedDevice(const uint8_t* data, size_t size, size_t chunk) : m_data(data), m_left(size), m_chunk(chunk) {}
    bool open(const std::string&, const PortSettings&, std::string&) override { return m_open = true; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    int64_t bytesAvailable() override { return m_open ? int64_t(m_left < m_chunk ? m_left : m_chunk) : 0; }
    int64_t read(uint8_t* buffer, int64_t max) override
    {
        size_t n = size_t(bytesAvailable());
        if (n > size_t(max))
            n = size_t(max);
        std::memcpy(buffer, m_data, n);
        m_data += n;
        m_left -= n;
        return int64_t(n);
    }
    int64_t write(const uint8_t*, int64_t count) override { return m_open ? count : -1; }
    size_t left() const { return m_left; }
    // Hands out these bytes next (a device kept across inputs).
    void load(const uint8_t* data, size_t size)
    {
        m_data = data;
        m_left = size;
    }
    void load(const uint8_t* data, size_t size, size_t chunk)
    {
        load(data, size);
        m_chunk = chunk;
    }

private:
    const uint8_t* m_data;
    size_t m_left;
    size_t m_chunk;
    bool m_open = false;
};

// Minimal JSON grammar: objects, arrays, strings (escapes \" \\ \uXXXX), numbers, null.
struct JsonLine {
    const char* p;
    const char* end;
    FUZZ_LINE_CHECKER bool eat(char c)
    {
        if (p < end && *p == c) {
            ++p;
            return true;
        }
        return false;
    }
    FUZZ_LINE_CHECKER bool digits()
    {
        const char* s = p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        return p > s;
    }
    FUZZ_LINE_CHECKER bool number()
    {
        eat('-');
        if (eat('0')) {
        } else if (!digits()) {
            return false;
        }
        if (eat('.') && !digits())
            return false;
        if (eat('e') || eat('E')) {
            if (!eat('+'))
                eat('-');
            if (!digits())
                return false;
        }
        return true;
    }
    FUZZ_LINE_CHECKER bool string()
    {
        if (!eat('"'))
            return false;
        while (p < end && *p != '"') {
            if (uint8_t(*p) < 0x20)
                return false;
            if (*p == '\\') {
                // \" \\ or \u and four hex digits.
                ++p;
                if (p < end && (*p == '"' || *p == '\\')) {
                    ++p;
                    continue;
                }
                if (!eat('u') || end - p < 4)
                    return false;
                for (int i = 0; i < 4; ++i, ++p)
                    if (!std::isxdigit(static_cast<unsigned char>(*p)))
                        return false;
                continue;
            }
            ++p;
        }
        return eat('"');
    }
    FUZZ_LINE_CHECKER bool value(int depth)
    {
        if (depth > 8 || p >= end)
            return false;
        if (*p == '{')
            return object(depth);
        if (*p == '[') {
            ++p;
            if (eat(']'))
                return true;
            do {
                if (!value(depth + 1))
                    return false;
            } while (eat(','));
            return eat(']');
        }
        if (*p == '"')
            return string();
        if (end - p >= 4 && std::memcmp(p, "null", 4) == 0) {
            p += 4;
            return true;
        }
        return number();
    }
    FUZZ_LINE_CHECKER bool object(int depth)
    {
        if (!eat('{'))
            return false;
        if (eat('}'))
            return true;
        do {
            if (!string() || !eat(':') || !value(depth + 1))
                return false;
        } while (eat(','));
        return eat('}');
    }
};

// Each block the writer hands over ends at a line end.
template <typename Line>
FUZZ_CHECKER bool ForEachLine(const char* text, size_t n, Line&& line)
{
    CHECK(n > 0 && text[n - 1] == '\n');
    const char* end = text + n;
    while (text < end) {
        const char* eol = static_cast<const char*>(std::memchr(text, '\n', size_t(end - text)));
        line(text, eol);
        text = eol + 1;
    }
    return true;
}

// The commas of a line, the cells of a CSV row less one.
FUZZ_LINE_CHECKER inline size_t CountCommas(const char* b, const char* e)
{
    size_t commas = 0;
    for (const char* p = b; p < e; ++p)
        commas += *p == ',';
    return commas;
}

// One line of the summary, "8F-AB 107" or "total 1200": adds the count to
// `sum`, or sets `total` for the last line.
FUZZ_CHECKER inline void SummaryLine(const char* b, const char* e, uint64_t& total, uint64_t& sum)
{
    const char* space = static_cast<const char*>(std::memchr(b, ' ', size_t(e - b)));
    CHECK(space);
    const uint64_t count = std::strtoull(space + 1, nullptr, 10);
    if (space - b == 5 && std::memcmp(b, "total", 5) == 0)
        total = count;
    else
        sum += count;
}

// Reads every byte, so that bytes beyond a buffer show up under the address
// sanitizer here.
FUZZ_CHECKER inline void ReadBytes(const uint8_t* bytes, int n)
{
    volatile uint8_t sum = 0;
    for (int i = 0; i < n; ++i)
        sum = sum + bytes[i];
    (void)sum;
}
