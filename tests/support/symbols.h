// Resolves code addresses with a binary's symbol table: the routine whose text holds each one,
// and the calls a routine makes, from the binary's disassembly.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

// The binary tools for the processor of the build (the build names them).
#ifndef PRODUCT_NM
#define PRODUCT_NM "nm"
#endif
#ifndef PRODUCT_OBJDUMP
#define PRODUCT_OBJDUMP "objdump"
#endif

namespace symbols {

// How the disassembly names a call that leaves the return address behind, tab and blank included.
#if defined(__x86_64__) || defined(__i386__)
inline constexpr const char* CALL_MNEMONICS[] = {"\tcall "};
#elif defined(__aarch64__)
inline constexpr const char* CALL_MNEMONICS[] = {"\tbl\t"};
#elif defined(__powerpc64__)
inline constexpr const char* CALL_MNEMONICS[] = {"\tbl "};
#elif defined(__arm__)
inline constexpr const char* CALL_MNEMONICS[] = {"\tbl\t", "\tblx\t"};
#elif defined(__s390x__)
inline constexpr const char* CALL_MNEMONICS[] = {"\tbrasl\t"};
#endif

inline bool is_call(const std::string& line) {
  for (const char* mnemonic : CALL_MNEMONICS)
    if (line.find(mnemonic) != std::string::npos) return true;
  return false;
}

struct Symbol {
  std::uintptr_t start = 0, size = 0;
  std::string name;  // demangled
};

class Table {
 public:
  // The text symbols of the binary at path, as nm lists them with their sizes.
  explicit Table(const std::string& path) {
    const std::string command = PRODUCT_NM " -C -S --defined-only '" + path + "' 2>/dev/null";
    FILE* nm = popen(command.c_str(), "r");
    if (!nm) return;
    char line[4096];
    while (std::fgets(line, sizeof line, nm)) {
      std::istringstream fields(line);
      std::string start, size, type;
      if (!(fields >> start >> size >> type) || (type != "t" && type != "T")) continue;
      Symbol s;
      s.start = std::stoull(start, nullptr, 16);
      s.size = std::stoull(size, nullptr, 16);
      std::getline(fields >> std::ws, s.name);
      symbols_.push_back(s);
    }
    pclose(nm);
  }

  // The test program itself.
  static Table of_this_program() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return Table(std::string(path, n > 0 ? static_cast<std::size_t>(n) : 0));
  }

  std::size_t size() const { return symbols_.size(); }

  // The routine whose text holds address, or "" when it lies in no routine of the program.
  std::string routine_at(std::uintptr_t address) const {
    for (const Symbol& s : symbols_)
      if (address >= s.start && address < s.start + s.size) return s.name;
    return "";
  }

 private:
  std::vector<Symbol> symbols_;
};

// A call instruction: the routine it calls and the address of the instruction after it, where the
// callee returns to.
struct Call {
  std::string callee;  // demangled
  std::uintptr_t return_address = 0;
};

// The calls that routine (demangled, as nm -C names it) of the binary at path makes, in order.
inline std::vector<Call> calls_in(const std::string& path, const std::string& routine) {
  const std::string command =
      PRODUCT_OBJDUMP " -d -C --no-show-raw-insn '" + path + "' 2>/dev/null";
  std::vector<Call> calls;
  FILE* objdump = popen(command.c_str(), "r");
  if (!objdump) return calls;
  const std::string head = "<" + routine + ">:";
  bool inside = false, pending = false;
  char line[4096];
  while (std::fgets(line, sizeof line, objdump)) {
    const std::string text(line);
    if (!inside) {
      inside = text.find(head) != std::string::npos;
      continue;
    }
    const std::size_t colon = text.find(':');
    if (text == "\n" || colon == std::string::npos) break;  // the routine's end
    const std::uintptr_t address = std::stoull(text.substr(0, colon), nullptr, 16);
    if (pending) calls.back().return_address = address;
    pending = is_call(text);
    if (pending) {
      const std::size_t open = text.find('<'), close = text.rfind('>');
      // A call may enter past the routine's first instruction (ppc64's local entry: "+0x8").
      const std::string callee = open < close ? text.substr(open + 1, close - open - 1) : "";
      calls.push_back({callee.substr(0, callee.rfind("+0x")), 0});
    }
  }
  pclose(objdump);
  return calls;
}

}  // namespace symbols
