// What the terminal backend's files share among themselves.
#pragma once

#include <span>

#include "platform/posix/terminal_encoding.h"
#include "platform/win32.h"

// Grey on black: the terminal's own default colours.
inline constexpr WORD DEFAULT_ATTRIBUTE = 0x07;

// Appends the SGR sequence for a console attribute's colours to text; gives the new end.
char* sgr_colours(char* text, WORD attribute);

// The terminal now shows width by height cells (the screen buffer stays as captured): what
// fits is repainted.
void terminal_mirror_resize(int width, int height);

// Forgets what the terminal shows, so the next flush draws every cell anew.
void terminal_mirror_repaint();

// Sends the bytes that give the terminal back to the shell. Async-signal-safe.
void terminal_send_exit_sequence();

// Installs the signal handlers that give the terminal back before the process ends or stops,
// and puts input_fd (when not -1) in raw mode for console input. screen_fd is the terminal the
// screen is mirrored to.
void terminal_modes_start(int screen_fd, int input_fd);

// Console input from now on comes from the terminal on fd, its characters in encoding; first
// come the bytes already read from it (keys typed while the start-up awaited its answers).
void terminal_input_start(int fd, TerminalEncoding encoding, std::span<const BYTE> first = {});

// A wait on the terminal ended early: there may be bytes to read. Without it the input is
// only read when the terminal has just been attached, so that an idle poll costs one call.
void terminal_input_arrived();

// Acts on what the signal handlers noted: after a resume raw mode comes back and the screen is
// repainted; after a resize the terminal's new size is taken.
void terminal_check_signals();
