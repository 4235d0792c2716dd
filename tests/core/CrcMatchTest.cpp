// Whether a listed checksum names the computed one: case does not matter,
// anything but eight hexadecimal digits of the same value does.
#include <gtest/gtest.h>

#include "core/sfv/CrcMatch.h"

namespace {

struct Case {
    const char* listed;
    bool matches;
};

TEST(CrcTextMatches, SameValueInAnyCaseMatchesAndNothingElse) {
    const Case cases[] = {
        {"DEADBEEF", true},  {"deadbeef", true},   {"DeAdBeEf", true},  {"DEADBEEE", false},
        {"DEADBEE", false},  {"DEADBEEF0", false}, {"", false},         {" ", false},
        {" EADBEEF", false}, {"DEADBEE\r", false}, {"DEADBEEG", false}, {"dEADBEEg", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.matches, zavrik::CrcTextMatches(c.listed, "DEADBEEF"))
            << '"' << c.listed << '"';
    }
    EXPECT_FALSE(zavrik::CrcTextMatches("OOOOOOOO", "00000000")); // letter O is no digit
}

} // namespace
