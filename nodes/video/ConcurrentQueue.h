#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

// Unbounded FIFO shared by two threads. Only the consumer of the request stream ever waits,
// so a push wakes at most one thread.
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

    void clear() {
        std::lock_guard lock(mutex);
        items.clear();
    }

private:
    std::deque<T> items;
    std::mutex mutex;
    std::condition_variable ready;
};
