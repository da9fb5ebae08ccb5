// The jobs of the IndoorClock tool and the ring they wait in. Each direction
// (uploads to the indoor clock, downloads from the reference) has one queue,
// and runs one job at a time; the tool starts a job when the queue hands it
// out and tells the queue when it has ended.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

enum JobType : uint8_t {
    kJobNone = 0,
    // uploads to the indoor clock
    kJobColdReset = 1,
    kJobTime = 2,
    kJobPosition = 3,          // parameter 0: from the position file, 1: the initial position
    kJobAlmanac = 4,           // with the health, ionosphere and UTC records
    kJobEphemeris = 5,         // parameter 0: all satellites, 1...32: that PRN only
    // downloads from the reference
    kJobTimeToPc = 6,
    kJobDownloadPosition = 7,
    kJobDownloadAlmanac = 8,
    kJobDownloadEphemeris = 9,
};

constexpr int32_t kPositionFromFile = 0;
constexpr int32_t kPositionInitial = 1;

struct Job {
    uint8_t type = kJobNone;
    int32_t parameter = 0;
};

constexpr int kJobSlots = 50;
// Starts of a job before it is given up: the first and two retries.
constexpr int kJobRetries = 2;

class JobQueue {
public:
    JobQueue() { reset(); }

    // EnqueueJob: stores the job in the slot at the write index when that
    // slot is free and no slot holds the same type and parameter (the running
    // job's slot counts); otherwise the request is dropped. The slot of the
    // job last taken is never written: it is freed when the next is taken.
    bool enqueue(uint8_t type, int32_t parameter);

    // The queue part of RunNextJob: frees the job last taken and hands out
    // the next one (current type and parameter, retries 0). False, with the
    // read index left where it was, when the next slot is empty.
    bool takeNext();

    // ResetJobQueue: every slot freed, read index 0, write index 1. The
    // running job (busy, its type and parameter) is left alone.
    void reset();

    bool busy = false;
    uint8_t currentType = kJobNone;
    int32_t currentParameter = 0;
    int retries = 0;

    bool running(uint8_t type) const { return busy && currentType == type; }
    int readIndex() const { return m_read; }
    int writeIndex() const { return m_write; }
    bool empty() const;
    const std::optional<Job>& slot(int i) const { return m_slots[size_t(i)]; }

private:
    std::array<std::optional<Job>, kJobSlots> m_slots;
    int m_read = 0;
    int m_write = 1;
};
