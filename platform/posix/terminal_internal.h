// What the terminal backend's files share among themselves.
#pragma once

#include <csignal>
#include <span>

#include "platform/posix/terminal_encoding.h"
#include "platform/win32.h"

// Grey on black: the terminal's own default colours.
inline constexpr WORD DEFAULT_ATTRIBUTE = 0x07;

// Appends the SGR sequence for a console attribute's colours to text, from a full reset, so
// that no bold, underline or reverse of someone else's stays on; gives the new end.
char* sgr_colours(char* text, WORD attribute);

// The terminal now shows width by height cells (the screen buffer stays as captured): what
// fits is repainted.
void terminal_mirror_resize(int width, int height);

// Forgets what the terminal shows, so the next flush draws every cell anew.
void terminal_mirror_repaint();

// Sends the bytes that give the terminal back to the shell. Async-signal-safe.
void terminal_send_exit_sequence();

// Installs the signal handlers that give the terminal back before the process ends or stops,
// and, when the process is in the terminal's foreground, takes the terminal: input_fd (when not
// -1) goes into raw mode for console input. screen_fd is the terminal the screen is mirrored
// to.
void terminal_modes_start(int screen_fd, int input_fd);

// The program holds the terminal: it may write to it and read keys from it.
bool terminal_held();

// Makes sure that the program holds the terminal: a program in the background that wants it
// asks as the terminal driver would, by stopping its process group with stop_signal (SIGTTOU
// to show, SIGTTIN to read; 0 not to stop), and takes it once it is the foreground again. An
// orphaned group is not stopped and stays without it. True when it holds the terminal.
bool terminal_hold(int stop_signal);

// Console input from now on comes from the terminal on fd, its characters in encoding; first
// come the bytes already read from it (keys typed while the start-up awaited its answers).
void terminal_input_start(int fd, TerminalEncoding encoding, std::span<const BYTE> first = {});

// A wait on the terminal ended early: there may be bytes to read. Without it the input is
// only read when the terminal has just been attached, so that an idle poll costs one call.
void terminal_input_arrived();

// Acts on what the signal handlers noted: after a resume in the foreground the terminal is
// taken again and the screen repainted; after a resize the terminal's new size is taken.
void terminal_check_signals();

// The terminal has hung up or fails every read and write: the process ends at once, as a
// console program whose window is closed, with EXIT_TERMINAL_GONE; on the way out already,
// nothing more happens.
void terminal_gone();

// The process is on its way out: the terminal is given back, never asked for.
bool terminal_leaving();

// What a shell reports for a process that a hangup ended: 128 and the signal's number.
inline constexpr UINT EXIT_TERMINAL_GONE = 128 + SIGHUP;
