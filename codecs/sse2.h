// Whether the codecs may use the processor's 16-byte vector registers
// (SSE2: every x86-64 processor, and 32-bit builds that ask for it). Where
// they may not, plain loops do the same work.
#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define QUARVEL_SSE2 1
#endif
