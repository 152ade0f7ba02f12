// Number text against the standard library's and the C library's conversions on the same inputs,
// side by side: STR_REAL against std::to_chars and snprintf asked for the same text (the
// dialogue's settings, a sweep of exponent forms, a sweep of fixed forms), VAL_REAL against
// std::from_chars<double> and strtold. bench/real_text_ratios.py prints the ratios.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "realtext/real_text.h"

namespace {

using namespace product;

// A class of values: one text, or many drawn at random; the values are the doubles of the texts
// unless the class needs the 80-bit format.
struct Class {
  const char* name;
  std::vector<std::string> texts;
  bool beyond_double;
};

constexpr int RANDOM_VALUES = 256;  // a power of two, cycled through
constexpr unsigned SEED = 23;

std::vector<std::string> random_double_texts() {
  std::mt19937_64 bits(SEED);
  std::vector<std::string> texts;
  while (texts.size() < RANDOM_VALUES) {
    const std::uint64_t b = bits();
    double d;
    std::memcpy(&d, &b, sizeof d);
    if (d - d != 0) continue;  // infinities and NaNs
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", d);
    texts.emplace_back(text);
  }
  return texts;
}

// Normal 80-bit values of any exponent, written with the 21 digits that tell them apart.
std::vector<std::string> random_extended_texts() {
  std::mt19937_64 bits(SEED);
  std::vector<std::string> texts;
  constexpr int EXPONENT_FIELDS = 0x7FFE;
  while (texts.size() < RANDOM_VALUES) {
    const std::uint64_t significand = bits() | 1ull << 63;
    const auto field = static_cast<std::uint16_t>(1 + bits() % EXPONENT_FIELDS);
    long double v = 0;
    std::memcpy(&v, &significand, sizeof significand);
    std::memcpy(reinterpret_cast<char*>(&v) + sizeof significand, &field, sizeof field);
    char text[48];
    std::snprintf(text, sizeof text, "%.21Lg", v);
    texts.emplace_back(text);
  }
  return texts;
}

const std::vector<Class> kClasses = {
    {"small integer", {"6"}, false},
    {"two decimals", {"12.34"}, false},
    {"negative", {"-3"}, false},
    {"123456.789", {"123456.789"}, false},
    {"1e15", {"1e15"}, false},
    {"1e300", {"1e300"}, false},
    {"1.5e-300", {"1.5e-300"}, false},
    {"random double bits (17 digits)", random_double_texts(), false},
    {"smallest subnormal double", {"4.9406564584124654e-324"}, false},
    {"40-digit mantissa", {"1234567890123456789012345678901234567890"}, false},
    {"1e4000", {"1e4000"}, true},
    {"smallest subnormal 80-bit", {"3.6451995318824746025e-4951"}, true},
    {"random 80-bit normals (21 digits)", random_extended_texts(), true},
};

long double value_of(const Class& c, const std::string& text) {
  const long double v = std::strtold(text.c_str(), nullptr);
  return c.beyond_double ? v : static_cast<long double>(static_cast<double>(v));
}

// One STR_REAL call, and the form the yardsticks are asked for: the one our text has, fixed or
// exponent, with as many digits after the point and the same field width.
struct Job {
  long double value;
  std::int32_t width, decimals;
  int realtype;
  bool exponent_form;
  int precision;
  int c_width;
};

struct Setting {
  std::int32_t width, decimals;
};

// The type of the class: a double, or the 80-bit format for the values beyond it.
int realtype_of(const Class& c) { return c.beyond_double ? REALTYPE_EXTENDED : REALTYPE_DOUBLE; }

std::vector<Setting> dialogue(const Class&) { return {{4, 4}}; }

// Exponent forms: the full budget, and the widths that cut it down.
std::vector<Setting> exponent_sweep(const Class&) {
  std::vector<Setting> sweep;
  for (int width : {WIDTH_MAXLENGTH, 0, 12, 16, 20}) sweep.push_back({width, -1});
  return sweep;
}

// Fixed forms: decimals from none to the double's fifteen, in fields of several widths.
std::vector<Setting> fixed_sweep(const Class&) {
  std::vector<Setting> sweep;
  for (int width : {0, 12, 24})
    for (int decimals : {0, 1, 2, 4, 8, 15}) sweep.push_back({width, decimals});
  return sweep;
}

using Sweep = std::vector<Setting> (*)(const Class&);

Job job_of(const Class& c, long double value, const Setting& s) {
  Job job{value, s.width, s.decimals, realtype_of(c), false, 0, 0};
  ShortString<255> text;
  STR_REAL(s.width, s.decimals, value, job.realtype, text);
  const std::string ours(reinterpret_cast<const char*>(text.text()), text.length());
  const std::size_t point = ours.find('.'), mark = ours.find('E');
  job.exponent_form = mark != std::string::npos;
  const std::size_t end = job.exponent_form ? mark : ours.size();
  job.precision = point == std::string::npos ? 0 : static_cast<int>(end - point - 1);
  job.c_width = static_cast<int>(ours.size());
  return job;
}

// Every value of the class with every setting of the sweep: one row of jobs for each value.
std::vector<std::vector<Job>> jobs_of(const Class& c, Sweep sweep) {
  std::vector<std::vector<Job>> rows;
  for (const std::string& t : c.texts) {
    rows.emplace_back();
    for (const Setting& s : sweep(c)) rows.back().push_back(job_of(c, value_of(c, t), s));
  }
  return rows;
}

// Each iteration converts one value with all the sweep's settings, the next value each time.
template <typename Convert>
void run(benchmark::State& state, const Class& c, Sweep sweep, Convert convert) {
  const std::vector<std::vector<Job>> rows = jobs_of(c, sweep);
  std::size_t next = 0;
  for (auto _ : state) {
    for (const Job& job : rows[next]) convert(job);
    next = next + 1 == rows.size() ? 0 : next + 1;
  }
  state.SetLabel(c.name);
}

void ours(benchmark::State& state, Sweep sweep) {
  ShortString<255> text;
  run(state, kClasses[state.range(0)], sweep, [&](const Job& job) {
    STR_REAL(job.width, job.decimals, job.value, job.realtype, text);
    benchmark::DoNotOptimize(text);
  });
}

void standard(benchmark::State& state, Sweep sweep) {
  const Class& c = kClasses[state.range(0)];
  char text[6000];  // 1e4000 in full
  run(state, c, sweep, [&](const Job& job) {
    const auto form = job.exponent_form ? std::chars_format::scientific : std::chars_format::fixed;
    const auto r = c.beyond_double
                       ? std::to_chars(text, text + sizeof text, job.value, form, job.precision)
                       : std::to_chars(text, text + sizeof text, static_cast<double>(job.value),
                                       form, job.precision);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(text);
  });
}

void c_library(benchmark::State& state, Sweep sweep) {
  const Class& c = kClasses[state.range(0)];
  char text[6000];
  run(state, c, sweep, [&](const Job& job) {
    if (c.beyond_double)
      std::snprintf(text, sizeof text, job.exponent_form ? "%*.*LE" : "%*.*Lf", job.c_width,
                    job.precision, job.value);
    else
      std::snprintf(text, sizeof text, job.exponent_form ? "%*.*E" : "%*.*f", job.c_width,
                    job.precision, static_cast<double>(job.value));
    benchmark::DoNotOptimize(text);
  });
}

// The tokens of a class, one each iteration.
template <typename Convert>
void read(benchmark::State& state, Convert convert) {
  const Class& c = kClasses[state.range(0)];
  std::size_t next = 0;
  for (auto _ : state) {
    convert(c.texts[next]);
    next = next + 1 == c.texts.size() ? 0 : next + 1;
  }
  state.SetLabel(c.name);
}

void BM_VAL_REAL(benchmark::State& state) {
  const Class& c = kClasses[state.range(0)];
  std::vector<ShortString<255>> tokens;
  for (const std::string& t : c.texts) tokens.emplace_back(t.c_str());
  std::size_t next = 0;
  std::int32_t position;
  for (auto _ : state) {
    float80::Extended v = VAL_REAL(tokens[next], position);
    benchmark::DoNotOptimize(v);
    next = next + 1 == tokens.size() ? 0 : next + 1;
  }
  state.SetLabel(c.name);
}

void BM_from_chars(benchmark::State& state) {
  read(state, [](const std::string& t) {
    double v;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(v);
  });
}

void BM_strtold(benchmark::State& state) {
  read(state, [](const std::string& t) {
    char* end;
    long double v = std::strtold(t.c_str(), &end);
    benchmark::DoNotOptimize(v);
  });
}

// The benchmarks of one class and setting are registered together, ours first.
const bool registered = [] {
  const struct {
    const char* name;
    Sweep sweep;
  } sweeps[] = {
      {"dialogue", dialogue}, {"exponent_sweep", exponent_sweep}, {"fixed_sweep", fixed_sweep}};
  const int count = static_cast<int>(kClasses.size());
  for (int i = 0; i < count; ++i) {
    for (const auto& s : sweeps) {
      const std::string name = "/" + std::string(s.name);
      benchmark::RegisterBenchmark(("STR_REAL" + name).c_str(), ours, s.sweep)->Arg(i);
      benchmark::RegisterBenchmark(("to_chars" + name).c_str(), standard, s.sweep)->Arg(i);
      benchmark::RegisterBenchmark(("snprintf" + name).c_str(), c_library, s.sweep)->Arg(i);
    }
    benchmark::RegisterBenchmark("VAL_REAL", BM_VAL_REAL)->Arg(i);
    // std::from_chars<double> reads the double classes; the 80-bit ones are beyond its type.
    if (!kClasses[i].beyond_double)
      benchmark::RegisterBenchmark("from_chars", BM_from_chars)->Arg(i);
    benchmark::RegisterBenchmark("strtold", BM_strtold)->Arg(i);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
