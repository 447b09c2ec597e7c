// The end of a program's output on standard output.
#pragma once

namespace quarvel {

// Flushes standard output, where the programs print help, versions and
// listings: 0, or -1 after a line saying why it could not be written (a full
// disk or a closed pipe must not pass for success).
int finish_standard_output();

// A run's status once it may have listed its files on standard output (with
// -v): a failed run's own, else whether standard output took the list.
int status_after_listing(int status, bool listed);

}  // namespace quarvel
