// Commands whose owners are still being built; each file that implements one removes it here.
#include <cstdio>

#include "app/command_line.h"

namespace app {
}  // namespace app
