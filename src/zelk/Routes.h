// Received packets are routed by data: a table of {id, sub-code, second-level
// code, minimum length, decoder -> typed record}. A consumer subscribes to a
// route with the record type it expects and holds the handle; the dispatcher
// decodes a packet once and hands the record to every subscriber.
//
// Keys: `sub` is the first payload byte of the 0x8E/0x8F families, or the
// class byte of 0x5F; `code` is the second level: the code byte of 0x5F (after
// its class) and of 8F-AF (after its sub-code). A packet whose code has no
// entry of its own takes its family's entry.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "zelk/Codec.h"
#include "zelk/Fields.h"
#include "zelk/Subscription.h"
#include "zelk/reports/ReceiverState.h"
#include "zelk/reports/TimingPackets.h"

struct PortChannel;

// One received packet as the dispatcher hands it on.
struct ZelkPacket {
    PortChannel* channel = nullptr;
    int id = 0;
    int sub = -1;             // first payload byte for 0x8E/0x8F, else -1
    PayloadView payload;      // sub-code included
    bool fromIndoorClock = false;
};

// Whether packets with this id carry a sub-code as their first payload byte.
inline bool HasSubCode(int id) { return id == 0x8E || id == 0x8F; }

struct RouteKey {
    int16_t id = -1;
    int16_t sub = -1;
    int16_t code = -1;
    constexpr RouteKey() = default;
    constexpr RouteKey(int i, int s = -1, int c = -1) : id(int16_t(i)), sub(int16_t(s)), code(int16_t(c)) {}
    constexpr bool operator==(const RouteKey&) const = default;
};

// The follow-up work the dispatcher itself does around a route's decoding.
enum class RouteStep : uint8_t { None, PrimaryTiming, SupplementalTiming, SignalLevels };

// A report kept whole: its payload, for consumers that show bytes (a route
// whose fields are not decoded here).
struct RawReport {
    PayloadView payload;
};

using RecordTag = const void*;
template <typename R>
RecordTag RecordTagOf()
{
    static const char tag = 0;
    return &tag;
}

struct RouteEntry {
    RouteKey key;
    int minLength = 0;        // payload bytes (sub-code included) below which nothing is decoded
    const char* name = "";
    RecordTag record = nullptr;
    // Decodes into `record`; `context` is the receiver state as it stands.
    DecodeStatus (*decode)(const PayloadView&, ReceiverState& context, void* record) = nullptr;
    void* (*create)() = nullptr;
    void (*destroy)(void*) = nullptr;
    void (*clear)(void*) = nullptr;   // back to a fresh record before each decoding
    void (*fields)(const void* record, FieldSink&) = nullptr;  // null: no fields shown
    // A packet shorter than its layout still hands on what it held (Short).
    bool partial = false;
    RouteStep step = RouteStep::None;
    // Non-null: the record is this part of the link's receiver state.
    void* (*stateSlot)(ReceiverState&) = nullptr;
};

// Whether a report closes a row of the data log, paced by the reports of
// `pacedBy` (the supplemental timing report by default): only one that
// decoded whole. A damaged one closes nothing, since its row would show the
// previous report's values under the new second's time. The live log and
// the offline table (zelk-decode --csv) both go by this.
inline bool ClosesDataLogRow(const RouteEntry& e, DecodeStatus st, RouteStep pacedBy = RouteStep::SupplementalTiming)
{
    return st == DecodeStatus::Ok && e.step == pacedBy;
}

namespace detail {
inline DecodeStatus ToStatus(bool ok) { return ok ? DecodeStatus::Ok : DecodeStatus::Length; }
inline DecodeStatus ToStatus(DecodeStatus s) { return s; }

template <typename R, auto Decode>
DecodeStatus ErasedDecode(const PayloadView& p, ReceiverState& context, void* out)
{
    R& r = *static_cast<R*>(out);
    if constexpr (std::is_invocable_v<decltype(Decode), const PayloadView&, ReceiverState&, R&>)
        return ToStatus(Decode(p, context, r));
    else
        return ToStatus(Decode(p, r));
}
template <typename R, auto Describe>
void ErasedFields(const void* record, FieldSink& sink)
{
    Describe(*static_cast<const R*>(record), sink);
}
} // namespace detail

struct RouteOptions {
    bool partial = false;
    RouteStep step = RouteStep::None;
    void* (*stateSlot)(ReceiverState&) = nullptr;
};

// A table entry for record type R decoded by `Decode` (PayloadView, [ReceiverState,] R&)
// returning DecodeStatus or bool, described by `Describe` (const R&, FieldSink&) or nullptr.
template <typename R, auto Decode, auto Describe = nullptr>
RouteEntry MakeRoute(RouteKey key, int minLength, const char* name, RouteOptions options = {})
{
    RouteEntry e;
    e.key = key;
    e.minLength = minLength;
    e.name = name;
    e.record = RecordTagOf<R>();
    e.decode = &detail::ErasedDecode<R, Decode>;
    e.create = [] { return static_cast<void*>(new R()); };
    e.destroy = [](void* p) { delete static_cast<R*>(p); };
    e.clear = [](void* p) { *static_cast<R*>(p) = R{}; };
    if constexpr (!std::is_same_v<decltype(Describe), std::nullptr_t>)
        e.fields = &detail::ErasedFields<R, Describe>;
    e.partial = options.partial;
    e.step = options.step;
    e.stateSlot = options.stateSlot;
    return e;
}

// The route of a report kept whole (RawReport).
RouteEntry MakeRawRoute(RouteKey key, const char* name);

class RouteTable {
public:
    RouteTable() { clear(); }
    explicit RouteTable(const std::vector<RouteEntry>& entries);

    // The table of every report the program decodes.
    static const RouteTable& core();

    // Adds a route; a key that is already there is replaced.
    void add(const RouteEntry& entry);

    // The route of a received packet, or -1 when it is ignored.
    int find(int id, const PayloadView& payload) const;
    // The entry with exactly this key, or -1.
    int indexOf(RouteKey key) const;

    int size() const { return int(m_entries.size()); }
    const RouteEntry& operator[](int i) const { return m_entries[size_t(i)]; }
    const std::vector<RouteEntry>& entries() const { return m_entries; }

private:
    void clear();
    void index();
    std::vector<RouteEntry> m_entries;
    int16_t m_byId[256];
    int16_t m_bySub[2][256];              // 0x8E, 0x8F by sub-code
    std::vector<std::vector<int16_t>> m_children;  // second-level entries of each entry
};

// One record per route of a table, made on first use and filled in place by
// the route's decoder (nothing is allocated per packet).
class RouteRecords {
public:
    // With `intoState` false the status routes decode into records of their
    // own too, read against a receiver state that stays blank (the offline
    // decoder's JSON shows each report alone).
    explicit RouteRecords(const RouteTable& table, bool intoState = true)
        : m_table(table), m_records(size_t(table.size()), nullptr), m_intoState(intoState)
    {
    }
    ~RouteRecords();
    RouteRecords(const RouteRecords&) = delete;
    RouteRecords& operator=(const RouteRecords&) = delete;

    // Decodes the payload of `route` into its record (the receiver state's
    // part for the status routes), which `record` then points to. Length
    // when the payload is below the route's minimum.
    DecodeStatus decode(int route, const PayloadView& payload, ReceiverState& state, const void** record);
    // Makes the route's record now, so that decoding allocates nothing.
    void prepare(int route);

private:
public:
    // The receiver state the records are read against when they do not go
    // into one (its settings, such as the week-rollover correction, apply).
    ReceiverState& blank() { return m_blank; }

private:
    const RouteTable& m_table;
    std::vector<void*> m_records;
    bool m_intoState = true;
    ReceiverState m_blank;
};

// The subscribers of one table's routes, with one record per route that the
// decoders fill in place (nothing is allocated per packet).
class RouteBus {
public:
    explicit RouteBus(const RouteTable& table = RouteTable::core());
    ~RouteBus();
    RouteBus(const RouteBus&) = delete;
    RouteBus& operator=(const RouteBus&) = delete;

    const RouteTable& table() const { return m_table; }

    // `fn` is called with the decoded record (const R&) and, when it takes
    // two arguments, the packet. Throws std::logic_error for a key that is not
    // in the table or a record type that is not the route's.
    template <typename R, typename Fn>
    [[nodiscard]] Subscription subscribe(RouteKey key, Fn fn)
    {
        const int route = checkedRoute(key, RecordTagOf<R>());
        std::function<void(const void*, const ZelkPacket&)> erased;
        if constexpr (std::is_invocable_v<Fn, const R&, const ZelkPacket&>)
            erased = [fn = std::move(fn)](const void* r, const ZelkPacket& p) { fn(*static_cast<const R*>(r), p); };
        else
            erased = [fn = std::move(fn)](const void* r, const ZelkPacket&) { fn(*static_cast<const R*>(r)); };
        m_records.prepare(route);
        const uint64_t id = m_subs->add(route, std::move(erased));
        return Subscription(m_subs, route, id);
    }
    // The record of route number `route` whatever its type, for consumers
    // that treat every route alike (through the entry's fields).
    [[nodiscard]] Subscription subscribeRecord(int route, std::function<void(const void*, const ZelkPacket&)> fn);
    // Every packet of a route, before any decoding (a raw view of a route).
    [[nodiscard]] Subscription subscribePackets(RouteKey key, std::function<void(const ZelkPacket&)> fn);

    // Decodes the packet of `route` into its record (the receiver state's part
    // for the status routes) and hands it to the subscribers. Returns the
    // decoder's result; Length when the packet is below the route's minimum.
    DecodeStatus deliver(int route, const ZelkPacket& packet, ReceiverState& state);

private:
    int checkedRoute(RouteKey key, RecordTag tag) const;

    RouteTable m_table;
    RouteRecords m_records;
    std::shared_ptr<SubscriberLists<void(const void*, const ZelkPacket&)>> m_subs;
};

// Packets read through a table's entries by a consumer of its own, outside
// the link's dispatch (the IndoorClock tool's devices): the route of a packet,
// then its entry's decoder into a record of the reader's own, read against a
// blank receiver state. A few handlers, each for one route.
class RouteReader {
public:
    explicit RouteReader(const RouteTable& table) : m_table(table), m_records(table, false) {}
    RouteReader(const RouteReader&) = delete;
    RouteReader& operator=(const RouteReader&) = delete;

    // `fn(const R&, const ZelkPacket&)` gets each packet of the route that
    // decodes (Ok, or Short for a partial route). Throws std::logic_error as
    // RouteBus::subscribe does.
    template <typename R, typename Fn>
    void on(RouteKey key, Fn fn)
    {
        Handler h;
        h.route = checkedRoute(key, RecordTagOf<R>());
        h.record = [fn = std::move(fn)](const void* r, const ZelkPacket& p) { fn(*static_cast<const R*>(r), p); };
        m_records.prepare(h.route);
        m_handlers.push_back(std::move(h));
    }
    // `fn` gets every packet of the route, before any decoding.
    void onPacket(RouteKey key, std::function<void(const ZelkPacket&)> fn);

    // Hands the packet to the handlers of its route: packet handlers first.
    void read(const ZelkPacket& packet);

private:
    struct Handler {
        int route = -1;
        std::function<void(const void*, const ZelkPacket&)> record;
        std::function<void(const ZelkPacket&)> packet;
    };
    int checkedRoute(RouteKey key, RecordTag tag) const;

    const RouteTable& m_table;
    RouteRecords m_records;
    std::vector<Handler> m_handlers;
};

// A report whose window shows the bytes of a packet it cannot decode: the
// record always arrives, with the decoder's result beside the fields.
template <typename R>
struct CheckedReport {
    R value;
    DecodeStatus status = DecodeStatus::Ok;
    PayloadView payload;
};

namespace detail {
template <typename R, auto Decode>
DecodeStatus DecodeChecked(const PayloadView& p, CheckedReport<R>& out)
{
    out.payload = p;
    out.status = Decode(p, out.value);
    return DecodeStatus::Ok;
}
template <typename R, auto Describe>
void DescribeChecked(const CheckedReport<R>& r, FieldSink& f)
{
    if (r.status == DecodeStatus::Ok)
        Describe(r.value, f);
    else
        f.field("error", std::string_view(r.status == DecodeStatus::Short ? "short" : "length"));
}
} // namespace detail

// The route of a CheckedReport<R> record decoded by `Decode` and described by `Describe`.
template <typename R, auto Decode, auto Describe>
RouteEntry MakeCheckedRoute(RouteKey key, const char* name)
{
    return MakeRoute<CheckedReport<R>, detail::DecodeChecked<R, Decode>, detail::DescribeChecked<R, Describe>>(key, 0, name);
}
