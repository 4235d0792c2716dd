/*
 * Judges a listed name by its text alone, before anything is opened, and tallies the refusals for
 * a message. Prefixes that lead to a network host or the device namespace are tested first; a name
 * without them is split at its separators, and each part is matched against the reserved device
 * names until one fits. Forward and backward slashes are treated alike, and letters match in
 * either ASCII case.
 */
#include "window/rules/ListedNames.h"

#include "window/rules/CountedText.h"

#include <cstdio>

namespace zavrik {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Upper(a[i]) != Upper(b[i])) {
            return false;
        }
    }
    return true;
}

// The superscript digits one, two and three, which the system also reads as
// port numbers: in UTF-8 and in the Latin code pages.
bool IsSuperscriptDigit(std::string_view tail) {
    if (tail.size() == 1) {
        const auto c = static_cast<unsigned char>(tail[0]);
        return c == 0xB9 || c == 0xB2 || c == 0xB3;
    }
    if (tail.size() == 2 && static_cast<unsigned char>(tail[0]) == 0xC2) {
        const auto c = static_cast<unsigned char>(tail[1]);
        return c == 0xB9 || c == 0xB2 || c == 0xB3;
    }
    return false;
}

// What follows the prefix must be exactly one digit, so "COM1" is a port while "COM10" and
// "COMMON" are ordinary names.
bool IsPort(std::string_view base, std::string_view prefix) {
    if (base.size() < 4 || !SameLetters(base.substr(0, 3), prefix)) {
        return false;
    }
    const std::string_view tail = base.substr(3);
    return (tail.size() == 1 && tail[0] >= '0' && tail[0] <= '9') || IsSuperscriptDigit(tail);
}

// The system reads a part of a path as a device by the text before its first
// dot or colon, blanks and dots at its end left out: "con", "NUL.txt", "COM1 .log".
bool IsDevicePart(std::string_view part) {
    std::size_t end = part.find_first_of(".:");
    if (end == std::string_view::npos) {
        end = part.size();
    }
    // With the extension already cut off, "COM1 .log" leaves "COM1 ", which matches a port only
    // once the blank is removed.
    while (end > 0 && part[end - 1] == ' ') {
        --end;
    }
    const std::string_view base = part.substr(0, end);
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"}) {
        if (SameLetters(base, device)) {
            return true;
        }
    }
    return IsPort(base, "COM") || IsPort(base, "LPT");
}

bool NamesADevice(std::string_view name) {
    std::size_t start = 0;
    if (name.size() >= 2 && name[1] == ':') {
        // Without this skip, IsDevicePart would cut "C:NUL" at the colon and see only "C".
        start = 2; // a drive letter: "C:NUL" and "C:\x\NUL" are devices too
    }
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) {
            ++end;
        }
        // Folders count as well as the last part, so "dir\con\x.txt" is refused for its middle
        // part. Empty parts, from a trailing separator or one right after the drive, match no
        // device.
        if (IsDevicePart(name.substr(start, end - start))) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

NameRefusal WhyNameIsRefused(std::string_view name) {
    if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) {
        // "\\.\" and "\\?\" begin like a network path but lead to devices, so they are told apart
        // here. The separator after the third character matters: "\\.x\share" is still a network
        // path.
        const bool deviceNamespace = name.size() >= 3 && (name[2] == '?' || name[2] == '.') &&
                                     (name.size() == 3 || IsSeparator(name[3]));
        return deviceNamespace ? NameRefusal::DeviceNamespace : NameRefusal::NetworkPath;
    }
    if (name.size() >= 4 && IsSeparator(name[0]) && name[1] == '?' && name[2] == '?' &&
        IsSeparator(name[3])) {
        return NameRefusal::DeviceNamespace;
    }
    return NamesADevice(name) ? NameRefusal::DeviceName : NameRefusal::None;
}

void RefusedCounts::Count(NameRefusal refusal) {
    if (refusal == NameRefusal::NetworkPath) {
        // Refusals other than a network path share the device count, so a device name and a device
        // namespace prefix appear on one line of the message.
        ++network;
    } else if (refusal != NameRefusal::None) {
        ++device;
    }
}

std::size_t FormatRefusedText(char* out, std::size_t capacity, RefusedCounts counts) {
    return FormatCountedText(
        out, capacity, " entry(s) of this list will not be opened and show as lost:",
        {{counts.network,
          "naming a network path (\\\\server\\...), which would connect to that host"},
         {counts.device, "naming a device (CON, NUL, COM1, LPT1, \\\\.\\, \\\\?\\ and the like)"}});
}

} // namespace zavrik
