// Who holds the terminal: the program takes it (raw mode for console input, the keyboard
// protocol) while it is the foreground and gives it back before it stops or ends; the signals
// that call for either, and job control.
#pragma once

// Installs the signal handlers that give the terminal back before the process ends or stops,
// saves the snapshot of the input terminal's modes and, when the process is in the terminal's
// foreground, takes the terminal: the state's input_fd (when not -1) goes into raw mode for
// console input and is asked the start-up question, with the far corner's position when the
// state says to measure the size. A process in the background does this when it takes the
// terminal.
void terminal_hold_start();

// The program holds the terminal: it may write to it and read keys from it. Without the hold
// started (a mirror or input under test) there is no job control to follow.
bool terminal_is_held();

enum class Hold { held, not_held, gone };

// Takes the terminal unless the program holds it already; terminal_give_back is its pair. A program
// in the background that wants it asks as the terminal driver would, by stopping its process group
// with stop_signal (SIGTTOU to show, SIGTTIN to read; 0 not to stop), and takes it once it is the
// foreground again. An orphaned group is not stopped and stays without it; a terminal that has hung
// up is gone.
Hold terminal_take(int stop_signal);

// Acts on what the signal handlers noted: a signal that ends the process ends it, with the
// terminal given back; a stop from the keyboard stops it; after a resume in the foreground the
// terminal is taken again and the screen repainted; after a resize the terminal's new size is
// read. Gone when the terminal has hung up meanwhile.
Hold terminal_check_signals();

// Ends the process, with the terminal given back, when a signal that ends it has come.
void terminal_end_if_signalled();

// Gives the terminal back as it was, when the program holds it and it is the foreground: the
// keyboard protocol popped, the answers still to come dropped, the exit sequence sent, the
// saved modes restored. Async-signal-safe; the caller holds off the terminal's signals.
void terminal_give_back();
