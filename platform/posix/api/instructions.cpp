// The privileged instructions of x86-64 and i386 by their opcode bytes. User code that runs one
// gets a general protection fault, which the kernel raises as SIGSEGV like every other such fault.
#include "platform/posix/api/instructions.h"

namespace {

constexpr std::uint8_t TWO_BYTE_ESCAPE = 0x0F;

struct OpcodeRange {
  std::uint8_t first, last;
};

// User code runs at I/O privilege level 0, so the port instructions and those of the interrupt
// flag are privileged as well.
constexpr OpcodeRange ONE_BYTE_OPCODES[] = {
    {0x6C, 0x6F},  // ins, outs
    {0xE4, 0xE7},  // in, out with a port number
    {0xEC, 0xEF},  // in, out through DX
    {0xF4, 0xF4},  // hlt
    {0xFA, 0xFB},  // cli, sti
};

// The second byte after the escape.
constexpr OpcodeRange TWO_BYTE_OPCODES[] = {
    {0x06, 0x06},  // clts
    {0x08, 0x09},  // invd, wbinvd
    {0x20, 0x23},  // mov to and from the control and debug registers
    {0x30, 0x30},  // wrmsr
    {0x32, 0x32},  // rdmsr
};

// Two-byte opcodes that several instructions share, told apart by the reg field of the ModRM
// byte after them; in some of them the register form is another, unprivileged instruction.
struct GroupMember {
  std::uint8_t opcode, reg;
  bool register_form_too;
};

constexpr std::uint8_t GROUP_6 = 0x00, GROUP_7 = 0x01;
constexpr GroupMember GROUP_MEMBERS[] = {
    {GROUP_6, 2, true},   // lldt
    {GROUP_6, 3, true},   // ltr
    {GROUP_7, 2, false},  // lgdt
    {GROUP_7, 3, false},  // lidt
    {GROUP_7, 6, true},   // lmsw
    {GROUP_7, 7, false},  // invlpg
};

constexpr int MODRM_MOD_SHIFT = 6, MODRM_REG_SHIFT = 3;
constexpr std::uint8_t MODRM_REG_BITS = 0x07, MODRM_REGISTER_FORM = 0x03;

// Segment overrides, operand and address size, lock, the two repeats, and REX on x86-64 (where
// i386 has its one-byte inc and dec).
bool is_prefix(std::uint8_t b) {
  constexpr std::uint8_t LEGACY[] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65,
                                     0x66, 0x67, 0xF0, 0xF2, 0xF3};
  for (std::uint8_t p : LEGACY)
    if (b == p) return true;
#if defined(__x86_64__)
  constexpr std::uint8_t REX_FIRST = 0x40, REX_LAST = 0x4F;
  return b >= REX_FIRST && b <= REX_LAST;
#else
  return false;
#endif
}

bool listed(std::span<const OpcodeRange> ranges, std::uint8_t opcode) {
  for (const OpcodeRange& r : ranges)
    if (opcode >= r.first && opcode <= r.last) return true;
  return false;
}

bool group_member(std::uint8_t opcode, std::uint8_t modrm) {
  const int reg = (modrm >> MODRM_REG_SHIFT) & MODRM_REG_BITS;
  const bool register_form = (modrm >> MODRM_MOD_SHIFT) == MODRM_REGISTER_FORM;
  for (const GroupMember& m : GROUP_MEMBERS)
    if (m.opcode == opcode && m.reg == reg && (m.register_form_too || !register_form)) return true;
  return false;
}

}  // namespace

// Every byte looked at lies inside the bytes given: prefixes may fill them all.
bool is_privileged_instruction(std::span<const std::uint8_t> code) {
  std::span<const std::uint8_t> rest = code;
  while (!rest.empty() && is_prefix(rest[0])) rest = rest.subspan(1);
  if (rest.empty()) return false;
  if (rest[0] != TWO_BYTE_ESCAPE) return listed(ONE_BYTE_OPCODES, rest[0]);
  if (rest.size() < 2) return false;
  return listed(TWO_BYTE_OPCODES, rest[1]) || (rest.size() > 2 && group_member(rest[1], rest[2]));
}
