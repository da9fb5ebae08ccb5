// The command line: any arguments (the input split at NUL bytes) give a
// parse that either says what is wrong or holds values the program accepts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "app/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back().push_back(char(data[i]));
    }
    const CommandLine cmd = ParseCommandLine(args);
    if (cmd.error.empty())
        CHECK(cmd.speed > 0);
    return 0;
}
