// Number text against the C library on the same inputs, each pair side by side: STR_REAL against
// snprintf with the format of the same settings (the dialogue's, a sweep of exponent forms, a
// sweep of fixed forms), VAL_REAL against strtold. bench/real_text_ratios.py prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "realtext/real_text.h"

namespace {

using namespace product;

struct Class {
  const char* name;
  const char* text;
  bool beyond_double;  // the value needs the 80-bit format; else it is the double of text
};

const Class kClasses[] = {
    {"small integer", "6", false},
    {"two decimals", "12.34", false},
    {"negative", "-3", false},
    {"123456.789", "123456.789", false},
    {"1e15", "1e15", false},
    {"1e300", "1e300", false},
    {"1e4000", "1e4000", true},
    {"smallest subnormal double", "4.9406564584124654e-324", false},
    {"smallest subnormal 80-bit", "3.6451995318824746025e-4951", true},
    {"40-digit mantissa", "1234567890123456789012345678901234567890", false},
};
constexpr int kClassCount = sizeof kClasses / sizeof kClasses[0];

long double value_of(const Class& c) {
  const long double v = std::strtold(c.text, nullptr);
  return c.beyond_double ? v : static_cast<long double>(static_cast<double>(v));
}

// One STR_REAL call and the snprintf that asks for the same text.
struct Setting {
  std::int32_t width, decimals;
  int realtype;
  int c_width, c_precision;  // snprintf's field and precision
  char c_conversion;         // 'f' or 'e'
};

// The type of the class: a double, or the 80-bit format for the values beyond it.
int realtype_of(const Class& c) { return c.beyond_double ? REALTYPE_EXTENDED : REALTYPE_DOUBLE; }

std::vector<Setting> dialogue(const Class&) { return {{4, 4, REALTYPE_DOUBLE, 4, 4, 'f'}}; }

// Exponent forms: the full budget, and the widths that cut it down. The type's text with a width
// w has w − explength − 2 digits, the first before the point.
std::vector<Setting> exponent_sweep(const Class& c) {
  const int type = realtype_of(c);
  const int maxlength = type == REALTYPE_DOUBLE ? 22 : 25;
  const int explength = type == REALTYPE_DOUBLE ? 5 : 6;
  const int minlength = type == REALTYPE_DOUBLE ? 9 : 10;
  std::vector<Setting> sweep;
  for (int width : {WIDTH_MAXLENGTH, 0, 12, 16, 20}) {
    const int w = width == WIDTH_MAXLENGTH ? maxlength : width < minlength ? minlength : width;
    sweep.push_back({width, -1, type, w, w - explength - 3, 'e'});
  }
  return sweep;
}

// Fixed forms: decimals from none to the double's fifteen, in fields of several widths.
std::vector<Setting> fixed_sweep(const Class& c) {
  std::vector<Setting> sweep;
  for (int width : {0, 12, 24})
    for (int decimals : {0, 1, 2, 4, 8, 15})
      sweep.push_back({width, decimals, realtype_of(c), width, decimals, 'f'});
  return sweep;
}

using Sweep = std::vector<Setting> (*)(const Class&);

void ours(benchmark::State& state, Sweep sweep) {
  const Class& c = kClasses[state.range(0)];
  const long double value = value_of(c);
  const std::vector<Setting> settings = sweep(c);
  ShortString<255> text;
  for (auto _ : state)
    for (const Setting& s : settings) {
      STR_REAL(s.width, s.decimals, value, s.realtype, text);
      benchmark::DoNotOptimize(text);
    }
  state.SetLabel(c.name);
}

void theirs(benchmark::State& state, Sweep sweep) {
  const Class& c = kClasses[state.range(0)];
  const long double value = value_of(c);
  const std::vector<Setting> settings = sweep(c);
  static char text[6000];  // 1e4000 in full
  for (auto _ : state)
    for (const Setting& s : settings) {
      if (c.beyond_double)
        std::snprintf(text, sizeof text, s.c_conversion == 'f' ? "%*.*Lf" : "%*.*Le", s.c_width,
                      s.c_precision, value);
      else
        std::snprintf(text, sizeof text, s.c_conversion == 'f' ? "%*.*f" : "%*.*e", s.c_width,
                      s.c_precision, static_cast<double>(value));
      benchmark::DoNotOptimize(text);
    }
  state.SetLabel(c.name);
}

void BM_VAL_REAL(benchmark::State& state) {
  const Class& c = kClasses[state.range(0)];
  ShortString<255> token(c.text);
  std::int32_t position;
  for (auto _ : state) {
    float80::Extended v = VAL_REAL(token, position);
    benchmark::DoNotOptimize(v);
  }
  state.SetLabel(c.name);
}

void BM_strtold(benchmark::State& state) {
  const Class& c = kClasses[state.range(0)];
  for (auto _ : state) {
    char* end;
    long double v = std::strtold(c.text, &end);
    benchmark::DoNotOptimize(v);
  }
  state.SetLabel(c.name);
}

// Each pair of the same class and setting is registered together, ours first.
const bool registered = [] {
  const struct {
    const char* name;
    Sweep sweep;
  } sweeps[] = {
      {"dialogue", dialogue}, {"exponent_sweep", exponent_sweep}, {"fixed_sweep", fixed_sweep}};
  for (int i = 0; i < kClassCount; ++i) {
    for (const auto& s : sweeps) {
      benchmark::RegisterBenchmark(("STR_REAL/" + std::string(s.name)).c_str(), ours, s.sweep)
          ->Arg(i);
      benchmark::RegisterBenchmark(("snprintf/" + std::string(s.name)).c_str(), theirs, s.sweep)
          ->Arg(i);
    }
    benchmark::RegisterBenchmark("VAL_REAL", BM_VAL_REAL)->Arg(i);
    benchmark::RegisterBenchmark("strtold", BM_strtold)->Arg(i);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
