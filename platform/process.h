// The platform's own set-up of the process, made once by the program's entry before anything
// else.
#pragma once

// POSIX: a write to a closed pipe, or past the file-size limit, then fails with an error (broken
// pipe, disk full) instead of ending the process; standard handles on a terminal become the
// console. Windows: Ctrl+C and Ctrl+Break give the console its output code page back first.
void platform_process_setup();

// The line end of text written for people outside the system's streams.
#ifdef _WIN32
inline constexpr char PLATFORM_LINE_END[] = "\r\n";
#else
inline constexpr char PLATFORM_LINE_END[] = "\n";
#endif
