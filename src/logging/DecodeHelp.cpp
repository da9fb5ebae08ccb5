#include "logging/DecodeHelp.h"

#include <cstddef>
#include <cstdio>
#include <vector>

#include "zelk/RouteTable.h"

namespace {
// Records what a describe function prints: member names and the kind of
// each value, one entry per top-level member. Of an array only the first
// element is kept (the others have its shape).
class ShapeSink : public FieldSink {
public:
    std::vector<std::string> members;

    void field(std::string_view name, uint64_t) override { value(name, "n"); }
    void field(std::string_view name, int64_t) override { value(name, "-n"); }
    void field(std::string_view name, float) override { value(name, "x"); }
    void field(std::string_view name, double) override { value(name, "x"); }
    void field(std::string_view name, std::string_view) override { value(name, "\"...\""); }
    void beginArray(std::string_view name) override { open(name, '[', ']'); }
    void endArray() override { close(); }
    void beginObject(std::string_view name) override { open(name, '{', '}'); }
    void endObject() override { close(); }

private:
    struct Level {
        char open, close;
        int items = 0;
        bool written = false;
    };
    // Starts a member or an array element; false when it is not written
    // (a later element of an array, or inside one).
    bool element(std::string_view name)
    {
        if (!m_levels.empty())
            ++m_levels.back().items;
        for (const Level& l : m_levels)
            if (l.open == '[' && l.items > 1)
                return false;
        if (m_levels.empty())
            members.emplace_back();
        else if (m_levels.back().items > 1)
            members.back() += ", ";
        if (!name.empty())
            members.back().append("\"").append(name).append("\": ");
        return true;
    }
    void value(std::string_view name, const char* kind)
    {
        if (element(name))
            members.back() += kind;
    }
    void open(std::string_view name, char open, char close)
    {
        const bool written = element(name);
        m_levels.push_back({open, close, 0, written});
        if (written)
            members.back() += open;
    }
    void close()
    {
        const Level l = m_levels.back();
        m_levels.pop_back();
        if (!l.written)
            return;
        if (l.open == '[' && l.items > 0)
            members.back() += ", ...";
        members.back() += l.close;
    }
    std::vector<Level> m_levels;
};
} // namespace

namespace {
constexpr int kMaxSpecimen = 200;   // payload bytes; every layout's fields fit
// The payload bytes after the key that a specimen is filled with.
constexpr uint8_t kFills[] = {0x00, 0x01, 0x11, 0xFF};
// Specimen starts that no fill gives: the UTC and health records of 0x58
// (operation 2, type 5 or 3, PRN 0, 39 or 37 data bytes).
struct Head {
    RouteKey key;
    std::vector<uint8_t> bytes;
};
const Head kHeads[] = {{{0x58}, {0x02, 0x05, 0x00, 39}}, {{0x58}, {0x02, 0x03, 0x00, 37}}};

std::string KeyText(const RouteKey& k)
{
    char text[16];
    int n = std::snprintf(text, sizeof text, "%02X", unsigned(k.id));
    if (k.sub >= 0)
        n += std::snprintf(text + n, sizeof text - size_t(n), "-%02X", unsigned(k.sub));
    if (k.code >= 0)
        std::snprintf(text + n, sizeof text - size_t(n), "-%02X", unsigned(k.code));
    return text;
}

// The name of a member as written ("\"tow\"").
std::string NameOf(const std::string& member) { return member.substr(0, member.find(':')); }

// The members of every specimen of `route` that decodes (an "error" member
// aside), merged in the order they are printed; one that not every whole
// specimen prints (decoded without an error) is put in brackets. An empty array gives way to one with
// an element, which shows the shape of the elements.
std::vector<std::string> RouteMembers(const RouteTable& table, RouteRecords& records, int route)
{
    const RouteEntry& e = table[route];
    std::vector<uint8_t> start;
    if (e.key.sub >= 0)
        start.push_back(uint8_t(e.key.sub));
    if (e.key.code >= 0)
        start.push_back(uint8_t(e.key.code));
    std::vector<std::vector<uint8_t>> starts{start};
    for (const Head& h : kHeads)
        if (h.key == e.key) {
            starts.push_back(start);
            starts.back().insert(starts.back().end(), h.bytes.begin(), h.bytes.end());
        }

    std::vector<std::string> merged;
    std::vector<int> seen;   // specimens that print each merged member
    int specimens = 0;
    std::vector<uint8_t> payload;
    for (const std::vector<uint8_t>& head : starts)
        for (uint8_t fill : kFills)
            for (int length = int(head.size()); length <= kMaxSpecimen; ++length) {
                payload = head;
                payload.resize(size_t(length), fill);
                const PayloadView view{payload.data(), length};
                if (table.find(e.key.id, view) != route)
                    continue;
                const void* record = nullptr;
                const DecodeStatus st = records.decode(route, view, records.blank(), &record);
                if (st != DecodeStatus::Ok && !(st == DecodeStatus::Short && e.partial))
                    continue;
                ShapeSink shape;
                e.fields(record, shape);
                // Only a whole report counts towards what every report prints.
                bool whole = st == DecodeStatus::Ok;
                for (const std::string& m : shape.members)
                    whole = whole && NameOf(m) != "\"error\"";
                specimens += whole;
                // Each new member goes after the one printed before it.
                size_t at = 0;
                for (std::string& m : shape.members) {
                    if (NameOf(m) == "\"error\"")
                        continue;
                    size_t i = 0;
                    while (i < merged.size() && NameOf(merged[i]) != NameOf(m))
                        ++i;
                    if (i == merged.size()) {
                        merged.insert(merged.begin() + std::ptrdiff_t(at), m);
                        seen.insert(seen.begin() + std::ptrdiff_t(at), 0);
                        i = at;
                    } else if (merged[i].size() > 2 && merged[i].compare(merged[i].size() - 2, 2, "[]") == 0) {
                        merged[i] = m;
                    }
                    seen[i] += whole;
                    at = i + 1;
                }
            }
    for (size_t i = 0; i < merged.size(); ++i)
        if (seen[i] < specimens)
            merged[i] = "[" + merged[i] + "]";
    return merged;
}

// Appends `words` to `out`, wrapped at 79 columns with `indent` before each
// line after the first.
void Wrap(std::string& out, const std::vector<std::string>& words, size_t column, size_t indent)
{
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string w = words[i] + (i + 1 < words.size() ? "," : "");
        if (column > indent && column + 1 + w.size() > 79) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (column > indent) {
            out += ' ';
            ++column;
        }
        out += w;
        column += w.size();
    }
    out += '\n';
}
} // namespace

std::string DecodeFieldHelp(const RouteTable& table)
{
    struct Group {
        std::vector<std::string> keys;
        std::vector<std::string> members;
    };
    std::vector<Group> groups;
    RouteRecords records(table, false);
    for (int route = 0; route < table.size(); ++route) {
        if (!table[route].fields)
            continue;
        std::vector<std::string> members = RouteMembers(table, records, route);
        if (members.empty())
            continue;
        Group* group = nullptr;
        for (Group& g : groups)
            if (g.members == members)
                group = &g;
        if (!group) {
            groups.push_back({{}, std::move(members)});
            group = &groups.back();
        }
        group->keys.push_back(KeyText(table[route].key));
    }

    constexpr size_t kIndent = 16;
    std::string out;
    for (const Group& g : groups) {
        std::string keys;
        for (const std::string& k : g.keys)
            keys += (keys.empty() ? "  " : " ") + k;
        if (keys.size() + 1 > kIndent) {
            // Many keys: they take lines of their own.
            std::vector<std::string> words(g.keys);
            out += "  ";
            for (size_t i = 0; i < words.size(); ++i) {
                if (i > 0 && i % 6 == 0)
                    out += "\n  ";
                else if (i > 0)
                    out += ' ';
                out += words[i];
            }
            out += '\n' + std::string(kIndent, ' ');
        } else {
            out += keys + std::string(kIndent - keys.size(), ' ');
        }
        Wrap(out, g.members, kIndent, kIndent);
    }
    return out;
}
