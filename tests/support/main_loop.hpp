#pragma once
// A stand-in for the shell's main loop: deliveries posted from other threads wait here and run on
// the test's thread when it asks, so a test sees answers as the shell's main thread would.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace tlw::testing {

class MainLoop {
public:
    std::function<void(std::function<void()>)> post_back() {
        return [this](std::function<void()> f) {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.push_back(std::move(f));
            wake_.notify_one();
        };
    }
    // Runs the next `n` deliveries, waiting for each.
    void run(int n) {
        for (int i = 0; i < n; ++i) {
            run_one();
        }
    }
    // Runs deliveries, waiting for each, until `done` holds.
    template <class Done>
    void run_until(Done done) {
        while (!done()) {
            run_one();
        }
    }

private:
    void run_one() {
        std::function<void()> f;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return !pending_.empty(); });
            f = std::move(pending_.front());
            pending_.pop_front();
        }
        f();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> pending_;
};

}  // namespace tlw::testing
