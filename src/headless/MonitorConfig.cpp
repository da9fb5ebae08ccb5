/*
 * Turns configuration text into a MonitorConfig, or into one message that names the place of the
 * first fault. ParseMonitorConfig() walks the text line by line, remembers the current section and
 * hands each key to MonitorKey() or UnitKey(), which return an empty string on success and the
 * fault otherwise. Checks that need a whole unit section wait until that section closes. The
 * result is built in a local object and moved to the caller at the end, so a refused text leaves
 * the caller's configuration as it was. ParseUnitArgument() applies the same name and device
 * checks to a command-line unit.
 */
#include "headless/MonitorConfig.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/Text.h"
#include "share/ListenAddress.h"

namespace {
// A '\r' is dropped at the end only, which takes care of files with CRLF line ends. Text of
// nothing but blanks gives an empty string, since the second loop stops at `a`.
std::string Trim(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r'))
        --b;
    return s.substr(a, b - a);
}

// from_chars accepts neither leading blanks nor a plus sign, and the pointer test demands that the
// whole text is used: "9600" passes, while "9600x", "+9600" and "" are refused. `out` may hold a
// number even when the result is false, so callers must look at the result first.
bool Integer(const std::string& v, long long lo, long long hi, long long& out)
{
    const auto r = std::from_chars(v.data(), v.data() + v.size(), out);
    return r.ec == std::errc() && r.ptr == v.data() + v.size() && out >= lo && out <= hi;
}

// The result is the reverse of the parser's: true means the address is faulty and `why` says how.
// The parsed address is dropped, because the configuration keeps the text and it is parsed again
// when the server starts.
bool ListenProblem(const std::string& v, std::string& why)
{
    ListenAddress a;
    return !ParseListenAddress(v, a, why);
}

// One key of a unit section; empty when taken, else the fault.
std::string UnitKey(UnitConfig& u, const std::string& key, const std::string& v)
{
    long long n = 0;
    if (key == "device") {
        if (v.empty())
            return "device is empty";
        u.device = v;
    } else if (key == "baud") {
        if (!Integer(v, 300, 4000000, n))
            return "baud \"" + v + "\" is not a rate from 300 to 4000000";
        u.line.baudRate = uint32_t(n);
    } else if (key == "data_bits") {
        if (!Integer(v, 5, 8, n))
            return "data_bits \"" + v + "\" is not 5 to 8";
        u.line.dataBits = uint8_t(n);
    } else if (key == "parity") {
        if (v == "none")
            u.line.parity = 0;
        else if (v == "odd")
            u.line.parity = 1;
        else if (v == "even")
            u.line.parity = 2;
        else
            return "parity \"" + v + "\" is not none, odd or even";
    } else if (key == "stop_bits") {
        if (v != "1" && v != "2")
            return "stop_bits \"" + v + "\" is not 1 or 2";
        // The line settings hold a code here, not the count: "1" becomes 0 and "2" becomes 1.
        u.line.stopBits = v == "2" ? 1 : 0;
    } else if (key == "logs") {
        // Starts with all logs off, so the list replaces the defaults instead of adding to them:
        // "packets, events" turns the data log off. An empty value or "none" leaves all three off.
        UnitLogs l{false, false, false};
        std::stringstream ss(v);
        std::string item;
        while (std::getline(ss, item, ',')) {
            item = Trim(item);
            if (item == "packets")
                l.packets = true;
            else if (item == "data")
                l.data = true;
            else if (item == "events")
                l.events = true;
            else if (item != "none" && !item.empty())
                return "logs: \"" + item + "\" is not packets, data, events or none";
        }
        u.logs = l;
    } else if (key == "share") {
        std::string why;
        if (ListenProblem(v, why))
            return "share: " + why;
        u.share = v;
    } else if (key == "time_service") {
        u.timeService = v;
    } else if (key == "title") {
        if (const std::string why = UnitTitleProblem(v); !why.empty())
            return "title: " + why;
        u.title = v;
    } else {
        return "unknown key \"" + key + "\"";
    }
    return {};
}

std::string MonitorKey(MonitorConfig& c, const std::string& key, const std::string& v)
{
    long long n = 0;
    if (key == "metrics") {
        std::string why;
        if (ListenProblem(v, why))
            return "metrics: " + why;
        c.metrics = v;
    } else if (key == "log_dir") {
        c.logDir = v;
    } else if (key == "retention_days") {
        if (!Integer(v, 1, 36500, n))
            return "retention_days \"" + v + "\" is not 1 to 36500";
        c.retentionDays = int(n);
    } else if (key == "alerts") {
        // Opened only to find out now whether the file can be read. Its path is what is kept; the
        // thresholds are read from it when the configuration is put to use.
        std::ifstream f(v);
        if (v.empty() || !f)
            return "alerts \"" + v + "\" cannot be read";
        c.alerts = v;
    } else {
        return "unknown key \"" + key + "\"";
    }
    return {};
}

// A tcp:// device needs a host and a port from 1 to 65535.
std::string NetworkDeviceProblem(const std::string& device)
{
    const std::string scheme = "tcp://";
    if (device.rfind(scheme, 0) != 0)
        return {};
    const size_t colon = device.rfind(':');
    long long port = 0;
    if (colon < scheme.size() || colon == scheme.size() ||
        !Integer(device.substr(colon + 1), 1, 65535, port))
        return device + ": the port is not 1 to 65535";
    return {};
}

std::string ControlProblem(const std::string& line)
{
    // Tab and carriage return pass because Trim() deals with them. The cast keeps bytes from 0x80
    // up, such as those of UTF-8 titles, from counting as negative and so as control characters.
    // An escape byte is reported as \x1b.
    for (const char c : line)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r') || c == 0x7F)
            return "a control character (\\x" + std::string(1, "0123456789abcdef"[(c >> 4) & 15]) +
                   std::string(1, "0123456789abcdef"[c & 15]) + ")";
    return {};
}
} // namespace

// Decides whether a running unit can be kept when the configuration changes. A new field that
// takes effect only when a unit is made or started must be compared here, or a change to it would
// be ignored. line_ is left out, so moving a section within the file restarts nothing.
bool UnitConfig::sameAs(const UnitConfig& o) const
{
    const PortSettings& a = line;
    const PortSettings& b = o.line;
    return name == o.name && device == o.device && a.baudRate == b.baudRate && a.dataBits == b.dataBits &&
           a.parity == b.parity && a.stopBits == b.stopBits && logs == o.logs && share == o.share &&
           timeService == o.timeService;
}

std::string UnitTitleProblem(const std::string& title)
{
    // Decoded as UTF-8 to count characters and to find the control ones
    // (C0, DEL and C1), which a heading has no use for.
    size_t chars = 0;
    for (size_t i = 0; i < title.size(); ++chars) {
        const auto b = static_cast<unsigned char>(title[i]);
        // The lead byte gives the length of the sequence; 0 marks a byte that cannot start one.
        // The size test then keeps the loop below from reading past the end of a cut-off sequence.
        const size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (len == 0 || i + len > title.size())
            return "the title is not UTF-8 text";
        // The mask keeps the payload bits of the lead byte. For "é", bytes C3 A9, the length is 2
        // and the mask 0x1F: C3 gives 3, and 3 << 6 | 0x29 is U+00E9.
        uint32_t cp = len == 1 ? b : b & (0x7F >> len);
        for (size_t k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(title[i + k]);
            if ((c & 0xC0) != 0x80)
                return "the title is not UTF-8 text";
            cp = cp << 6 | (c & 0x3F);
        }
        // The smallest code point each length may carry, indexed by length. It refuses overlong
        // forms: C0 AF decodes to 0x2F, which is below 0x80 and belongs in one byte.
        static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return "the title is not UTF-8 text";
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))
            return Fmt("the title has a control character (U+%04X)", unsigned(cp));
        i += len;
    }
    if (chars > kMaxUnitTitle)
        return "the title is longer than " + std::to_string(kMaxUnitTitle) + " characters";
    return {};
}

std::string UnitNameProblem(const std::string& name)
{
    if (name.empty())
        return "the unit has no name";
    if (name.size() > 64)
        return "the unit name is longer than 64 characters";
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            return "the unit name \"" + name + "\" has a character other than letters, digits, '.', '_' and '-'";
    // Both pass the character test above, but the name becomes a directory under the log
    // directory, where "." would mean that directory itself and ".." its parent.
    if (name == "." || name == "..")
        return "the unit name \"" + name + "\" is not a file name";
    return {};
}

bool AddUnit(MonitorConfig& config, const UnitConfig& unit, std::string& error)
{
    for (const UnitConfig& u : config.units)
        if (u.name == unit.name) {
            // The line of the first section is given only when there is one; a unit from the
            // command line has line_ 0.
            error = "unit \"" + unit.name + "\" is named twice" +
                    (u.line_ > 0 ? " (first at line " + std::to_string(u.line_) + ")" : std::string());
            return false;
        }
    config.units.push_back(unit);
    return true;
}

bool ParseMonitorConfig(const std::string& text, const std::string& name, MonitorConfig& out, std::string& error)
{
    MonitorConfig c;
    enum class Section { None, Monitor, Unit } section = Section::None;
    int number = 0;
    auto fail = [&](int at, const std::string& what) {
        error = name + ":" + std::to_string(at) + ": " + what;
        return false;
    };
    // A unit section is complete when the next section starts or the file ends.
    auto close = [&]() -> bool {
        if (section != Section::Unit)
            return true;
        // AddUnit() appends, so the section being read is the last unit. Faults found here are
        // reported at the section's header line, not at the line where reading has arrived.
        const UnitConfig& u = c.units.back();
        if (u.device.empty())
            return fail(u.line_, "unit \"" + u.name + "\" has no device");
        std::string why = DeviceNameProblem(u.device);
        if (why.empty())
            why = NetworkDeviceProblem(u.device);
        if (!why.empty())
            return fail(u.line_, "unit \"" + u.name + "\": " + why);
        return true;
    };
    size_t at = 0;
    // The `<=` gives a last line without a newline its turn; `at` then becomes size + 1 and the
    // loop ends. Empty text counts as one empty line and yields the default configuration without
    // units.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string raw = text.substr(at, end - at);
        at = end + 1;
        ++number;
        if (const std::string why = ControlProblem(raw); !why.empty())
            return fail(number, "the line has " + why);
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line.front() == '[') {
            // A lone "[" fails here, since its last character is not "]". The header therefore has
            // at least two characters below, and size() - 2 cannot wrap around.
            if (line.back() != ']')
                return fail(number, "a section header without ']'");
            if (!close())
                return false;
            const std::string head = Trim(line.substr(1, line.size() - 2));
            if (head == "monitor") {
                section = Section::Monitor;
                continue;
            }
            // The size test comes before head[4] is read. The blank demanded there refuses "units"
            // and "unit1", while "unit gps1" gives the name "gps1".
            if (head.rfind("unit", 0) != 0 || head.size() < 5 || (head[4] != ' ' && head[4] != '\t'))
                return fail(number, "unknown section [" + head + "]: [monitor] or [unit NAME]");
            UnitConfig u;
            u.name = Trim(head.substr(4));
            u.line_ = number;
            if (const std::string why = UnitNameProblem(u.name); !why.empty())
                return fail(number, why);
            std::string why;
            if (!AddUnit(c, u, why))
                return fail(number, why);
            section = Section::Unit;
            continue;
        }
        // Splits at the first '=', so a value may contain more of them. A '#' or ';' starts a
        // comment only at the beginning of a line; after a value it is part of the value.
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            return fail(number, "\"" + line + "\" is not KEY = VALUE");
        const std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        std::string why;
        if (section == Section::None)
            why = "\"" + key + "\" before any section";
        else if (section == Section::Monitor)
            why = MonitorKey(c, key, value);
        else
            why = UnitKey(c.units.back(), key, value);
        if (!why.empty())
            return fail(number, why);
    }
    if (!close())
        return false;
    out = std::move(c);
    return true;
}

bool ReadMonitorConfig(const std::string& path, MonitorConfig& out, std::string& error)
{
    // Read in binary, so the bytes reach the parser unchanged on each platform; Trim() removes the
    // '\r' of CRLF files.
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        error = path + ": cannot be read";
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    return ParseMonitorConfig(ss.str(), path, out, error);
}

bool ParseUnitArgument(const std::string& arg, UnitConfig& out, std::string& error)
{
    const size_t eq = arg.find('=');
    if (eq == std::string::npos) {
        error = "--unit \"" + PrintableDeviceName(arg) + "\" is not NAME=DEVICE";
        return false;
    }
    UnitConfig u;
    // The first '=' ends the name, so the device may contain others. Unlike a file's values,
    // neither part is trimmed: a blank in the name is refused as a character.
    u.name = arg.substr(0, eq);
    u.device = arg.substr(eq + 1);
    std::string why = UnitNameProblem(PrintableDeviceName(u.name));
    if (why.empty())
        why = DeviceNameProblem(u.device);
    if (why.empty())
        why = NetworkDeviceProblem(u.device);
    if (!why.empty()) {
        error = "--unit " + PrintableDeviceName(arg) + ": " + why;
        return false;
    }
    out = u;
    return true;
}
