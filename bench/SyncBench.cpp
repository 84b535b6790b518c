// Round trips of synchronised calls: a worker hands an empty call to the main thread and waits
// until it has run, as the search does once per directory and once per hit. Each benchmark
// reports the median and the 99th percentile of single round trips, in microseconds, as seen by
// the worker; the target for back-to-back calls is a median of 5 us or less. The bare round trip
// beside them is the floor that the machine sets: two threads that only bounce a word between them.
#include <sched.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "rtl/MainThread.h"
#include "rtl/Thread.h"
#include "rtl/internal/ThreadHost.h"

namespace {

using TClock = std::chrono::steady_clock;

// Enough calls per run for stable percentiles, while a run with gaps stays within a second.
int CallsPerRun(std::chrono::microseconds Gap) {
  return Gap.count() == 0 ? 20000 : 1000;
}

// Makes Calls round trips; between two it works for Gap (a directory listing, say) without
// touching the main thread.
class TRoundTrips : public rtl::TThread {
 public:
  TRoundTrips(int Calls, std::chrono::microseconds Gap) : TThread(true), FTimes(Calls), FGap(Gap) {}
  ~TRoundTrips() override { TerminateAndWait(); }

  const std::vector<double>& Times() const { return FTimes; }

 protected:
  void Execute() override {
    for (double& time : FTimes) {
      const TClock::time_point start = TClock::now();
      Synchronize(FCall);
      const TClock::time_point end = TClock::now();
      time = std::chrono::duration<double, std::micro>(end - start).count();
      while (TClock::now() - end < FGap) {
      }
    }
  }

 private:
  const std::function<void()> FCall = [] {};
  std::vector<double> FTimes;
  std::chrono::microseconds FGap;
};

double Percentile(std::vector<double> Values, double Fraction) {
  if (Values.empty()) return 0;
  const auto place = Values.begin() + static_cast<std::ptrdiff_t>(Fraction * (Values.size() - 1));
  std::nth_element(Values.begin(), place, Values.end());
  return *place;
}

void ReportRoundTrips(benchmark::State& State, const std::vector<double>& Times, int PerRun) {
  State.SetItemsProcessed(State.iterations() * PerRun);
  State.counters["median_us"] = Percentile(Times, 0.5);
  State.counters["p99_us"] = Percentile(Times, 0.99);
}

// Runs one worker per iteration; Serve is the main thread's side until the worker has ended.
template <class TServe>
void MeasureRoundTrips(benchmark::State& State, std::chrono::microseconds Gap, TServe Serve) {
  const int calls = CallsPerRun(Gap);
  std::vector<double> times;
  for (auto _ : State) {
    TRoundTrips worker(calls, Gap);
    worker.Resume();
    Serve(worker);
    worker.WaitFor();
    times.insert(times.end(), worker.Times().begin(), worker.Times().end());
  }
  ReportRoundTrips(State, times, calls);
}

std::chrono::microseconds GapOf(const benchmark::State& State) {
  return std::chrono::microseconds(State.range(0));
}

// The main thread waits for the worker and serves it meanwhile, as Start does while an earlier
// search ends.
void BM_ServedByWaitFor(benchmark::State& State) {
  MeasureRoundTrips(State, GapOf(State), [](rtl::TThread&) {});
}

// A headless program's loop.
void BM_ServedByLoop(benchmark::State& State) {
  MeasureRoundTrips(State, GapOf(State), [](rtl::TThread& Worker) {
    while (!Worker.Finished()) rtl::ServeSynchronized(std::chrono::milliseconds(10));
  });
}

// A GUI: the wake hook posts an event to the loop, which serves from each event with a short
// timeout, so that a burst is drained from one event.
void BM_ServedFromWakeUps(benchmark::State& State) {
  std::mutex lock;
  std::condition_variable posted;
  int events = 0;
  rtl::SetWakeMainThreadHook([&] {
    {
      std::lock_guard guard(lock);
      ++events;
    }
    posted.notify_one();
  });
  MeasureRoundTrips(State, GapOf(State), [&](rtl::TThread& Worker) {
    while (!Worker.Finished()) {
      {
        std::unique_lock guard(lock);
        if (!posted.wait_for(guard, std::chrono::milliseconds(10), [&] { return events > 0; }))
          continue;
        --events;
      }
      rtl::ServeSynchronized(std::chrono::milliseconds(2));
    }
  });
  rtl::SetWakeMainThreadHook({});
}

// Both threads on one processor, as the scheduler sometimes places a new worker: neither may keep
// that processor from the other by spinning.
void BM_ServedOnOneProcessor(benchmark::State& State) {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
    State.SkipWithError("the processors allowed are unknown");
    return;
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);
  MeasureRoundTrips(State, GapOf(State), [](rtl::TThread& Worker) {
    while (!Worker.Finished()) rtl::ServeSynchronized(std::chrono::milliseconds(10));
  });
  sched_setaffinity(0, sizeof allowed, &allowed);
}

// Two threads that pass a counter back and forth, each spinning as the hand-over does: what one
// round trip between two processors costs before any queue, lock or call is added to it.
void BM_BareRoundTrip(benchmark::State& State) {
  constexpr int trips = 20000;
  std::vector<double> times;
  for (auto _ : State) {
    alignas(64) std::atomic<int> there{0};
    alignas(64) std::atomic<int> back{0};
    std::thread partner([&] {
      for (int trip = 1; trip <= trips; ++trip) {
        while (there.load(std::memory_order_acquire) != trip) rtl::SpinPause();
        back.store(trip, std::memory_order_release);
      }
    });
    for (int trip = 1; trip <= trips; ++trip) {
      const TClock::time_point start = TClock::now();
      there.store(trip, std::memory_order_release);
      while (back.load(std::memory_order_acquire) != trip) rtl::SpinPause();
      times.push_back(std::chrono::duration<double, std::micro>(TClock::now() - start).count());
    }
    partner.join();
  }
  ReportRoundTrips(State, times, trips);
}

// Gap 0 is back to back; 20 us stays within the spin windows; 500 us lets both sides fall asleep,
// and the CPU time shows how much of it the main thread spent spinning.
BENCHMARK(BM_ServedByWaitFor)
    ->Arg(0)
    ->Arg(20)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ServedByLoop)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ServedFromWakeUps)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ServedOnOneProcessor)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
