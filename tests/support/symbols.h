// Resolves code addresses with a binary's symbol table: the routine whose text holds each one,
// and the calls a routine makes, from the binary's disassembly.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace symbols {

struct Symbol {
  std::uintptr_t start = 0, size = 0;
  std::string name;  // demangled
};

class Table {
 public:
  // The text symbols of the binary at path, as nm lists them with their sizes.
  explicit Table(const std::string& path) {
    const std::string command = "nm -C -S --defined-only '" + path + "' 2>/dev/null";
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
  const std::string command = "objdump -d -C --no-show-raw-insn '" + path + "' 2>/dev/null";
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
    pending = text.find("\tcall ") != std::string::npos;
    if (pending) {
      const std::size_t open = text.find('<'), close = text.rfind('>');
      calls.push_back({open < close ? text.substr(open + 1, close - open - 1) : "", 0});
    }
  }
  pclose(objdump);
  return calls;
}

}  // namespace symbols
