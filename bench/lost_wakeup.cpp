// Whether the toolchain's libstdc++ still loses wake-ups in its atomic wait
// (MinGW has no futex): a semaphore ping-pong and std::jthread stops, as the
// packer's block workers did. Prints progress; a run that stops printing hangs.
// Build: x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -static -o lost_wakeup.exe bench/lost_wakeup.cpp
// Run:   /usr/lib/wine/wine64 lost_wakeup.exe semaphore|jthread [ROUNDS]
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <semaphore>
#include <stop_token>
#include <thread>
#include <vector>

namespace {

void semaphores(long rounds) {
  std::binary_semaphore ping{0}, pong{0};
  std::thread other([&] {
    for (long r = 0; r < rounds; ++r) {
      ping.acquire();
      pong.release();
    }
  });
  for (long r = 0; r < rounds; ++r) {
    ping.release();
    pong.acquire();
    if (r % 10000 == 0) std::printf("semaphore round %ld\n", r), std::fflush(stdout);
  }
  other.join();
}

// Two workers wait with a stop token, take a few items and are stopped: the
// stop runs each worker's callback while the worker may be leaving its wait.
void jthreads(long rounds) {
  for (long r = 0; r < rounds; ++r) {
    std::mutex mutex;
    std::condition_variable_any queued;
    unsigned submitted = 0, taken = 0;
    {
      std::vector<std::jthread> workers;
      for (int i = 0; i < 2; ++i) {
        workers.emplace_back([&](std::stop_token stop) {
          std::unique_lock lock(mutex);
          while (queued.wait(lock, stop, [&] { return taken < submitted; })) ++taken;
        });
      }
      for (int item = 0; item < 3; ++item) {
        { std::lock_guard lock(mutex); ++submitted; }
        queued.notify_one();
      }
      for (auto& worker : workers) worker.request_stop();
    }  // joins
    if (r % 10 == 0) std::printf("jthread round %ld\n", r), std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const long rounds = argc > 2 ? std::atol(argv[2]) : 100000;
  if (argc > 1 && std::strcmp(argv[1], "semaphore") == 0) {
    semaphores(rounds);
  } else {
    jthreads(rounds);
  }
  std::printf("done: %ld rounds\n", rounds);
  return 0;
}
