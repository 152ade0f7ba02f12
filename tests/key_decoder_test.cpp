// The terminal key decoder: byte sequences and the key events or drops they give, whole, split
// between reads and among garbage, and the parser of the terminal's answers.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/posix/keys/keys.h"
#include "platform/posix/terminal/answers.h"

// GoogleTest finds this by argument-dependent lookup, so it stands at global scope beside
// DecodedKey and not in the unnamed namespace below. Without it a failed key comparison would show
// raw bytes. The stroke goes out before std::hex is set and is decimal; the fields after it are
// hexadecimal, in the order the tables below list them.
void PrintTo(const DecodedKey& k, std::ostream* os) {
  *os << "{stroke " << static_cast<int>(k.stroke) << std::hex << ", vk 0x" << k.virtual_key
      << ", scan 0x" << k.scan_code << ", char 0x" << static_cast<unsigned>(k.character)
      << ", state 0x" << k.control_state << "}";
}

namespace {

// A classic byte sequence says nothing of the key's release, so it is expected as one
// press_and_release event. The keyboard protocol reports the two apart, and its tables expect a
// press or a release.
constexpr KeyStroke C = KeyStroke::press_and_release, P = KeyStroke::press, R = KeyStroke::release;
// c1_controls is not named here and keeps its default member value.
constexpr TerminalCharset UTF8_TERMINAL = {.utf8 = true};
// A set without C1 controls, such as KOI8-R, and one with all of them, such as ISO 8859-5.
constexpr TerminalCharset SINGLE_BYTE = {.utf8 = false},
                          SINGLE_BYTE_C1 = {.utf8 = false, .c1_controls = 0xFFFFFFFF};
// The values are those of the Windows console's dwControlKeyState, and a key's state is their sum:
// Ctrl+Right is ENH | LCTRL, 0x108. ENH marks the enhanced keys, which tells the arrow block (0x26
// with ENH) from the keypad's Up (0x26 without it), though both have scan code 0x48.
constexpr DWORD RALT = 0x01, LALT = 0x02, RCTRL = 0x04, LCTRL = 0x08, SHIFT = 0x10, NUM = 0x20,
                CAPS = 0x80, ENH = 0x100;

// A view and not a copy: the string must outlive the span and must not change while it is in use.
// The length comes from size(), so a NUL byte, which stands for Ctrl+Space, is passed on like the
// others.
std::span<const BYTE> span_of(const std::string& s) {
  return {reinterpret_cast<const BYTE*>(s.data()), s.size()};
}

// What a whole input came to: the events in order, and the number of bytes, not of sequences, that
// were dropped. Bytes that became a key are not counted.
struct Decoded {
  std::vector<DecodedKey> keys;
  std::size_t dropped = 0;
};

// Decodes the reads as a terminal backend does: after each read it takes what it can and keeps
// the undecoded tail for the next; after the last read the ESC timeout elapses.
Decoded feed(const std::vector<std::string>& reads, TerminalCharset charset = UTF8_TERMINAL) {
  // Two things live on between calls of decode_key: the bytes not yet taken, and what kind of
  // input is still being dropped. The second is needed because a sequence longer than the bound is
  // dropped in pieces, and its later pieces look like ordinary typing.
  Decoded out;
  std::string pending;
  Dropping dropping = Dropping::nothing;
  // Takes keys and drops off the front of pending until it is empty or the decoder wants more.
  // With idle true a wait is an error, since no further byte will come to end it.
  auto take = [&](bool idle) {
    while (!pending.empty()) {
      const DecodeResult r = decode_key(span_of(pending), idle, charset, dropping);
      // The tail stays in pending untouched, and the next read is appended to it, so the decoder
      // sees the sequence again from its first byte.
      if (r.status == DecodeStatus::need_more) {
        EXPECT_FALSE(idle) << "the timeout has elapsed";
        return;
      }
      EXPECT_GE(r.length, 1u);
      EXPECT_LE(r.length, pending.size());
      // The EXPECTs above record a failure but go on. A length of 0 would then repeat the same
      // call without end, so the loop is left here.
      if (r.length == 0 || r.length > pending.size()) return;
      if (r.status == DecodeStatus::key) out.keys.push_back(r.key);
      if (r.status == DecodeStatus::drop) out.dropped += r.length;
      // Taken over after a key as well as after a drop, so that the state from an earlier piece
      // does not reach into the input behind it.
      dropping = r.then;
      pending.erase(0, r.length);
    }
  };
  // idle is false after the last read too: a lone ESC is first held back here and becomes the Esc
  // key in the call below.
  for (const std::string& read : reads) {
    pending += read;
    take(false);
  }
  // Does nothing when the reads left no tail. Otherwise the tail must now come out as keys or
  // drops: ESC [ becomes Alt+[, while ESC [ 1 ; 5 is dropped as 5 bytes.
  take(true);
  return out;
}

// One row of the tables. The name also becomes part of the test's name, so it has to be unique
// within its table. The bytes are a std::string because one row holds a NUL, at which a plain
// literal would end. A row that leaves out the last two members expects no drops and a UTF-8
// terminal.
struct Case {
  const char* name;
  std::string bytes;
  std::vector<DecodedKey> keys;
  std::size_t dropped = 0;
  TerminalCharset charset = UTF8_TERMINAL;
};

// Stands in the same namespace as Case so that GoogleTest's lookup finds it; a failing row is then
// shown by its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A modifier parameter is 1 plus a sum of Shift 1, Alt 2 and Ctrl 4: in ESC [ 1 ; 8 D, 8 - 1 = 7
// is all three, and in ESC [ 1 ; 9 C, 9 - 1 = 8 is none of them, so a plain Right remains. Some
// literals are split in two because a hex escape takes in all the hex digits after it: "\x1ba"
// would be one escape and not ESC followed by a.
const Case CLASSIC[] = {
    {"letter", "a", {{C, 0x41, 0x1E, 'a', 0}}},
    {"capital letter has Shift", "A", {{C, 0x41, 0x1E, 'A', SHIFT}}},
    {"digit", "1", {{C, 0x31, 0x02, '1', 0}}},
    {"shifted digit", "!", {{C, 0x31, 0x02, '!', SHIFT}}},
    {"blank", " ", {{C, 0x20, 0x39, ' ', 0}}},
    {"slash", "/", {{C, 0xBF, 0x35, '/', 0}}},
    {"tilde", "~", {{C, 0xC0, 0x29, '~', SHIFT}}},
    {"double quote", "\"", {{C, 0xDE, 0x28, '"', SHIFT}}},
    {"two characters", "ab", {{C, 0x41, 0x1E, 'a', 0}, {C, 0x42, 0x30, 'b', 0}}},
    {"Enter as CR", "\r", {{C, 0x0D, 0x1C, 13, 0}}},
    {"Enter as LF", "\n", {{C, 0x0D, 0x1C, 13, 0}}},
    {"Backspace as DEL", "\x7f", {{C, 0x08, 0x0E, 8, 0}}},
    {"Backspace as BS", "\b", {{C, 0x08, 0x0E, 8, 0}}},
    {"Tab", "\t", {{C, 0x09, 0x0F, 9, 0}}},
    {"Shift+Tab", "\x1b[Z", {{C, 0x09, 0x0F, 9, SHIFT}}},
    {"Ctrl+A", "\x01", {{C, 0x41, 0x1E, 1, LCTRL}}},
    {"Ctrl+C", "\x03", {{C, 0x43, 0x2E, 3, LCTRL}}},
    {"Ctrl+Z", "\x1a", {{C, 0x5A, 0x2C, 26, LCTRL}}},
    {"Ctrl+Space as NUL", std::string(1, '\0'), {{C, 0x20, 0x39, ' ', LCTRL}}},
    {"Ctrl+backslash", "\x1c", {{C, 0xDC, 0x2B, 0x1C, LCTRL}}},
    {"Ctrl+right bracket", "\x1d", {{C, 0xDD, 0x1B, 0x1D, LCTRL}}},
    {"Ctrl+caret", "\x1e", {{C, 0x36, 0x07, 0x1E, LCTRL | SHIFT}}},
    {"Ctrl+underscore", "\x1f", {{C, 0xBD, 0x0C, 0x1F, LCTRL | SHIFT}}},
    {"lone Esc at the timeout", "\x1b", {{C, 0x1B, 0x01, 27, 0}}},
    {"Up, CSI", "\x1b[A", {{C, 0x26, 0x48, 0, ENH}}},
    {"Down, CSI", "\x1b[B", {{C, 0x28, 0x50, 0, ENH}}},
    {"Right, CSI", "\x1b[C", {{C, 0x27, 0x4D, 0, ENH}}},
    {"Left, CSI", "\x1b[D", {{C, 0x25, 0x4B, 0, ENH}}},
    {"Up, SS3", "\x1bOA", {{C, 0x26, 0x48, 0, ENH}}},
    {"Down, SS3", "\x1bOB", {{C, 0x28, 0x50, 0, ENH}}},
    {"Right, SS3", "\x1bOC", {{C, 0x27, 0x4D, 0, ENH}}},
    {"Left, SS3", "\x1bOD", {{C, 0x25, 0x4B, 0, ENH}}},
    {"Home, CSI H", "\x1b[H", {{C, 0x24, 0x47, 0, ENH}}},
    {"End, CSI F", "\x1b[F", {{C, 0x23, 0x4F, 0, ENH}}},
    {"Home, SS3 H", "\x1bOH", {{C, 0x24, 0x47, 0, ENH}}},
    {"End, SS3 F", "\x1bOF", {{C, 0x23, 0x4F, 0, ENH}}},
    {"Home, CSI 1~", "\x1b[1~", {{C, 0x24, 0x47, 0, ENH}}},
    {"End, CSI 4~", "\x1b[4~", {{C, 0x23, 0x4F, 0, ENH}}},
    {"Home, CSI 7~", "\x1b[7~", {{C, 0x24, 0x47, 0, ENH}}},
    {"End, CSI 8~", "\x1b[8~", {{C, 0x23, 0x4F, 0, ENH}}},
    {"Insert", "\x1b[2~", {{C, 0x2D, 0x52, 0, ENH}}},
    {"Delete", "\x1b[3~", {{C, 0x2E, 0x53, 0, ENH}}},
    {"PgUp", "\x1b[5~", {{C, 0x21, 0x49, 0, ENH}}},
    {"PgDn", "\x1b[6~", {{C, 0x22, 0x51, 0, ENH}}},
    {"F1, SS3", "\x1bOP", {{C, 0x70, 0x3B, 0, 0}}},
    {"F2, SS3", "\x1bOQ", {{C, 0x71, 0x3C, 0, 0}}},
    {"F3, SS3", "\x1bOR", {{C, 0x72, 0x3D, 0, 0}}},
    {"F4, SS3", "\x1bOS", {{C, 0x73, 0x3E, 0, 0}}},
    {"F1, CSI 11~", "\x1b[11~", {{C, 0x70, 0x3B, 0, 0}}},
    {"F4, CSI 14~", "\x1b[14~", {{C, 0x73, 0x3E, 0, 0}}},
    {"F5, CSI 15~", "\x1b[15~", {{C, 0x74, 0x3F, 0, 0}}},
    {"F6, CSI 17~ after the gap", "\x1b[17~", {{C, 0x75, 0x40, 0, 0}}},
    {"F10, CSI 21~", "\x1b[21~", {{C, 0x79, 0x44, 0, 0}}},
    {"F11, CSI 23~ after the gap", "\x1b[23~", {{C, 0x7A, 0x57, 0, 0}}},
    {"F12, CSI 24~", "\x1b[24~", {{C, 0x7B, 0x58, 0, 0}}},
    {"F1, Linux console", "\x1b[[A", {{C, 0x70, 0x3B, 0, 0}}},
    {"F5, Linux console", "\x1b[[E", {{C, 0x74, 0x3F, 0, 0}}},
    {"Ctrl+Right", "\x1b[1;5C", {{C, 0x27, 0x4D, 0, ENH | LCTRL}}},
    {"Alt+Up", "\x1b[1;3A", {{C, 0x26, 0x48, 0, ENH | LALT}}},
    {"Shift+Alt+Ctrl+Left", "\x1b[1;8D", {{C, 0x25, 0x4B, 0, ENH | SHIFT | LALT | LCTRL}}},
    {"Shift+End", "\x1b[1;2F", {{C, 0x23, 0x4F, 0, ENH | SHIFT}}},
    {"Shift+Delete", "\x1b[3;2~", {{C, 0x2E, 0x53, 0, ENH | SHIFT}}},
    {"Shift+F1", "\x1b[1;2P", {{C, 0x70, 0x3B, 0, SHIFT}}},
    {"Ctrl+F5", "\x1b[15;5~", {{C, 0x74, 0x3F, 0, LCTRL}}},
    {"meta is no console modifier", "\x1b[1;9C", {{C, 0x27, 0x4D, 0, ENH}}},
    {"rxvt Shift+Up", "\x1b[a", {{C, 0x26, 0x48, 0, ENH | SHIFT}}},
    {"rxvt Shift+Left", "\x1b[d", {{C, 0x25, 0x4B, 0, ENH | SHIFT}}},
    {"rxvt Ctrl+Down", "\x1bOb", {{C, 0x28, 0x50, 0, ENH | LCTRL}}},
    {"rxvt Ctrl+Right", "\x1bOc", {{C, 0x27, 0x4D, 0, ENH | LCTRL}}},
    {"rxvt Shift+Insert", "\x1b[2$", {{C, 0x2D, 0x52, 0, ENH | SHIFT}}},
    {"rxvt Ctrl+PgUp", "\x1b[5^", {{C, 0x21, 0x49, 0, ENH | LCTRL}}},
    {"rxvt Ctrl+Shift+Delete", "\x1b[3@", {{C, 0x2E, 0x53, 0, ENH | LCTRL | SHIFT}}},
    {"rxvt Ctrl+F1", "\x1b[11^", {{C, 0x70, 0x3B, 0, LCTRL}}},
    {"keypad Enter", "\x1bOM", {{C, 0x0D, 0x1C, 13, ENH}}},
    {"keypad slash", "\x1bOo", {{C, 0x6F, 0x35, '/', ENH}}},
    {"keypad star", "\x1bOj", {{C, 0x6A, 0x37, '*', 0}}},
    {"keypad plus", "\x1bOk", {{C, 0x6B, 0x4E, '+', 0}}},
    {"keypad comma", "\x1bOl", {{C, 0x6C, 0x53, ',', 0}}},
    {"keypad minus", "\x1bOm", {{C, 0x6D, 0x4A, '-', 0}}},
    {"keypad point", "\x1bOn", {{C, 0x6E, 0x53, '.', 0}}},
    {"keypad 0", "\x1bOp", {{C, 0x60, 0x52, '0', NUM}}},
    {"keypad 1", "\x1bOq", {{C, 0x61, 0x4F, '1', NUM}}},
    {"keypad 5", "\x1bOu", {{C, 0x65, 0x4C, '5', NUM}}},
    {"keypad 9", "\x1bOy", {{C, 0x69, 0x49, '9', NUM}}},
    {"keypad equals types =", "\x1bOX", {{C, 0xBB, 0x0D, '=', 0}}},
    {"keypad 5 without Num Lock", "\x1b[E", {{C, 0x0C, 0x4C, 0, 0}}},
    {"keypad 5 without Num Lock, Linux", "\x1b[G", {{C, 0x0C, 0x4C, 0, 0}}},
    {"Alt+letter",
     "\x1b"
     "a",
     {{C, 0x41, 0x1E, 'a', LALT}}},
    {"Alt+capital",
     "\x1b"
     "A",
     {{C, 0x41, 0x1E, 'A', SHIFT | LALT}}},
    {"Alt+Enter", "\x1b\r", {{C, 0x0D, 0x1C, 13, LALT}}},
    {"Alt+Backspace", "\x1b\x7f", {{C, 0x08, 0x0E, 8, LALT}}},
    {"Ctrl+Alt+A", "\x1b\x01", {{C, 0x41, 0x1E, 1, LCTRL | LALT}}},
    {"Alt+Up as ESC CSI A", "\x1b\x1b[A", {{C, 0x26, 0x48, 0, ENH | LALT}}},
    {"Alt+F1 as ESC SS3 P", "\x1b\x1bOP", {{C, 0x70, 0x3B, 0, LALT}}},
    {"Alt+Esc", "\x1b\x1b", {{C, 0x1B, 0x01, 27, LALT}}},
    {"Alt+Esc, then a letter", "\x1b\x1bx", {{C, 0x1B, 0x01, 27, LALT}, {C, 0x58, 0x2D, 'x', 0}}},
    {"Alt+Cyrillic", "\x1b\xd0\xb9", {{C, 0x51, 0x10, U'й', LALT}}},
    {"Alt+[ at the timeout", "\x1b[", {{C, 0xDB, 0x1A, '[', LALT}}},
    {"Alt+O at the timeout", "\x1bO", {{C, 0x4F, 0x18, 'O', SHIFT | LALT}}},
    {"Alt+P at the timeout", "\x1bP", {{C, 0x50, 0x19, 'P', SHIFT | LALT}}},
    {"Alt+right bracket at the timeout", "\x1b]", {{C, 0xDD, 0x1B, ']', LALT}}},
    {"two sequences", "\x1b[A\x1b[B", {{C, 0x26, 0x48, 0, ENH}, {C, 0x28, 0x50, 0, ENH}}},
};

// Cyrillic letters come with the key they share on a Russian layout: U+0439 is on Q, virtual key
// 0x51, scan code 0x10. Characters without a key have virtual key 0 and scan code 0x72. A
// malformed form is dropped up to the byte that cannot belong to it: in E2 82 ESC [ A two bytes go
// and the ESC starts Up. F4 90 80 80 would be U+110000, one past the last code point, and goes as
// four bytes.
const Case UTF8[] = {
    {"Cyrillic letter on its Russian key", "\xd0\xb9", {{C, 0x51, 0x10, U'й', 0}}},
    {"Cyrillic capital has Shift", "\xd0\x99", {{C, 0x51, 0x10, U'Й', SHIFT}}},
    {"yo on the backquote key", "\xd1\x91", {{C, 0xC0, 0x29, U'ё', 0}}},
    {"capital yo", "\xd0\x81", {{C, 0xC0, 0x29, U'Ё', SHIFT}}},
    {"ya", "\xd1\x8f", {{C, 0x5A, 0x2C, U'я', 0}}},
    {"a word", "\xd0\xb4\xd0\xb0", {{C, 0x4C, 0x26, U'д', 0}, {C, 0x46, 0x21, U'а', 0}}},
    {"a character of no key has a scan code of no other key", "\xc3\xa9", {{C, 0, 0x72, U'é', 0}}},
    {"Alt with a character of no key", "\x1b\xc3\xa9", {{C, 0, 0x72, U'é', LALT}}},
    {"three bytes", "\xe2\x82\xac", {{C, 0, 0x72, U'€', 0}}},
    {"four bytes", "\xf0\x9f\x98\x80", {{C, 0, 0x72, 0x1F600, 0}}},
    {"invalid lead byte", "\xff", {}, 1},
    {"lone continuation byte", "\x80", {}, 1},
    {"overlong slash is no slash", "\xc0\xaf", {}, 2},
    {"overlong three-byte form", "\xe0\x80\xaf", {}, 3},
    {"surrogate", "\xed\xa0\x80", {}, 3},
    {"beyond U+10FFFF", "\xf4\x90\x80\x80", {}, 4},
    {"cut short by a letter",
     "\xd0"
     "a",
     {{C, 0x41, 0x1E, 'a', 0}},
     1},
    {"cut short by ESC", "\xe2\x82\x1b[A", {{C, 0x26, 0x48, 0, ENH}}, 2},
    {"unfinished at the timeout", "\xe2\x82", {}, 2},
};

// The form is ESC [ code ; modifiers : event u. The modifiers are again 1 plus a sum, with Caps
// Lock as 64 and Num Lock as 128: 131 is 1 + 2 + 128, Alt and Num Lock, and 66 is 1 + 1 + 64,
// Shift and Caps Lock, which cancel out and give a small a. Events 1 and 2 are a press and 3 is a
// release. An event number also turns an older form into a single stroke: ESC [ 1 ; 5 C is
// press_and_release, but ESC [ 1 ; 5 : 1 C is a press.
const Case PROTOCOL[] = {
    {"press", "\x1b[97u", {{P, 0x41, 0x1E, 'a', 0}}},
    {"explicit press", "\x1b[97;1:1u", {{P, 0x41, 0x1E, 'a', 0}}},
    {"repeat is a press", "\x1b[97;1:2u", {{P, 0x41, 0x1E, 'a', 0}}},
    {"release", "\x1b[97;1:3u", {{R, 0x41, 0x1E, 'a', 0}}},
    {"Shift gives the capital", "\x1b[97;2u", {{P, 0x41, 0x1E, 'A', SHIFT}}},
    {"Caps Lock gives the capital", "\x1b[97;65u", {{P, 0x41, 0x1E, 'A', CAPS}}},
    {"Caps Lock and Shift", "\x1b[97;66u", {{P, 0x41, 0x1E, 'a', SHIFT | CAPS}}},
    {"Caps Lock leaves digits", "\x1b[49;65u", {{P, 0x31, 0x02, '1', CAPS}}},
    {"Ctrl+a", "\x1b[97;5u", {{P, 0x41, 0x1E, 1, LCTRL}}},
    {"Ctrl+a released", "\x1b[97;5:3u", {{R, 0x41, 0x1E, 1, LCTRL}}},
    {"Alt+a", "\x1b[97;3u", {{P, 0x41, 0x1E, 'a', LALT}}},
    {"super held is no console modifier", "\x1b[97;9u", {{P, 0x41, 0x1E, 'a', 0}}},
    {"Shift+1", "\x1b[49;2u", {{P, 0x31, 0x02, '!', SHIFT}}},
    {"Shift+slash", "\x1b[47;2u", {{P, 0xBF, 0x35, '?', SHIFT}}},
    {"Shift+quote", "\x1b[39;2u", {{P, 0xDE, 0x28, '"', SHIFT}}},
    {"Shift+Cyrillic", "\x1b[1081;2u", {{P, 0x51, 0x10, U'Й', SHIFT}}},
    {"Shift+yo", "\x1b[1105;2u", {{P, 0xC0, 0x29, U'Ё', SHIFT}}},
    {"Caps Lock+Cyrillic", "\x1b[1103;65u", {{P, 0x5A, 0x2C, U'Я', CAPS}}},
    {"Ctrl+Cyrillic is Ctrl with the key's letter", "\x1b[1081;5u", {{P, 0x51, 0x10, 0x11, LCTRL}}},
    {"Ctrl with a character of no key", "\x1b[233;5u", {{P, 0, 0x72, 0, LCTRL}}},
    {"Alt with a character of no key", "\x1b[252;3u", {{P, 0, 0x72, U'ü', LALT}}},
    {"alternate keys and text are ignored", "\x1b[97:65;2;65u", {{P, 0x41, 0x1E, 'A', SHIFT}}},
    {"Enter", "\x1b[13u", {{P, 0x0D, 0x1C, 13, 0}}},
    {"Ctrl+Enter", "\x1b[13;5u", {{P, 0x0D, 0x1C, 10, LCTRL}}},
    {"Shift+Tab", "\x1b[9;2u", {{P, 0x09, 0x0F, 9, SHIFT}}},
    {"Ctrl+Tab has no character", "\x1b[9;5u", {{P, 0x09, 0x0F, 0, LCTRL}}},
    {"Esc", "\x1b[27u", {{P, 0x1B, 0x01, 27, 0}}},
    {"Backspace", "\x1b[127u", {{P, 0x08, 0x0E, 8, 0}}},
    {"Alt down", "\x1b[57443;3u", {{P, 0x12, 0x38, 0, LALT}}},
    {"Alt up", "\x1b[57443;1:3u", {{R, 0x12, 0x38, 0, 0}}},
    {"right Alt down", "\x1b[57449;3u", {{P, 0x12, 0x38, 0, RALT | ENH}}},
    {"left Ctrl down", "\x1b[57442;5u", {{P, 0x11, 0x1D, 0, LCTRL}}},
    {"right Ctrl down", "\x1b[57448;5u", {{P, 0x11, 0x1D, 0, RCTRL | ENH}}},
    {"left Shift down", "\x1b[57441;2u", {{P, 0x10, 0x2A, 0, SHIFT}}},
    {"right Shift down", "\x1b[57447;2u", {{P, 0x10, 0x36, 0, SHIFT}}},
    {"Caps Lock", "\x1b[57358;65u", {{P, 0x14, 0x3A, 0, CAPS}}},
    {"Scroll Lock", "\x1b[57359u", {{P, 0x91, 0x46, 0, 0}}},
    {"Num Lock", "\x1b[57360;129u", {{P, 0x90, 0x45, 0, ENH | NUM}}},
    {"keypad 0 with Num Lock", "\x1b[57399;129u", {{P, 0x60, 0x52, '0', NUM}}},
    {"keypad 1 with Alt and Num Lock", "\x1b[57400;131u", {{P, 0x61, 0x4F, '1', NUM | LALT}}},
    {"keypad 9 released", "\x1b[57408;131:3u", {{R, 0x69, 0x49, '9', NUM | LALT}}},
    {"keypad point", "\x1b[57409u", {{P, 0x6E, 0x53, '.', 0}}},
    {"keypad slash", "\x1b[57410u", {{P, 0x6F, 0x35, '/', ENH}}},
    {"keypad star", "\x1b[57411u", {{P, 0x6A, 0x37, '*', 0}}},
    {"keypad minus", "\x1b[57412u", {{P, 0x6D, 0x4A, '-', 0}}},
    {"keypad plus", "\x1b[57413u", {{P, 0x6B, 0x4E, '+', 0}}},
    {"keypad Enter", "\x1b[57414u", {{P, 0x0D, 0x1C, 13, ENH}}},
    {"keypad equals", "\x1b[57415u", {{P, 0xBB, 0x0D, '=', 0}}},
    {"keypad separator", "\x1b[57416u", {{P, 0x6C, 0x53, ',', 0}}},
    {"keypad Left", "\x1b[57417u", {{P, 0x25, 0x4B, 0, 0}}},
    {"keypad Up", "\x1b[57419u", {{P, 0x26, 0x48, 0, 0}}},
    {"keypad PgDn", "\x1b[57422u", {{P, 0x22, 0x51, 0, 0}}},
    {"keypad Home", "\x1b[57423u", {{P, 0x24, 0x47, 0, 0}}},
    {"keypad Insert", "\x1b[57425u", {{P, 0x2D, 0x52, 0, 0}}},
    {"keypad Delete", "\x1b[57426u", {{P, 0x2E, 0x53, 0, 0}}},
    {"keypad begin", "\x1b[57427u", {{P, 0x0C, 0x4C, 0, 0}}},
    {"Up released", "\x1b[1;1:3A", {{R, 0x26, 0x48, 0, ENH}}},
    {"Ctrl+Right pressed", "\x1b[1;5:1C", {{P, 0x27, 0x4D, 0, ENH | LCTRL}}},
    {"Delete repeated", "\x1b[3;1:2~", {{P, 0x2E, 0x53, 0, ENH}}},
    {"Shift+F1 released", "\x1b[1;2:3P", {{R, 0x70, 0x3B, 0, SHIFT}}},
    {"F5 released", "\x1b[15;1:3~", {{R, 0x74, 0x3F, 0, 0}}},
    {"Alt+keypad 6 5",
     "\x1b[57443;3u\x1b[57405;131u\x1b[57405;131:3u\x1b[57404;131u\x1b[57404;131:3u"
     "\x1b[57443;129:3u",
     {{P, 0x12, 0x38, 0, LALT},
      {P, 0x66, 0x4D, '6', NUM | LALT},
      {R, 0x66, 0x4D, '6', NUM | LALT},
      {P, 0x65, 0x4C, '5', NUM | LALT},
      {R, 0x65, 0x4C, '5', NUM | LALT},
      {R, 0x12, 0x38, 0, NUM}}},
};

// What kitty sends for keys typed on a virtual X display (xdotool): a modifier key's own press
// may come without its bit and its release with it, where a console reports the state after
// the event. Num Lock is pressed and released around each keypad digit.
const Case KITTY[] = {
    {"Ctrl pressed", "\x1b[57442u", {{P, 0x11, 0x1D, 0, LCTRL}}},
    {"Ctrl released", "\x1b[57442;5:3u", {{R, 0x11, 0x1D, 0, 0}}},
    {"right Ctrl released", "\x1b[57448;5:3u", {{R, 0x11, 0x1D, 0, ENH}}},
    {"Shift pressed", "\x1b[57441u", {{P, 0x10, 0x2A, 0, SHIFT}}},
    {"right Shift released", "\x1b[57447;2:3u", {{R, 0x10, 0x36, 0, 0}}},
    {"Alt released", "\x1b[57443;3:3u", {{R, 0x12, 0x38, 0, 0}}},
    {"right Alt pressed", "\x1b[57449u", {{P, 0x12, 0x38, 0, RALT | ENH}}},
    {"Ctrl+C, c released after Ctrl",
     "\x1b[57442u\x1b[99;5u\x1b[57442;5:3u\x1b[99;1:3u",
     {{P, 0x11, 0x1D, 0, LCTRL},
      {P, 0x43, 0x2E, 3, LCTRL},
      {R, 0x11, 0x1D, 0, 0},
      {R, 0x43, 0x2E, 'c', 0}}},
    {"the Linefeed key is Enter, as LF is",
     "\x1b[10u\x1b[10;1:3u",
     {{P, 0x0D, 0x1C, 13, 0}, {R, 0x0D, 0x1C, 13, 0}}},
    {"Alt+keypad 1 2",
     "\x1b[57443;3u\x1b[57360;3u\x1b[57400;131u\x1b[57360;131:3u\x1b[57400;131:3u"
     "\x1b[57360;131u\x1b[57401;131u\x1b[57360;131:3u\x1b[57401;3:3u\x1b[57443;3:3u",
     {{P, 0x12, 0x38, 0, LALT},
      {P, 0x90, 0x45, 0, LALT | ENH},
      {P, 0x61, 0x4F, '1', NUM | LALT},
      {R, 0x90, 0x45, 0, NUM | LALT | ENH},
      {R, 0x61, 0x4F, '1', NUM | LALT},
      {P, 0x90, 0x45, 0, NUM | LALT | ENH},
      {P, 0x62, 0x50, '2', NUM | LALT},
      {R, 0x90, 0x45, 0, NUM | LALT | ENH},
      {R, 0x62, 0x50, '2', LALT},
      {R, 0x12, 0x38, 0, 0}}},
};

// Complete sequences that stand for no key are dropped whole, and nothing after them is lost.
const Case DROPPED[] = {
    {"bracketed paste keeps only the text", "\x1b[200~x\x1b[201~", {{C, 0x58, 0x2D, 'x', 0}}, 12},
    {"the gap before F6", "\x1b[16~", {}, 5},
    {"the gap before F11", "\x1b[22~", {}, 5},
    {"unknown CSI", "\x1b[99q", {}, 5},
    {"unknown CSI with an intermediate", "\x1b[1 q", {}, 5},
    {"CSI with a count", "\x1b[5A", {}, 4},
    {"device attributes among keys", "\x1b[?1;2c", {}, 7},
    {"keyboard flags among keys", "\x1b[?11u", {}, 6},
    {"unknown SS3", "\x1bOz", {}, 3},
    {"SS3 with a parameter", "\x1bO5P", {}, 4},
    {"unknown Linux console form", "\x1b[[Z", {}, 4},
    {"broken by a control byte", "\x1b[1;5\r", {{C, 0x0D, 0x1C, 13, 0}}, 5},
    {"broken by ESC", "\x1b[1 \x1b[A", {{C, 0x26, 0x48, 0, ENH}}, 4},
    {"ESC CSI with no key", "\x1b\x1b[99q", {}, 6},
    {"unknown event type", "\x1b[1;1:4A", {}, 8},
    {"unknown protocol event type", "\x1b[97;1:4u", {}, 9},
    {"super key", "\x1b[57444;9u", {}, 10},
    {"hyper key", "\x1b[57445;17u", {}, 11},
    {"meta key", "\x1b[57446;33u", {}, 11},
    {"functional key with no console key", "\x1b[57376u", {}, 8},
    {"control code", "\x1b[5u", {}, 4},
    {"surrogate code", "\x1b[55296u", {}, 8},
    {"code beyond Unicode", "\x1b[1114112u", {}, 10},
    {"unfinished CSI at the timeout", "\x1b[1;5", {}, 5},
};

// 200 bytes, well past the 64 that a sequence is waited for. With ESC [ before them and a final u
// behind, the row that uses them drops 2 + 200 + 1 = 203. This has to stay above that table:
// objects of one source file are initialized in the order of their definitions.
const std::string LONG_PARAMETERS = [] {
  std::string s;
  for (int i = 0; i < 100; ++i) s += "1;";
  return s;
}();
// 80 bytes, so the body outruns the bound and is dropped in more than one piece. The byte 0x9C
// alone would be the 8-bit string terminator; here it is half of a character and must not end the
// title, even where dropping resumes in the middle of the body. The row counts 4 bytes of opening,
// 80 of title and 2 of ESC \, 86 in all.
const std::string LONG_UTF8_TITLE = [] {
  std::string s;
  for (int i = 0; i < 40; ++i) s += "\xc3\x9c";  // U with diaeresis: its second byte is 0x9C
  return s;
}();

// The key of the 2 that rows of the next table put right behind a sequence. A drop that stops a
// byte early gives another key or a smaller count, and one that runs a byte too far swallows this
// key.
const DecodedKey TWO = {C, 0x32, 0x03, '2', 0};

// Whatever stands for no key is dropped whole, however long or broken, and the key after it
// comes out alone: nothing of a title, an answer or a broken sequence is typed.
const Case WHOLE[] = {
    {"ESC [ [ and no final: three dropped, the fourth kept",
     "\x1b[[1",
     {{C, 0x31, 0x02, '1', 0}},
     3},
    {"ESC [ $ e between keys", "1\x1b[$e2", {{C, 0x31, 0x02, '1', 0}, TWO}, 4},
    {"an intermediate before a parameter, to the final", "\x1b[ 1x2", {TWO}, 5},
    {"a position with minus signs", "\x1b[-1;-1R2", {TWO}, 8},
    {"parameters far beyond the bound", "\x1b[" + LONG_PARAMETERS + "u2", {TWO}, 203},
    {"parameters beyond the bound, then a control byte",
     "\x1b[" + std::string(70, '1') + "\r",
     {{C, 0x0D, 0x1C, 13, 0}},
     72},
    {"rxvt's Shift form beyond the bound is no key",
     "\x1b[" + std::string(70, '1') + "$x2",
     {TWO},
     74},
    {"OSC ended by BEL", "\x1b]0;title\a2", {TWO}, 10},
    {"OSC ended by ST", "\x1b]11;rgb:0000/0000/0000\x1b\\2", {TWO}, 25},
    {"DCS", "\x1bP1$r0m\x1b\\2", {TWO}, 9},
    {"APC", "\x1b_Gi=1;OK\x1b\\2", {TWO}, 11},
    {"PM", "\x1b^note\x1b\\2", {TWO}, 8},
    {"SOS", "\x1bXnote\x1b\\2", {TWO}, 8},
    {"Enter and controls in a body", "\x1b]0;a\rb\x03\x1a\a2", {TWO}, 10},
    {"Alt before a string", "\x1b\x1b]0;t\a2", {TWO}, 7},
    {"a string ended by the ESC of a key", "\x1b]0;t\x1b[A", {{C, 0x26, 0x48, 0, ENH}}, 5},
    {"a string far beyond the bound", "\x1b]" + std::string(100, 'x') + "\a2", {TWO}, 103},
    {"a UTF-8 body's byte 9C is no ST", "\x1b]2;" + LONG_UTF8_TITLE + "\x1b\\2", {TWO}, 86},
    {"unfinished string at the timeout", "\x1b]0;ti", {}, 6},
    {"8-bit CSI",
     "\x9b"
     "1;5A2",
     {TWO},
     5},
    {"8-bit CSI beyond the bound", "\x9b" + std::string(80, '1') + "m2", {TWO}, 82},
    {"8-bit OSC ended by 8-bit ST",
     "\x9d"
     "0;t\x9c"
     "2",
     {TWO},
     5},
    {"8-bit DCS ended by ESC \\", "\x90x\x1b\\2", {TWO}, 4},
    {"8-bit APC ended by BEL", "\x9fGi=1\a2", {TWO}, 6},
    {"unfinished 8-bit string at the timeout",
     "\x9d"
     "abc",
     {},
     4},
    {"CSI as a UTF-8 character",
     "\xc2\x9b"
     "2J3",
     {{C, 0x33, 0x04, '3', 0}},
     4},
    {"OSC and ST as UTF-8 characters",
     "\xc2\x9d"
     "0;t\xc2\x9c"
     "2",
     {TWO},
     7},
    {"8-bit CSI in a set with the C1 controls",
     "\x9b"
     "1;5A2",
     {TWO},
     5,
     SINGLE_BYTE_C1},
    {"8-bit OSC in a set with the C1 controls",
     "\x9d"
     "0;t\x9c"
     "2",
     {TWO},
     5,
     SINGLE_BYTE_C1},
    {"OSC in a single-byte set", "\x1b]0;\xe9t\a2", {TWO}, 7, SINGLE_BYTE_C1},
    {"byte 9B of a set with a character there is that character",
     "\x9b"
     "2",
     {{C, 0, 0x72, 0x9B, 0}, TWO},
     0,
     SINGLE_BYTE},
};

// Carries no state of its own. Each row of an instantiated table is run through both of the tests
// below.
class KeyTable : public ::testing::TestWithParam<Case> {};

// The plain run: all bytes in one read, then the timeout. Keys and dropped bytes are compared
// separately, so a byte that vanishes without being counted also shows up.
TEST_P(KeyTable, GivesItsKeysAndDrops) {
  const Case& c = GetParam();
  const Decoded d = feed({c.bytes}, c.charset);
  EXPECT_EQ(d.keys, c.keys);
  EXPECT_EQ(d.dropped, c.dropped);
}

// However the bytes are split between reads, the keys are the same.
TEST_P(KeyTable, GivesTheSameKeysInEverySplit) {
  const Case& c = GetParam();
  // Both parts are non-empty: 6 bytes give 5 splits, and a row of one byte gives none. A split
  // after the first ESC is the delicate one, since the ESC must be held back and not be taken for
  // the Esc key.
  for (std::size_t at = 1; at < c.bytes.size(); ++at) {
    const Decoded d = feed({c.bytes.substr(0, at), c.bytes.substr(at)}, c.charset);
    EXPECT_EQ(d.keys, c.keys) << "split at " << at;
    EXPECT_EQ(d.dropped, c.dropped) << "split at " << at;
  }
  // The hardest split: the decoder is asked again after each byte, with the timeout still running.
  // A sequence past the bound is dropped piece by piece here, and the pieces must add up to the
  // row's count.
  std::vector<std::string> bytewise;
  for (char b : c.bytes) bytewise.push_back(std::string(1, b));
  const Decoded d = feed(bytewise, c.charset);
  EXPECT_EQ(d.keys, c.keys) << "a byte at a time";
  EXPECT_EQ(d.dropped, c.dropped) << "a byte at a time";
}

// GoogleTest accepts letters, digits and underscores in a parameter's name, so other characters
// become underscores: "Up, CSI" turns into Up__CSI. Duplicate names within one instantiation are
// refused, so two rows of a table must differ in more than punctuation.
std::string name_of(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(*p) ? *p : '_';
  return name;
}

// A table is run because it is listed here; a new one needs its own line. The prefix keeps equal
// names apart: Shift+Tab is a row of both the classic and the protocol table.
INSTANTIATE_TEST_SUITE_P(Classic, KeyTable, ::testing::ValuesIn(CLASSIC), name_of);
INSTANTIATE_TEST_SUITE_P(Utf8, KeyTable, ::testing::ValuesIn(UTF8), name_of);
INSTANTIATE_TEST_SUITE_P(Protocol, KeyTable, ::testing::ValuesIn(PROTOCOL), name_of);
INSTANTIATE_TEST_SUITE_P(Kitty, KeyTable, ::testing::ValuesIn(KITTY), name_of);
INSTANTIATE_TEST_SUITE_P(Dropped, KeyTable, ::testing::ValuesIn(DROPPED), name_of);
INSTANTIATE_TEST_SUITE_P(Whole, KeyTable, ::testing::ValuesIn(WHOLE), name_of);

// One call with nothing left over from an earlier drop. Unlike feed it shows the raw result, so
// waiting, the length taken and the state for the next call can be tested.
DecodeResult decode(const std::string& bytes, bool idle) {
  return decode_key(span_of(bytes), idle, UTF8_TERMINAL, Dropping::nothing);
}

TEST(EscTimeout, UnfinishedInputWaitsUntilTheTimeout) {
  // The prefixes of a key with Alt, of CSI and SS3, of the Linux console form and of UTF-8
  // characters. The same bytes are tried with and without the timeout; whether a key or a drop
  // comes out at the timeout differs between them, so here it is enough that the waiting ends.
  for (const std::string bytes :
       {"\x1b", "\x1b\x1b", "\x1b[", "\x1bO", "\x1b[1;5", "\x1b[[", "\xd0", "\xf0\x9f\x98"}) {
    EXPECT_EQ(decode(bytes, false).status, DecodeStatus::need_more) << bytes;
    EXPECT_NE(decode(bytes, true).status, DecodeStatus::need_more) << bytes;
  }
  const DecodeResult esc = decode("\x1b", true);
  EXPECT_EQ(esc.status, DecodeStatus::key);
  EXPECT_EQ(esc.length, 1u);
}

TEST(EscTimeout, EscFollowedByAKeyIsThatKeyWithAltWithoutWaiting) {
  // q opens no sequence after ESC, so the two bytes are complete and idle can stay false. ESC [ or
  // ESC O would have to wait, because more could follow.
  const DecodeResult r = decode("\x1bq", false);
  ASSERT_EQ(r.status, DecodeStatus::key);
  EXPECT_EQ(r.length, 2u);
  // The parentheses around the braced value are needed: the preprocessor would otherwise split the
  // macro's arguments at the commas inside the braces.
  EXPECT_EQ(r.key, (DecodedKey{C, 0x51, 0x10, 'q', LALT}));
}

// A sequence is waited for up to 64 bytes; the caller never keeps more.
TEST(Bounds, SequencesLongerThanAnyKeyAreDroppedWhole) {
  // 2 + 100 + 1 bytes. Were the tail not dropped along with the start, the last digits and the A
  // would come out as typed keys.
  const Decoded complete = feed({"\x1b[" + std::string(100, '1') + "A"});
  EXPECT_TRUE(complete.keys.empty());
  EXPECT_EQ(complete.dropped, 103u);
  // The two sides of the bound: 2 + 61 = 63 bytes still wait, while 2 + 62 = 64 bytes are given up
  // at once, without a final byte and without the timeout.
  EXPECT_EQ(decode("\x1b[" + std::string(61, '1'), false).status, DecodeStatus::need_more);
  const DecodeResult unfinished = decode("\x1b[" + std::string(62, '1'), false);
  EXPECT_EQ(unfinished.status, DecodeStatus::drop);
  EXPECT_EQ(unfinished.length, 64u);
  EXPECT_EQ(unfinished.then, Dropping::sequence) << "the rest of it goes too";
  // 64 bytes again, but the last one is an ESC. It is left for the next call, because a backslash
  // behind it would end the string; if the ESC went with the drop, that terminator would be cut in
  // half.
  const DecodeResult string = decode("\x1b]" + std::string(61, 'x') + "\x1b", false);
  EXPECT_EQ(string.status, DecodeStatus::drop);
  EXPECT_EQ(string.length, 63u) << "the ESC may begin its ST";
  EXPECT_EQ(string.then, Dropping::string);
}

TEST(SingleByteCharset, BytesPassThroughAsTheirCharacter) {
  // Without UTF-8 the character is the byte's own value and no conversion takes place here: 0xE9
  // stays 0xE9. Such characters have no key, while z has its usual one.
  const Decoded d = feed({"\xe9\xc0z"}, SINGLE_BYTE);
  const std::vector<DecodedKey> keys = {
      {C, 0, 0x72, 0xE9, 0}, {C, 0, 0x72, 0xC0, 0}, {C, 0x5A, 0x2C, 'z', 0}};
  EXPECT_EQ(d.keys, keys);
  EXPECT_EQ(d.dropped, 0u);
  // 0xE9 opens a three-byte UTF-8 character, so feed holds it back after the read and sees it
  // dropped at the timeout.
  EXPECT_EQ(feed({"\xe9"}).dropped, 1u) << "the same byte is no UTF-8";
}

// Random bytes: every call takes at least one byte or waits (and waits only for a sequence
// that may still complete), whatever the split; the timeout ends every wait.
TEST(Garbage, NeverHangsAndDecodesTheSameInEverySplit) {
  // The seed is fixed and the standard defines the engine's output, so a failing round comes back
  // on each run.
  std::mt19937 random(20240611);
  // Bytes that begin, continue or end the forms the decoder knows, with ESC three times to make
  // sequences frequent. The NUL is added apart because a literal turned into a string ends at its
  // first NUL.
  const std::string alphabet =
      std::string("\x1b\x1b\x1b[O;:~u$^?019ABPZa\r\x7f\xd0\xb9\xe2\x82\xff") + std::string(1, '\0');
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    // 1 to 80 bytes, so rounds fall on both sides of the 64-byte bound.
    const std::size_t length = 1 + random() % 80;
    // Three bytes in four are drawn from the alphabet and the fourth can be any value, which
    // breaks sequences at odd places.
    for (std::size_t i = 0; i < length; ++i)
      bytes += random() % 4 ? alphabet[random() % alphabet.size()] : static_cast<char>(random());
    for (bool idle : {false, true}) {
      const DecodeResult r = decode(bytes, idle);
      if (r.status == DecodeStatus::need_more) {
        EXPECT_FALSE(idle);
        // Waiting is allowed below 64 bytes and no further; this is what keeps a caller's buffer
        // small.
        EXPECT_LT(bytes.size(), 64u);
      } else {
        // At least one byte taken means that a caller's loop ends, and no more than given means
        // that it never skips input it has not read.
        EXPECT_GE(r.length, 1u);
        EXPECT_LE(r.length, bytes.size());
      }
    }
    if (bytes.size() >= 64) continue;  // a split there may cut a sequence the bound ends
    const Decoded whole = feed({bytes});
    // The split point runs from 1 to the full size. At the full size the second read is empty:
    // substr accepts that position, and feed then asks again about an unchanged tail.
    const std::size_t at = 1 + random() % bytes.size();
    const Decoded split = feed({bytes.substr(0, at), bytes.substr(at)});
    // ASSERT ends the test at the first difference instead of repeating it for later rounds.
    // PrintToString escapes the control bytes, so the input can be copied out of the message.
    ASSERT_EQ(split.keys, whole.keys) << testing::PrintToString(bytes) << " split at " << at;
    ASSERT_EQ(split.dropped, whole.dropped) << testing::PrintToString(bytes);
  }
}

// Unknown control sequences mixed with one known key: only that key comes out.
TEST(Garbage, UnknownSequencesNeverYieldAKey) {
  std::mt19937 random(7);
  // Finals that end a key in the tables above are left out: A to H, P, Z, a, d, u, the tilde, ^
  // and @. Adding one of them could turn an unknown sequence into a real key and fail the test
  // wrongly.
  const std::string finals = "IJKLNTUVWY]_`eghijklmnopqrstvwxyz{|}";
  // The bytes 0x30 to 0x3F, the parameter range of a control sequence. They come in any order, so
  // malformed lists such as ;;:< occur as well.
  const std::string parameters = "0123456789:;<=>?";
  // ESC [, then 0 to 11 parameter bytes, in about one case of three an intermediate, then a final.
  // That is at most 2 + 11 + 1 + 1 = 15 bytes, so the 64-byte bound plays no part here.
  auto unknown = [&] {
    std::string s = "\x1b[";
    for (std::size_t i = random() % 12; i > 0; --i) s += parameters[random() % parameters.size()];
    // rxvt ends its Shift forms with '$' after a number, so no '$' is an intermediate here.
    if (random() % 3 == 0) s += " !\"#%&'()*+,-./"[random() % 15];
    return s + finals[random() % finals.size()];
  };
  for (int round = 0; round < 2000; ++round) {
    const std::string before = unknown(), after = unknown();
    // Ctrl+Left stands between two unknown sequences: the first must end exactly before its ESC,
    // and the second must begin right after its D.
    const Decoded d = feed({before + "\x1b[1;5D" + after});
    ASSERT_EQ(d.keys, (std::vector<DecodedKey>{{C, 0x25, 0x4B, 0, ENH | LCTRL}}))
        << testing::PrintToString(before + after);
    // The unknown sequences are accounted for to the byte, so none of their bytes was lost without
    // being counted.
    EXPECT_EQ(d.dropped, before.size() + after.size());
  }
}

// The answers have a parser of their own. To decode_key the same bytes are no key: the tables
// above expect ESC [ ? 1 1 u to be dropped as 6 bytes.
TerminalAnswer answer(const std::string& bytes) { return parse_terminal_answer(span_of(bytes)); }

TEST(TerminalAnswers, FlagsPositionAndDeviceAttributes) {
  const TerminalAnswer flags = answer("\x1b[?11u");
  EXPECT_EQ(flags.kind, AnswerKind::keyboard_flags);
  EXPECT_EQ(flags.length, 6u);
  EXPECT_EQ(flags.flags, 11u);
  // A missing number counts as 0 and the answer is still complete, not a prefix to wait for.
  const TerminalAnswer none_pushed = answer("\x1b[?u");
  EXPECT_EQ(none_pushed.kind, AnswerKind::keyboard_flags);
  EXPECT_EQ(none_pushed.flags, 0u);
  // The x behind the answer is not part of it: ESC [ 2 4 ; 1 3 2 R is 9 bytes, and the length
  // tells the caller where other input goes on.
  const TerminalAnswer position = answer("\x1b[24;132Rx");
  EXPECT_EQ(position.kind, AnswerKind::cursor_position);
  EXPECT_EQ(position.length, 9u);
  EXPECT_EQ(position.row, 24u);
  EXPECT_EQ(position.column, 132u);
  // The numbers between ? and c do not change the kind. They take 20 bytes, with 3 before and 1
  // behind, 24 in all; the Up key after them stays for whoever reads next.
  const TerminalAnswer attributes = answer("\x1b[?62;1;2;6;7;8;9;15;22c\x1b[A");
  EXPECT_EQ(attributes.kind, AnswerKind::device_attributes);
  EXPECT_EQ(attributes.length, 24u);
}

TEST(TerminalAnswers, PrefixesWaitAndOtherInputIsNone) {
  // Empty input is incomplete too, not none: in each of these, later bytes could still make an
  // answer.
  for (const std::string bytes :
       {"", "\x1b", "\x1b[", "\x1b[?", "\x1b[?1;2", "\x1b[?62;", "\x1b[24;8"})
    EXPECT_EQ(answer(bytes).kind, AnswerKind::incomplete) << testing::PrintToString(bytes);
  // Each of these is settled as no answer although some look close: a wrong or missing ?, a wrong
  // final, a control byte or an intermediate, 73 bytes without an end, a position with one number,
  // and row 0, since rows count from 1. The vector's type is spelled out because the list mixes
  // literals with a std::string.
  for (const std::string& bytes : std::vector<std::string>{
           "a", "\x1b[A", "\x1b[1u", "\x1b[>1;2c", "\x1b[?1;2x", "\x1b[?1\r", "\x1b[?1 $u",
           "\x1b[?" + std::string(70, '1'), "\x1b[?24;80R", "\x1b[24R", "\x1b[0;80R", "\x1b[2c"}) {
    const TerminalAnswer a = answer(bytes);
    EXPECT_EQ(a.kind, AnswerKind::none) << testing::PrintToString(bytes);
    // A length of 0 means that nothing was taken: the bytes are still there to be read as keys.
    EXPECT_EQ(a.length, 0u);
  }
}

}  // namespace
