// The main port taken away from the main loop for a while (the time-of-day
// test reads it itself, every few milliseconds). While it is held the main
// loop sees no bytes from the port; giving it back returns the port to the
// main loop as it was.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

class MainPortLease {
public:
    virtual ~MainPortLease() = default;
    // Takes the port for `holder` ("the TOD test"): false with the reason.
    virtual bool take(const std::string& holder, std::string& why) = 0;
    // The bytes queued now, at most `max`: 0 when none, -1 when the lease
    // has ended without a giveBack (the port was closed or taken by another
    // window), with the reason in `why`.
    virtual int64_t read(uint8_t* buffer, int64_t max, std::string& why) = 0;
    // Returns the port; nothing when it is not held.
    virtual void giveBack() = 0;
    virtual bool held() const = 0;
    // The device went away while held: the lease has ended already.
    std::function<void(const std::string& why)> onLost;
};
