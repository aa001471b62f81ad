#pragma once
// In a sanitizer build, leaks of process-wide caches that system libraries keep until exit (font
// configuration, the sound server client, GLib's type system, codec tables) are not the program's
// and would hide its own. Undefined behaviour stops the process with its stack, as a memory error
// does, so that a test run cannot pass over a report. Include in exactly one file of each executable.

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libpulse.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libx265.so\n"
           "leak:libavutil.so\n"
           // One 17-byte string formatted by a library built without frame pointers when the
           // output devices are first listed; no frame of the program is on its stack.
           "leak:__vasprintf_internal\n";
}

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
#endif
