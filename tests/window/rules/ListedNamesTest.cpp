#include "window/rules/ListedNames.h"

#include <gtest/gtest.h>

#include <string>

namespace zavrik {
namespace {

using enum NameRefusal;

struct Case {
    std::string name;
    NameRefusal expected;
};

const Case kCases[] = {
    // Names a list may hold: relative, rooted, on a drive, and look-alikes of devices.
    {"file.bin", None},
    {"sub\\file.bin", None},
    {"sub/deeper/file.bin", None},
    {"\\rooted\\file.bin", None},
    {"C:\\data\\file.bin", None},
    {"C:file.bin", None},
    {"CONSOLE.txt", None},
    {"icon.png", None},
    {"COM10", None},
    {"LPT", None},
    {"COMA.txt", None},
    {"xNUL", None},
    {"nul_file", None},
    {"sub\\CONx\\a", None},
    {".\\file.bin", None},
    {"..\\file.bin", None},
    // Network paths, with either slash.
    {"\\\\server\\share\\x", NetworkPath},
    {"//server/share/x", NetworkPath},
    {"\\/server\\share", NetworkPath},
    {"\\\\host", NetworkPath},
    // The device namespace.
    {"\\\\?\\C:\\x", DeviceNamespace},
    {"\\\\.\\pipe\\x", DeviceNamespace},
    {"//./COM1", DeviceNamespace},
    {"\\\\?\\UNC\\server\\share", DeviceNamespace},
    {"\\??\\C:\\x", DeviceNamespace},
    {"\\\\.", DeviceNamespace},
    // Devices, in any letter case, with an extension, a folder or a drive before them.
    {"CON", DeviceName},
    {"con", DeviceName},
    {"PRN.txt", DeviceName},
    {"aux.tar.gz", DeviceName},
    {"NUL", DeviceName},
    {"nul ", DeviceName},
    {"NUL.", DeviceName},
    {"COM1", DeviceName},
    {"com9.log", DeviceName},
    {"COM0", DeviceName},
    {"LPT1", DeviceName},
    {"lpt9.bin", DeviceName},
    {"COM1 .txt", DeviceName},
    {"COM1:", DeviceName},
    {"COM\xC2\xB9", DeviceName}, // superscript one in UTF-8
    {"LPT\xB2.txt", DeviceName}, // superscript two in Windows-1252
    {"CONIN$", DeviceName},
    {"conout$", DeviceName},
    {"CLOCK$", DeviceName},
    {"sub\\CON", DeviceName},
    {"sub/deeper/nul.txt", DeviceName},
    {"C:\\x\\COM1", DeviceName},
    {"C:NUL", DeviceName},
    {"CON\\file.txt", DeviceName},
};

TEST(ListedNamesTest, RefusesNetworkPathsTheDeviceNamespaceAndDevices) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<int>(c.expected), static_cast<int>(WhyNameIsRefused(c.name)));
    }
}

TEST(ListedNamesTest, TheBoxSaysHowManyWereRefusedAndWhy) {
    char text[400];
    RefusedCounts counts;
    EXPECT_EQ(0u, FormatRefusedText(text, sizeof text, counts)) << "nothing refused, no box";
    EXPECT_STREQ("", text);
    for (const char* name : {"\\\\host\\s\\a", "CON", "\\\\.\\pipe\\p", "ok.txt", "\\\\h\\s\\b"}) {
        counts.Count(WhyNameIsRefused(name));
    }
    const std::string expected =
        "4 entry(s) of this list will not be opened and show as lost:\n"
        "\n  2 naming a network path (\\\\server\\...), which would connect to that host"
        "\n  2 naming a device (CON, NUL, COM1, LPT1, \\\\.\\, \\\\?\\ and the like)";
    EXPECT_EQ(expected.size(), FormatRefusedText(text, sizeof text, counts));
    EXPECT_EQ(expected, text);
    // A buffer too small for the whole text gives none rather than a cut one.
    EXPECT_EQ(0u, FormatRefusedText(text, 40, counts));
    EXPECT_STREQ("", text);
}

} // namespace
} // namespace zavrik
