// libFuzzer's entry point for one of the fuzz targets, the one named by
// ORVANTA_FUZZ_TARGET_NAME. A broken check aborts, so that libFuzzer keeps
// the input that broke it.

#include "FuzzTargets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
    const FuzzTargets::Target& target()
    {
        for (const auto& t : FuzzTargets::all)
            if (std::strcmp (t.name, ORVANTA_FUZZ_TARGET_NAME) == 0)
                return t;

        std::fprintf (stderr, "no fuzz target named %s\n", ORVANTA_FUZZ_TARGET_NAME);
        std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto& chosen = target();

    if (const auto broken = chosen.run (data, size); ! broken.empty())
    {
        std::fprintf (stderr, "orvanta-fuzz-%s: %s\n", chosen.name, broken.c_str());
        std::abort();
    }

    return 0;
}
