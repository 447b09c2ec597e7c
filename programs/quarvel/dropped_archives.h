// quarvel as Explorer starts it: archives dropped on the program (or a
// double-click without any) in a console window of its own, which closes
// with the program. Each archive is extracted into a folder named after it,
// next to it, the last lines say where the files went, and the window waits
// for a key so that they can be read.
#pragma once

#include <string>
#include <string_view>

#include "host/host.h"

namespace quarvel {

// Explorer's start: the process alone on its console, every standard stream
// that console. A console (cmd, PowerShell), a script, a pipe or a file
// shares the console or redirects a stream, and a POSIX host has none.
bool started_by_explorer(const host::ConsoleStart& start);

// The folder an archive is extracted into: its path less the extension
// ("D:\games\data.qvx" -> "D:\games\data"); a name without one gets
// "_files" added, so that the folder is never the archive itself.
std::string folder_for_archive(std::string_view archive_path);

// Extracts each of `archives` (argv[1] on) in order into its folder, says
// for each where its files went and how many were written, and waits for a
// key; without archives, says how to use the program and waits. The status
// is 0 when every archive was extracted whole, as for one run.
int run_dropped_archives(FileSystem& files, int argc, const char* const* argv);

}  // namespace quarvel
