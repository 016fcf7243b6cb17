#include "engine/processor_features.h"

bool processor_has_avx512bw() {
#if defined(__x86_64__)
    // The choice may be made while static objects are built, possibly before the compiler's own
    // start-up code has read the processor's features: read them here first.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw");
#else
    return false;
#endif
}
