// Number text against the C library on the same inputs: STR_REAL with the dialogue's settings
// against snprintf("%.4f"), VAL_REAL against strtold.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "textio/real_text.h"

namespace {

using namespace product;

struct Input {
  const char* name;
  const char* text;
  double value;
};

const Input kInputs[] = {
    {"6", "6", 6},
    {"0.02", "0.02", 0.02},
    {"-3", "-3", -3},
    {"123456.789", "123456.789", 123456.789},
    {"1e15", "1e15", 1e15},
    {"1e300", "1e300", 1e300},
    {"4.9e-324", "4.9e-324", 4.9e-324},
};

void BM_STR_REAL(benchmark::State& state) {
  const long double value = kInputs[state.range(0)].value;
  ShortString<255> text;
  for (auto _ : state) {
    STR_REAL(4, 4, value, 1, text);
    benchmark::DoNotOptimize(text);
  }
  state.SetLabel(kInputs[state.range(0)].name);
}

void BM_snprintf(benchmark::State& state) {
  const double value = kInputs[state.range(0)].value;
  char text[400];
  for (auto _ : state) {
    std::snprintf(text, sizeof text, "%4.4f", value);
    benchmark::DoNotOptimize(text);
  }
  state.SetLabel(kInputs[state.range(0)].name);
}

void BM_VAL_REAL(benchmark::State& state) {
  ShortString<255> token(kInputs[state.range(0)].text);
  std::int32_t position;
  for (auto _ : state) {
    long double v = VAL_REAL(token, position);
    benchmark::DoNotOptimize(v);
  }
  state.SetLabel(kInputs[state.range(0)].name);
}

void BM_strtold(benchmark::State& state) {
  const char* text = kInputs[state.range(0)].text;
  for (auto _ : state) {
    char* end;
    long double v = std::strtold(text, &end);
    benchmark::DoNotOptimize(v);
  }
  state.SetLabel(kInputs[state.range(0)].name);
}

constexpr int kCount = sizeof kInputs / sizeof kInputs[0];

}  // namespace

BENCHMARK(BM_STR_REAL)->DenseRange(0, kCount - 1);
BENCHMARK(BM_snprintf)->DenseRange(0, kCount - 1);
BENCHMARK(BM_VAL_REAL)->DenseRange(0, kCount - 1);
BENCHMARK(BM_strtold)->DenseRange(0, kCount - 1);
BENCHMARK_MAIN();
