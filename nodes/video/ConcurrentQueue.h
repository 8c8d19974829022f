#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

// Unbounded FIFO shared by two threads. Each queue has one consumer, the only thread that ever
// waits on it, so a push wakes at most one thread.
template <typename T> class ConcurrentQueue {
public:
    void push(T value) {
        {
            std::lock_guard lock(mutex);
            items.push_back(std::move(value));
        }
        ready.notify_one();
    }

    // Takes the front element when there is one; never waits.
    std::optional<T> tryPop() {
        std::lock_guard lock(mutex);
        if (items.empty())
            return std::nullopt;
        std::optional<T> front(std::move(items.front()));
        items.pop_front();
        return front;
    }

    // Blocks until an element is there, then takes it.
    std::optional<T> waitPop() {
        std::unique_lock lock(mutex);
        ready.wait(lock, [this] { return !items.empty(); });
        std::optional<T> front(std::move(items.front()));
        items.pop_front();
        return front;
    }

    // Blocks until an element is there or the deadline has passed; the front element, or none
    // when the deadline came first.
    template <typename Clock, typename Duration>
    std::optional<T> waitPopUntil(const std::chrono::time_point<Clock, Duration>& deadline) {
        std::unique_lock lock(mutex);
        if (!ready.wait_until(lock, deadline, [this] { return !items.empty(); }))
            return std::nullopt;
        std::optional<T> front(std::move(items.front()));
        items.pop_front();
        return front;
    }

    void clear() {
        std::lock_guard lock(mutex);
        items.clear();
    }

private:
    std::deque<T> items;
    std::mutex mutex;
    std::condition_variable ready;
};
