#include "platform/VectorState.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

namespace {

__attribute__((target("avx"))) void clearUpperHalves()
{
    __builtin_ia32_vzeroupper();
}

bool processorHasAvx()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

}

void VectorState::Clean()
{
    static const bool hasAvx = processorHasAvx();
    if (hasAvx)
        clearUpperHalves();
}

#else

void VectorState::Clean()
{
}

#endif
