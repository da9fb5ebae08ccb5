// A GPIB driver library of the tests' own: it exports the three status
// words and seven calls that the program's loader resolves, records every
// call with its bytes, and plays the instruments on the bus: a counter (at
// any address but 16 and 22) of either model, the voltmeter at 22 and the
// attenuator at 16. It is steered by the environment, read at each call:
//   FAKE_GPIB_LOG          file that every call is appended to, one line each
//   FAKE_GPIB_COUNTER      53132 (default) or 5334
//   FAKE_GPIB_READING      the counter's reading in seconds (default 1.25e-9)
//   FAKE_GPIB_REPLY        the counter's reply instead (no line end added)
//   FAKE_GPIB_VOLTS        the voltmeter's reading (default 2.5)
//   FAKE_GPIB_NOT_READY    serial polls that answer "not ready" before each
//                          reading (default 0; "never" for a silent device)
//   FAKE_GPIB_ABSENT       addresses, comma-separated, whose ibdev fails
//   FAKE_GPIB_DELAY_MS     time each call takes
// Built without ibcntl (FAKE_GPIB_WITHOUT_IBCNTL) it is a library that lacks
// a status word.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int ibsta = 0;
EXPORT int iberr = 0;
#if !defined(FAKE_GPIB_WITHOUT_IBCNTL)
EXPORT long ibcntl = 0;
#else
static long ibcntl = 0;
#endif

namespace {
constexpr int kErr = 0x8000;
constexpr int kEnd = 0x2000;
constexpr int kCmpl = 0x0100;
constexpr int kEdvr = 0;
constexpr int kEnol = 2;

enum class Kind { Counter, Voltmeter, Attenuator };

struct Device {
    int address = 0;
    Kind kind = Kind::Counter;
    bool online = true;
    bool armed = false;       // a reading is being taken
    int pollsLeft = 0;        // "not ready" answers before it is ready
    std::string reply;        // what the next read returns
};

std::mutex g_lock;
std::map<int, Device> g_devices;
int g_next = 1;

std::string Env(const char* name, const char* fallback = "")
{
    const char* v = std::getenv(name);
    return v ? v : fallback;
}

void Delay()
{
    const int ms = std::atoi(Env("FAKE_GPIB_DELAY_MS", "0").c_str());
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string Escaped(const char* bytes, long n)
{
    std::string s = "\"";
    for (long i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n')
            s += "\\n";
        else if (c == '\r')
            s += "\\r";
        else if (c == '"' || c == '\\')
            s += std::string("\\") + char(c);
        else if (c < 0x20 || c >= 0x7F) {
            char h[8];
            std::snprintf(h, sizeof h, "\\x%02X", c);
            s += h;
        } else
            s.push_back(char(c));
    }
    return s + "\"";
}

void Log(const std::string& line)
{
    const std::string path = Env("FAKE_GPIB_LOG");
    if (path.empty())
        return;
    if (std::FILE* f = std::fopen(path.c_str(), "a")) {
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
    }
}

int NotReadyPolls()
{
    const std::string v = Env("FAKE_GPIB_NOT_READY", "0");
    return v == "never" ? -1 : std::atoi(v.c_str());
}

void Arm(Device& d)
{
    d.armed = true;
    d.pollsLeft = NotReadyPolls();
    char text[64];
    if (d.kind == Kind::Voltmeter) {
        std::snprintf(text, sizeof text, "%+.8E\n", std::atof(Env("FAKE_GPIB_VOLTS", "2.5").c_str()));
        d.reply = text;
        return;
    }
    const std::string reply = Env("FAKE_GPIB_REPLY");
    if (!reply.empty()) {
        d.reply = reply;
        return;
    }
    const double s = std::atof(Env("FAKE_GPIB_READING", "1.25e-9").c_str());
    if (Env("FAKE_GPIB_COUNTER", "53132") == "5334")
        std::snprintf(text, sizeof text, "S %+.10E\r\n", s);
    else
        std::snprintf(text, sizeof text, "%+.10E\n", s);
    d.reply = text;
}

bool Ready(Device& d)
{
    if (!d.armed)
        return false;
    if (d.pollsLeft < 0)
        return false;
    if (d.pollsLeft > 0) {
        --d.pollsLeft;
        return false;
    }
    return true;
}

// The device of a descriptor, or null with the status of a bad one.
Device* Find(int ud)
{
    auto it = g_devices.find(ud);
    if (it == g_devices.end() || !it->second.online) {
        ibsta = kErr;
        iberr = kEnol;
        ibcntl = 0;
        return nullptr;
    }
    ibsta = kCmpl;
    iberr = 0;
    ibcntl = 0;
    return &it->second;
}

bool Absent(int address)
{
    const std::string list = "," + Env("FAKE_GPIB_ABSENT") + ",";
    return list.find("," + std::to_string(address) + ",") != std::string::npos;
}
} // namespace

EXPORT int ibdev(int board, int pad, int sad, int tmo, int eot, int eos)
{
    std::lock_guard<std::mutex> lock(g_lock);
    Delay();
    char line[96];
    int ud = -1;
    if (Absent(pad)) {
        ibsta = kErr;
        iberr = kEdvr;
    } else {
        ud = g_next++;
        Device d;
        d.address = pad;
        d.kind = pad == 22 ? Kind::Voltmeter : pad == 16 ? Kind::Attenuator : Kind::Counter;
        g_devices[ud] = d;
        ibsta = kCmpl;
        iberr = 0;
    }
    ibcntl = 0;
    std::snprintf(line, sizeof line, "ibdev %d %d %d %d %d 0x%04X -> %d", board, pad, sad, tmo, eot, eos, ud);
    Log(line);
    return ud;
}

EXPORT int ibclr(int ud)
{
    std::lock_guard<std::mutex> lock(g_lock);
    Delay();
    if (Device* d = Find(ud))
        d->armed = false;
    Log("ibclr " + std::to_string(ud));
    return ibsta;
}

EXPORT int ibwrt(int ud, const void* buffer, long count)
{
    std::lock_guard<std::mutex> lock(g_lock);
    Delay();
    const char* bytes = static_cast<const char*>(buffer);
    Log("ibwrt " + std::to_string(ud) + " " + Escaped(bytes, count));
    Device* d = Find(ud);
    if (!d)
        return ibsta;
    ibcntl = count;
    const std::string cmd(bytes, size_t(count));
    if (d->kind == Kind::Counter) {
        // HP53132: FETCH? takes the next reading. HP5334: AU0/WA1 arm it.
        if (cmd == "FETCH?\n" || cmd == "WA1")
            Arm(*d);
    } else if (d->kind == Kind::Voltmeter) {
        if (cmd == "READ?;*OPC\n")
            Arm(*d);
    }
    return ibsta;
}

EXPORT int ibrsp(int ud, char* spr)
{
    std::lock_guard<std::mutex> lock(g_lock);
    Delay();
    unsigned char status = 0;
    if (Device* d = Find(ud)) {
        if (Ready(*d)) {
            if (d->kind == Kind::Voltmeter)
                status = 0x20;
            else
                status = Env("FAKE_GPIB_COUNTER", "53132") == "5334" ? 0x01 : 0x10;
        }
    }
    *spr = char(status);
    char line[64];
    std::snprintf(line, sizeof line, "ibrsp %d -> 0x%02X", ud, status);
    Log(line);
    return ibsta;
}

EXPORT int ibrd(int ud, void* buffer, long count)
{
    std::lock_guard<std::mutex> lock(g_lock);
    Delay();
    char* out = static_cast<char*>(buffer);
    // Beyond the bytes it reports the buffer holds digits, so a reader
    // that looks past the count parses a different number.
    std::memset(out, '9', size_t(count));
    Device* d = Find(ud);
    long n = 0;
    if (d && d->armed) {
        n = long(d->reply.size()) < count ? long(d->reply.size()) : count;
        std::memcpy(out, d->reply.data(), size_t(n));
        d->armed = false;
        // The HP5334 reads continuously once armed.
        if (d->kind == Kind::Counter && Env("FAKE_GPIB_COUNTER", "53132") == "5334")
            Arm(*d);
        ibsta |= kEnd;
    }
    ibcntl = n;
    Log("ibrd " + std::to_string(ud) + " " + std::to_string(count) + " -> " + std::to_string(n) + " " +
        Escaped(out, n));
    return ibsta;
}

EXPORT int ibloc(int ud)
{
    std::lock_guard<std::mutex> lock(g_lock);
    Delay();
    Find(ud);
    Log("ibloc " + std::to_string(ud));
    return ibsta;
}

EXPORT int ibonl(int ud, int v)
{
    std::lock_guard<std::mutex> lock(g_lock);
    Delay();
    if (Device* d = Find(ud)) {
        if (v == 0)
            d->online = false;
        else
            d->armed = false;
    }
    Log("ibonl " + std::to_string(ud) + " " + std::to_string(v));
    return ibsta;
}
