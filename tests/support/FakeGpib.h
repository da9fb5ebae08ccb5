// The tests' GPIB library (tests/fakegpib): where it is, how it is steered
// and what it recorded. Every setting is an environment variable that the
// library reads at each call.
#pragma once
#include <string>
#include <vector>

#ifndef QUORLAN_FAKE_GPIB
#define QUORLAN_FAKE_GPIB ""
#endif
#ifndef QUORLAN_FAKE_GPIB_NO_IBCNTL
#define QUORLAN_FAKE_GPIB_NO_IBCNTL ""
#endif

class FakeGpib {
public:
    // Starts a fresh record in `logPath` and clears every other setting.
    explicit FakeGpib(std::string logPath);
    ~FakeGpib();

    static std::string path() { return QUORLAN_FAKE_GPIB; }
    static std::string pathWithoutIbcntl() { return QUORLAN_FAKE_GPIB_NO_IBCNTL; }

    // FAKE_GPIB_<name>: COUNTER, READING, REPLY, VOLTS, NOT_READY, ABSENT, DELAY_MS.
    void set(const char* name, const std::string& value);

    // The calls recorded since the last clear, one per line, without the
    // device descriptors (which depend on what ran before): "ibwrt \"*CLS\\n\"",
    // "ibdev 0 3 0 13 1 0x140A -> ok", "ibrsp -> 0x10". Serial polls that
    // found nothing ready are left out unless `allPolls`.
    std::vector<std::string> calls(bool allPolls = false) const;
    // Only the bytes written, in order.
    std::vector<std::string> writes() const;
    void clear();

private:
    std::string m_log;
};
