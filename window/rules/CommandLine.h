// The command-line rule: the last argument names the SFV file to load; where
// several lists may be loaded at once, every argument names one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zavrik {

// Copies the last argument of commandLine into out (capacity bytes with the
// terminator) and returns its length. Returns 0 and leaves out untouched when
// there is no argument, or when the argument would not fit: a cut path could
// name another file, so an over-long argument is ignored.
std::size_t GetLastArgumentFrom(std::string_view commandLine, char* out, std::size_t capacity);

// Every argument after the program's path: a quoted one runs to its closing
// quote, a plain one to the next blank; empty arguments are none.
std::vector<std::string> ArgumentsFrom(std::string_view commandLine);

} // namespace zavrik
