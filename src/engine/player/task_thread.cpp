#include "engine/player/task_thread.h"

namespace engine {

TaskThread::TaskThread() : thread_([this] { loop(); }) {}

TaskThread::~TaskThread() { stop(); }

void TaskThread::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
}

void TaskThread::postAfter(std::chrono::milliseconds delay, std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        timed_.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
    }
    ready_.notify_one();
}

void TaskThread::loop() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            for (;;) {
                if (stopping_) return;
                if (!tasks_.empty()) {
                    task = std::move(tasks_.front());
                    tasks_.pop_front();
                    break;
                }
                if (!timed_.empty() && timed_.begin()->first <= std::chrono::steady_clock::now()) {
                    task = std::move(timed_.begin()->second);
                    timed_.erase(timed_.begin());
                    break;
                }
                if (timed_.empty()) {
                    ready_.wait(lock);
                } else {
                    // A copy: the wait reads the deadline again after waking, when the task may be gone.
                    const std::chrono::steady_clock::time_point deadline = timed_.begin()->first;
                    ready_.wait_until(lock, deadline);
                }
            }
        }
        task();
    }
}

void TaskThread::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        tasks_.clear();
        timed_.clear();
    }
    ready_.notify_one();
    if (thread_.joinable()) thread_.join();
}

}  // namespace engine
