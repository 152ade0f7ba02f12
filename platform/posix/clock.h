// The monotonic clock in milliseconds, for the terminal's short waits.
#pragma once

#include <time.h>

inline long long now_milliseconds() {
  constexpr long long PER_SECOND = 1000, NANOSECONDS_PER = 1000000;
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * PER_SECOND + t.tv_nsec / NANOSECONDS_PER;
}
