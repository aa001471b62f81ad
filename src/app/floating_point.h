#pragma once
// The process-wide floating-point mode: every floating-point exception masked, so that
// media libraries that divide by zero or overflow get infinities and NaNs instead of a
// trap. Applied before any engine object exists; stays for the life of the process.

namespace app {

void applyFloatingPointMode();

// The current x87 control word and SSE control register (0 where the processor has none),
// so that tests can check the mode.
unsigned x87ControlWord();
unsigned sseControlRegister();

}  // namespace app
