// The last word of a crashed process: every fault or exception that nothing
// else handles prints one line on the standard error stream, naming the code,
// the address and the code's name, and ends the process with status -2, which
// sets a crash apart from the orderly failures that end with -1.
#pragma once

#include <cstdint>

#include "base/exception_codes.h"

namespace quarvel {

// The readable name of an exception code; "Unknown exception" for a code the
// table does not hold. Never empty.
const char* exception_name(std::uint32_t code);

// Prints "Unhandled exception 0x<code> at 0x<address> (<name>)" and ends the
// process at once: no exit handlers, no static destructors, no flushing of
// streams. The address has as many hex digits as a pointer has nibbles.
// Safe to call from a signal handler: it neither allocates nor takes a lock.
[[noreturn]] void crash_filter(std::uint32_t code, std::uintptr_t address);

// Makes crash_filter the end of every processor fault and of every exception
// that no handler catches. Runs once, during static initialisation of the
// shipped programs.
void install_crash_filter();

}  // namespace quarvel
