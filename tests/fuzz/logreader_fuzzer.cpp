// A packet log of any bytes replayed through the replay session: the port is
// lent to the replay, every packet reaches the dispatcher, and the port is
// given back at the end. Input that starts as a time-stamped log is read as
// one, paced by its machine times on a clock that leaps ahead each step: it
// is read to its end, or to damage that is said.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CoreDecoders.h"
#include "FuzzSupport.h"
#include "ScratchFile.h"
#include "platform/Clock.h"
#include "zelk/ReplaySession.h"
#include "zelk/ZelkLink.h"

namespace {
struct Rig {
    ManualClock clock;
    ZelkLink link;
    std::vector<Subscription> subs;
    ReplaySession reader{link};
    Rig()
    {
        link.tick().setClock(clock);
        RegisterCoreDecoders(link, subs);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Rig rig;
    static ScratchFile file(".zlk");
    if (!file.write(data, size))
        return 0;
    CHECK(rig.reader.open(file.path()) && rig.reader.start());
    const bool stamped = rig.reader.stamped();
    rig.reader.setSpeed(stamped ? ReplaySpeed::MachineHundred : ReplaySpeed::Blocks);
    uint64_t total = 0;
    while (rig.reader.running()) {
        rig.clock.advance(int64_t(1) << 40);
        total += rig.reader.step();
    }
    // A plain log is read whole; a time-stamped one whole or up to its damage.
    if (!stamped)
        CHECK(total == size && rig.reader.totalBytes() == size);
    else
        CHECK(rig.reader.error().empty() ? rig.reader.totalBytes() == size : rig.reader.totalBytes() <= size);
    rig.reader.close();
    CHECK(!rig.link.session().mainLent());
    return 0;
}
