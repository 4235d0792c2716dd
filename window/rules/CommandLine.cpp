// The last argument of a command line, found by scanning back from its end.
#include "window/rules/CommandLine.h"

#include <cstring>
#include <string>
#include <vector>

namespace zavrik {

namespace {

// Index of the first character after the program's path: a quoted path runs
// through its closing quote (or to the end), a plain one up to the first blank.
std::size_t EndOfProgramPath(std::string_view commandLine) {
    if (commandLine.starts_with('"')) {
        const std::size_t closingQuote = commandLine.find('"', 1);
        return closingQuote == std::string_view::npos ? commandLine.size() : closingQuote + 1;
    }
    const std::size_t blank = commandLine.find(' ');
    return blank == std::string_view::npos ? commandLine.size() : blank;
}

} // namespace

std::size_t GetLastArgumentFrom(std::string_view commandLine, char* out, std::size_t capacity) {
    if (commandLine.size() < 2) {
        return 0; // no room for a path and an argument after it
    }
    const std::size_t last = commandLine.size() - 1;
    const bool quoted = commandLine[last] == '"';
    const char delimiter = quoted ? '"' : ' ';
    const std::size_t argumentEnd = quoted ? last : last + 1; // one past the argument

    // Scan back from the second-to-last character, never into the program's path.
    const std::size_t scanFloor = EndOfProgramPath(commandLine);
    for (std::size_t pos = last; pos > scanFloor;) {
        --pos;
        if (commandLine[pos] != delimiter) {
            continue;
        }
        const std::size_t length = argumentEnd - (pos + 1);
        if (length == 0 || length >= capacity) {
            return 0; // nothing between two quotes, or a path that a cut would change
        }
        std::memcpy(out, commandLine.data() + pos + 1, length);
        out[length] = '\0';
        return length;
    }
    return 0;
}

std::vector<std::string> ArgumentsFrom(std::string_view commandLine) {
    std::vector<std::string> arguments;
    std::size_t at = EndOfProgramPath(commandLine);
    while (at < commandLine.size()) {
        if (commandLine[at] == ' ' || commandLine[at] == '\t') {
            ++at;
            continue;
        }
        const bool quoted = commandLine[at] == '"';
        const std::size_t start = quoted ? at + 1 : at;
        std::size_t end =
            quoted ? commandLine.find('"', start) : commandLine.find_first_of(" \t", start);
        end = end == std::string_view::npos ? commandLine.size() : end;
        if (end > start) {
            arguments.emplace_back(commandLine.substr(start, end - start));
        }
        at = quoted && end < commandLine.size() ? end + 1 : end;
    }
    return arguments;
}

} // namespace zavrik
