#pragma once
// A thread that runs tasks one at a time, in the order they come, at once or after a delay. The
// player does on it what its streaming threads cannot do themselves: stop or seek their own pipeline
// at the end of an item, after a failure, or to follow up a scrub. Engine-internal.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace engine {

class TaskThread {
public:
    // Starts the thread.
    TaskThread();
    // stop().
    ~TaskThread();
    TaskThread(const TaskThread&) = delete;
    TaskThread& operator=(const TaskThread&) = delete;

    // Runs `task` after the tasks before it; any thread. Dropped once stopping.
    void post(std::function<void()> task);
    // Runs `task` once `delay` has passed.
    void postAfter(std::chrono::milliseconds delay, std::function<void()> task);
    // Drops the tasks not run yet, waits for the one running and ends the thread. Not from a task.
    void stop();

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> timed_;
    bool stopping_ = false;
    std::thread thread_;  // last: it starts once everything it uses exists
};

}  // namespace engine
