// The process set-up of the POSIX layer, made once by the program's entry before anything else.
#pragma once

// A write to a closed pipe, or past the file-size limit, then fails with an error (broken pipe,
// disk full) instead of ending the process; standard handles on a terminal become the console.
void posix_process_setup();
