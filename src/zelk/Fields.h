// A decoded record described field by field, so that one writer (the offline
// decoder's JSON, a test) shows any report without knowing its layout. Each
// report file gives a describe function next to its decoder.
#pragma once
#include <cstdint>
#include <string_view>

// Names are string literals: a writer may key what it keeps of a name by
// its address.
class FieldSink {
public:
    virtual ~FieldSink() = default;
    virtual void field(std::string_view name, uint64_t value) = 0;
    virtual void field(std::string_view name, int64_t value) = 0;
    virtual void field(std::string_view name, float value) = 0;
    virtual void field(std::string_view name, double value) = 0;
    virtual void field(std::string_view name, std::string_view text) = 0;
    // Arrays of values or of objects; an empty name inside an array.
    virtual void beginArray(std::string_view name) = 0;
    virtual void endArray() = 0;
    virtual void beginObject(std::string_view name) = 0;
    virtual void endObject() = 0;

    void field(std::string_view name, uint32_t v) { field(name, uint64_t(v)); }
    void field(std::string_view name, uint16_t v) { field(name, uint64_t(v)); }
    void field(std::string_view name, uint8_t v) { field(name, uint64_t(v)); }
    void field(std::string_view name, int32_t v) { field(name, int64_t(v)); }
    void field(std::string_view name, int16_t v) { field(name, int64_t(v)); }
};
