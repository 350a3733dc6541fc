#include "FuzzChecks.h"

#include <cstdio>
#include <cstdlib>

// Arbitrary bytes as a Scala file: loaded, and when it loads, saved and loaded back.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = FuzzChecks::ScratchFolder();
    const std::string failure = FuzzChecks::Scala(data, size, folder);
    if (!failure.empty()) {
        std::fprintf(stderr, "fuzz_scala: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
