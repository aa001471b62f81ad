#include "engine/core/freed_memory.h"

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include "engine/core/main_thread.h"

namespace engine {

namespace {

// Long enough for the streaming threads of a pipeline just stopped, and the consumers still holding
// its last pictures, to have freed what they had.
constexpr int kSettleMs = 2000;

// Measured on the desk's own format: after the network output went on and off, the idle desk kept
// 66 MB more than before with the default arenas and 35 MB with two.
constexpr int kArenas = 2;

std::atomic<bool> scheduled{false};
std::atomic<int> returns{0};

void trim() {
#if defined(__GLIBC__)
    // Walks every arena and gives the free pages back; what is in use stays where it is.
    malloc_trim(0);
#endif
    ++returns;
}

}  // namespace

void returnFreedMemory() {
    if (QCoreApplication::instance() == nullptr) {
        trim();
        return;
    }
    if (scheduled.exchange(true)) return;
    postToUiThread([] {
        QTimer::singleShot(kSettleMs, [] {
            scheduled = false;
            // Off the user-interface thread: with a large arena the walk takes some milliseconds. A
            // plain thread that ends with the walk, not a pool's: a pool thread lingers with an
            // event dispatcher and its descriptor, which a desk that runs for weeks must not gain.
            std::thread(&trim).detach();
        });
    });
}

void keepFreedMemoryReturnable() {
#if defined(__linux__)
    prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
#endif
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, kArenas);
#endif
}

int freedMemoryReturns() { return returns.load(); }

}  // namespace engine
