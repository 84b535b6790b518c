// Waiting for a word on Windows, where words share the host's sleeping places: a wake for one
// word must never be lost, also while other words that share its place come and go.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "rtl/internal/WordWait.h"

namespace {

void AwaitValue(const std::atomic<unsigned>& Word, unsigned Target) {
  for (unsigned seen = Word.load(); seen != Target; seen = Word.load()) rtl::WaitOnWord(Word, seen);
}

void Set(std::atomic<unsigned>& Word, unsigned Value) {
  Word.store(Value);
  rtl::WakeWaiters(Word);
}

TEST(WordWait, NoWakeIsLostBetweenThreadsWhoseWordsLieSideBySide) {
  // Words next to each other share a sleeping place; every pair hands a count back and forth.
  constexpr unsigned kPairs = 8;
  constexpr unsigned kRounds = 5000;
  const auto words = std::make_unique<std::atomic<unsigned>[]>(2 * kPairs);
  std::atomic<unsigned> finished{0};
  std::vector<std::thread> threads;
  for (unsigned pair = 0; pair < kPairs; ++pair) {
    std::atomic<unsigned>& ping = words[2 * pair];
    std::atomic<unsigned>& pong = words[2 * pair + 1];
    threads.emplace_back([&] {
      for (unsigned round = 1; round <= kRounds; ++round) {
        Set(ping, round);
        AwaitValue(pong, round);
      }
      ++finished;
    });
    threads.emplace_back([&] {
      for (unsigned round = 1; round <= kRounds; ++round) {
        AwaitValue(ping, round);
        Set(pong, round);
      }
      ++finished;
    });
  }
  // A lost wake leaves its pair asleep for good: the test tells so rather than hang.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (finished.load() < 2 * kPairs && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(finished.load(), 2 * kPairs) << "a thread still waits for a wake that was lost";
  for (std::thread& thread : threads) thread.join();
}

}  // namespace
