/* What one 1-millisecond pause really costs: the packer pauses after every
 * data block with nanosleep({0, 1000000}) (platform::sleep_milliseconds on
 * Linux), and the kernel wakes it a little later than asked. Prints the mean
 * wall time of one such pause in microseconds.
 * Usage: pause_cost [COUNT]   (default 1000) */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

int main(int argc, char** argv) {
  const long count = argc > 1 ? atol(argv[1]) : 1000;
  if (count <= 0) return 2;
  const double start = now_us();
  for (long i = 0; i < count; ++i) {
    struct timespec pause = {0, 1000000L};
    while (nanosleep(&pause, &pause) != 0) {
    }
  }
  printf("%.1f\n", (now_us() - start) / (double)count);
  return 0;
}
