// A decoded record described field by field, so that one writer (the offline
// decoder's JSON, a test) shows any report without knowing its layout. Each
// report file gives a describe function next to its decoder.
#pragma once
#include <cstdint>
#include <string_view>

class FieldSink {
public:
    virtual ~FieldSink() = default;
    virtual void field(const char* name, uint64_t value) = 0;
    virtual void field(const char* name, int64_t value) = 0;
    virtual void field(const char* name, float value) = 0;
    virtual void field(const char* name, double value) = 0;
    virtual void field(const char* name, std::string_view text) = 0;
    // Arrays of values or of objects; a null name inside an array.
    virtual void beginArray(const char* name) = 0;
    virtual void endArray() = 0;
    virtual void beginObject(const char* name) = 0;
    virtual void endObject() = 0;

    void field(const char* name, uint32_t v) { field(name, uint64_t(v)); }
    void field(const char* name, uint16_t v) { field(name, uint64_t(v)); }
    void field(const char* name, uint8_t v) { field(name, uint64_t(v)); }
    void field(const char* name, int32_t v) { field(name, int64_t(v)); }
    void field(const char* name, int16_t v) { field(name, int64_t(v)); }
};
