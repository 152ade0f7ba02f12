// Resolves code addresses with a binary's symbol table: the routine whose text holds each one.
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

}  // namespace symbols
