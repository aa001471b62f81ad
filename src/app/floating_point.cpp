#include "app/floating_point.h"

#include <cfenv>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace app {

#if defined(__x86_64__) || defined(__i386__)

unsigned x87ControlWord() {
    unsigned short word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

unsigned sseControlRegister() { return _mm_getcsr(); }

void applyFloatingPointMode() {
    // x87: the six exception-mask bits (0..5); precision and rounding stay as they are.
    unsigned short word = static_cast<unsigned short>(x87ControlWord() | 0x3Fu);
    asm volatile("fldcw %0" : : "m"(word));
    // SSE: the six exception-mask bits (7..12); every other bit stays.
    _mm_setcsr(_mm_getcsr() | 0x1F80u);
}

#else

unsigned x87ControlWord() { return 0; }
unsigned sseControlRegister() { return 0; }

// Other processors (ARM, RISC-V) have no x87 or SSE registers and their floating-point
// traps are off unless a program turns them on; turning every one off gives the same mode.
void applyFloatingPointMode() {
#if defined(__GLIBC__)
    fedisableexcept(FE_ALL_EXCEPT);
#endif
}

#endif

}  // namespace app
