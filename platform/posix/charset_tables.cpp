// charset_tables: writes the tables of the terminal's single-byte character sets
// (platform/posix/terminal/charsets.h) as C++, each byte's character as the C library's iconv gives
// it.
//   usage: charset_tables OUTPUT.cpp
// Run at build time: the program then needs no conversion module at run time, which a
// statically linked program could load only from the very C library it was built with. Stops
// with a message when iconv lacks a set or a set's lower half is not ASCII.
#include <iconv.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Each set by the name nl_langinfo(CODESET) gives for it, which iconv knows too, then other
// names a C library may give.
const std::vector<std::vector<const char*>> SETS = {
    {"ISO-8859-1", "LATIN1"},
    {"ISO-8859-2", "LATIN2"},
    {"ISO-8859-3"},
    {"ISO-8859-4"},
    {"ISO-8859-5"},
    {"ISO-8859-6"},
    {"ISO-8859-7"},
    {"ISO-8859-8"},
    {"ISO-8859-9"},
    {"ISO-8859-10"},
    {"ISO-8859-11"},
    {"ISO-8859-13"},
    {"ISO-8859-14"},
    {"ISO-8859-15"},
    {"ISO-8859-16"},
    {"KOI8-R"},
    {"KOI8-U"},
    {"KOI8-RU"},
    {"KOI8-T"},
    {"CP1250", "WINDOWS-1250"},
    {"CP1251", "WINDOWS-1251"},
    {"CP1252", "WINDOWS-1252"},
    {"CP1253", "WINDOWS-1253"},
    {"CP1254", "WINDOWS-1254"},
    {"CP1255", "WINDOWS-1255"},
    {"CP1256", "WINDOWS-1256"},
    {"CP1257", "WINDOWS-1257"},
    {"IBM437", "CP437"},
    {"IBM850", "CP850"},
    {"IBM852", "CP852"},
    {"IBM855", "CP855"},
    {"IBM866", "CP866"},
    {"PT154"},
    {"RK1048"},
    {"TIS-620"},
    {"GEORGIAN-PS"},
};

constexpr unsigned HALF = 0x80, ROW = 0x100, BYTES = 0x100, LAST_WCHAR = 0xFFFF;
// Below this a character beyond ASCII is a C1 control, which is never written as a byte.
constexpr unsigned FIRST_WRITTEN = 0xA0;
constexpr unsigned NONE = 0;

using Row = std::array<unsigned, ROW>;

// The one character that byte stands for alone, or NONE.
unsigned character_of(iconv_t cd, unsigned byte) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in = static_cast<char>(byte);
  char* in_at = &in;
  std::size_t in_left = 1;
  wchar_t out[4];
  char* out_at = reinterpret_cast<char*>(out);
  std::size_t out_left = sizeof out;
  if (iconv(cd, &in_at, &in_left, &out_at, &out_left) != 0) return NONE;
  // A set that composes characters holds the last one back until the end.
  if (iconv(cd, nullptr, nullptr, &out_at, &out_left) != 0) return NONE;
  if (out_left != sizeof out - sizeof out[0]) return NONE;
  const auto ch = static_cast<unsigned>(out[0]);
  return ch <= LAST_WCHAR ? ch : NONE;
}

struct Tables {
  std::string text;  // the sets' entries
  std::size_t count = 0;
  std::map<Row, std::size_t> rows = {{Row{}, 0}};  // the empty row is row 0; shared rows once

  std::size_t row_index(const Row& row) { return rows.emplace(row, rows.size()).first->second; }

  void add(const std::array<unsigned, HALF>& upper) {
    std::map<unsigned, Row> reverse;  // by the character's high byte
    for (unsigned i = 0; i < HALF; ++i)
      if (upper[i] >= FIRST_WRITTEN) reverse[upper[i] / ROW][upper[i] % ROW] = HALF + i;
    std::array<std::size_t, ROW> row_of{};
    for (const auto& [high, row] : reverse) row_of[high] = row_index(row);
    text += "    {NAMES_" + std::to_string(count) + ",\n     {";
    for (unsigned ch : upper) text += std::to_string(ch) + ",";
    text += "},\n     {";
    for (std::size_t r : row_of) text += std::to_string(r) + ",";
    text += "}},\n";
    ++count;
  }
};

bool upper_half(const char* name, std::array<unsigned, HALF>& upper) {
  const iconv_t cd = iconv_open("WCHAR_T", name);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "charset_tables: the C library has no conversion from %s\n", name);
    return false;
  }
  bool ascii = true;
  for (unsigned byte = 0; byte < HALF; ++byte) ascii = ascii && character_of(cd, byte) == byte;
  for (unsigned byte = HALF; byte < BYTES; ++byte) upper[byte - HALF] = character_of(cd, byte);
  iconv_close(cd);
  if (!ascii) std::fprintf(stderr, "charset_tables: the lower half of %s is not ASCII\n", name);
  return ascii;
}

std::string names_of(std::size_t index, const std::vector<const char*>& names) {
  std::string text = "const char* const NAMES_" + std::to_string(index) + "[] = {";
  for (const char* name : names) text += std::string("\"") + name + "\", ";
  return text + "nullptr};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: charset_tables OUTPUT.cpp\n");
    return 2;
  }
  std::string names;
  Tables tables;
  for (const auto& set : SETS) {
    std::array<unsigned, HALF> upper;
    if (!upper_half(set.front(), upper)) return 1;
    names += names_of(tables.count, set);
    tables.add(upper);
  }
  if (tables.rows.size() > ROW) {
    std::fprintf(stderr, "charset_tables: %zu rows do not fit a byte's index\n",
                 tables.rows.size());
    return 1;
  }
  std::vector<const Row*> rows(tables.rows.size());
  for (const auto& [row, index] : tables.rows) rows[index] = &row;
  std::string text =
      "// Generated by platform/posix/charset_tables.cpp from the C library's iconv.\n";
  text += "#include \"platform/posix/terminal/charsets.h\"\n\nnamespace {\n" + names +
          "}  // namespace\n";
  text += "\nconst BYTE CHARSET_ROWS[][CHARSET_ROW] = {\n";
  for (const Row* row : rows) {
    text += "    {";
    for (unsigned byte : *row) text += std::to_string(byte) + ",";
    text += "},\n";
  }
  text += "};\n\nconst Charset CHARSETS[] = {\n" + tables.text + "};\n";
  text += "const std::size_t CHARSET_COUNT = " + std::to_string(tables.count) + ";\n";
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out || std::fputs(text.c_str(), out) < 0 || std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
