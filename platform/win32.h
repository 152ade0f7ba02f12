// The Windows API surface that the system calls. On Windows this is the real one; elsewhere the
// same names, types and meanings are declared here and implemented in platform/posix/.
#pragma once

#ifdef _WIN32

// winuser.h stays out: it declares a type INPUT, the name of the standard input stream. The one
// user32 function that the system calls is declared here instead, the virtual key codes below.
#ifndef NOUSER
#define NOUSER
#endif
#ifndef NOGDI
#define NOGDI
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

extern "C" __declspec(dllimport) HWND WINAPI SetActiveWindow(HWND hWnd);

#else

#include <cstddef>
#include <cstdint>

// The calling convention of the API's callbacks; the platform's default here.
#define WINAPI

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using SHORT = std::int16_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using SIZE_T = std::size_t;
using DWORD_PTR = std::uintptr_t;
using CHAR = char;
using WCHAR = char16_t;
using HANDLE = void*;
using HWND = void*;
using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPDWORD = DWORD*;
using LPCSTR = const char*;
struct OVERLAPPED;
struct SECURITY_ATTRIBUTES;

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

inline constexpr DWORD STD_INPUT_HANDLE = static_cast<DWORD>(-10);
inline constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);
inline constexpr DWORD STD_ERROR_HANDLE = static_cast<DWORD>(-12);

inline constexpr DWORD FILE_TYPE_UNKNOWN = 0;
inline constexpr DWORD FILE_TYPE_DISK = 1;
inline constexpr DWORD FILE_TYPE_CHAR = 2;
inline constexpr DWORD FILE_TYPE_PIPE = 3;

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD FILE_SHARE_READ = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

// Windows error numbers that GetLastError gives.
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_WRITE_PROTECT = 19;
inline constexpr DWORD ERROR_WRITE_FAULT = 29;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_BROKEN_PIPE = 109;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr DWORD ERROR_NO_DATA = 232;
inline constexpr DWORD ERROR_PARTIAL_COPY = 299;

// Handles and files.
HANDLE GetStdHandle(DWORD nStdHandle);
DWORD GetFileType(HANDLE hFile);
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
              LPDWORD lpNumberOfBytesRead, OVERLAPPED* lpOverlapped);
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, OVERLAPPED* lpOverlapped);
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   SECURITY_ATTRIBUTES* lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL CloseHandle(HANDLE hObject);
DWORD GetLastError();

// The process.
[[noreturn]] void ExitProcess(UINT uExitCode);
void Sleep(DWORD dwMilliseconds);
HANDLE GetCurrentProcess();
// Fails instead of faulting where the memory cannot be read.
BOOL ReadProcessMemory(HANDLE hProcess, LPCVOID lpBaseAddress, LPVOID lpBuffer, SIZE_T nSize,
                       SIZE_T* lpNumberOfBytesRead);

// Faults: the exception codes, and what a filter is handed and answers.
inline constexpr DWORD STATUS_BREAKPOINT = 0x80000003;
inline constexpr DWORD STATUS_SINGLE_STEP = 0x80000004;
inline constexpr DWORD STATUS_ACCESS_VIOLATION = 0xC0000005;
inline constexpr DWORD STATUS_ILLEGAL_INSTRUCTION = 0xC000001D;
inline constexpr DWORD STATUS_ARRAY_BOUNDS_EXCEEDED = 0xC000008C;
inline constexpr DWORD STATUS_FLOAT_DENORMAL_OPERAND = 0xC000008D;
inline constexpr DWORD STATUS_FLOAT_DIVIDE_BY_ZERO = 0xC000008E;
inline constexpr DWORD STATUS_FLOAT_INEXACT_RESULT = 0xC000008F;
inline constexpr DWORD STATUS_FLOAT_INVALID_OPERATION = 0xC0000090;
inline constexpr DWORD STATUS_FLOAT_OVERFLOW = 0xC0000091;
inline constexpr DWORD STATUS_FLOAT_STACK_CHECK = 0xC0000092;
inline constexpr DWORD STATUS_FLOAT_UNDERFLOW = 0xC0000093;
inline constexpr DWORD STATUS_INTEGER_DIVIDE_BY_ZERO = 0xC0000094;
inline constexpr DWORD STATUS_INTEGER_OVERFLOW = 0xC0000095;
inline constexpr DWORD STATUS_PRIVILEGED_INSTRUCTION = 0xC0000096;
inline constexpr DWORD STATUS_STACK_OVERFLOW = 0xC00000FD;
inline constexpr DWORD STATUS_CONTROL_C_EXIT = 0xC000013A;

inline constexpr LONG EXCEPTION_CONTINUE_EXECUTION = -1;
inline constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;

struct EXCEPTION_RECORD {
  DWORD ExceptionCode;
  PVOID ExceptionAddress;  // the instruction at which the fault was delivered
};

// The registers of the faulting thread that a filter reads or replaces, machine-word wide.
struct CONTEXT {
  DWORD_PTR Ebp;
  DWORD_PTR Eip;
  DWORD SegSs;
};

struct EXCEPTION_POINTERS {
  EXCEPTION_RECORD* ExceptionRecord;
  CONTEXT* ContextRecord;
};

using LPTOP_LEVEL_EXCEPTION_FILTER = LONG(WINAPI*)(EXCEPTION_POINTERS* ExceptionInfo);

// From then on every fault of the process reaches the filter; nullptr removes it.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(
    LPTOP_LEVEL_EXCEPTION_FILTER lpTopLevelExceptionFilter);

// The console.
struct COORD {
  SHORT X;
  SHORT Y;
};

struct SMALL_RECT {
  SHORT Left;
  SHORT Top;
  SHORT Right;
  SHORT Bottom;
};

struct CONSOLE_SCREEN_BUFFER_INFO {
  COORD dwSize;
  COORD dwCursorPosition;
  WORD wAttributes;
  SMALL_RECT srWindow;
  COORD dwMaximumWindowSize;
};

struct CHAR_INFO {
  union {
    WCHAR UnicodeChar;
    CHAR AsciiChar;
  } Char;
  WORD Attributes;
};

struct KEY_EVENT_RECORD {
  BOOL bKeyDown;
  WORD wRepeatCount;
  WORD wVirtualKeyCode;
  WORD wVirtualScanCode;
  union {
    WCHAR UnicodeChar;
    CHAR AsciiChar;
  } uChar;
  DWORD dwControlKeyState;
};

struct INPUT_RECORD {
  WORD EventType;
  union {
    KEY_EVENT_RECORD KeyEvent;
  } Event;
};

inline constexpr WORD KEY_EVENT = 0x0001;
inline constexpr WORD MOUSE_EVENT = 0x0002;

inline constexpr DWORD RIGHT_ALT_PRESSED = 0x0001;
inline constexpr DWORD LEFT_ALT_PRESSED = 0x0002;
inline constexpr DWORD RIGHT_CTRL_PRESSED = 0x0004;
inline constexpr DWORD LEFT_CTRL_PRESSED = 0x0008;
inline constexpr DWORD SHIFT_PRESSED = 0x0010;
inline constexpr DWORD NUMLOCK_ON = 0x0020;
inline constexpr DWORD CAPSLOCK_ON = 0x0080;
inline constexpr DWORD ENHANCED_KEY = 0x0100;

BOOL GetConsoleScreenBufferInfo(HANDLE hConsoleOutput,
                                CONSOLE_SCREEN_BUFFER_INFO* lpConsoleScreenBufferInfo);
BOOL SetConsoleCursorPosition(HANDLE hConsoleOutput, COORD dwCursorPosition);
BOOL WriteConsoleOutputCharacterA(HANDLE hConsoleOutput, LPCSTR lpCharacter, DWORD nLength,
                                  COORD dwWriteCoord, LPDWORD lpNumberOfCharsWritten);
BOOL WriteConsoleOutputAttribute(HANDLE hConsoleOutput, const WORD* lpAttribute, DWORD nLength,
                                 COORD dwWriteCoord, LPDWORD lpNumberOfAttrsWritten);
BOOL FillConsoleOutputCharacterA(HANDLE hConsoleOutput, CHAR cCharacter, DWORD nLength,
                                 COORD dwWriteCoord, LPDWORD lpNumberOfCharsWritten);
BOOL FillConsoleOutputAttribute(HANDLE hConsoleOutput, WORD wAttribute, DWORD nLength,
                                COORD dwWriteCoord, LPDWORD lpNumberOfAttrsWritten);
BOOL ScrollConsoleScreenBufferA(HANDLE hConsoleOutput, const SMALL_RECT* lpScrollRectangle,
                                const SMALL_RECT* lpClipRectangle, COORD dwDestinationOrigin,
                                const CHAR_INFO* lpFill);
UINT GetConsoleOutputCP();
BOOL SetConsoleOutputCP(UINT wCodePageID);
UINT GetConsoleCP();
UINT GetACP();
BOOL GetNumberOfConsoleInputEvents(HANDLE hConsoleInput, LPDWORD lpcNumberOfEvents);
BOOL ReadConsoleInputA(HANDLE hConsoleInput, INPUT_RECORD* lpBuffer, DWORD nLength,
                       LPDWORD lpNumberOfEventsRead);

// user32.
HWND SetActiveWindow(HWND hWnd);

#endif

// The virtual key codes of user32.
inline constexpr WORD VK_BACK = 0x08;
inline constexpr WORD VK_TAB = 0x09;
inline constexpr WORD VK_CLEAR = 0x0C;
inline constexpr WORD VK_RETURN = 0x0D;
inline constexpr WORD VK_SHIFT = 0x10;
inline constexpr WORD VK_CONTROL = 0x11;
inline constexpr WORD VK_MENU = 0x12;
inline constexpr WORD VK_CAPITAL = 0x14;
inline constexpr WORD VK_ESCAPE = 0x1B;
inline constexpr WORD VK_SPACE = 0x20;
inline constexpr WORD VK_PRIOR = 0x21;
inline constexpr WORD VK_NEXT = 0x22;
inline constexpr WORD VK_END = 0x23;
inline constexpr WORD VK_HOME = 0x24;
inline constexpr WORD VK_LEFT = 0x25;
inline constexpr WORD VK_UP = 0x26;
inline constexpr WORD VK_RIGHT = 0x27;
inline constexpr WORD VK_DOWN = 0x28;
inline constexpr WORD VK_INSERT = 0x2D;
inline constexpr WORD VK_DELETE = 0x2E;
inline constexpr WORD VK_NUMPAD0 = 0x60;
inline constexpr WORD VK_NUMPAD1 = 0x61;
inline constexpr WORD VK_NUMPAD2 = 0x62;
inline constexpr WORD VK_NUMPAD3 = 0x63;
inline constexpr WORD VK_NUMPAD4 = 0x64;
inline constexpr WORD VK_NUMPAD5 = 0x65;
inline constexpr WORD VK_NUMPAD6 = 0x66;
inline constexpr WORD VK_NUMPAD7 = 0x67;
inline constexpr WORD VK_NUMPAD8 = 0x68;
inline constexpr WORD VK_NUMPAD9 = 0x69;
inline constexpr WORD VK_MULTIPLY = 0x6A;
inline constexpr WORD VK_ADD = 0x6B;
inline constexpr WORD VK_SEPARATOR = 0x6C;
inline constexpr WORD VK_SUBTRACT = 0x6D;
inline constexpr WORD VK_DECIMAL = 0x6E;
inline constexpr WORD VK_DIVIDE = 0x6F;
inline constexpr WORD VK_F1 = 0x70;
inline constexpr WORD VK_F2 = 0x71;
inline constexpr WORD VK_F3 = 0x72;
inline constexpr WORD VK_F4 = 0x73;
inline constexpr WORD VK_F5 = 0x74;
inline constexpr WORD VK_F6 = 0x75;
inline constexpr WORD VK_F7 = 0x76;
inline constexpr WORD VK_F8 = 0x77;
inline constexpr WORD VK_F9 = 0x78;
inline constexpr WORD VK_F10 = 0x79;
inline constexpr WORD VK_F11 = 0x7A;
inline constexpr WORD VK_F12 = 0x7B;
inline constexpr WORD VK_NUMLOCK = 0x90;
inline constexpr WORD VK_SCROLL = 0x91;
inline constexpr WORD VK_OEM_1 = 0xBA;  // ;:
inline constexpr WORD VK_OEM_PLUS = 0xBB;
inline constexpr WORD VK_OEM_COMMA = 0xBC;
inline constexpr WORD VK_OEM_MINUS = 0xBD;
inline constexpr WORD VK_OEM_PERIOD = 0xBE;
inline constexpr WORD VK_OEM_2 = 0xBF;  // /?
inline constexpr WORD VK_OEM_3 = 0xC0;  // `~
inline constexpr WORD VK_OEM_4 = 0xDB;  // [{
inline constexpr WORD VK_OEM_5 = 0xDC;  // \|
inline constexpr WORD VK_OEM_6 = 0xDD;  // ]}
inline constexpr WORD VK_OEM_7 = 0xDE;  // '"

// The scan codes (set 1) of the keys that the system and the platform name, as a console gives
// them in wVirtualScanCode; the keypad's navigation keys share theirs with its digits.
inline constexpr WORD SCAN_ESCAPE = 0x01;
inline constexpr WORD SCAN_1 = 0x02;  // the digits 1 to 0, then - and =, follow in order
inline constexpr WORD SCAN_EQUALS = 0x0D;
inline constexpr WORD SCAN_BACKSPACE = 0x0E;
inline constexpr WORD SCAN_TAB = 0x0F;
inline constexpr WORD SCAN_ENTER = 0x1C;
inline constexpr WORD SCAN_CONTROL = 0x1D;
inline constexpr WORD SCAN_LEFT_SHIFT = 0x2A;
inline constexpr WORD SCAN_SLASH = 0x35;
inline constexpr WORD SCAN_RIGHT_SHIFT = 0x36;
inline constexpr WORD SCAN_KEYPAD_MULTIPLY = 0x37;
inline constexpr WORD SCAN_ALT = 0x38;
inline constexpr WORD SCAN_SPACE = 0x39;
inline constexpr WORD SCAN_CAPS_LOCK = 0x3A;
inline constexpr WORD SCAN_F1 = 0x3B;  // F1 to F10 follow in order
inline constexpr WORD SCAN_F10 = 0x44;
inline constexpr WORD SCAN_NUM_LOCK = 0x45;
inline constexpr WORD SCAN_SCROLL_LOCK = 0x46;
inline constexpr WORD SCAN_HOME = 0x47;
inline constexpr WORD SCAN_UP = 0x48;
inline constexpr WORD SCAN_PAGE_UP = 0x49;
inline constexpr WORD SCAN_KEYPAD_SUBTRACT = 0x4A;
inline constexpr WORD SCAN_LEFT = 0x4B;
inline constexpr WORD SCAN_KEYPAD_5 = 0x4C;
inline constexpr WORD SCAN_RIGHT = 0x4D;
inline constexpr WORD SCAN_KEYPAD_ADD = 0x4E;
inline constexpr WORD SCAN_END = 0x4F;
inline constexpr WORD SCAN_DOWN = 0x50;
inline constexpr WORD SCAN_PAGE_DOWN = 0x51;
inline constexpr WORD SCAN_INSERT = 0x52;
inline constexpr WORD SCAN_DELETE = 0x53;
inline constexpr WORD SCAN_F11 = 0x57;
inline constexpr WORD SCAN_F12 = 0x58;
// The scan code of a key whose character no layout has. A real key always has one, and with
// code 0 Alt or Ctrl would make it a special key whose extended code is the next key. No named
// key has 0x72, and REMAPSCANCODE keeps it with every modifier while no other key's code
// becomes it, so such a key is a special key that nothing acts on.
inline constexpr WORD SCAN_NO_LAYOUT = 0x72;

// The keypad's digits 0 to 9 by their scan codes.
inline constexpr WORD KEYPAD_DIGIT_SCAN_CODES[10] = {
    SCAN_INSERT,   SCAN_END,   SCAN_DOWN, SCAN_PAGE_DOWN, SCAN_LEFT,
    SCAN_KEYPAD_5, SCAN_RIGHT, SCAN_HOME, SCAN_UP,        SCAN_PAGE_UP,
};
