// The instruction at a fault's address, read to tell which fault a general protection fault is.
#pragma once

// Whether the instruction at address is one that only the kernel may run (hlt, cli, in, out,
// lgdt, ...). Its bytes are read without faulting; unreadable bytes are no such instruction.
bool is_privileged_instruction(const void* address);
