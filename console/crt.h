// The console device: the screen model, output placed cell by cell, and keyboard line input.
#pragma once

#include <cstdint>

#include "platform/control_bytes.h"
#include "textio/textrec.h"

namespace product {

// The window captured at set-up, in 1-based absolute screen buffer positions.
extern std::uint32_t WINDMINX, WINDMINY, WINDMAXX, WINDMAXY;
// The cursor as tracked during one operation.
extern std::uint32_t CURRX, CURRY;
// The attribute of every character written and of every blank made.
extern std::uint8_t TEXTATTR;

// The key layer: the pending key byte, whether it is special, and an Alt+keypad number.
extern std::uint8_t SCANCODE;
extern bool SPECIALKEY;
extern bool DOINGNUMCHARS;
extern std::uint8_t DOINGNUMCODE;
extern const std::uint8_t CTRLKEYPADKEYS[13];

// Set-up: captures the window and attribute and installs the device on OUTPUT and INPUT; the
// last unit initialisation, so that the standard streams exist to be re-created.
void CRT_INIT();
void ASSIGNCRT(TEXTREC& t);
void CRTOPEN(TEXTREC& t);
void CRTCLOSE(TEXTREC& t);

// Screen output.
void CRTWRITE(TEXTREC& t);
// Begins a write or read operation: the output code page is switched to the system ANSI code
// page and the tracked cursor read from the console. Gives the code page to switch back to.
UINT begin_operation();
void WRITECHAR(std::uint8_t c);
void WRITESTR(const std::uint8_t* run, std::uint32_t length);
void REMOVELINE(std::uint32_t line);
void CLRSCR();
void GOTOXY(std::uint8_t x, std::uint8_t y);
void GOTOXY32(std::uint32_t x, std::uint32_t y);
void GETSCREENCURSOR(std::uint32_t& x, std::uint32_t& y);
void SETSCREENCURSOR(std::uint32_t x, std::uint32_t y);

// Keys.
bool KEYPRESSED();
std::uint8_t READKEY();
std::uint8_t REMAPSCANCODE(std::uint8_t scan, std::uint8_t state);

// Line input.
void CRTREAD(TEXTREC& t);
void CRTRETURN(TEXTREC& t);
void BACKSPACE(TEXTREC& t);

}  // namespace product
