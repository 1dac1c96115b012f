// The processor's instruction-set extensions as the C library found them at
// start-up (CPU_FEATURE_ACTIVE): asking it costs a load, where a CPUID of our
// own traps to the host in a virtual machine, some microseconds each.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#if defined(__clang__)
// The C library's header is C and returns _Bool, which clang's C++ does not
// know (g++ takes it as an extension).
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#endif
