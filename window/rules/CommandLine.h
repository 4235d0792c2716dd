// The command-line rule: the last argument names the SFV file to load.
#pragma once

#include <cstddef>
#include <string_view>

namespace zavrik {

// Copies the last argument of commandLine into out (capacity bytes with the
// terminator) and returns its length. Returns 0 and leaves out untouched when
// there is no argument, or when the argument would not fit: a cut path could
// name another file, so an over-long argument is ignored.
std::size_t GetLastArgumentFrom(std::string_view commandLine, char* out, std::size_t capacity);

} // namespace zavrik
