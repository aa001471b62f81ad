// Commands whose owners are still being built; each file that implements one removes it here.
#include <cstdio>

#include "app/command_line.h"

namespace app {
int listDevices() {
    std::fputs("Device listing is not available in this build.\n", stderr);
    return 1;
}
}  // namespace app
