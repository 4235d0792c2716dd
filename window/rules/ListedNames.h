// Which names from an SFV file are never opened. A list comes from anywhere,
// and opening a name is not harmless: a network path makes the system connect
// to that host and offer the user's credentials, and a device or the device
// namespace can block a read that no abort reaches. Such an entry shows as
// lost, and the user is told how many were refused and why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zavrik {

enum class NameRefusal : std::uint8_t {
    None,
    NetworkPath,     // \\server\share\... (either slash)
    DeviceNamespace, // \\?\..., \\.\..., \??\...
    DeviceName,      // CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$, CLOCK$,
                     // as any folder or file of the path, with or without an extension
};

// Why a listed name must not be opened; None for a name relative to the
// list's folder or a full path on a drive.
NameRefusal WhyNameIsRefused(std::string_view name);

struct RefusedCounts {
    std::uint32_t network = 0;
    std::uint32_t device = 0; // device names and the device namespace
    std::uint32_t Total() const { return network + device; }
    void Count(NameRefusal refusal);
};

// The box text that says how many entries were refused and why; returns its
// length, 0 when none was refused or it does not fit.
std::size_t FormatRefusedText(char* out, std::size_t capacity, RefusedCounts counts);

} // namespace zavrik
