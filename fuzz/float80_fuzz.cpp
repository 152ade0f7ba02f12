// The software unit against the x87 on any operation, operands and control word the input
// gives: the result, the six flags and the pending exception must be the x87's, bit for bit
// (the bytes of a store that an unmasked exception left unwritten excepted).
#include <cstdint>
#include <cstdio>

#include "float80/operations.h"
#include "fuzz/check.h"
#include "support/x87_ops.h"

namespace {

namespace core = float80::core;
using core::Value;

using x87_ops::CONDITION_CODES;
using x87_ops::ERROR_SUMMARY;
using x87_ops::status_of;

// Takes the fuzzer's input apart from front to back. Bytes past its end read as zero, so an input
// of any length, even an empty one, gives a complete operation; an empty one multiplies two zeros.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // Least significant byte first: 3F 13 gives 0x133F. n may be at most 8, since a larger one would
  // shift by 64 bits or more.
  std::uint64_t take(int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i)
      v |= static_cast<std::uint64_t>(at_ < size_ ? data_[at_++] : 0) << (8 * i);
    return v;
  }
  // Ten bytes in the x87's stored order. The braces evaluate left to right, and the significand
  // has been taken before them, so the sign and exponent come from the two bytes after it.
  Value value() {
    const std::uint64_t significand = take(8);
    return {significand, static_cast<std::uint16_t>(take(2))};
  }

 private:
  // Borrowed from the engine, and read only while the run lasts.
  const std::uint8_t* data_;
  std::size_t size_, at_ = 0;
};

// The value is compared even when an unmasked exception is pending, which load and store do not
// do.
void check_value(const char* op, Value ours, std::uint16_t status, const x87_ops::Outcome& theirs,
                 Value a, Value b, std::uint16_t control) {
  // Fields are compared instead of numbers, so that the sign of a zero and the payload of a NaN
  // count too.
  FUZZ_CHECK(ours.significand == theirs.value.significand &&
                 ours.sign_exponent == theirs.value.sign_exponent && status == theirs.status,
             "%s %04X%016llX, %04X%016llX control %04X: %04X%016llX status %02X, the x87's "
             "%04X%016llX status %02X",
             op, a.sign_exponent, static_cast<unsigned long long>(a.significand), b.sign_exponent,
             static_cast<unsigned long long>(b.significand), control, ours.sign_exponent,
             static_cast<unsigned long long>(ours.significand), status, theirs.value.sign_exponent,
             static_cast<unsigned long long>(theirs.value.significand), theirs.status);
}

// op must be 0 to 3: it also indexes NAMES, while the switch would take anything larger for a
// subtraction.
void arithmetic(int op, Value a, Value b, std::uint16_t control) {
  std::uint16_t flags = 0;
  Value ours{};
  x87_ops::Outcome theirs{};
  static const char* const NAMES[] = {"multiply", "divide", "add", "subtract"};
  switch (op) {
    case 0:
      ours = core::multiply(a, b, control, flags), theirs = x87_ops::multiply(a, b, control);
      break;
    case 1:
      ours = core::divide(a, b, control, flags), theirs = x87_ops::divide(a, b, control);
      break;
    case 2:
      ours = core::add(a, b, false, control, flags), theirs = x87_ops::add(a, b, control);
      break;
    default:
      ours = core::add(a, b, true, control, flags), theirs = x87_ops::subtract(a, b, control);
      break;
  }
  check_value(NAMES[op], ours, status_of(flags, control), theirs, a, b, control);
}

// op 0 is the ordered comparison, 1 the unordered one, 2 the test against zero.
void comparison(int op, Value a, Value b, std::uint16_t control) {
  // The software side has no test of its own here, so it compares with +0; the operand read from
  // the input is dropped, and the failure message shows the zero.
  if (op == 2) b = {0, 0};
  std::uint16_t flags = 0;
  const core::Order order = core::compare(a, b, op != 1, flags);
  const x87_ops::Outcome theirs = op == 0   ? x87_ops::compare_ordered(a, b, control)
                                  : op == 1 ? x87_ops::compare_unordered(a, b, control)
                                            : x87_ops::test_zero(a, b, control);
  // An unmasked invalid operation leaves no comparison result, so the condition codes are then
  // left out on both sides and just the rest of the status is compared. With the exception masked,
  // a NaN's codes are still checked.
  const bool codes_set = (flags & ~control & core::INVALID) == 0;
  const std::uint16_t ours =
      status_of(flags, control) | (codes_set ? x87_ops::condition_codes(order) : 0);
  const std::uint16_t their = codes_set ? theirs.status : theirs.status & ~CONDITION_CODES;
  FUZZ_CHECK(ours == their,
             "comparison %d of %04X%016llX, %04X%016llX control %04X: status %04X, the x87's %04X",
             op, a.sign_exponent, static_cast<unsigned long long>(a.significand), b.sign_exponent,
             static_cast<unsigned long long>(b.significand), control, ours, their);
}

// For a single, bits holds the value in its low 32 bits. The control word affects just the status
// here, as widening to the extended format needs no rounding.
void load(bool single, std::uint64_t bits, std::uint16_t control) {
  std::uint16_t flags = 0;
  const Value ours = core::load(bits, single ? core::SINGLE_LAYOUT : core::DOUBLE_LAYOUT, flags);
  const x87_ops::Outcome theirs =
      single ? x87_ops::load_single(static_cast<std::uint32_t>(bits), control)
             : x87_ops::load_double(bits, control);
  const std::uint16_t status = status_of(flags, control);
  // With an unmasked exception pending the status alone must agree, since the load then delivers
  // no value to compare.
  FUZZ_CHECK(
      status == theirs.status &&
          ((status & ERROR_SUMMARY) != 0 || (ours.significand == theirs.value.significand &&
                                             ours.sign_exponent == theirs.value.sign_exponent)),
      "load %s %llX control %04X: %04X%016llX status %02X, the x87's %04X%016llX status %02X",
      single ? "single" : "double", static_cast<unsigned long long>(bits), control,
      ours.sign_exponent, static_cast<unsigned long long>(ours.significand), status,
      theirs.value.sign_exponent, static_cast<unsigned long long>(theirs.value.significand),
      theirs.status);
}

// Unlike load, narrowing rounds, so the software store needs the control word as well.
void store(bool single, Value a, std::uint16_t control) {
  std::uint16_t flags = 0;
  const std::uint64_t ours =
      core::store(a, single ? core::SINGLE_LAYOUT : core::DOUBLE_LAYOUT, control, flags);
  const x87_ops::Outcome theirs =
      single ? x87_ops::store_single(a, control) : x87_ops::store_double(a, control);
  const std::uint16_t status = status_of(flags, control);
  FUZZ_CHECK(status == theirs.status && ((status & ERROR_SUMMARY) != 0 || ours == theirs.stored),
             "store %s %04X%016llX control %04X: %llX status %02X, the x87's %llX status %02X",
             single ? "single" : "double", a.sign_exponent,
             static_cast<unsigned long long>(a.significand), control,
             static_cast<unsigned long long>(ours), status,
             static_cast<unsigned long long>(theirs.stored), theirs.status);
}

}  // namespace

// The first byte chooses the operation, the next two the control word (its reserved bits set as
// the unit reads them back), then come the operands' stored bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Comes before any check, because a failing one prints the held input before it aborts.
  fuzz::hold_input(data, size);
  x87_ops::SavedControlWord saved;
  Bytes in(data, size);
  // 0 to 3 are arithmetic, 4 to 6 comparisons, 7 and 8 loads, 9 and 10 stores. A first byte of
  // 0x13 is 19, which leaves 8: a load of a single.
  const int op = static_cast<int>(in.take(1) % 11);
  // Keeps the six exception masks, the precision and rounding fields and bit 12, and sets bit 6.
  // Input bytes FF FF give 0x1F7F; 00 00 give 0x0040, with every exception unmasked.
  const std::uint16_t control = static_cast<std::uint16_t>((in.take(2) & 0x1F3F) | 0x0040);
  if (op < 4) {
    // The declarators are evaluated in order, so a is bytes 3 to 12 of the input and b bytes 13 to
    // 22.
    const Value a = in.value(), b = in.value();
    arithmetic(op, a, b, control);
  } else if (op < 7) {
    const Value a = in.value(), b = in.value();
    comparison(op - 4, a, b, control);
  } else if (op < 9) {
    // The width taken must match the layout chosen: four bytes for a single, eight for a double.
    load(op == 8, in.take(op == 8 ? 4 : 8), control);
  } else {
    store(op == 10, in.value(), control);
  }
  return 0;
}
