#include "FuzzChecks.h"

#include <cstdio>
#include <cstdlib>

// Arbitrary bytes as the settings file, read through every setting, then one
// setting written and read back (see FuzzChecks::Settings for the layout).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = FuzzChecks::ScratchFolder();
    const std::string failure = FuzzChecks::Settings(data, size, folder);
    if (!failure.empty()) {
        std::fprintf(stderr, "fuzz_settings: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
