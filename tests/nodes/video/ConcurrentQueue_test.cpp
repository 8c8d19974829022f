#include "nodes/video/ConcurrentQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(ConcurrentQueue, PopsInPushOrderAndNeverWaitsWhenEmpty) {
    ConcurrentQueue<int> queue;
    EXPECT_FALSE(queue.tryPop().has_value());
    for (int i : {3, 1, 2})
        queue.push(i);
    EXPECT_EQ(queue.tryPop(), 3);
    EXPECT_EQ(queue.waitPop(), 1); // an element is there: no wait
    EXPECT_EQ(queue.tryPop(), 2);
    EXPECT_FALSE(queue.tryPop().has_value());
}

TEST(ConcurrentQueue, ClearDropsEverything) {
    ConcurrentQueue<int> queue;
    for (int i = 0; i < 5; ++i)
        queue.push(i);
    queue.clear();
    EXPECT_FALSE(queue.tryPop().has_value());
    queue.push(9);
    EXPECT_EQ(queue.tryPop(), 9);
}

TEST(ConcurrentQueue, WaitingPopIsWokenByAPushFromAnotherThread) {
    ConcurrentQueue<int> queue;
    std::atomic<bool> popped = false;
    std::optional<int> value;
    std::thread consumer([&] {
        value = queue.waitPop();
        popped = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(popped); // still waiting: nothing was pushed
    queue.push(42);
    consumer.join();
    EXPECT_TRUE(popped);
    EXPECT_EQ(value, 42);
}

// The player's bounded wait for a reply: what is there is taken even past the deadline, a push
// wakes the wait early, and an empty queue gives up once the deadline has passed.
TEST(ConcurrentQueue, TimedPopTakesWhatComesBeforeTheDeadline) {
    using Clock = std::chrono::steady_clock;
    ConcurrentQueue<int> queue;
    queue.push(5);
    EXPECT_EQ(queue.waitPopUntil(Clock::now() - std::chrono::seconds(1)), 5);

    auto start = Clock::now();
    EXPECT_FALSE(queue.waitPopUntil(start + std::chrono::milliseconds(50)).has_value());
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(50));

    std::thread producer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        queue.push(7);
    });
    start = Clock::now();
    // A deadline far beyond the push: the value comes when it is pushed, not at the deadline.
    EXPECT_EQ(queue.waitPopUntil(start + std::chrono::seconds(60)), 7);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    producer.join();
}

// The decoder's pattern: one thread waits on requests and answers on a second queue that the
// other thread only polls.
TEST(ConcurrentQueue, CarriesAStreamBetweenThreadsInOrder) {
    constexpr int count = 20000;
    ConcurrentQueue<int> requests;
    ConcurrentQueue<int> replies;
    std::thread worker([&] {
        for (;;) {
            const int request = *requests.waitPop();
            replies.push(request);
            if (request == count - 1)
                return;
        }
    });
    std::vector<int> received;
    for (int i = 0; i < count; ++i) {
        requests.push(i);
        while (auto reply = replies.tryPop())
            received.push_back(*reply);
    }
    worker.join();
    while (auto reply = replies.tryPop())
        received.push_back(*reply);
    ASSERT_EQ(received.size(), size_t(count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(received[i], i);
}

} // namespace
