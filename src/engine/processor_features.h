#pragma once
// What the processor offers beyond the instructions the program is built for, asked once at run
// time, so the fast paths can be chosen on any machine the same build runs on.

// True when AVX-512 with byte and word instructions (AVX512BW) can be used; false off x86-64.
bool processor_has_avx512bw();
