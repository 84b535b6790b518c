// Proves that the emulator really runs the cross-built programs: a Wine that cannot start a 32-bit
// exe exits 0 without a word, so the canary's test passes only on the line below.
#include <cstdio>
#include <thread>

int main() {
  // A second thread and the pointer size show that the posix thread runtime and the 32-bit target
  // are the ones in use.
  unsigned pointerBits = 0;
  std::thread probe([&] { pointerBits = 8 * sizeof(void*); });
  probe.join();
  std::printf("canary: a %u-bit Windows program ran\n", pointerBits);
  return 0;
}
